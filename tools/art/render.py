#!/usr/bin/env python3
"""Renders one SVG source of art/ into the PNG or JPEG the game loads.

An output ending in .jpg goes through ImageMagick (photos and full-screen backgrounds are far
smaller as JPEG); every other output is the PNG that rsvg-convert writes. With --lang, texts
written as {{de=...|en=...}} in the source are replaced by the language's wording first, so a
picture that carries words needs one source for both languages.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

LANG_TEXT = re.compile(r"\{\{de=(.*?)\|en=(.*?)\}\}", re.S)


def localise(svg, lang):
    if lang is None:
        if LANG_TEXT.search(svg):
            sys.exit("render: the source has {{de=|en=}} texts but no --lang was given")
        return svg
    return LANG_TEXT.sub(lambda m: m.group(1) if lang == "de" else m.group(2), svg)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("src")
    ap.add_argument("out")
    ap.add_argument("--lang", choices=["de", "en"])
    ap.add_argument("--quality", type=int, default=84, help="JPEG quality")
    ap.add_argument("--rsvg", default="rsvg-convert")
    ap.add_argument("--convert", default="convert")
    args = ap.parse_args()

    with open(args.src, encoding="utf-8") as f:
        svg = localise(f.read(), args.lang)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    # Written next to the output, never into the source tree; the rename keeps a half-written
    # picture from ever standing under the final name.
    out_dir = os.path.dirname(os.path.abspath(args.out))
    with tempfile.TemporaryDirectory(dir=out_dir, prefix=".render-") as tmp:
        src = os.path.join(tmp, "in.svg")
        with open(src, "w", encoding="utf-8") as f:
            f.write(svg)
        png = os.path.join(tmp, "out.png")
        subprocess.run([args.rsvg, "--format=png", "-o", png, src], check=True)
        if args.out.endswith(".jpg"):
            jpg = os.path.join(tmp, "out.jpg")
            subprocess.run([args.convert, png, "-background", "black", "-alpha", "remove",
                            "-strip", "-interlace", "none", "-sampling-factor", "4:2:0",
                            "-quality", str(args.quality), jpg], check=True)
            os.replace(jpg, args.out)
        else:
            # rsvg-convert writes RGBA at a low compression level; ImageMagick picks the smallest
            # PNG type that holds the picture exactly (grey, palette) and drops time stamps.
            small = os.path.join(tmp, "small.png")
            subprocess.run([args.convert, png, "-strip", "-define", "png:compression-level=9",
                            small], check=True)
            os.replace(small, args.out)


if __name__ == "__main__":
    main()
