#!/usr/bin/env bash
# What a waiting game costs: CPU (of one core, all threads, and beyond the audio thread) and
# frames run / drawn per second while `vedra --headless` rests in a state, measured over a window
# after the start has settled. States: a new game at its start screen (empty storage) and the
# second start of that game (whatever the chat waits on then).
# Usage: bench/scripts/idle.sh [build-folder] [seconds]
set -euo pipefail
build=${1:-build}
secs=${2:-10}
settle=${VEDRA_IDLE_SETTLE:-6}
bin=${VEDRA_BIN:-$build/src/vedra}
[ -x "$bin" ] || { echo "no $bin: build first (scripts/build)"; exit 1; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
hz=$(getconf CLK_TCK)

# Ticks of all threads and of the non-audio ones: "total other".
ticks() {
  local total=0 other=0 t name rest u s
  for t in /proc/"$1"/task/*; do
    IFS= read -r rest <"$t/stat" || continue
    name=${rest#*(}; name=${name%%)*}
    rest=${rest##*) }
    read -r _ _ _ _ _ _ _ _ _ _ _ u s _ <<<"$rest"
    total=$((total + u + s))
    case $name in SDLAudio*) ;; *) other=$((other + u + s)) ;; esac
  done
  echo "$total $other"
}
frames() { local f; f=$(grep "frames run" "$1" | tail -1 | sed "s/.*run \([0-9]*\) drawn \([0-9]*\)/\1 \2/"); echo "${f:-0 0}"; }

measure() {
  local label=$1 log="$data/$1.log"
  "$bin" --headless --assets "$build/assets" --data-dir "$data/storage" --frame-stats \
    --screenshot "$data/$1.png" 2>"$log" &
  local pid=$!
  sleep "$settle"
  local a f0 b f1
  a=$(ticks "$pid"); f0=$(frames "$log")
  sleep "$secs"
  b=$(ticks "$pid"); f1=$(frames "$log")
  kill -TERM "$pid"; wait "$pid" || true
  read -r at ao <<<"$a"; read -r bt bo <<<"$b"
  read -r r0 d0 <<<"$f0"; read -r r1 d1 <<<"$f1"
  awk -v l="$label" -v t=$((bt - at)) -v o=$((bo - ao)) -v hz="$hz" -v s="$secs" \
    -v r=$((r1 - r0)) -v d=$((d1 - d0)) 'BEGIN {
      printf "%-28s CPU %6.2f %% of a core (%6.2f %% beyond audio), frames run %6.1f/s, drawn %6.1f/s\n",
        l, 100 * t / hz / s, 100 * o / hz / s, r / s, d / s }'
  [ -n "${VEDRA_IDLE_SHOTS:-}" ] && cp "$data/$1.png" "$VEDRA_IDLE_SHOTS/$1.png" 2>/dev/null || true
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; window ${secs} s"
measure start-screen
measure second-start
