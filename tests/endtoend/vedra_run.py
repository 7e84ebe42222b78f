"""Runs the real game binary headless and reads its encrypted working copy with the sqlcipher
shell. Shared by the end-to-end tests and the crash campaign."""
import argparse
import os
import re
import shutil
import subprocess
import tempfile


def arguments(extra=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("--vedra", required=True, help="the game binary")
    parser.add_argument("--assets", required=True, help="the built install directory")
    parser.add_argument("--key-header", required=True, help="tools/story/DefaultKey.h")
    if extra:
        extra(parser)
    return parser.parse_args()


def database_key(header):
    with open(header, encoding="utf-8") as f:
        match = re.search(r'DEFAULT_DB_PASS\[\]\s*=\s*"([^"]{16})"', f.read())
    if not match:
        raise SystemExit("no 16-character key in " + header)
    return match.group(1)


class Game:
    def __init__(self, args, data_dir=None):
        self.args = args
        self.key = database_key(args.key_header)
        self.data_dir = data_dir or tempfile.mkdtemp(prefix="vedra-e2e-")
        self.env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")

    @property
    def database(self):
        return os.path.join(self.data_dir, "assets", "db", "TorviaDB.db")

    def command(self, *options):
        # A small screen: the software renderer costs by the pixel, the story does not.
        return [self.args.vedra, "--headless", "--width", "90", "--height", "160",
                "--assets", self.args.assets,
                "--data-dir", self.data_dir, *options]

    def run(self, *options, timeout=60):
        return subprocess.run(self.command(*options), env=self.env, timeout=timeout,
                              capture_output=True, text=True)

    def start(self, *options, log=None):
        return subprocess.Popen(self.command(*options), env=self.env,
                                stdout=log or subprocess.DEVNULL,
                                stderr=subprocess.STDOUT if log else subprocess.DEVNULL, text=True)

    def sql(self, statement):
        """Rows of one statement as lists of text; raises when the shell reports an error."""
        statement = statement.strip().rstrip(";") + ";"
        script = ("PRAGMA key = '%s';\n.mode list\n.separator '|'\nSELECT '--rows--';\n%s\n"
                  % (self.key, statement))
        done = subprocess.run(["sqlcipher", self.database], input=script, capture_output=True,
                              text=True, timeout=60)
        if done.returncode != 0 or "Error" in done.stderr:
            raise RuntimeError("sqlcipher: " + done.stderr.strip())
        lines = done.stdout.splitlines()
        if "--rows--" not in lines:
            raise RuntimeError("sqlcipher: the key does not open " + self.database)
        return [line.split("|") for line in lines[lines.index("--rows--") + 1:]]

    def remove(self):
        shutil.rmtree(self.data_dir, ignore_errors=True)

    def value(self, statement):
        rows = self.sql(statement)
        return rows[0][0] if rows else None
