#!/usr/bin/env python3
"""The atlas packer refuses a sheet whose pieces came out clear.

rsvg-convert renders the composed sheet's nested <image> SVGs only with its SVG loader; a machine
without it used to build every UI atlas blank and the game drew no interface. Hiding the loader
(an empty loader cache) must fail the build with the reason, and the same spec must pack with it.
"""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
packer = os.path.join(here, "..", "..", "tools", "art", "pack_atlas.py")
fixture = os.path.join(here, "fixtures", "atlas")


def pack(env_extra):
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, **env_extra)
        run = subprocess.run([sys.executable, packer, os.path.join(fixture, "spec.json"),
                              "--art", fixture, "--assets", tmp, "--work", tmp],
                             env=env, capture_output=True, text=True)
        built = os.path.exists(os.path.join(tmp, "atlas", "fixture.png"))
        return run.returncode, run.stderr, built


def main():
    failures = []
    code, err, built = pack({})
    if code != 0 or not built:
        failures.append(f"the fixture should pack with the SVG loader: {code} {err.strip()}")
    with tempfile.NamedTemporaryFile("w", suffix=".cache") as empty:
        code, err, built = pack({"GDK_PIXBUF_MODULE_FILE": empty.name})
    if code == 0 or built:
        failures.append("a sheet without its pieces was packed as if nothing were wrong")
    elif "librsvg2-common" not in err or "dot" not in err:
        failures.append(f"the refusal does not name the piece and the cause: {err.strip()}")
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
