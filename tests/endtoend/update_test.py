"""A content update end to end, with real processes: the reference server on loopback over HTTPS
(a certificate of the test's own, trusted through CA_FILE) publishes updates signed with a key of
the test's own (UPDATE_PUBLIC_KEY), and the real game runs headless on a fast clock (--time-scale
600: the ten-minute check comes every second).

1. A player finishes the shipped story (autoplay), then starts the game again: the end screen.
2. The author builds chapter 6 with `vedra-story patch` and the server publishes it; the running
   game takes it at its next check, without a restart, and the chat shows chapter 6.
3. A restart does not apply it again.
4. A second patch marked restart_required (a corrected line) reloads the running game.
5. Hostile updates, each refused with nothing lost and the game going on: statements beyond the
   story's tables, targets that leave assets/, a file over the size limit, a wrong signature, a
   manifest that is not a list, and (from a server of the test's own) a file that stalls halfway.
   After them a good update is still taken.
"""
import base64
import hashlib
import json
import os
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

import vedra_run

TIME_SCALE = "600"
ENDING_SEED = "29"  # plays to the ending "Silence", which the update links in its statements
STAMP = "2026-12-24 12:00:00"


def parse():
    def extra(parser):
        parser.add_argument("--server", required=True, help="the vedra-server binary")
        parser.add_argument("--story-tool", required=True, help="the vedra-story binary")
        parser.add_argument("--source-dir", required=True, help="the repository")
    return vedra_run.arguments(extra)


def noise_png(width, height):
    """An RGB picture of random pixels: it does not compress, so its size is about w * h * 3."""
    rows = b"".join(b"\0" + os.urandom(width * 3) for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))


def wait_for(predicate, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.1)
    raise AssertionError("timed out after %ss waiting for %s" % (timeout, what))


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


class Keys:
    """The server's TLS certificate and the author's signing key, made for this run."""

    def __init__(self, folder):
        self.cert = os.path.join(folder, "cert.pem")
        self.tls_key = os.path.join(folder, "tls.pem")
        self.author = os.path.join(folder, "author.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-keyout", self.tls_key, "-out", self.cert, "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", self.author],
                       check=True, capture_output=True)
        der = subprocess.run(["openssl", "pkey", "-in", self.author, "-pubout", "-outform", "DER"],
                             check=True, capture_output=True).stdout
        self.public = base64.b64encode(der[-32:]).decode()

    def sign(self, path, key=None):
        """Writes PATH.sig: the Base64 Ed25519 signature of the file's bytes."""
        raw = subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key or self.author,
                              "-in", path], check=True, capture_output=True).stdout
        with open(path + ".sig", "w") as f:
            f.write(base64.b64encode(raw).decode() + "\n")


class Server:
    def __init__(self, binary, folder, keys):
        self.data = os.path.join(folder, "server")
        self.updates = os.path.join(folder, "updates")
        # A channel of its own: the game's path follows ENV, not the database's DB_ENV.
        self.channel = os.path.join(self.updates, "beta")
        os.makedirs(self.data)
        os.makedirs(self.channel)
        self.keys = keys
        self.log_path = os.path.join(folder, "server.log")
        self.publish_manifest([])
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [binary, "--data", self.data, "--updates", self.updates, "--cert", keys.cert,
             "--key", keys.tls_key, "--port", "0"],
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.process.stdout.readline()
        if "listening on " not in line:
            raise SystemExit("vedra-server did not start: " + line + read(self.log_path))
        self.url = line.split("listening on ", 1)[1].strip()

    def publish_manifest(self, entries, signed=True):
        path = os.path.join(self.channel, "app_update.json")
        with open(path, "w") as f:
            f.write(entries if isinstance(entries, str) else json.dumps(entries))
        if signed:
            self.keys.sign(path)

    def publish(self, folder, patch, files=None, signed=True):
        base = os.path.join(self.channel, folder)
        os.makedirs(base, exist_ok=True)
        for name, data in (files or {}).items():
            os.makedirs(os.path.dirname(os.path.join(base, name)), exist_ok=True)
            with open(os.path.join(base, name), "wb") as f:
                f.write(data)
        path = os.path.join(base, "patch.json")
        with open(path, "w") as f:
            json.dump(patch, f)
        if signed:
            self.keys.sign(path)

    def requests(self):
        """The GET lines the server logged so far."""
        return [line for line in read(self.log_path).splitlines() if "GET " in line]

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=10)
        self.log.close()


class StallingServer:
    """Serves files of a folder over HTTPS; a file whose name contains "stall" is sent halfway
    and then the connection goes silent until the test ends."""

    def __init__(self, root, keys):
        self.root = root
        self.release = threading.Event()
        self.stalled = threading.Event()
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(keys.cert, keys.tls_key)
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.url = "https://127.0.0.1:%d/" % self.sock.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while not self.release.is_set():
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self.answer, args=(conn,), daemon=True).start()

    def answer(self, conn):
        try:
            conn = self.context.wrap_socket(conn, server_side=True)
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                request += chunk
            path = request.split(b" ")[1].decode()
            rel = [part for part in path.split("/") if part][1:]  # after "updates"
            file = os.path.join(self.root, *rel)
            if ".." in rel or not os.path.isfile(file):
                conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                return
            with open(file, "rb") as f:
                body = f.read()
            head = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body)
            if os.path.basename(file).startswith("stall"):
                conn.sendall(head + body[:len(body) // 2])
                self.stalled.set()
                self.release.wait(120)
                return
            conn.sendall(head + body)
        except (OSError, ssl.SSLError):
            pass
        finally:
            conn.close()

    def stop(self):
        self.release.set()
        self.sock.close()


class Player:
    """The game on the player's machine: one data folder across starts."""

    def __init__(self, args, folder, url, keys):
        self.game = vedra_run.Game(args, os.path.join(folder, "player"))
        # The story's lines are compared in English.
        self.game.env.update(LANG="en_US.UTF-8", LANGUAGE="en", LC_ALL="C.UTF-8")
        self.folder = folder
        self.keys = keys
        self.starts = 0
        self.process = None
        self.set_server(url)

    def set_server(self, url):
        self.config = os.path.join(self.folder, "config-%d.json" % self.starts)
        with open(self.config, "w") as f:
            json.dump({"URL_LIVE": url, "CA_FILE": self.keys.cert, "ENV": "beta",
                       "DB_ENV": "prod", "UPDATE_PUBLIC_KEY": self.keys.public}, f)

    def start(self):
        self.starts += 1
        self.transcript = os.path.join(self.folder, "transcript-%d.txt" % self.starts)
        self.log_path = os.path.join(self.folder, "game-%d.log" % self.starts)
        self.log = open(self.log_path, "w")
        self.process = self.game.start("--time-scale", TIME_SCALE, "--config", self.config,
                                       "--transcript", self.transcript, log=self.log)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        code = self.process.wait(timeout=30)
        self.log.close()
        return code

    def shown(self, text):
        return text in read(self.transcript)

    def logged(self, text):
        return text in read(self.log_path)

    def times_logged(self, text):
        return read(self.log_path).count(text)

    def running(self):
        return self.process.poll() is None

    def version(self):
        return int(float(self.game.value("SELECT version FROM settings")))

    def count(self, sql):
        return int(self.game.value(sql))


def main():
    args = parse()
    folder = tempfile.mkdtemp(prefix="vedra-update-e2e-")
    keys = Keys(folder)
    server = Server(args.server, folder, keys)
    player = Player(args, folder, server.url, keys)
    failures = []
    shipped = os.path.join(args.assets, "db", "TorviaDB.db")
    lock = os.path.join(folder, "ids.lock")
    shutil.copyfile(os.path.join(args.source_dir, "story", "ids.lock"), lock)
    stall = None

    def check(condition, message):
        if not condition:
            failures.append(message)
            print("FAIL:", message)
        return condition

    def story_patch(out, *extra, sources=None):
        sources = sources or [os.path.join(args.source_dir, "story"),
                              os.path.join(args.source_dir, "story-updates")]
        done = subprocess.run([args.story_tool, "patch", *sources, "-o", out, "--lock", lock,
                               "--sign", keys.author, *extra], capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError("vedra-story patch failed: " + done.stderr)
        with open(os.path.join(out, "patch.json")) as f:
            return json.load(f)

    try:
        # 1. The player plays the shipped story to one of its endings.
        # A run stopped from outside (a loaded machine's signals) resumes where it stood.
        played = os.path.join(folder, "transcript-autoplay.txt")
        for attempt in range(3):
            done = player.game.run("--time-scale", "200000", "--autoplay", ENDING_SEED,
                                   "--config", player.config, "--transcript", played, timeout=240)
            if done.returncode != 0 or "the end of the story" in read(played):
                break
            print("the autoplay stopped before the end (attempt %d); going on" % (attempt + 1))
        if done.returncode != 0 or "the end of the story" not in read(played):
            raise AssertionError("the autoplay did not reach the end (exit %d): %s"
                                 % (done.returncode, done.stderr[-2000:]))
        nodes_before = player.count("SELECT count(*) FROM nodes")
        seen = len(server.requests())
        player.start()
        wait_for(lambda: player.shown("[the end]"), 60, "the end screen at the next start")
        wait_for(lambda: len(server.requests()) >= seen + 2, 30, "the game's first update checks")

        # 2. The author builds chapter 6 and publishes it while the game runs.
        patch = story_patch(os.path.join(server.channel, "chapter06"), "--from", shipped,
                            "--stamp", STAMP)
        check(patch["new_content"] and patch["app_version"] == 5, "the patch continues the story")
        pid = player.process.pid
        wait_for(lambda: player.shown("Three Weeks Later"), 60, "chapter 6 in the running game")
        check(player.running() and player.process.pid == pid, "the same game process goes on")
        check(player.logged("the patch of version 5 is applied"), "the game logged the patch")
        check(player.version() == 5, "the content version 5 is stored")
        chapter6 = player.count("SELECT count(*) FROM nodes WHERE chapter_id = 6")
        check(chapter6 == 16, "the 16 nodes of chapter 6 are in the file (%d)" % chapter6)
        check(player.count("SELECT count(*) FROM nodes") == nodes_before + 16, "nothing else added")
        check(not player.logged("refused"), "nothing refused: " + read(player.log_path)[-500:])

        # 3. A restart finds the version stored and fetches no patch again.
        check(player.stop() == 0, "the game quits cleanly")
        seen = len(server.requests())
        player.start()
        wait_for(lambda: len(server.requests()) >= seen + 3, 30, "checks after the restart")
        again = server.requests()[seen:]
        check(not any("patch.json" in line for line in again),
              "no patch fetched after the restart: %s" % again)
        check(player.version() == 5 and
              player.count("SELECT count(*) FROM nodes WHERE chapter_id = 6") == 16,
              "the restart changed nothing")

        # 4. A corrected line, marked restart_required: the running game reloads.
        corrected = os.path.join(folder, "corrected")
        shutil.copytree(os.path.join(args.source_dir, "story-updates"), corrected)
        source = os.path.join(corrected, "chapter06.yaml")
        with open(source, encoding="utf-8") as f:
            text = f.read()
        with open(source, "w", encoding="utf-8") as f:
            f.write(text.replace("It's 2:58.", "It's 2:59."))
        fix = story_patch(os.path.join(server.channel, "fix"), "--from", player.game.database,
                          "--stamp", "2026-12-25 12:00:00", "--restart-required",
                          sources=[os.path.join(args.source_dir, "story"), corrected])
        check(not fix["new_content"] and len(fix["database"]) == 1,
              "the fix only corrects one text: %s" % fix["database"])
        wait_for(lambda: player.logged("the game reloads for the new content"), 60, "the reload")
        wait_for(lambda: player.shown("It's 2:59."), 60, "the corrected page after the reload")
        check(player.running(), "the game runs on after its reload")
        check(player.version() == 6, "version 6 stored")

        # 5. Hostile updates. Each gets the next version; a refused one leaves it where it was.
        def nodes_intact():
            return (player.count("SELECT count(*) FROM nodes") == nodes_before + 16 and
                    player.count("SELECT count(*) FROM texts WHERE identifier = 'c6_1'") == 2)

        def offer(name, patch, files=None, signed=True, manifest_signed=True):
            version = player.version() + 1
            patch = dict({"app_version": version, "datetime": "2026-12-26 12:00:00",
                          "files": [], "database": [], "new_content": False,
                          "last_id": -1, "connected_id": -1, "start_id": -1}, **patch)
            server.publish(name, patch, files, signed)
            server.publish_manifest([{"app_version": version, "restart_required": False,
                                      "update_path": name, "update_config": "patch.json"}],
                                    manifest_signed)
            return version

        def after_checks(n=3):
            seen = len([l for l in server.requests() if "app_update.json " in l])
            wait_for(lambda: len([l for l in server.requests() if "app_update.json " in l])
                     >= seen + n, 60, "%d more checks" % n)

        outside = os.path.join(folder, "outside")
        os.makedirs(outside)
        for name, statement in (("attach", "ATTACH DATABASE '%s/stolen.db' AS x" % outside),
                                ("drop", "DROP TABLE nodes"),
                                ("pragma", "PRAGMA writable_schema = 1")):
            refusals = player.times_logged("was refused and rolled back")
            version = offer(name, {"database": [
                "UPDATE texts SET text = 'hijacked' WHERE identifier = 'c6_1'", statement]})
            after_checks()
            check(player.version() == version - 1, "%s: refused, version stays" % name)
            check(player.times_logged("was refused and rolled back") > refusals,
                  "%s: logged as refused" % name)
            check(player.count("SELECT count(*) FROM texts WHERE text = 'hijacked'") == 0,
                  "%s: its other statement rolled back" % name)
            check(nodes_intact(), "%s: nodes and texts intact" % name)
        check(not os.listdir(outside), "no database attached outside: %s" % os.listdir(outside))

        # Targets that leave assets/: "../../x" and a folder that is a link to elsewhere.
        linked = os.path.join(player.game.data_dir, "assets", "files", "linked")
        os.makedirs(os.path.dirname(linked), exist_ok=True)
        os.symlink(outside, linked)
        version = offer("targets", {"files": [
            {"path": "x.png", "target": "../../x"},
            {"path": "x.png", "target": "files/linked/x.png"}]}, files={"x.png": b"PNG"})
        after_checks()
        check(not os.path.exists(os.path.join(player.game.data_dir, "..", "x")) and
              not os.path.exists(os.path.join(folder, "x")) and not os.listdir(outside),
              "no file written outside assets/")
        check(player.logged("would leave the update or storage folder; passed over"),
              "the targets were passed over")
        check(player.version() == version, "the rest of that patch applies (it has nothing else)")

        # A file over the 32 MB cap: the download is given up, nothing stored.
        big = b"\0" * (50 << 20)
        version = offer("big", {"files": [{"path": "big.bin", "target": "files/big.bin",
                                           "sha256": hashlib.sha256(big).hexdigest()}]},
                        files={"big.bin": big})
        after_checks()
        check(player.version() == version - 1, "the 50 MB patch is not applied")
        check(not os.path.exists(os.path.join(player.game.data_dir, "assets", "files", "big.bin")),
              "the 50 MB file is not stored")

        # A wrong signature: a patch signed by another key.
        other = os.path.join(folder, "other.pem")
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", other], check=True,
                       capture_output=True)
        version = offer("forged", {"database": [
            "UPDATE texts SET text = 'forged' WHERE identifier = 'c6_1'"]})
        keys.sign(os.path.join(server.channel, "forged", "patch.json"), key=other)
        after_checks()
        check(player.version() == version - 1 and
              player.count("SELECT count(*) FROM texts WHERE text = 'forged'") == 0,
              "the forged patch is not applied")
        check(player.logged("the signature does not match"), "the forged signature is logged")

        # A statement every rule allows that would run for hours: over its budget the patch is
        # refused and tried again, and a SIGTERM in the middle of it still ends the game at once.
        slow = ("UPDATE texts SET text = 'slow' WHERE (SELECT count(*) FROM texts a, texts b, "
                "texts c, texts d, texts e) > 0")
        version = offer("slow", {"database": [slow]})
        after_checks()
        check(player.version() == version - 1 and
              player.count("SELECT count(*) FROM texts WHERE text = 'slow'") == 0,
              "the slow patch is not applied")
        check(player.logged("interrupted"), "the slow statement is interrupted")
        fetched = len([l for l in server.requests() if "slow/patch.json " in l])
        wait_for(lambda: len([l for l in server.requests() if "slow/patch.json " in l]) > fetched,
                 60, "the slow patch fetched again")
        time.sleep(0.2)  # its statement under way
        began = time.monotonic()
        code = player.stop()
        took = time.monotonic() - began
        check(code == 0 and took < 2.5, "SIGTERM during the slow patch: exit %s after %.2f s"
              % (code, took))
        check(nodes_intact(), "nothing lost to the slow patch")
        player.start()

        # A manifest that is not a list.
        server.publish_manifest({"app_version": 99, "update_path": "forged"})
        after_checks()
        check(player.logged("Could not parse update file JSON"), "the manifest is refused")
        check(player.version() == version - 1 and nodes_intact(), "nothing changed")

        # The game goes on: the next good update is taken, with a picture over the 1 MB that caps
        # the server's answers (and its checksum).
        picture = noise_png(1024, 700)
        good = offer("good", {"database": [
            "UPDATE texts SET text = 'Bist du wach?' WHERE identifier = 'c6_1' AND language = 'de'"],
            "files": [{"path": "art/night.png", "target": "files/night.png",
                       "sha256": hashlib.sha256(picture).hexdigest()}]},
            files={"art/night.png": picture})
        wait_for(lambda: player.version() == good, 60, "the good update after the hostile ones")
        stored = os.path.join(player.game.data_dir, "assets", "files", "night.png")
        check(os.path.exists(stored) and open(stored, "rb").read() == picture,
              "the %d-byte picture is stored whole" % len(picture))
        check(player.running(), "the game runs through every hostile update")
        check(player.stop() == 0, "the game quits cleanly")

        # A server that stalls halfway through a file.
        stall = StallingServer(server.updates, keys)
        stalled = os.urandom(1 << 20)
        version = offer("stall", {"files": [{"path": "stall.png", "target": "files/stall.png",
                                             "sha256": hashlib.sha256(stalled).hexdigest()}],
                                  "database": ["UPDATE texts SET text = 'stalled' "
                                               "WHERE identifier = 'c6_1'"]},
                        files={"stall.png": stalled})
        player.set_server(stall.url)
        player.start()
        wait_for(stall.stalled.is_set, 60, "the stalled download")
        wait_for(lambda: player.logged("fetchFileError"), 90, "the stalled download given up")
        check(player.running(), "the game goes on after the stall")
        check(player.version() == version - 1, "the stalled patch is not applied")
        check(not os.path.exists(os.path.join(player.game.data_dir, "assets", "files", "stall.png")),
              "no half file stored")
        check(player.count("SELECT count(*) FROM texts WHERE text = 'stalled'") == 0 and
              nodes_intact(), "nothing lost")
        check(player.stop() == 0, "the game quits cleanly after the stall")
    except AssertionError as e:
        failures.append(str(e))
        print("FAIL:", e)
    finally:
        if player.process and player.running():
            player.stop()
        if stall:
            stall.stop()
        server.stop()
    if failures or os.environ.get("VEDRA_KEEP_E2E"):
        print("kept", folder, "(game logs game-N.log, transcripts, server.log)")
        return 1 if failures else 0
    shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
