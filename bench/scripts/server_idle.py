#!/usr/bin/env python3
"""How long a normal request to the reference server waits while other clients hold idle
connections that sent half a request. Starts build/server/vedra-server on a free loopback port,
opens N such connections (0, 14, 64, 200 by default), then times GET requests of the update
manifest, each on a fresh connection, and prints the median and the slowest per N.

Usage: bench/scripts/server_idle.py [build-folder] [requests per N] [N ...]
"""
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HALF = b"GET /updates/prod/app_update.json HTTP/1.1\r\nHost: 127.0.0.1\r\n"
FULL = b"GET /updates/prod/app_update.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"


def timed_request(port, limit):
    start = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=limit) as s:
        s.sendall(FULL)
        answer = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
    took = time.monotonic() - start
    if not answer.startswith(b"HTTP/1.1 200"):
        raise RuntimeError("unexpected answer: %r" % answer[:40])
    return took * 1000.0


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    requests = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    counts = [int(n) for n in sys.argv[3:]] or [0, 14, 64, 200]
    binary = os.path.join(build, "server", "vedra-server")
    if not os.access(binary, os.X_OK):
        sys.exit("no %s: build first (scripts/build)" % binary)
    with tempfile.TemporaryDirectory() as data:
        os.makedirs(os.path.join(data, "updates", "prod"))
        with open(os.path.join(data, "updates", "prod", "app_update.json"), "w") as f:
            f.write('[{"app_version":5,"update_path":"patch5"}]')
        server = subprocess.Popen([binary, "--data", data, "--port", "0"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            line = server.stdout.readline()
            match = re.search(r":(\d+)/\s*$", line)
            if not match:
                sys.exit("vedra-server did not start: " + line)
            port = int(match.group(1))
            print("normal GET while N idle connections hold half a request "
                  "(%d requests each, ms)" % requests)
            baseline = None
            for n in counts:
                idle = []
                for _ in range(n):
                    s = socket.create_connection(("127.0.0.1", port))
                    s.sendall(HALF)
                    idle.append(s)
                time.sleep(0.2)  # let the server take them all up
                times = [timed_request(port, 120) for _ in range(requests)]
                for s in idle:
                    s.close()
                median = statistics.median(times)
                if baseline is None:
                    baseline = median
                print("N = %3d: median %7.2f ms, slowest %7.2f ms, median - median at N = %d: "
                      "%+7.2f ms" % (n, median, max(times), counts[0], median - baseline))
                time.sleep(0.5)
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
