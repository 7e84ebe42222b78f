#!/usr/bin/env python3
"""Packs the SVG pieces named by an atlas spec into one texture atlas (PNG + Sparrow XML).

Spec (art/atlases/<name>.json):
  {"name": "chat_night",                       asset name of the atlas (and of its files)
   "out": "graphics/content/chat_types/chat_night",   folder below the install directory
   "pieces": ["pieces/chat"],                  folders of SVG pieces, relative to art/
   "palette": {"bubble": "#1b2740", ...}}      values for {{key}} tokens in the pieces

Every piece becomes one SubTexture named after its file. Pieces are composed into one SVG and
rendered by rsvg-convert in a single pass; each region is padded and its edge pixels are
repeated one pixel outwards, so linear filtering and nine-slice stretching never pull in a
neighbour's colour or a transparent seam.
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

TOKEN = re.compile(r"\{\{([a-z0-9_]+)\}\}")
PAD = 3  # 1 px of repeated edge + 2 px of clear space between regions


def fail(msg):
    sys.exit(f"pack_atlas: {msg}")


def substitute(text, palette, where):
    def repl(m):
        key = m.group(1)
        if key not in palette:
            fail(f"{where}: token {{{{{key}}}}} has no value in the palette")
        return palette[key]
    return TOKEN.sub(repl, text)


def piece_size(svg, where):
    root = ET.fromstring(svg)
    try:
        w, h = root.get("width"), root.get("height")
        if not (w.isdigit() and h.isdigit()):
            raise ValueError
        return int(w), int(h)
    except (AttributeError, ValueError):
        fail(f"{where}: the <svg> needs whole-pixel width and height attributes")


def blank_pieces(raw, width, height, sizes, placed, convert):
    """Names the pieces whose region of the rendered sheet holds no visible pixel.

    rsvg-convert draws a nested <image> SVG only with its SVG loader (librsvg2-common); without
    it every piece comes out clear and the sheet still renders "fine"."""
    alpha = subprocess.run([convert, raw, "-alpha", "extract", "-depth", "8", "gray:-"],
                           check=True, capture_output=True).stdout
    if len(alpha) != width * height:
        fail(f"{raw}: expected {width}x{height} alpha bytes, got {len(alpha)}")
    blank = []
    for piece, w, h in sizes:
        x, y = placed[piece]
        if not any(max(alpha[row * width + x:row * width + x + w]) for row in range(y, y + h)):
            blank.append(piece)
    return blank


def shelf_pack(sizes, width):
    """Places (name, w, h) tallest first on shelves; returns positions and the used height."""
    x = y = shelf = 0
    placed = {}
    for name, w, h in sorted(sizes, key=lambda s: (-s[2], -s[1], s[0])):
        if x + w + PAD > width:
            x, y, shelf = 0, y + shelf, 0
        placed[name] = (x + PAD, y + PAD)
        x += w + PAD
        shelf = max(shelf, h + PAD)
    return placed, y + shelf + PAD


def best_layout(sizes):
    widest = max(w for _, w, _ in sizes) + 2 * PAD
    best = None
    for width in (128, 256, 512, 1024, 2048):
        if width < widest:
            continue
        placed, height = shelf_pack(sizes, width)
        # Prefer the smaller area, then the squarer sheet.
        score = (width * height, abs(width - height))
        if best is None or score < best[0]:
            best = (score, width, height, placed)
    if best is None:
        fail("a piece is wider than 2048 px")
    return best[1:]


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("spec")
    ap.add_argument("--art", required=True, help="the art/ source folder")
    ap.add_argument("--assets", required=True, help="the install directory")
    ap.add_argument("--work", required=True, help="scratch folder for the composed SVG")
    ap.add_argument("--rsvg", default="rsvg-convert")
    ap.add_argument("--convert", default="convert")
    args = ap.parse_args()

    with open(args.spec, encoding="utf-8") as f:
        spec = json.load(f)
    name, palette = spec["name"], spec.get("palette", {})
    files = []
    for folder in spec["pieces"]:
        found = sorted(glob.glob(os.path.join(args.art, folder, "*.svg")))
        if not found:
            fail(f"{args.spec}: no pieces in {folder}")
        files += found

    work = os.path.join(args.work, name)
    os.makedirs(work, exist_ok=True)
    sizes, seen = [], {}
    for path in files:
        piece = os.path.splitext(os.path.basename(path))[0]
        if piece in seen:
            fail(f"{path}: the piece name {piece} is also used by {seen[piece]}")
        seen[piece] = path
        with open(path, encoding="utf-8") as f:
            svg = substitute(f.read(), palette, path)
        w, h = piece_size(svg, path)
        with open(os.path.join(work, piece + ".svg"), "w", encoding="utf-8") as f:
            f.write(svg)
        sizes.append((piece, w, h))

    width, height, placed = best_layout(sizes)
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
             f'width="{width}" height="{height}">']
    for i, (piece, w, h) in enumerate(sizes):
        x, y = placed[piece]
        # One strip or corner pixel outside the region per direction, filled by the piece
        # shifted that way: the region's edge repeated once, nothing composited twice.
        edges = ((-1, 0, x - 1, y, 1, h), (1, 0, x + w, y, 1, h),
                 (0, -1, x, y - 1, w, 1), (0, 1, x, y + h, w, 1),
                 (-1, -1, x - 1, y - 1, 1, 1), (1, -1, x + w, y - 1, 1, 1),
                 (-1, 1, x - 1, y + h, 1, 1), (1, 1, x + w, y + h, 1, 1))
        for j, (dx, dy, cx, cy, cw, ch) in enumerate(edges):
            parts.append(f'<clipPath id="e{i}_{j}"><rect x="{cx}" y="{cy}" width="{cw}" '
                         f'height="{ch}"/></clipPath>')
            parts.append(f'<image clip-path="url(#e{i}_{j})" x="{x+dx}" y="{y+dy}" width="{w}" '
                         f'height="{h}" xlink:href="{piece}.svg"/>')
        parts.append(f'<image x="{x}" y="{y}" width="{w}" height="{h}" xlink:href="{piece}.svg"/>')
    parts.append("</svg>")
    composed = os.path.join(work, name + ".atlas.svg")
    with open(composed, "w", encoding="utf-8") as f:
        f.write("\n".join(parts))

    out_dir = os.path.join(args.assets, spec["out"])
    os.makedirs(out_dir, exist_ok=True)
    png_tmp = os.path.join(out_dir, f".{name}.png.tmp")
    raw = os.path.join(work, name + ".raw.png")
    subprocess.run([args.rsvg, "--format=png", "-o", raw, composed], check=True)
    blank = blank_pieces(raw, width, height, sizes, placed, args.convert)
    if blank:
        fail(f"{args.spec}: {len(blank)} of {len(sizes)} pieces rendered without a visible pixel "
             f"({', '.join(sorted(blank)[:5])}{', ...' if len(blank) > 5 else ''}); is "
             "rsvg-convert's SVG loader (librsvg2-common) installed?")
    subprocess.run([args.convert, raw, "-strip", "-define", "png:compression-level=9",
                    "png32:" + png_tmp], check=True)
    atlas = ET.Element("TextureAtlas", imagePath=f"{name}.png")
    for piece, w, h in sorted(sizes):
        x, y = placed[piece]
        ET.SubElement(atlas, "SubTexture", name=piece, x=str(x), y=str(y),
                      width=str(w), height=str(h))
    ET.indent(atlas)
    xml_tmp = os.path.join(out_dir, f".{name}.xml.tmp")
    ET.ElementTree(atlas).write(xml_tmp, encoding="utf-8", xml_declaration=True)
    os.replace(png_tmp, os.path.join(out_dir, name + ".png"))
    os.replace(xml_tmp, os.path.join(out_dir, name + ".xml"))


if __name__ == "__main__":
    main()
