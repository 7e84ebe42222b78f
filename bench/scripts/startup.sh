#!/usr/bin/env bash
# Start-up figures of the game: the median of N second starts of
# `vedra --headless --quit-when-ready` on a game resting at its first decision, from exec to
# ready (the first frame on the screen that shows the conversation, its 0.5 s fade-in under
# way), against the floor of the same working copy in the same run (the `sqlcipher` CLI opening
# it with the key and counting the nodes, also from exec), the peak memory at ready, and the
# first start (which copies the database) for comparison.
# Usage: bench/scripts/startup.sh [build-folder] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
bin=${VEDRA_BIN:-$build/src/vedra}
[ -x "$bin" ] || { echo "no $bin: build first (scripts/build)"; exit 1; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Milliseconds from exec to the game's first picture of the conversation.
run() {
  local t0 out
  t0=$(date +%s%3N)
  out=$("$bin" --headless --assets "$build/assets" --data-dir "$data" --quit-when-ready 2>/dev/null)
  echo $(($(sed -n 's/.*ready at \([0-9]*\) ms of the epoch.*/\1/p' <<<"$out") - t0))
}
first=$(run)
# A game with a history: the autoplay leaves it at its first decision.
"$bin" --headless --assets "$build/assets" --data-dir "$data" --time-scale 200000 --autoplay 1 \
  --autoplay-stop decision >/dev/null 2>&1
db=$(find "$data" -name '*.db' | head -1)
key=${VEDRA_DB_PASS:-$(sed -n 's/.*DEFAULT_DB_PASS\[\] = "\(.*\)";/\1/p' tools/story/DefaultKey.h)}
floor1() {
  local t0 t1
  t0=$(date +%s%N)
  sqlcipher "$db" "PRAGMA key='$key'; SELECT count(*) FROM nodes;" >/dev/null
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
times=()
floors=()
for _ in $(seq "$runs"); do
  times+=("$(run)")
  floors+=("$(floor1)")
done
median=$(median "${times[@]}")
floor=$(median "${floors[@]}")
rss=$(/usr/bin/time -f '%M' "$bin" --headless --assets "$build/assets" --data-dir "$data" \
  --quit-when-ready 2>&1 >/dev/null | tail -1)
echo "first start (copies the database): ${first} ms"
echo "second start, exec to the conversation on the screen, median of ${runs}: ${median} ms (runs: ${times[*]}); its fade-in ends 500 ms later"
echo "floor (sqlcipher opens the same copy and counts the nodes), median: ${floor} ms (runs: ${floors[*]})"
awk -v m="$median" -v f="$floor" 'BEGIN { if (f > 0) printf "ratio: %.1fx the floor\n", m / f }'
echo "peak RSS at ready: $((rss / 1024)) MB"
