#!/usr/bin/env bash
# Start-up figures of the game: the median of N second starts of
# `vedra --headless --quit-when-ready` on the shipped database, the peak memory at ready, and
# the first start (which copies the database) for comparison.
# Usage: bench/scripts/startup.sh [build-folder] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
bin="$build/src/vedra"
[ -x "$bin" ] || { echo "no $bin: build first (scripts/build)"; exit 1; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
run() { "$bin" --headless --assets "$build/assets" --data-dir "$data" --quit-when-ready 2>/dev/null; }
first=$(run | sed -n 's/.*ready in \([0-9]*\) ms.*/\1/p')
times=()
for _ in $(seq "$runs"); do times+=("$(run | sed -n 's/.*ready in \([0-9]*\) ms.*/\1/p')"); done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
rss=$(/usr/bin/time -f '%M' "$bin" --headless --assets "$build/assets" --data-dir "$data" \
  --quit-when-ready 2>&1 >/dev/null | tail -1)
echo "first start (copies the database): ${first} ms"
echo "second start, median of ${runs}: ${median} ms (runs: ${times[*]})"
echo "peak RSS at ready: $((rss / 1024)) MB"
