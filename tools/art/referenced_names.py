#!/usr/bin/env python3
"""Prints every asset name the story and the game's code refer to, one per line with its kind,
for the art check (tests/art/assets_test.py names --names LIST).

    referenced_names.py --story story/ --src src/ [-o LIST]

From the story: `filename` of image, sound and bgsound nodes, `path` of bgchange nodes (except
"default"), the first page of both languages of a picture series `prefix`. From the code: the
string literals handed to the asset manager's lookups (getTexture, getTextureAsImage,
getTextureAtlas, getSound, playSound, getKeyframeAnimation).
"""
import argparse
import os
import re
import sys

import yaml

CODE_CALL = re.compile(
    r'\b(getTextureAsImage|getTexture|getTextureAtlas|getSound|playSound|getKeyframeAnimation)'
    r'\(\s*"([A-Za-z0-9_\-]+)"')
KIND = {"getTextureAtlas": "atlas", "getSound": "sound", "playSound": "sound",
        "getKeyframeAnimation": "json"}
SOUND_NODES = {"sound", "bgsound"}


def story_names(folder):
    names = {}
    for file in sorted(os.listdir(folder)):
        if not file.endswith(".yaml"):
            continue
        with open(os.path.join(folder, file), encoding="utf-8") as f:
            doc = yaml.safe_load(f) or {}
        for node in doc.get("nodes", []) or []:
            if not isinstance(node, dict):
                continue
            kind = node.get("type")
            where = f"{file}: {node.get('label', '?')}"
            filename = node.get("filename")
            if isinstance(filename, str) and filename:
                if kind in SOUND_NODES:
                    names.setdefault((filename, "sound"), where)
                elif kind == "image":
                    names.setdefault((filename, ""), where)
            path = node.get("path")
            if kind == "bgchange" and isinstance(path, str) and path and path != "default":
                names.setdefault((path, ""), where)
            prefix = node.get("prefix")
            if kind == "pictureseries" and isinstance(prefix, str) and prefix:
                for lang in ("de", "en"):
                    names.setdefault((f"{prefix}_{lang}_1", ""), where)
    return names


def code_names(folder):
    names = {}
    for root, _, files in os.walk(folder):
        if "framework" in root.split(os.sep):
            continue  # the framework knows no game assets
        for file in sorted(files):
            if not file.endswith((".cpp", ".h")):
                continue
            path = os.path.join(root, file)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    for call, name in CODE_CALL.findall(line):
                        names.setdefault((name, KIND.get(call, "")), f"{path}:{number}")
    return names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--story", required=True)
    ap.add_argument("--src", required=True)
    ap.add_argument("-o", "--output")
    args = ap.parse_args()
    names = {**code_names(args.src), **story_names(args.story)}
    lines = ["# every asset name the story and the code refer to (generated)"]
    for (name, kind), where in sorted(names.items()):
        lines.append(f"{name} {kind}".rstrip() + f"  # {where}")
    text = "\n".join(lines) + "\n"
    if args.output:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
