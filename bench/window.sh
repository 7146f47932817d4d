#!/usr/bin/env bash
# The game in a window on a virtual X display, started in the game scene:
# seconds from launch to the end of the loading screen with a time server
# that never answers, and the CPU the process uses on the screen it then
# shows, still, for ten seconds.
# usage: bench/window.sh BINARY [BINARY...]   (binaries compared side by side)
set -euo pipefail
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)" >&2; exit 1; }
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

# a resource root like the checkout's whose time server is a documentation address
mkdir "$work/res" "$work/res/Config"
for f in "$src"/*; do
  n=$(basename "$f")
  [ "$n" = Config ] || [ "$n" = build ] || ln -s "$f" "$work/res/$n"
done
sed 's/"time.server": *"[^"]*"/"time.server": "192.0.2.1"/' "$src/Config/settings.json" >"$work/res/Config/settings.json"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 540x960x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1

cpu_share() {  # percent of a core the process uses over ten seconds
  local pid=$1 u0 s0 u1 s1
  read -r u0 s0 < <(awk '{print $14, $15}' "/proc/$pid/stat")
  sleep 10
  read -r u1 s1 < <(awk '{print $14, $15}' "/proc/$pid/stat")
  awk -v c=$(( (u1 - u0) + (s1 - s0) )) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", 100 * c / hz / 10 }'
}

for bin in "$@"; do
  # the game scene: launch to the loading screen's end
  rm -rf "$work/data"
  log="$work/log"
  start=$(date +%s.%N)
  DISPLAY=$display SDL_AUDIODRIVER=dummy "$bin" --res "$work/res" --data-dir "$work/data" --scene 2.Game >"$log" 2>&1 &
  pid=$!
  until grep -q "LoadingEnd" "$log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "$bin ended early" >&2; break; }
    sleep 0.02
  done
  loaded=$(date +%s.%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  # a first run from the start: the consent screen waits, still, for the player
  rm -rf "$work/data"
  DISPLAY=$display SDL_AUDIODRIVER=dummy "$bin" --res "$work/res" --data-dir "$work/data" >/dev/null 2>&1 &
  pid=$!
  sleep 4
  share=$(cpu_share "$pid")
  peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v b="$bin" -v a="$start" -v l="$loaded" -v s="$share" -v p="$peak" 'BEGIN {
    printf "%s: loading screen ended %.2f s after launch; still consent screen %s%% of a core; peak memory %.0f MiB\n",
           b, l - a, s, p / 1024 }'
done
