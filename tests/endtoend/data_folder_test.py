#!/usr/bin/env python3
"""A data folder the game may not even look at (another user's, under a folder of mode 700)
stops the start with a clear reason and exit 1, for the game and for --export-progress, instead
of an uncaught error. Needs root (to make the folder and run the game as nobody) and setpriv;
skipped (77) without them."""
import os
import shutil
import subprocess
import sys
import tempfile

import vedra_run

SKIP = 77


def main():
    args = vedra_run.arguments()
    setpriv = shutil.which("setpriv")
    if os.geteuid() != 0 or not setpriv:
        print("skipped: needs root and setpriv")
        return SKIP
    top = tempfile.mkdtemp(prefix="vedra-locked-")
    os.chmod(top, 0o755)
    locked = os.path.join(top, "locked")
    os.makedirs(os.path.join(locked, "inner"))
    os.chmod(locked, 0o700)  # root's: nobody cannot look inside
    game = vedra_run.Game(args, os.path.join(locked, "inner", "data"))
    nobody = [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"]
    failures = []
    try:
        for options in (["--quit-when-ready"], ["--export-progress", os.path.join(top, "p.json")]):
            run = subprocess.run(nobody + game.command(*options), env=game.env, timeout=60,
                                 capture_output=True, text=True)
            said = (run.stderr + run.stdout).strip().splitlines()
            last = said[-1] if said else ""
            print(options[0], "->", run.returncode, last)
            if run.returncode != 1 or "cannot be reached" not in last:
                failures.append("%s: exit %d, %r" % (options[0], run.returncode, last))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
