#!/usr/bin/env bash
# The game in a window on a private virtual X display, beside a peer when one
# is given, the two run alternately: the CPU of a frame during a cascade (the
# main thread and the whole process), the CPU of the world map and of a level
# waiting for input, peak memory in a level, exec to the first frame, and the
# headless memory over a 300-stage campaign. Each row gives min / median / max
# over the runs and, with a peer, the game's median over the peer's.
#
# usage: bench/window.sh [options] [GAME]
#   GAME                 the game's built program (default: build/test/app/pralinor)
#   --peer BINARY        the peer's built program (an SDL2 match-three game that
#                        opens on a menu whose second entry is an endless board)
#   --peer-media DIR     the peer's media folder (it is run from the folder that
#                        holds DIR, as it reads media/ from where it runs)
#   --runs N             runs of each figure (default 5)
#   --display :N         the virtual display (default: the first free of :136-:145)
#   --no-campaign        leave the campaign row out
# needs Xvfb and xdotool (apt-get install xvfb xdotool)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
game=$src/build/test/app/pralinor
peer="" media="" runs=5 display="" campaign=1
while [ $# -gt 0 ]; do
  case $1 in
    --peer) peer=$(realpath "$2"); shift 2 ;;
    --peer-media) media=$(realpath "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --no-campaign) campaign=0; shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) game=$(realpath "$1"); shift ;;
  esac
done
[ -n "$peer" ] && [ -z "$media" ] && { echo "--peer needs --peer-media" >&2; exit 2; }
for tool in Xvfb xdotool; do command -v $tool >/dev/null || { echo "needs $tool" >&2; exit 1; }; done
work=$(mktemp -d)
# Every program started has a file in $work/running until it is stopped, also
# when started from the subshells the figures are read through (an array there
# would be lost), so that whatever way the script ends, it ends those still
# running, and then its display.
mkdir "$work/running"
started() { : >"$work/running/$1"; }
alive() {  # PID: running, not a zombie waiting for its parent
  local st
  st=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 1
  [ -n "$st" ] && [ "$st" != Z ]
}
stop() {  # PID: asked to quit, killed if it has not after 3 s
  if kill "$1" 2>/dev/null; then
    for _ in $(seq 30); do alive "$1" || break; sleep 0.1; done
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
  rm -f "$work/running/$1"
}
cleanup() {
  trap - EXIT INT TERM HUP
  local f
  for f in "$work"/running/*; do [ -e "$f" ] && stop "$(basename "$f")"; done
  [ -n "${xvfb:-}" ] && stop "$xvfb"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

if [ -z "$display" ]; then
  for n in $(seq 136 145); do [ -e /tmp/.X$n-lock ] || { display=:$n; break; }; done
  [ -n "$display" ] || { echo "no free display in :136-:145" >&2; exit 1; }
fi
[ -e "/tmp/.X${display#:}-lock" ] && { echo "display $display is in use" >&2; exit 1; }
Xvfb "$display" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
kill -0 "$xvfb" 2>/dev/null || { xvfb=""; echo "Xvfb did not start on $display" >&2; exit 1; }
export DISPLAY=$display SDL_AUDIODRIVER=dummy

# a resource root like the checkout's whose time server never answers (a
# documentation address), so that no run waits on the network differently
mkdir "$work/res" "$work/res/Config"
for f in "$src"/*; do
  n=$(basename "$f")
  [ "$n" = Config ] || [ "$n" = build ] || ln -s "$f" "$work/res/$n"
done
sed 's/"time.server": *"[^"]*"/"time.server": "192.0.2.1"/' "$src/Config/settings.json" >"$work/res/Config/settings.json"

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "$1"; }  # user + system CPU of a /proc stat file

# measure PID SECONDS: "main% whole% peakKiB" over that many seconds
measure() {
  local pid=$1 secs=$2 m0 w0 m1 w1
  m0=$(ticks /proc/$pid/task/$pid/stat) w0=$(ticks /proc/$pid/stat)
  sleep "$secs"
  m1=$(ticks /proc/$pid/task/$pid/stat) w1=$(ticks /proc/$pid/stat)
  awk -v m=$((m1 - m0)) -v w=$((w1 - w0)) -v hz="$hz" -v s="$secs" -v p="$(awk '/VmHWM/ {print $2}' /proc/$pid/status)" \
    'BEGIN { printf "%.2f %.2f %d\n", 100 * m / hz / s, 100 * w / hz / s, p }'
}
# visible PID [SECONDS]: the first visible window of the process, polled
# every 10 ms (xdotool's own --sync waits half a second between looks);
# nothing when it has none in time or is gone
visible() {
  local w tries=$((${2:-10} * 100))
  for _ in $(seq "$tries"); do
    alive "$1" || return 0
    w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1) || true
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.01
  done
}

# A player who has cleared the first 40 stages and passed the garden's
# introduction: a new player would be measured on the first stage's tutorial
# and never see the map. Made once, copied for every run.
prepare_player() {
  "$game" --res "$work/res" --data-dir "$work/player" --campaign 1-40 --seed 1 >"$work/player.log" 2>&1 ||
    { echo "the campaign that makes the player failed:" >&2; tail -5 "$work/player.log" >&2; exit 1; }
  # the map's garden introduction, skipped as a player does (Skip at 157,680 of 540x960)
  "$game" --res "$work/res" --data-dir "$work/player" --seed 1 --scene 2.Game >"$work/player.log" 2>&1 &
  local pid=$! win W H
  started "$pid"
  win=$(visible "$pid")
  [ -n "$win" ] || { echo "the game showed no window" >&2; exit 1; }
  sleep 5
  eval "$(xdotool getwindowgeometry --shell "$win")"
  W=$WIDTH H=$HEIGHT
  xdotool mousemove --window "$win" $((W * 157 / 540)) $((H * 680 / 960)) click 1
  sleep 1
  stop "$pid"
}
player_copy() { local d; d=$(mktemp -d -p "$work"); cp -r "$work/player"/. "$d"/; echo "$d"; }

# the game: one scene, warmed up, then measured
game_run() {  # ARGS... -> "main whole peak"
  "$game" --res "$work/res" --data-dir "$(player_copy)" --seed 1 "$@" >"$work/game.log" 2>&1 &
  local pid=$!
  started "$pid"
  sleep 5
  measure "$pid" 8
  stop "$pid"
}
game_first_frame() {
  local t0 pid shown data
  data=$(mktemp -d -p "$work")
  t0=$(date +%s.%N)
  "$game" --res "$work/res" --data-dir "$data" --seed 1 --level 1 >"$work/game.log" 2>&1 &
  pid=$!
  started "$pid"
  for _ in $(seq 200); do
    shown=$(sed -n 's/.*first frame shown at \([0-9.]*\).*/\1/p' "$work/game.log" | head -1)
    [ -n "$shown" ] && break
    sleep 0.05
  done
  stop "$pid"
  [ -n "$shown" ] || { echo "the game showed no first frame in 10 s" >&2; return 1; }
  awk -v a="$t0" -v b="$shown" 'BEGIN { printf "%.3f\n", b - a }'
}

# the peer: its endless board, waiting or swapped at every pair in turn
peer_failed() {
  echo "the peer showed no window in 10 s; the end of its output:" >&2
  tail -5 "$work/peer.log" >&2
}
peer_start() {
  (cd "$(dirname "$media")" && exec "$peer") >"$work/peer.log" 2>&1 &
  ppid_=$!
  started "$ppid_"
  local win
  win=$(visible "$ppid_")
  [ -n "$win" ] || { peer_failed; return 1; }
  sleep 2
  # the window found first may have been replaced by the time it settles:
  # looked for again until the keys reach one
  local tries
  for tries in 1 2 3; do
    win=$(visible "$ppid_")
    [ -n "$win" ] || { peer_failed; return 1; }
    xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
    xdotool key --window "$win" Down Return 2>/dev/null && break
    [ "$tries" = 3 ] && { echo "the peer's window took no keys" >&2; return 1; }
    sleep 0.5
  done
  sleep 3
  pwin=$win
}
peer_swaps() {  # clicks one cell and a neighbour, pair after pair, until killed
  local x y geo ox oy
  eval "$(xdotool getwindowgeometry --shell "$pwin")"
  ox=$X oy=$Y
  while :; do
    for y in 0 1 2 3 4 5 6 7; do
      for x in 0 1 2 3 4 5 6; do
        xdotool mousemove $((ox + 241 + 65 * x + 32)) $((oy + 41 + 65 * y + 32)) click 1 \
          mousemove $((ox + 241 + 65 * (x + 1) + 32)) $((oy + 41 + 65 * y + 32)) click 1
        sleep 0.4
      done
    done
  done
}
peer_run() {  # waiting|cascade -> "main whole peak"
  peer_start
  local clicker=""
  if [ "$1" = cascade ]; then
    peer_swaps &
    clicker=$!
    started "$clicker"
    sleep 2
  fi
  measure "$ppid_" 8
  [ -n "$clicker" ] && stop "$clicker"
  stop "$ppid_"
}
peer_first_frame() {
  local t0 t1 pid win
  t0=$(date +%s.%N)
  (cd "$(dirname "$media")" && exec "$peer") >"$work/peer.log" 2>&1 &
  pid=$!
  started "$pid"
  win=$(visible "$pid")
  t1=$(date +%s.%N)
  stop "$pid"
  [ -n "$win" ] || { peer_failed; return 1; }
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}

prepare_player

# figures: one line of values per run in $work/<row>.<who>
add() { [ -n "$3" ] || exit 1; echo "$3" >>"$work/$1.$2"; }  # a figure that failed ends the run
for r in $(seq "$runs"); do
  echo "run $r of $runs" >&2
  read -r m w p < <(game_run --level 5 --swap-when-idle)
  add cascade_main game "$(awk -v m="$m" 'BEGIN { print m / 100 / 60 * 1000 }')"
  add cascade_whole game "$(awk -v w="$w" 'BEGIN { print w / 100 / 60 * 1000 }')"
  add peak game "$(awk -v p="$p" 'BEGIN { print p / 1024 }')"
  if [ -n "$peer" ]; then
    read -r m w p < <(peer_run cascade)
    add cascade_main peer "$(awk -v m="$m" 'BEGIN { print m / 100 / 60 * 1000 }')"
    add cascade_whole peer "$(awk -v w="$w" 'BEGIN { print w / 100 / 60 * 1000 }')"
    add peak peer "$(awk -v p="$p" 'BEGIN { print p / 1024 }')"
  fi
  read -r m w p < <(game_run --scene 2.Game)
  add map_main game "$m"
  add map_whole game "$w"
  read -r m w p < <(game_run --level 5)
  add level_main game "$m"
  add level_whole game "$w"
  if [ -n "$peer" ]; then
    read -r m w p < <(peer_run waiting)
    add level_main peer "$m"
    add level_whole peer "$w"
  fi
  add first game "$(game_first_frame)"
  [ -n "$peer" ] && add first peer "$(peer_first_frame)"
done

if [ "$campaign" = 1 ]; then
  echo "the campaign, headless" >&2
  "$game" --res "$work/res" --data-dir "$(mktemp -d -p "$work")" --campaign 1-300 --seed 1 >"$work/campaign.log" 2>&1 &
  pid=$!
  started "$pid"
  # from its start, five times a second: "throughout" includes the first stage
  while alive "$pid"; do
    awk '/VmRSS/ {print $2 / 1024}' /proc/$pid/status 2>/dev/null >>"$work/rss" || true
    sleep 0.2
  done
  wait "$pid" 2>/dev/null || true
  rm -f "$work/running/$pid"
fi

stats() {  # FILE -> "min median max"
  sort -g "$1" | awk '{ v[NR] = $1 } END { printf "%.2f %.2f %.2f", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR] }'
}
row() {  # NAME UNIT LABEL
  local g p ratio="" pm
  g=$(stats "$work/$1.game")
  if [ -f "$work/$1.peer" ]; then
    p=$(stats "$work/$1.peer")
    ratio=$(awk -v a="$(echo "$g" | cut -d' ' -f2)" -v b="$(echo "$p" | cut -d' ' -f2)" 'BEGIN { if (b > 0) printf "%.2f×", a / b }')
    pm="$p"
  else
    pm="—"
  fi
  printf "| %s | %s %s | %s | %s |\n" "$3" "$g" "$2" "$pm" "$ratio"
}
echo "| figure (min median max) | game | peer | game / peer |"
echo "|---|---|---|---|"
row cascade_main ms "main-thread CPU a frame during a cascade (at 60 a second)"
row cascade_whole ms "whole process a frame during a cascade"
row map_whole "% of a core" "the world map waiting, whole process"
row map_main "% of a core" "the world map waiting, main thread"
row level_whole "% of a core" "a level waiting for input, whole process"
row level_main "% of a core" "a level waiting for input, main thread"
row peak MiB "peak memory in a window, in a level"
row first s "exec to first frame (the peer: its window shown)"
if [ -s "$work/rss" ]; then
  # the first second is the program loading: "from" is after it, "at most" over the whole run
  awk 'NR == 6 { f = $1 } { if ($1 > m) m = $1; l = $1 } END {
    printf "| headless memory over a 300-stage campaign | %.1f → %.1f MiB, at most %.1f | — | |\n", f, l, m }' "$work/rss"
fi
