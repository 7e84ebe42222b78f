#!/usr/bin/env python3
"""Builds the content updates the project ships (updates/prod/) with `vedra-story patch` against
the story database the game ships, or, with --check, builds them into a scratch folder and
fails when the shipped files differ from what the tool writes now.

    python3 scripts/updates.py --tool build/tools/story/vedra-story \
        --from build/assets/db/TorviaDB.db [--check]
"""
import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Every update in the order it was published: folder, version, stamp, restart_required.
UPDATES = [
    ("chapter06", 5, "2026-12-24 12:00:00", False),
]


def build(tool, database, channel, lock):
    for folder, version, stamp, restart in UPDATES:
        command = [tool, "patch", "--from", database,
                   os.path.join(ROOT, "story"), os.path.join(ROOT, "story-updates"),
                   "-o", os.path.join(channel, folder), "--lock", lock,
                   "--stamp", stamp, "--version", str(version)]
        if restart:
            command.append("--restart-required")
        done = subprocess.run(command, capture_output=True, text=True)
        sys.stderr.write(done.stderr)
        if done.returncode != 0:
            raise SystemExit("vedra-story patch failed for %s (exit %d)" % (folder, done.returncode))


def shipped_files():
    files = ["app_update.json"]
    for folder, *_ in UPDATES:
        files.append(os.path.join(folder, "patch.json"))
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True, help="the vedra-story binary")
    parser.add_argument("--from", dest="database", required=True,
                        help="the story database the game ships")
    parser.add_argument("--check", action="store_true",
                        help="compare instead of writing: exit 1 when updates/ is stale")
    args = parser.parse_args()
    shipped = os.path.join(ROOT, "updates", "prod")
    lock = os.path.join(ROOT, "story", "ids.lock")
    if not args.check:
        # The manifest is written anew from the list above.
        if os.path.exists(os.path.join(shipped, "app_update.json")):
            os.remove(os.path.join(shipped, "app_update.json"))
        build(args.tool, args.database, shipped, lock)
        print("updates/prod: %d update(s) written" % len(UPDATES))
        return 0
    scratch = tempfile.mkdtemp(prefix="vedra-updates-")
    try:
        scratch_lock = os.path.join(scratch, "ids.lock")
        shutil.copyfile(lock, scratch_lock)
        build(args.tool, args.database, os.path.join(scratch, "prod"), scratch_lock)
        stale = [name for name in shipped_files()
                 if not os.path.exists(os.path.join(shipped, name))
                 or not filecmp.cmp(os.path.join(shipped, name),
                                    os.path.join(scratch, "prod", name), shallow=False)]
        if not filecmp.cmp(lock, scratch_lock, shallow=False):
            stale.append("story/ids.lock (the update needs ids the lock does not hold)")
        for name in stale:
            print("STALE: updates/prod/%s differs from what vedra-story patch writes now" % name
                  if not name.startswith("story/") else "STALE: " + name)
        if stale:
            print("Run: cmake --build build --target vedra_updates, and commit updates/ and "
                  "story/ids.lock")
        return 1 if stale else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
