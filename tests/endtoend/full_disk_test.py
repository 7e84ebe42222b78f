"""The game on a disk that really fills up: its data folder on a small tmpfs of its own.

- First start with no room for the working copy: a clear reason, a failing exit code, nothing
  left behind.
- The disk fills while the story runs: the game stays up, tells the player once, and the story
  does not run ahead of what the file holds.
- Room again: the story goes on by itself; the file is whole and resumes where it stood.

The mount lives in a private mount namespace (unshare), so nothing outside the test sees it.
Where the machine allows no namespace or no mount, the test is skipped (exit code 77).
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import vedra_run

SKIP = 77
INNER = "VEDRA_FULL_DISK_INNER"


def mount_tmpfs(folder, size):
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", folder],
                          capture_output=True, text=True)
    return done.returncode == 0


def fill(folder):
    """Writes a filler until the disk refuses; returns its path."""
    path = os.path.join(folder, "filler")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    try:
        while True:
            os.write(fd, b"\0" * 4096)
    except OSError:
        pass
    finally:
        os.close(fd)
    return path


def transcript_lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return [line for line in f.read().splitlines() if line.strip()]
    except FileNotFoundError:
        return []


def wait_for(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.2)
    return condition()


def first_start_without_room(args, failures):
    folder = tempfile.mkdtemp(prefix="vedra-disk-")
    if not mount_tmpfs(folder, 64 * 1024):  # far less than the story's file
        return False
    try:
        game = vedra_run.Game(args, data_dir=folder)
        done = game.run("--quit-when-ready", timeout=60)
        if done.returncode == 0:
            failures.append("first start on a full disk reported success")
        out = done.stdout + done.stderr
        if "could not be copied" not in out:
            failures.append("first start on a full disk gave no clear reason: " + out[-400:])
        database = os.path.join(folder, "assets", "db", "TorviaDB.db")
        if os.path.exists(database):
            failures.append("first start on a full disk left a partial working copy")
    finally:
        subprocess.run(["umount", folder])
        os.rmdir(folder)
    return True


def disk_fills_while_playing(args, failures):
    folder = tempfile.mkdtemp(prefix="vedra-disk-")
    outside = tempfile.mkdtemp(prefix="vedra-disk-out-")
    if not mount_tmpfs(folder, 8 * 1024 * 1024):
        return
    game = vedra_run.Game(args, data_dir=folder)
    process = None
    try:
        done = game.run("--quit-when-ready")
        if done.returncode != 0:
            failures.append("first start exited %d: %s" % (done.returncode, done.stderr[-400:]))
            return
        game.sql("UPDATE settings SET app_init = 1")
        transcript = os.path.join(outside, "transcript.txt")
        log_path = os.path.join(outside, "game.log")
        log = open(log_path, "w", encoding="utf-8")
        process = game.start("--time-scale", "2000", "--autoplay", "1", "--transcript",
                             transcript, log=log)
        if not wait_for(lambda: len(transcript_lines(transcript)) >= 5, 60):
            failures.append("the story did not get going before the disk filled")
            return

        filler = fill(folder)
        # Whatever was under way when the disk filled settles, then nothing more is shown.
        time.sleep(3)
        held = len(transcript_lines(transcript))
        time.sleep(6)
        if process.poll() is not None:
            failures.append("the game ended on a full disk (exit %s)" % process.returncode)
            return
        if len(transcript_lines(transcript)) > held + 1:
            failures.append("the story ran on while nothing could be stored (%d -> %d lines)"
                            % (held, len(transcript_lines(transcript))))
        with open(log_path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if "disk is full" not in text:
            failures.append("a full disk left no clear error in the log")
        # The tries come every 2 s of real time, whatever the clock's pace: 9 s hold about 5.
        tries = text.count("it waits and tries again")
        if tries > 12:
            failures.append("%d tries to store in 9 s of a full disk at 2000x" % tries)
        print("disk full after %d shown lines; the log says: %s" % (held, next(
            (line for line in text.splitlines() if "disk is full" in line), "")))

        os.remove(filler)
        if not wait_for(lambda: len(transcript_lines(transcript)) > held + 3, 60):
            failures.append("the story did not go on once there was room again")
        print("room again: %d shown lines" % len(transcript_lines(transcript)))
        process.send_signal(signal.SIGTERM)
        code = process.wait(timeout=30)
        process = None
        if code != 0:
            failures.append("the game exited %d after the disk had room again" % code)
        if game.value("PRAGMA integrity_check") != "ok":
            failures.append("the file is damaged after the disk was full")
        steps = int(game.value("SELECT node_sort FROM settings") or 0)
        stored = int(game.value("SELECT max(sort) FROM nodes") or 0)
        if steps < 1 or steps != stored:
            failures.append("step counter %d, newest stored step %d" % (steps, stored))
        again = game.run("--quit-when-ready")
        if again.returncode != 0:
            failures.append("the next start exited %d" % again.returncode)
    finally:
        if process is not None:
            process.kill()
            process.wait()
        subprocess.run(["umount", folder])
        os.rmdir(folder)
        shutil.rmtree(outside, ignore_errors=True)


def main():
    if os.environ.get(INNER) != "1":
        # A mount namespace of our own; as a normal user, a user namespace maps us to root in it.
        for prefix in (["unshare", "-m", "--propagation", "private"], ["unshare", "-r", "-m"]):
            try:
                usable = subprocess.run(prefix + ["true"], capture_output=True).returncode == 0
            except FileNotFoundError:
                break
            if usable:
                return subprocess.run(prefix + [sys.executable] + sys.argv,
                                      env=dict(os.environ, **{INNER: "1"})).returncode
        print("SKIP: no private mount namespace here")
        return SKIP

    args = vedra_run.arguments()
    failures = []
    if not first_start_without_room(args, failures):
        print("SKIP: tmpfs cannot be mounted here")
        return SKIP
    disk_fills_while_playing(args, failures)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
