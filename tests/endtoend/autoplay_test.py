"""The real game playing itself tells the same story as the play tool: for several seeds the
transcript of `vedra --autoplay SEED` at a high time scale equals `vedra-story play --seed SEED
--close-game-overs` line for line (kind and text; the clocks differ), no line is doubled, and the
game reaches the end by itself (no stall). A game over does not end the run: its screen is closed
as a player would close it (the last night is lived again from its beginning) and the story goes
on to an end; among the seeds are runs through both kinds of game over."""
import os
import subprocess
import sys

import vedra_run

SEEDS = (1, 4, 9)  # 1 lives the last night again twice; 4 and 9 lose in the third night
RESTARTS = "100"   # the play tool's cap on living the last night again; a player has none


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
        play = subprocess.run([args.story_tool, "play", shipped, "--seed", str(seed),
                               "--close-game-overs", "--restart-chapter-29", RESTARTS],
                              capture_output=True, text=True, timeout=120)
        expected = shown(play.stdout.splitlines())
        if "[game over]" not in " ".join(app):
            failures.append("seed %d: the run met no game over, so it shows nothing here" % seed)
        elif not app or not app[-1].endswith("[the end]"):
            failures.append("seed %d: after its game over the run ended at %r, not at the end"
                            % (seed, app[-1] if app else None))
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
