#!/usr/bin/env python3
"""Memory of the real game with the shipped story.

1. Resident memory at ready: the median of RUNS second starts of
   `vedra --headless --quit-when-ready` (the game prints its own VmRSS at that moment), and the
   same with the history of a whole playthrough in the chat.
2. A long session: `vedra --headless --autoplay SEED --time-scale SCALE` samples its VmRSS from
   /proc every half second while it plays the story to its end (or for MINUTES), against the
   number of lines the chat has shown (its transcript). Flat means the last quarter of the
   session holds no more than the first one after the start.

Usage: bench/scripts/memory.py [build] [--runs N] [--seed N] [--time-scale N] [--minutes N]
VEDRA_BIN picks another binary.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def lines_of(path):
    try:
        with open(path, "rb") as f:
            return sum(1 for _ in f)
    except OSError:
        return 0


def start(binary, assets, data, extra, stdout=subprocess.PIPE):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    return subprocess.Popen([binary, "--headless", "--assets", assets, "--data-dir", data] + extra,
                            stdout=stdout, stderr=subprocess.DEVNULL, env=env, text=True)


def ready_figures(binary, assets, data, runs):
    """(ms, kB) of each second start, from the game's own ready line."""
    figures = []
    for _ in range(runs):
        out, _ = start(binary, assets, data, ["--quit-when-ready"]).communicate(timeout=120)
        m = re.search(r"ready in (\d+) ms, (\d+) kB resident", out)
        if m:
            figures.append((int(m.group(1)), int(m.group(2))))
    return figures


def session(binary, assets, data, seed, scale, minutes, transcript):
    """Samples (seconds, lines shown, kB) until the game ends or the time is up."""
    game = start(binary, assets, data, ["--autoplay", str(seed), "--time-scale", str(scale),
                                        "--transcript", transcript], stdout=subprocess.DEVNULL)
    samples = []
    began = time.monotonic()
    while game.poll() is None:
        kb = rss_kb(game.pid)
        if kb:
            samples.append((time.monotonic() - began, lines_of(transcript), kb))
        if minutes and time.monotonic() - began > minutes * 60:
            game.terminate()
            break
        time.sleep(0.5)
    game.wait(timeout=60)
    return samples


def mb(kb):
    return f"{kb / 1024:.1f} MB"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--time-scale", type=float, default=20000)
    parser.add_argument("--minutes", type=float, default=0, help="0: until the story ends")
    args = parser.parse_args()
    binary = os.environ.get("VEDRA_BIN", os.path.join(args.build, "src", "vedra"))
    assets = os.path.join(args.build, "assets")
    if not os.access(binary, os.X_OK):
        sys.exit(f"no {binary}: build first (scripts/build)")

    work = tempfile.mkdtemp(prefix="vedra-memory-")
    try:
        data = os.path.join(work, "data")
        transcript = os.path.join(work, "transcript.txt")
        ready_figures(binary, assets, data, 1)  # the first start copies the database
        fresh = ready_figures(binary, assets, data, args.runs)
        samples = session(binary, assets, data, args.seed, args.time_scale, args.minutes,
                          transcript)
        shown = lines_of(transcript)
        full = ready_figures(binary, assets, data, args.runs)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    def ready_line(label, figures):
        if not figures:
            return f"{label}: no ready line"
        kb = statistics.median(k for _, k in figures)
        ms = statistics.median(m for m, _ in figures)
        return (f"{label}: {mb(kb)} resident at ready (median of {len(figures)}; "
                f"{min(k for _, k in figures) / 1024:.1f}-{max(k for _, k in figures) / 1024:.1f}),"
                f" ready in {ms:.0f} ms")

    print(ready_line("second start, story at its beginning", fresh))
    if not samples:
        print("session: no samples")
        return
    # The first seconds are the start itself; the settled part begins after them.
    settled = [s for s in samples if s[0] >= 2] or samples
    quarter = max(1, len(settled) // 4)
    first = statistics.median(k for _, _, k in settled[:quarter])
    last = statistics.median(k for _, _, k in settled[-quarter:])
    peak = max(k for _, _, k in samples)
    print(f"session: seed {args.seed}, time scale {args.time_scale:g}, "
          f"{samples[-1][0]:.0f} s, {shown} lines shown, {len(samples)} samples")
    print(f"  median of the first quarter {mb(first)}, of the last quarter {mb(last)} "
          f"({last / first:.2f}x), peak {mb(peak)}")
    step = max(1, len(samples) // 8)
    print("  seconds  lines  resident")
    for t, n, k in samples[::step] + [samples[-1]]:
        print(f"  {t:7.1f}  {n:5d}  {mb(k)}")
    print(ready_line(f"second start with those {shown} lines in the chat", full))


if __name__ == "__main__":
    main()
