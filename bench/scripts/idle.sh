#!/usr/bin/env bash
# What a waiting game costs: CPU (of one core, all threads, and beyond the audio thread) and
# frames run / drawn per second while `vedra --headless` rests in a state, measured over a window
# after the start has settled. States: a new game at its start screen (empty storage), and games
# the autoplay left resting at a decision, at the name input, in a long busy wait, at a game
# over and at the story's end (prepared once per run on the scaled clock).
# Usage: bench/scripts/idle.sh [build-folder] [seconds] [state...]
# VEDRA_IDLE_PERF=DIR records a CPU profile (perf) of each state's window into DIR/<state>.txt.
set -euo pipefail
build=${1:-build}
secs=${2:-10}
shift $(($# > 2 ? 2 : $#))
states=("$@")
[ ${#states[@]} -gt 0 ] || states=(start-screen decision input wait game-over end)
settle=${VEDRA_IDLE_SETTLE:-12}
bin=${VEDRA_BIN:-$build/src/vedra}
[ -x "$bin" ] || { echo "no $bin: build first (scripts/build)"; exit 1; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
hz=$(getconf CLK_TCK)

# Ticks of all threads and of the non-audio ones: "total other". Audio: SDL's mixing thread and
# the game's sound decoders (the music is decoded while it streams).
ticks() {
  local total=0 other=0 t name rest u s
  for t in /proc/"$1"/task/*; do
    IFS= read -r rest <"$t/stat" || continue
    name=${rest#*(}; name=${name%%)*}
    rest=${rest##*) }
    read -r _ _ _ _ _ _ _ _ _ _ _ u s _ <<<"$rest"
    total=$((total + u + s))
    case $name in SDLAudio* | vedra-sound | vedra-stream) ;; *) other=$((other + u + s)) ;; esac
  done
  echo "$total $other"
}
frames() { local f; f=$(grep "frames run" "$1" | tail -1 | sed "s/.*run \([0-9]*\) drawn \([0-9]*\)/\1 \2/"); echo "${f:-0 0}"; }

# A storage holding a game that rests in the state: the autoplay plays there on a fast clock.
prepare() {
  local storage="$data/$1"
  mkdir -p "$storage"
  local args=()
  case $1 in
    start-screen) return ;;
    decision | input | wait) args=(--autoplay 1 --autoplay-stop "$1") ;;
    game-over) args=(--autoplay 2 --autoplay-stop gameover) ;;
    end) args=(--autoplay 6) ;;
  esac
  "$bin" --headless --assets "$build/assets" --data-dir "$storage" --time-scale 200000 \
    "${args[@]}" >/dev/null 2>&1
}

measure() {
  local label=$1 log="$data/$1.log"
  prepare "$label"
  "$bin" --headless --assets "$build/assets" --data-dir "$data/$label" --frame-stats \
    --screenshot "$data/$1.png" 2>"$log" &
  local pid=$!
  sleep "$settle"
  local a f0 b f1
  a=$(ticks "$pid"); f0=$(frames "$log")
  if [ -n "${VEDRA_IDLE_PERF:-}" ]; then
    perf record -q -g -F 999 -o "$data/perf.data" -p "$pid" -- sleep "$secs" >/dev/null 2>&1
    {
      echo "# by library"
      perf report -q -i "$data/perf.data" --stdio --no-children -g none --sort dso
      echo "# the game's own functions, with what they call"
      perf report -q -i "$data/perf.data" --stdio --children -g none --dsos vedra \
        --percent-limit 3 --sort sym
    } >"$VEDRA_IDLE_PERF/$label.txt" 2>/dev/null || true
  else
    sleep "$secs"
  fi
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
for state in "${states[@]}"; do measure "$state"; done
