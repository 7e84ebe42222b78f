#!/usr/bin/env python3
"""Memory of the real game with the shipped story.

1. Resident memory at ready: the median of RUNS second starts of
   `vedra --headless --quit-when-ready` (the game prints its own VmRSS at that moment), and the
   same with the history of a whole playthrough in the chat.
2. Long sessions: `vedra --headless --autoplay SEED --time-scale SCALE` samples its VmRSS (and
   how much of it is its own memory and how much mapped files, the libraries' code) from /proc
   every EVERY seconds while it plays the story to its end (or for MINUTES), against the number
   of lines the chat has shown (its transcript). SESSIONS such playthroughs, one after another.
   Flat means the last quarter of the story's lines holds no more than the first one, after the
   start's first second. Quarters go by lines, not time, so two binaries are compared over the
   same part of the story even when one plays it faster. Each quarter gives its median and its
   lowest sample: the median moves with the set pieces that happen to show in it (a photo, a
   picture series), the lowest is what stays between them.

`--offline` points the game's server at a closed port on this machine. Without it every request
looks the server's name up; when the machine's name server answers slowly (a loaded machine),
libcurl's lookup threads pile up (over 100 at once, each with its stack and a malloc arena) and
the resident memory grows with them, which says more about the name server than the game.

Usage: bench/scripts/memory.py [build] [--runs N] [--sessions N] [--seed N] [--time-scale N]
       [--minutes N] [--every S] [--offline]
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
    """(VmRSS, RssAnon, RssFile) in kB and the number of threads, or None once it is gone."""
    fields = {}
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                key, _, value = line.partition(":")
                if key in ("VmRSS", "RssAnon", "RssFile", "Threads"):
                    fields[key] = int(value.split()[0])
    except OSError:
        return None
    if "VmRSS" not in fields:
        return None
    return (fields["VmRSS"], fields.get("RssAnon", 0), fields.get("RssFile", 0),
            fields.get("Threads", 0))


def lines_of(path):
    try:
        with open(path, "rb") as f:
            return sum(1 for _ in f)
    except OSError:
        return 0


OFFLINE = {}


def start(binary, assets, data, extra, stdout=subprocess.PIPE):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", **OFFLINE)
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


def session(binary, assets, data, seed, scale, minutes, every, transcript):
    """Samples (seconds, lines shown, (rss, anon, file) kB) until the game ends or time is up."""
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
        time.sleep(every)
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
    parser.add_argument("--sessions", type=int, default=3)
    parser.add_argument("--every", type=float, default=0.1, help="seconds between samples")
    parser.add_argument("--offline", action="store_true",
                        help="the server on a closed local port: no name lookups")
    args = parser.parse_args()
    if args.offline:
        OFFLINE["VEDRA_URL_LIVE"] = "https://127.0.0.1:9/"
    binary = os.environ.get("VEDRA_BIN", os.path.join(args.build, "src", "vedra"))
    assets = os.path.join(args.build, "assets")
    if not os.access(binary, os.X_OK):
        sys.exit(f"no {binary}: build first (scripts/build)")

    work = tempfile.mkdtemp(prefix="vedra-memory-")
    sessions = []
    try:
        data = os.path.join(work, "data")
        ready_figures(binary, assets, data, 1)  # the first start copies the database
        fresh = ready_figures(binary, assets, data, args.runs)
        for n in range(args.sessions):
            # Each session plays a new game of its own; the first one the game just measured.
            own = data if n == 0 else os.path.join(work, f"data{n}")
            transcript = os.path.join(work, f"transcript{n}.txt")
            if n > 0:
                ready_figures(binary, assets, own, 1)
            samples = session(binary, assets, own, args.seed, args.time_scale, args.minutes,
                              args.every, transcript)
            sessions.append((samples, lines_of(transcript)))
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
    ratios, floors, peaks, shown = [], [], [], 0
    for n, (samples, lines) in enumerate(sessions):
        if not samples or not lines:
            print(f"session {n + 1}: no samples")
            continue
        shown = lines
        # The first second is the start itself (its loads, the sounds after the first picture).
        settled = [s for s in samples if s[0] >= 1] or samples
        first = [s[2] for s in settled if s[1] <= lines / 4] or [settled[0][2]]
        last = [s[2] for s in settled if s[1] >= lines * 3 / 4] or [settled[-1][2]]

        def part(quarter, i):
            return statistics.median(q[i] for q in quarter), min(q[i] for q in quarter)

        (f_med, f_low), (l_med, l_low) = part(first, 0), part(last, 0)
        f_anon, l_anon = part(first, 1)[0], part(last, 1)[0]
        f_file, l_file = part(first, 2)[0], part(last, 2)[0]
        peak = max(s[2][0] for s in samples)
        threads = max(s[2][3] for s in samples)
        ratios.append(l_med / f_med)
        floors.append(l_low / f_low)
        peaks.append(peak)
        print(f"session {n + 1}: seed {args.seed}, time scale {args.time_scale:g}, "
              f"{samples[-1][0]:.0f} s, {lines} lines shown, {len(samples)} samples")
        print(f"  first quarter of the lines: median {mb(f_med)} (own {mb(f_anon)}, files "
              f"{mb(f_file)}), lowest {mb(f_low)}")
        print(f"  last quarter of the lines:  median {mb(l_med)} (own {mb(l_anon)}, files "
              f"{mb(l_file)}), lowest {mb(l_low)}")
        print(f"  last / first: median {l_med / f_med:.2f}x, lowest {l_low / f_low:.2f}x; "
              f"peak {mb(peak)}; at most {threads} threads")
        if n == 0:
            step = max(1, len(samples) // 8)
            print("  seconds  lines  resident")
            for t, lines_then, kb in samples[::step] + [samples[-1]]:
                print(f"  {t:7.1f}  {lines_then:5d}  {mb(kb[0])}")
    if ratios:
        print(f"sessions: last / first quarter {statistics.median(ratios):.2f}x (median of "
              f"{len(ratios)}; {min(ratios):.2f}-{max(ratios):.2f}), lowest samples "
              f"{statistics.median(floors):.2f}x ({min(floors):.2f}-{max(floors):.2f}), "
              f"peak {mb(statistics.median(peaks))} ({mb(min(peaks))}-{mb(max(peaks))})")
    print(ready_line(f"second start with those {shown} lines in the chat", full))


if __name__ == "__main__":
    main()
