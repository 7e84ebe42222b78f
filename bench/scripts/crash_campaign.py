#!/usr/bin/env python3
"""Crash campaign: N trials that each start a new game playing itself, kill it with SIGKILL at a
random moment, and restart it. After the kill the working copy must open, pass
`PRAGMA integrity_check`, hold at most one current set whose step number is the newest and not
above the step counter (none only right after an answer, or at an end); the restarted game must
go on to an end by itself, and never offer again a decision whose answer was stored before the
kill. Prints the time per trial and every failure; exit 1 when any trial failed.

    bench/scripts/crash_campaign.py --vedra build/src/vedra --assets build/assets \\
        --key-header tools/story/DefaultKey.h --trials 1000 --jobs 6
"""
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "endtoend"))
import vedra_run  # noqa: E402

TIME_SCALE = "200000"


def options(parser):
    parser.add_argument("--trials", type=int, default=50)
    parser.add_argument("--jobs", type=int, default=4, help="trials run side by side")
    parser.add_argument("--seed", type=int, default=1, help="of the campaign's own draws")
    parser.add_argument("--longest-kill", type=float, default=8.0,
                        help="the kill comes at a random moment up to this many seconds in")
    parser.add_argument("--timeout", type=float, default=120.0, help="for the restarted game")


def lines(path, kind):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\n")[20:].split(None, 1) for line in f
                if line[20:].startswith(kind + " ")]


def check_file(game):
    problems = []
    if game.value("PRAGMA integrity_check") != "ok":
        problems.append("integrity_check: " + str(game.sql("PRAGMA integrity_check")))
    current = game.sql("SELECT DISTINCT sort FROM nodes WHERE status IN ('open', 'waiting') "
                       "AND type <> 'textstatus'")
    newest = int(game.value("SELECT max(sort) FROM nodes") or 0)
    counter = int(game.value("SELECT node_sort FROM settings") or 0)
    if len(current) > 1:
        problems.append("%d current sets (steps %s)" % (len(current), current))
    elif len(current) == 1:
        step = int(current[0][0])
        if step != newest or step > counter:
            problems.append("the current set has step %d; newest %d, counter %d"
                            % (step, newest, counter))
    else:
        # Between an answer and its step, or at an end, nothing is current.
        answer = game.value(
            "SELECT count(*) FROM nodes WHERE type = 'decision' AND status = 'chosen' AND sort = "
            "(SELECT max(sort) FROM nodes WHERE status IN ('finished', 'chosen'))")
        end = game.value("SELECT count(*) FROM nodes WHERE (type = 'chapterend' AND status = "
                         "'open') OR (type = 'gameover' AND sort = %d)" % newest)
        if answer == "0" and end == "0":
            problems.append("no current set, and the newest step is no answer and no end")
    answered = {(row[0], row[1]) for row in game.sql(
        "SELECT id, sort FROM nodes WHERE type = 'decision' AND status IN ('chosen', 'finished') "
        "AND date_start > -1")}
    return problems, answered


def trial(args, number, kill_after, seed):
    game = vedra_run.Game(args)
    transcript = os.path.join(game.data_dir, "transcript.txt")
    problems = []
    started = time.monotonic()
    try:
        process = game.start("--time-scale", TIME_SCALE, "--autoplay", str(seed),
                             "--transcript", transcript)
        try:
            process.wait(timeout=kill_after)
            ended_first = True
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGKILL)
            process.wait()
            ended_first = False
        if not os.path.exists(game.database):
            return number, time.monotonic() - started, []  # killed before the copy existed
        try:
            found, answered = check_file(game)
        except RuntimeError as error:
            return number, time.monotonic() - started, ["the file does not open: %s" % error]
        problems += found
        before = len(lines(transcript, "ui"))
        if not ended_first:
            restarted = game.start("--time-scale", TIME_SCALE, "--autoplay", str(seed + 1),
                                   "--transcript", transcript)
            try:
                code = restarted.wait(timeout=args.timeout)
                if code != 0:
                    problems.append("the restarted game exited %d" % code)
            except subprocess.TimeoutExpired:
                restarted.kill()
                restarted.wait()
                problems.append("the restarted game did not reach an end (a stall)")
        after = lines(transcript, "ui")[before:]
        for _, text in after:
            if not text.startswith("offered "):
                continue
            for offer in text[len("offered "):].split(","):
                node, _, step = offer.partition("@")
                if (node, step) in answered:
                    problems.append("decision %s of step %s was answered before the kill and "
                                    "is offered again" % (node, step))
        if not any(text.startswith(("game over", "the end")) for _, text in lines(transcript, "ui")):
            problems.append("the story did not reach an end")
        return number, time.monotonic() - started, problems
    finally:
        if not problems:
            shutil.rmtree(game.data_dir, ignore_errors=True)
        else:
            problems.append("kept: " + game.data_dir)


def main():
    args = vedra_run.arguments(options)
    draw = random.Random(args.seed)
    plans = [(n, draw.uniform(0.2, args.longest_kill), draw.randrange(1, 1 << 30))
             for n in range(args.trials)]
    began = time.monotonic()
    def guarded(plan):
        # A trial that cannot even run (no disk space, no binary) fails alone, with its reason.
        try:
            result = trial(args, *plan)
        except Exception as error:  # noqa: BLE001
            result = (plan[0], 0.0, ["the trial could not run: %r" % error])
        print("trial %d: %s" % (result[0], "ok" if not result[2] else "FAILED"), flush=True)
        return result

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(guarded, plans))
    wall = time.monotonic() - began
    failed = [(n, problems) for n, _, problems in results if problems]
    durations = [seconds for _, seconds, _ in results]
    for n, problems in failed:
        print("trial %d (kill after %.2f s, seed %d):" % (n, plans[n][1], plans[n][2]))
        for problem in problems:
            print("  " + problem)
    print("%d trials, %d failed; per trial median %.1f s (one game at a time), %.2f s of wall "
          "time with %d side by side" % (len(results), len(failed), statistics.median(durations),
                                         wall / max(len(results), 1), args.jobs))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
