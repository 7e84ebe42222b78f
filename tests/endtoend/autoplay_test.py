"""The real game playing itself tells the same story as the play tool: for several seeds the
transcript of `vedra --autoplay SEED` at a high time scale equals `vedra-story play --seed SEED`
line for line (kind and text; the clocks differ), no line is doubled, and the game reaches the
end by itself (no stall)."""
import os
import subprocess
import sys

import vedra_run

SEEDS = (1, 4, 9)


SHOWN_KINDS = ("left", "right", "screen")


def shown(lines):
    """Kind and text of the shown-node lines; lines of other kinds (the autoplay's `ui`, the play
    tool's skip offers) and the play tool's last line are left out."""
    out = []
    for line in lines:
        body = line.rstrip("\n")[20:]
        if line[:4].isdigit() and body.split(" ", 1)[0] in SHOWN_KINDS:
            out.append(body)
    return out


def main():
    args = vedra_run.arguments(lambda p: p.add_argument("--story-tool", required=True))
    shipped = os.path.join(args.assets, "db", "TorviaDB.db")
    failures = []
    for seed in SEEDS:
        game = vedra_run.Game(args)
        transcript = os.path.join(game.data_dir, "transcript.txt")
        try:
            done = game.run("--time-scale", "200000", "--autoplay", str(seed),
                            "--transcript", transcript, timeout=240)
        except subprocess.TimeoutExpired:
            failures.append("seed %d: the game did not reach an end (a stall); kept %s"
                            % (seed, game.data_dir))
            continue
        if done.returncode != 0:
            failures.append("seed %d: exit code %d" % (seed, done.returncode))
        with open(transcript, encoding="utf-8") as f:
            app = shown(f.readlines())
        play = subprocess.run([args.story_tool, "play", shipped, "--seed", str(seed)],
                              capture_output=True, text=True, timeout=120)
        expected = shown(play.stdout.splitlines())
        if app != expected:
            first = next((i for i, (a, b) in enumerate(zip(app, expected)) if a != b),
                         min(len(app), len(expected)))
            failures.append("seed %d: line %d differs: game %r, play tool %r (%d and %d lines)"
                            % (seed, first + 1, app[first] if first < len(app) else None,
                               expected[first] if first < len(expected) else None,
                               len(app), len(expected)))
        warnings = [line for line in (done.stdout + done.stderr).splitlines()
                    if "is a repeat" in line or "is shown already" in line]
        if warnings:
            failures.append("seed %d: %d repeated deliveries, e.g. %s"
                            % (seed, len(warnings), warnings[0]))
        game.remove()
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
