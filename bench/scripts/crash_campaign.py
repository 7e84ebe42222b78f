#!/usr/bin/env python3
"""Crash campaign: N trials that each start a new game playing itself, kill it with SIGKILL at a
random moment, and restart it. After the kill the working copy must open, pass
`PRAGMA integrity_check`, hold at most one current set whose step number is the newest and not
above the step counter (none only right after an answer, or at an end); the restarted game must
go on to an end by itself, and never offer again a decision whose answer was stored before the
kill. The kill window follows the measured length of a whole game: a few games play to their end
side by side first (as many as the trials run at once, twice over), and each kill comes at a
random moment between 10 % and 35 % of their lower quartile: the shorter games of the draw are
killed in play too, and so are games that run faster than while they were measured (the load of
a test run changes under it). Prints the time per trial, how many trials
were killed mid-game (after the working copy existed, before the game ended by itself) and every
failure; exit 1 when any trial failed or fewer than 80 % were killed mid-game.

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
    parser.add_argument("--longest-kill", type=float, default=None,
                        help="the kill comes at a random moment up to this many seconds in "
                             "(default: from the measured length of a game)")
    parser.add_argument("--least-mid-game", type=float, default=0.8,
                        help="the share of trials that must be killed mid-game")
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
            return number, time.monotonic() - started, [], False  # before the copy existed
        try:
            found, answered = check_file(game)
        except RuntimeError as error:
            return (number, time.monotonic() - started, ["the file does not open: %s" % error],
                    not ended_first)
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
        return number, time.monotonic() - started, problems, not ended_first
    finally:
        if not problems:
            shutil.rmtree(game.data_dir, ignore_errors=True)
        else:
            problems.append("kept: " + game.data_dir)


def game_length(args):
    """The lower quartile of the time a whole game takes here, with as many side by side as the
    trials."""
    def one(seed):
        game = vedra_run.Game(args)
        began = time.monotonic()
        try:
            game.start("--time-scale", TIME_SCALE, "--autoplay", str(seed)).wait(timeout=120)
            return time.monotonic() - began
        finally:
            shutil.rmtree(game.data_dir, ignore_errors=True)
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        lengths = list(pool.map(one, range(1, 2 * max(2, args.jobs) + 1)))
    return statistics.quantiles(lengths, n=4)[0]


def main():
    args = vedra_run.arguments(options)
    draw = random.Random(args.seed)
    if args.longest_kill is None:
        length = game_length(args)
        earliest, latest = 0.1 * length, 0.35 * length
        print("a whole game takes %.2f s or more here (lower quartile, %d side by side): kills "
              "between %.2f and %.2f s" % (length, args.jobs, earliest, latest), flush=True)
    else:
        earliest, latest = 0.2, args.longest_kill
    plans = [(n, draw.uniform(earliest, latest), draw.randrange(1, 1 << 30))
             for n in range(args.trials)]
    began = time.monotonic()
    def guarded(plan):
        # A trial that cannot even run (no disk space, no binary) fails alone, with its reason.
        try:
            result = trial(args, *plan)
        except Exception as error:  # noqa: BLE001
            result = (plan[0], 0.0, ["the trial could not run: %r" % error], False)
        print("trial %d: %s" % (result[0], "ok" if not result[2] else "FAILED"), flush=True)
        return result

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(guarded, plans))
    wall = time.monotonic() - began
    failed = [(n, problems) for n, _, problems, _ in results if problems]
    durations = [seconds for _, seconds, _, _ in results]
    mid_game = sum(1 for *_, killed in results if killed)
    for n, problems in failed:
        print("trial %d (kill after %.2f s, seed %d):" % (n, plans[n][1], plans[n][2]))
        for problem in problems:
            print("  " + problem)
    print("%d trials, %d failed; per trial median %.1f s (one game at a time), %.2f s of wall "
          "time with %d side by side" % (len(results), len(failed), statistics.median(durations),
                                         wall / max(len(results), 1), args.jobs))
    share = mid_game / max(len(results), 1)
    print("%d of %d trials (%.0f %%) were killed mid-game" % (mid_game, len(results), 100 * share))
    if share < args.least_mid_game:
        print("FAIL: fewer than %.0f %% of the trials were killed mid-game: the kills miss the "
              "game" % (100 * args.least_mid_game))
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
