#!/usr/bin/env python3
"""Checks the built assets (the install directory) against the lists of names that refer to them.

    assets_test.py CHECK --assets DIR [--names LIST ...]

CHECK is one of:
  names       every name of every list exists in the built assets, as the kind, in the folder and
              at the size the list gives; prints the total size of the built assets
  unique      no two assets that are loaded together share a name (the asset manager keys by
              name), and the looks that replace each other hold the same region names
  pictures    every picture decodes and is no larger than the 640 x 1136 stage needs; atlas
              regions lie inside their sheet and do not overlap
  sounds      every sound decodes; loops join without a jump, one-shots start and end at silence,
              nothing clips
  animations  every keyframe file parses, names an existing atlas and pieces, keeps its keys in
              order and, when it loops, ends where it began
  fonts       both font files hold every character of fonts/charset.txt
  selftest    breaks a copy of small fixtures in known ways and proves each check notices

Name lists (--names, any number): either a Markdown file with tables whose header has the
columns `name`, `kind` and `folder` (optionally `size` and `nine-slice`), like art/NAMES.md; or
a plain text file with one name per line (optionally followed by a kind), '#' starting a
comment, for names that must exist somewhere, e.g. every name the story or the code uses.
"""
import argparse
import array
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PICTURE_EXT = (".png", ".jpg")
SOUND_EXT = (".ogg", ".wav", ".mp3")
STAGE_LONG_SIDE = 1136  # no picture needs more than the stage's longer side
ATLAS_LONG_SIDE = 2048


class Failures:
    def __init__(self):
        self.lines = []

    def __call__(self, msg):
        self.lines.append(msg)

    def report(self, check):
        for line in self.lines:
            print(f"FAIL {check}: {line}")
        if not self.lines:
            print(f"ok {check}")
        return 1 if self.lines else 0


# ---- reading the built assets --------------------------------------------------------------

class Assets:
    """Everything below the install directory, indexed by asset name."""

    def __init__(self, root):
        self.root = root
        self.files = {}     # relative path -> size in bytes
        self.atlases = {}   # relative folder -> {atlas name: (sheet path, {region: (x, y, w, h)})}
        for folder, dirs, names in os.walk(root):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for n in sorted(names):
                if n.startswith("."):
                    continue
                rel = os.path.relpath(os.path.join(folder, n), root)
                self.files[rel] = os.path.getsize(os.path.join(folder, n))
                if n.endswith(".xml"):
                    self._read_atlas(rel)

    def _read_atlas(self, rel):
        try:
            root = ET.parse(os.path.join(self.root, rel)).getroot()
        except ET.ParseError:
            return
        if root.tag != "TextureAtlas":
            return
        folder = os.path.dirname(rel)
        regions = {}
        for sub in root.iter("SubTexture"):
            regions[sub.get("name")] = tuple(int(sub.get(k)) for k in ("x", "y", "width", "height"))
        sheet = os.path.join(folder, root.get("imagePath", ""))
        name = os.path.splitext(os.path.basename(rel))[0]
        self.atlases.setdefault(folder, {})[name] = (sheet, regions)

    def path(self, rel):
        return os.path.join(self.root, rel)

    def total_bytes(self):
        return sum(self.files.values())


def picture_size(path):
    res = subprocess.run(["identify", "-format", "%w %h\n", path], capture_output=True, text=True)
    if res.returncode != 0 or not res.stdout.strip():
        return None
    w, h = res.stdout.split("\n")[0].split()
    return int(w), int(h)


def expand(folder):
    """'a/{b,c}' -> ['a/b', 'a/c']."""
    m = re.search(r"\{([^}]*)\}", folder)
    if not m:
        return [folder]
    return [r for alt in m.group(1).split(",")
            for r in expand(folder[:m.start()] + alt.strip() + folder[m.end():])]


# ---- reading the name lists ----------------------------------------------------------------

def read_names(path):
    """Yields dicts with name, kind, folders, size, corner and the line they came from."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if not path.endswith(".md"):
        for i, line in enumerate(lines, 1):
            line = line.split("#")[0].strip()
            if line:
                parts = line.split()
                yield {"name": parts[0], "kind": parts[1] if len(parts) > 1 else None,
                       "folders": None, "size": None, "corner": None, "where": f"{path}:{i}"}
        return
    header = None
    for i, line in enumerate(lines, 1):
        if not line.startswith("|"):
            header = None
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if header is None:
            header = [c.lower() for c in cells]
            continue
        if set("".join(cells)) <= set("-: "):
            continue
        row = dict(zip(header, cells))
        m = re.fullmatch(r"`([^`]+)`", row.get("name", ""))
        if not m or "kind" not in row or "folder" not in row:
            continue
        size = re.fullmatch(r"(\d+)x(\d+)", row.get("size", ""))
        corners = [int(c) for c in re.findall(r"\d+", row.get("nine-slice", ""))]
        yield {"name": m.group(1), "kind": row["kind"], "folders": expand(row["folder"]),
               "size": (int(size.group(1)), int(size.group(2))) if size else None,
               "corner": max(corners) if corners else None, "where": f"{path}:{i}"}


FILE_EXT = {"png": ".png", "jpg": ".jpg", "json": ".json", "font": ".ttf", "text": ".txt",
            "sound": ".ogg"}


def find_anywhere(assets, name, kind):
    """Whether an asset of that name (and kind, if given) exists in any folder."""
    for rel in assets.files:
        stem, ext = os.path.splitext(os.path.basename(rel))
        if stem == name and (kind is None or FILE_EXT.get(kind) == ext):
            return True
    for atlases in assets.atlases.values():
        for atlas, (_, regions) in atlases.items():
            if kind in (None, "atlas") and atlas == name:
                return True
            if kind in (None, "region") and name in regions:
                return True
    return False


def check_entry(assets, e, fail):
    where, name, kind = e["where"], e["name"], e["kind"]
    if e["folders"] is None:
        if not find_anywhere(assets, name, kind):
            fail(f"{where}: `{name}` is not in the built assets")
        return
    for folder in e["folders"]:
        size = None
        if kind == "region":
            regions = {r: box for _, (_, rs) in assets.atlases.get(folder, {}).items()
                       for r, box in rs.items()}
            if name not in regions:
                fail(f"{where}: no atlas region `{name}` in {folder}")
                continue
            size = regions[name][2:]
        elif kind == "atlas":
            if name not in assets.atlases.get(folder, {}):
                fail(f"{where}: no atlas `{name}` ({name}.xml) in {folder}")
                continue
            sheet = assets.atlases[folder][name][0]
            if sheet not in assets.files:
                fail(f"{where}: atlas `{name}` names a sheet that is missing: {sheet}")
            continue
        elif kind in FILE_EXT:
            rel = os.path.join(folder, name + FILE_EXT[kind])
            if rel not in assets.files:
                fail(f"{where}: missing {rel}")
                continue
            if kind in ("png", "jpg"):
                size = picture_size(assets.path(rel))
                if size is None:
                    fail(f"{where}: {rel} does not decode")
                    continue
        else:
            fail(f"{where}: unknown kind `{kind}`")
            continue
        if e["size"] and size and tuple(size) != e["size"]:
            fail(f"{where}: `{name}` in {folder} is {size[0]}x{size[1]}, the list says "
                 f"{e['size'][0]}x{e['size'][1]}")
        if e["corner"] and size and min(size) < 2 * e["corner"] + 1:
            fail(f"{where}: `{name}` ({size[0]}x{size[1]}) is too small for nine-slice corners "
                 f"of {e['corner']}")


def check_names(assets, lists, report_size=True):
    fail = Failures()
    count = 0
    for path in lists:
        for e in read_names(path):
            count += 1
            check_entry(assets, e, fail)
    if count == 0:
        fail("the name lists hold no names")
    if not report_size:
        return fail
    total = assets.total_bytes()
    by_top = {}
    for rel, size in assets.files.items():
        top = rel.split(os.sep)[0]
        by_top[top] = by_top.get(top, 0) + size
    print(f"built assets: {total / 1e6:.2f} MB in {len(assets.files)} files ("
          + ", ".join(f"{k} {v / 1e6:.2f} MB" for k, v in sorted(by_top.items())) + ")")
    print(f"checked {count} listed names")
    return fail


# ---- uniqueness -------------------------------------------------------------------------------

# Folders that replace one another: only one of each group is ever loaded at a time.
EXCLUSIVE = [("graphics/content/main/vedra", "graphics/content/main/alternative")]
CHAT_TYPES = "graphics/content/chat_types"


def registry(ext):
    """The asset manager's registry a file lands in: names must be unique within one."""
    if ext in PICTURE_EXT:
        return "texture"
    if ext in SOUND_EXT:
        return "sound"
    return {".json": "json", ".ttf": "font"}.get(ext, "other")


def names_in(assets, prefix):
    """{(asset name, registry): [where]} of everything below prefix. An atlas takes its sheet's
    name, and its regions are textures too (lookups by name search them)."""
    sheets = {sheet for atlases in assets.atlases.values() for sheet, _ in atlases.values()}
    descriptions = {os.path.join(folder, a + ".xml")
                    for folder, atlases in assets.atlases.items() for a in atlases}
    out = {}
    for rel in assets.files:
        if not rel.startswith(prefix + os.sep) or rel in sheets or rel in descriptions:
            continue
        stem, ext = os.path.splitext(os.path.basename(rel))
        out.setdefault((stem, registry(ext)), []).append(rel)
    for folder, atlases in assets.atlases.items():
        if folder == prefix or folder.startswith(prefix + os.sep):
            for atlas, (_, regions) in atlases.items():
                out.setdefault((atlas, "texture"), []).append(f"{folder}/{atlas}.xml")
                for r in regions:
                    out.setdefault((r, "texture"), []).append(f"{folder}/{atlas}.xml:{r}")
    return out


def identical_files(assets, where):
    """Copies of one file under one name cannot be told apart, so they do not clash."""
    if any(":" in w or w.endswith(".xml") for w in where):
        return False
    contents = set()
    for w in where:
        with open(assets.path(w), "rb") as f:
            contents.add(f.read())
    return len(contents) == 1


def check_unique(assets):
    fail = Failures()
    chat_types = sorted(d for d in {os.path.dirname(f) for f in assets.files}
                        if os.path.dirname(d) == CHAT_TYPES)
    exclusive = {f for group in EXCLUSIVE for f in group} | set(chat_types)
    shared = {}
    for top in ("graphics", "animations", "sounds", "fonts"):
        for key, where in names_in(assets, top).items():
            where = [w for w in where if not any(w.startswith(x + os.sep) for x in exclusive)]
            if where:
                shared.setdefault(key, []).extend(where)
    looks = [[g] for g in EXCLUSIVE[0]]
    for look in looks:
        for ct in chat_types or [None]:
            combined = {k: list(v) for k, v in shared.items()}
            for folder in look + ([ct] if ct else []):
                for key, where in names_in(assets, folder).items():
                    combined.setdefault(key, []).extend(where)
            for (name, _), where in sorted(combined.items()):
                if len(where) > 1 and not identical_files(assets, where):
                    loaded = " + ".join(os.path.basename(f) for f in look + ([ct] if ct else []))
                    fail(f"`{name}` is loaded twice with {loaded}: {', '.join(sorted(set(where)))}")
    # The looks that replace each other must offer the same names.
    for group in EXCLUSIVE + [tuple(chat_types)]:
        sets = {g: {r for _, (_, rs) in assets.atlases.get(g, {}).items() for r in rs} |
                {os.path.splitext(os.path.basename(f))[0] for f in assets.files
                 if os.path.dirname(f) == g and f.endswith(PICTURE_EXT)} - {os.path.basename(g)}
                for g in group}
        first = group[0] if group else None
        for g in group[1:]:
            missing = sets[first] ^ sets[g]
            if missing:
                fail(f"{first} and {g} differ in: {', '.join(sorted(missing))}")
    return fail


# ---- pictures ---------------------------------------------------------------------------------

def check_pictures(assets):
    fail = Failures()
    sheets = {sheet for atlases in assets.atlases.values() for sheet, _ in atlases.values()}
    for rel in assets.files:
        if not rel.endswith(PICTURE_EXT):
            continue
        size = picture_size(assets.path(rel))
        if size is None:
            fail(f"{rel} does not decode")
            continue
        limit = ATLAS_LONG_SIDE if rel in sheets else STAGE_LONG_SIDE
        if max(size) > limit:
            fail(f"{rel} is {size[0]}x{size[1]}, larger than the stage needs ({limit})")
    for folder, atlases in assets.atlases.items():
        for atlas, (sheet, regions) in atlases.items():
            size = picture_size(assets.path(sheet)) if sheet in assets.files else None
            if size is None:
                fail(f"atlas {atlas} in {folder}: its sheet {sheet} is missing or broken")
                continue
            boxes = sorted(regions.items(), key=lambda r: (r[1][1], r[1][0]))
            for name, (x, y, w, h) in boxes:
                if x < 0 or y < 0 or x + w > size[0] or y + h > size[1] or w <= 0 or h <= 0:
                    fail(f"atlas {atlas}: region {name} lies outside its {size[0]}x{size[1]} sheet")
            for i, (a, (ax, ay, aw, ah)) in enumerate(boxes):
                for b, (bx, by, bw, bh) in boxes[i + 1:]:
                    if by >= ay + ah:
                        break
                    if ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah:
                        fail(f"atlas {atlas}: regions {a} and {b} overlap")
    return fail


# ---- sounds -----------------------------------------------------------------------------------

def decode(path):
    """(channels, rate, samples as floats interleaved) or None."""
    info = [subprocess.run(["soxi", opt, path], capture_output=True, text=True) for opt in ("-c", "-r")]
    raw = subprocess.run(["sox", path, "-t", "f32", "-"], capture_output=True)
    if any(i.returncode for i in info) or raw.returncode or not raw.stdout:
        return None
    channels, rate = (int(float(i.stdout)) for i in info)
    samples = array.array("f")
    samples.frombytes(raw.stdout[: len(raw.stdout) // 4 * 4])
    return channels, rate, samples


def loop_names(lists):
    """Sounds that the lists mark as loops (a `loop` column saying yes)."""
    loops = set()
    for path in lists:
        if not path.endswith(".md"):
            continue
        header = None
        with open(path, encoding="utf-8") as f:
            for line in f:
                if not line.startswith("|"):
                    header = None
                    continue
                cells = [c.strip() for c in line.strip().strip("|").split("|")]
                if header is None:
                    header = [c.lower() for c in cells]
                    continue
                row = dict(zip(header, cells))
                m = re.fullmatch(r"`([^`]+)`", row.get("name", ""))
                if m and row.get("loop", "").lower() == "yes":
                    loops.add(m.group(1))
    return loops


def seam_ratio(x):
    """The jump from the last sample to the first, against the 99.9th percentile of the steps."""
    steps = sorted(abs(x[i + 1] - x[i]) for i in range(0, len(x) - 1, 3))
    typical = steps[int(len(steps) * 0.999)] if steps else 0
    return abs(x[-1] - x[0]) / max(typical, 1e-4)


def check_sounds(assets, lists):
    fail = Failures()
    loops = loop_names(lists)
    found = 0
    for rel in assets.files:
        if not rel.endswith(SOUND_EXT):
            continue
        found += 1
        name = os.path.splitext(os.path.basename(rel))[0]
        decoded = decode(assets.path(rel))
        if decoded is None:
            fail(f"{rel} does not decode")
            continue
        channels, rate, samples = decoded
        peak = max(max(samples), -min(samples))
        if peak > 0.99:
            fail(f"{rel} clips (peak {peak:.3f})")
        if peak < 0.05:
            fail(f"{rel} is nearly silent (peak {peak:.3f})")
        for c in range(channels):
            x = samples[c::channels]
            if name in loops:
                ratio = seam_ratio(x)
                if ratio > 1.5:
                    fail(f"{rel} clicks where it loops (channel {c}: the seam jumps "
                         f"{ratio:.1f} times a loud step)")
            elif abs(x[0]) > 0.05 or abs(x[-1]) > 0.05:
                fail(f"{rel} does not start and end at silence (channel {c}: "
                     f"{x[0]:+.3f} ... {x[-1]:+.3f})")
        if name not in loops and len(samples) / channels / rate > 5:
            fail(f"{rel} is a one-shot of {len(samples) / channels / rate:.1f} s; keep them short")
    if found == 0:
        fail("no sounds in the built assets")
    return fail


# ---- keyframe animations ----------------------------------------------------------------------

PROPS = ("x", "y", "alpha", "scale", "rotation")
DEFAULTS = {"x": 0, "y": 0, "alpha": 1, "scale": 1, "rotation": 0}


def value_at(keys, prop, t):
    pairs = [(k["t"], k[prop]) for k in keys if prop in k]
    if not pairs:
        return DEFAULTS[prop]
    if t <= pairs[0][0]:
        return pairs[0][1]
    if t >= pairs[-1][0]:
        return pairs[-1][1]
    for (t0, v0), (t1, v1) in zip(pairs, pairs[1:]):
        if t0 <= t <= t1:
            return v0 + (v1 - v0) * (t - t0) / max(t1 - t0, 1e-9)
    return pairs[-1][1]


def check_animations(assets):
    fail = Failures()
    found = 0
    for rel in assets.files:
        if not (rel.startswith("animations" + os.sep) and rel.endswith(".json")):
            continue
        found += 1
        try:
            with open(assets.path(rel), encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            fail(f"{rel} does not parse: {e}")
            continue
        folder = os.path.dirname(rel)
        atlas = assets.atlases.get(folder, {}).get(data.get("atlas"))
        if atlas is None:
            fail(f"{rel}: atlas `{data.get('atlas')}` is not in {folder}")
            continue
        regions = atlas[1]
        for arm_name, arm in data.get("armatures", {}).items():
            for an_name, an in arm.get("animations", {}).items():
                where = f"{rel}: {arm_name}/{an_name}"
                duration = an.get("duration_ms", 0)
                if not duration > 0:
                    fail(f"{where}: duration_ms must be above 0")
                    continue
                for track in an.get("tracks", []):
                    piece, keys = track.get("piece"), track.get("keys", [])
                    if piece not in regions:
                        fail(f"{where}: piece `{piece}` is not in atlas {data['atlas']}")
                    times = [k.get("t") for k in keys]
                    if not keys or any(not isinstance(t, (int, float)) for t in times) or \
                            times != sorted(times) or times[0] < 0 or times[-1] > duration:
                        fail(f"{where}: keys of `{piece}` must be ascending in 0..{duration}")
                        continue
                    if an.get("loop"):
                        for prop in PROPS:
                            a, b = value_at(keys, prop, 0), value_at(keys, prop, duration)
                            if prop == "rotation":
                                a, b = a % (2 * math.pi), b % (2 * math.pi)
                                if min(abs(a - b), 2 * math.pi - abs(a - b)) > 1e-3:
                                    fail(f"{where}: `{piece}` turns to {b:.3f}, not back to {a:.3f}")
                            elif abs(a - b) > 1e-6:
                                fail(f"{where}: `{piece}` {prop} ends at {b}, not where it began ({a})")
    if found == 0:
        fail("no keyframe files below animations/")
    return fail


# ---- fonts ------------------------------------------------------------------------------------

def font_coverage(path):
    res = subprocess.run(["fc-query", "--format", "%{charset}", path], capture_output=True, text=True)
    covered = set()
    for part in res.stdout.split():
        lo, _, hi = part.partition("-")
        covered.update(range(int(lo, 16), int(hi or lo, 16) + 1))
    return covered


def check_fonts(assets):
    fail = Failures()
    charset_rel = os.path.join("fonts", "charset.txt")
    if charset_rel not in assets.files:
        fail("fonts/charset.txt is missing")
        return fail
    with open(assets.path(charset_rel), encoding="utf-8") as f:
        chars = [c for c in f.read() if c != "\n"]
    if len(chars) != len(set(chars)):
        fail("fonts/charset.txt lists a character twice")
    fonts = [rel for rel in assets.files if rel.startswith(os.path.join("fonts", "bitmap", ""))
             and rel.endswith(".ttf")]
    if len(fonts) < 2:
        fail(f"expected Lato Light and Regular in fonts/bitmap/, found {fonts}")
    for rel in fonts:
        covered = font_coverage(assets.path(rel))
        missing = [c for c in chars if ord(c) not in covered]
        if missing:
            fail(f"{rel} lacks {''.join(missing)!r}")
    return fail


# ---- self test --------------------------------------------------------------------------------

def run_check(check, assets_dir, lists, quiet=False):
    assets = Assets(assets_dir)
    if check == "names":
        return check_names(assets, lists, report_size=not quiet)
    if check == "unique":
        return check_unique(assets)
    if check == "pictures":
        return check_pictures(assets)
    if check == "sounds":
        return check_sounds(assets, lists)
    if check == "animations":
        return check_animations(assets)
    if check == "fonts":
        return check_fonts(assets)
    raise ValueError(check)


def selftest(fixtures):
    """Each case breaks one thing in a copy of the fixtures; its check must fail, and the
    untouched fixtures must pass every check."""
    def write(root, rel, text):
        os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
        with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
            f.write(text)

    def remove(rel):
        return lambda root: os.remove(os.path.join(root, rel))

    def rewrite(rel, old, new):
        def apply(root):
            p = os.path.join(root, rel)
            with open(p, encoding="utf-8") as f:
                text = f.read()
            assert old in text, (rel, old)
            write(root, rel, text.replace(old, new))
        return apply

    def sox_to(rel, *gen):
        return lambda root: subprocess.run(["sox", "-n", "-r", "8000", os.path.join(root, rel),
                                            *gen], check=True, capture_output=True)

    cases = [
        ("names", "a listed picture is missing", remove("graphics/content/main/main/dot.png")),
        ("names", "a region has another size", rewrite("graphics/content/main/vedra/vedra.xml",
                                                       'x="0" y="0" width="8"', 'x="0" y="0" width="7"')),
        ("names", "a nine-slice picture smaller than its corners", rewrite(
            "names.md", "| 8x8 | 3 |", "| 8x8 | 5 |")),
        ("names", "a plain list names something absent", lambda root: write(
            root, "story.txt", "dot\nghost_picture\n")),
        ("unique", "a picture that only one of the two looks has", lambda root: shutil.copy(
            os.path.join(root, "graphics/content/main/main/dot.png"),
            os.path.join(root, "graphics/content/main/vedra/dot.png"))),
        ("unique", "a name loaded twice with different content", lambda root: subprocess.run(
            ["convert", "-size", "6x6", "xc:blue", os.path.join(root, "graphics/content/main/vedra/dot.png")],
            check=True)),
        ("unique", "two looks with different names", rewrite("graphics/content/main/alternative/alternative.xml",
                                                              'name="tile"', 'name="tile2"')),
        ("pictures", "a picture larger than the stage", lambda root: subprocess.run(
            ["convert", "-size", "1200x10", "xc:black", os.path.join(root, "graphics/content/main/main/big.png")],
            check=True)),
        ("pictures", "overlapping atlas regions", rewrite("graphics/content/main/vedra/vedra.xml",
                                                          'x="10" y="0"', 'x="4" y="0"')),
        ("sounds", "a loop that clicks", sox_to("sounds/hum.ogg", "synth", "1.0125", "sine", "100",
                                                              "gain", "-3")),
        ("sounds", "a one-shot cut off loud", sox_to("sounds/tick.ogg", "synth", "0.2", "square", "300",
                                                     "gain", "-6")),
        ("sounds", "a sound that clips", sox_to("sounds/tick.ogg", "synth", "0.2", "sine", "300",
                                               "gain", "6", "fade", "0.05", "0.2", "0.05")),
        ("animations", "a missing piece", rewrite("animations/spin/spin_skeleton.json",
                                                  '"piece": "spin_piece"', '"piece": "nothing"')),
        ("animations", "a loop that does not join", rewrite("animations/spin/spin_skeleton.json",
                                                            '"rotation": 6.283185', '"rotation": 3')),
        ("fonts", "a character the fonts lack", rewrite("fonts/charset.txt", "abc", "abc\u4e2d")),
    ]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        base = os.path.join(tmp, "base")
        shutil.copytree(fixtures, base)
        build_fixture_media(base)
        for check in ("names", "unique", "pictures", "sounds", "animations", "fonts"):
            result = run_check(check, base, [os.path.join(base, "names.md")], quiet=True)
            if result.lines:
                print(f"FAIL selftest: the clean fixtures fail {check}: {result.lines}")
                failures += 1
        for check, what, breakit in cases:
            case = os.path.join(tmp, "case")
            shutil.rmtree(case, ignore_errors=True)
            shutil.copytree(base, case)
            breakit(case)
            lists = [os.path.join(case, "names.md")]
            if os.path.exists(os.path.join(case, "story.txt")):
                lists.append(os.path.join(case, "story.txt"))
            result = run_check(check, case, lists, quiet=True)
            if not result.lines:
                print(f"FAIL selftest: `{check}` did not notice {what}")
                failures += 1
            else:
                print(f"ok selftest: `{check}` notices {what}: {result.lines[0]}")
    return failures


def build_fixture_media(root):
    """The binary fixtures (pictures, sounds, fonts) are made here, not committed."""
    def conv(*args):
        # Git keeps no empty folders, so the output's folder may not exist in a fresh clone.
        os.makedirs(os.path.dirname(args[-1]), exist_ok=True)
        subprocess.run(["convert", *args], check=True)
    main = os.path.join(root, "graphics/content/main")
    conv("-size", "6x6", "xc:red", os.path.join(main, "main/dot.png"))
    for look in ("vedra", "alternative"):
        conv("-size", "24x8", "xc:none", os.path.join(main, look, look + ".png"))
    os.makedirs(os.path.join(root, "animations/spin"), exist_ok=True)
    conv("-size", "24x8", "xc:none", os.path.join(root, "animations/spin/spin.png"))
    os.makedirs(os.path.join(root, "sounds"), exist_ok=True)
    subprocess.run(["sox", "-n", "-r", "8000", os.path.join(root, "sounds/hum.ogg"),
                    "synth", "1", "sine", "100", "gain", "-3"], check=True)
    subprocess.run(["sox", "-n", "-r", "8000", os.path.join(root, "sounds/tick.ogg"),
                    "synth", "0.2", "sine", "300", "fade", "0.05", "0.2", "0.05", "gain", "-3"],
                   check=True)
    os.makedirs(os.path.join(root, "fonts/bitmap"), exist_ok=True)
    for font in ("Lato-Light.ttf", "Lato-Regular.ttf"):
        shutil.copy(os.path.join("/usr/share/fonts/truetype/lato", font),
                    os.path.join(root, "fonts/bitmap", font))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("check", choices=["names", "unique", "pictures", "sounds", "animations",
                                      "fonts", "selftest"])
    ap.add_argument("--assets", help="the built install directory")
    ap.add_argument("--names", action="append", default=[], help="a list of names (repeatable)")
    ap.add_argument("--fixtures", help="fixture folder of the self test")
    args = ap.parse_args()
    if args.check == "selftest":
        sys.exit(1 if selftest(args.fixtures) else 0)
    if not args.assets or not os.path.isdir(args.assets):
        sys.exit(f"FAIL {args.check}: no built assets at {args.assets} (build the vedra_art and "
                 "vedra_sound targets first)")
    sys.exit(run_check(args.check, args.assets, args.names).report(args.check))


if __name__ == "__main__":
    main()
