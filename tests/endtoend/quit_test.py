"""However the game is ended (--quit-when-ready, SIGTERM, SIGINT), what it asked to store
reaches the file: the local-time stamp of the start and the story's last steps."""
import signal
import sys
import time

import vedra_run


def main():
    args = vedra_run.arguments()
    failures = []

    game = vedra_run.Game(args)
    done = game.run("--quit-when-ready")
    if done.returncode != 0:
        failures.append("--quit-when-ready exited %d: %s" % (done.returncode, done.stderr[-400:]))
    elif game.value("SELECT localtime FROM settings") in (None, "-1"):
        failures.append("--quit-when-ready left localtime unset")
    game.remove()

    for name, number in (("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT)):
        game = vedra_run.Game(args)
        # A player who has pressed start: the story runs without anyone at the screen.
        game.run("--quit-when-ready")
        game.sql("UPDATE settings SET app_init = 1")
        # Playing itself, so the start screen is passed and the story is under way.
        process = game.start("--time-scale", "200", "--autoplay", "1")
        time.sleep(5)
        process.send_signal(number)
        try:
            code = process.wait(timeout=20)
        except Exception:
            process.kill()
            failures.append("%s: the game did not end" % name)
            continue
        if code != 0:
            failures.append("%s: exit code %d" % (name, code))
        steps = int(game.value("SELECT node_sort FROM settings") or 0)
        stored = int(game.value("SELECT max(sort) FROM nodes") or 0)
        if game.value("SELECT localtime FROM settings") in (None, "-1"):
            failures.append("%s: localtime unset" % name)
        if steps < 1 or stored != steps:
            failures.append("%s: step counter %d, newest stored step %d" % (name, steps, stored))
        game.remove()

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
