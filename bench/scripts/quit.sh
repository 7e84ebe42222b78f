#!/usr/bin/env bash
# How long the game takes to quit when its window is closed: the median of N runs of `vedra` in
# a real window on a virtual X server (Xvfb). Each run waits until the game is up (its
# screenshot exists), then sends SIGTERM, which SDL turns into the same quit event a window's
# close button gives, and measures the time until the process has ended, and (from the game's
# own --frame-stats lines) the part of it after the database queue had drained.
# Usage: bench/scripts/quit.sh [build-folder] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
bin="$build/src/vedra"
[ -x "$bin" ] || { echo "no $bin: build first (scripts/build)"; exit 1; }
if [ -z "${VEDRA_QUIT_IN_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "no xvfb-run (scripts/setup installs xvfb)"; exit 1; }
  VEDRA_QUIT_IN_XVFB=1 exec xvfb-run -a -s '-screen 0 1280x1200x24' bash "$0" "$@"
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export SDL_AUDIODRIVER=dummy
one() {
  local shot="$data/up.png"
  rm -f "$shot"
  "$bin" --assets "$build/assets" --data-dir "$data" --screenshot "$shot" --frame-stats \
    2>"$data/log" &
  local pid=$!
  for _ in $(seq 300); do [ -s "$shot" ] && break; sleep 0.1; done
  [ -s "$shot" ] || { kill "$pid" 2>/dev/null; tail -3 "$data/log" >&2; echo "the game did not come up" >&2; return 1; }
  local t0 t1
  t0=$(date +%s%N)
  kill -TERM "$pid"
  wait "$pid" || true
  t1=$(date +%s%N)
  local after
  after=$(sed -n 's/.*ended \([0-9]*\) ms after the writes.*/\1/p' "$data/log" | tail -1)
  echo "$(((t1 - t0) / 1000000)) ${after:-0}"
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
times=()
afters=()
for _ in $(seq "$runs"); do
  read -r total after <<<"$(one)"
  times+=("$total")
  afters+=("$after")
done
echo "quit after the window closes, median of ${runs}: $(median "${times[@]}") ms (runs: ${times[*]})"
echo "of it after the writes were done, median: $(median "${afters[@]}") ms (runs: ${afters[*]})"
