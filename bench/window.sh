#!/usr/bin/env bash
# The game in a window on a private virtual X display, beside a peer when one
# is given, the two run alternately, each counted by the frames it really
# showed (a preloaded library, bench/shown, notes every present): the CPU of a
# shown frame during a cascade (the main thread and the whole process), peak
# memory over a minute of cascades once started, the CPU of the screens that
# wait for input (the world map, a level, the pause popup over a level, the
# result popup of a won level, the garden), each at 540x960 and at 1080x1920
# (the peer's window resized to the same), exec to the first frame shown, and
# the headless memory over a 300-stage campaign. The cascades are played on
# bench/cascades.level.txt (999 moves, goals out of reach: no bonus time, no
# result), the result on bench/won.level.txt (won by its one move). Each row
# gives min / median / max over the runs and, with a peer, the game's median
# over the peer's; the load average over each measurement stands beside the
# table, as the machine may be shared.
#
# usage: bench/window.sh [options] [GAME]
#   GAME                 the game's built program (default: build/test/app/pralinor)
#   --peer BINARY        the peer's built program (an SDL2 match-three game that
#                        opens on a menu whose second entry is an endless board)
#   --peer-media DIR     the peer's media folder (it is run from the folder that
#                        holds DIR, as it reads media/ from where it runs)
#   --shown LIBRARY      the frame counter (default: libpralinor_shown.so beside
#                        GAME's build, in bench/)
#   --runs N             runs of each figure (default 3)
#   --cascade-secs N     seconds of cascades a memory run lasts (default 60)
#   --display :N         the virtual display (default: the first free of :136-:145)
#   --no-campaign        leave the campaign row out
#   --only ROWS          only these waiting screens, comma-separated (map,
#                        level,paused,result,garden): no cascades, start-up
#                        or campaign
# installs Xvfb, xdotool and valgrind when missing (scripts/deps window)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
game=$src/build/test/app/pralinor
peer="" media="" runs=3 display="" campaign=1 shownlib="" cascade=60 only=""
while [ $# -gt 0 ]; do
  case $1 in
    --peer) peer=$(realpath "$2"); shift 2 ;;
    --peer-media) media=$(realpath "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --shown) shownlib=$(realpath "$2"); shift 2 ;;
    --cascade-secs) cascade=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --no-campaign) campaign=0; shift ;;
    --only) only=$2; campaign=0; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) game=$(realpath "$1"); shift ;;
  esac
done
[ -n "$peer" ] && [ -z "$media" ] && { echo "--peer needs --peer-media" >&2; exit 2; }
[ -n "$shownlib" ] || shownlib=$(dirname "$(dirname "$game")")/bench/libpralinor_shown.so
[ -f "$shownlib" ] || { echo "no frame counter at $shownlib (build the pralinor_shown target)" >&2; exit 1; }
"$src/scripts/deps" window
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
  # the display last, after what it shows
  local x=""
  [ -f "$work/xvfb" ] && x=$(cat "$work/xvfb")
  for f in "$work"/running/*; do [ -e "$f" ] && [ "$(basename "$f")" != "$x" ] && stop "$(basename "$f")"; done
  [ -n "$x" ] && stop "$x"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

if [ -z "$display" ]; then
  for n in $(seq 136 145); do [ -e /tmp/.X$n-lock ] || { display=:$n; break; }; done
  [ -n "$display" ] || { echo "no free display in :136-:145" >&2; exit 1; }
fi
[ -e "/tmp/.X${display#:}-lock" ] && { echo "display $display is in use" >&2; exit 1; }
# the display's PID is kept in a file, as it may be started again from the
# subshells the figures are read through
start_display() {
  # room for the 1080x1920 window whole, at the screen's corner
  Xvfb "$display" -screen 0 1280x2048x24 -nolisten tcp >/dev/null 2>&1 &
  local pid=$!
  sleep 1
  kill -0 "$pid" 2>/dev/null || { echo "Xvfb did not start on $display" >&2; exit 1; }
  started "$pid"
  echo "$pid" >"$work/xvfb"
}
# the display, started again (and said so) if it has gone: on a loaded
# machine it has been seen to go between runs
display_up() {
  alive "$(cat "$work/xvfb")" && return 0
  echo "the display $display had gone: started again" >&2
  rm -f "$work/running/$(cat "$work/xvfb")"
  start_display
}
start_display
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

# shown FILE: "first-time count" the frame counter wrote ("0 0" before any)
shown() { local l; l=$(cat "$1" 2>/dev/null) || true; [ -n "$l" ] && echo "$l" || echo "0 0"; }
# measure PID SECONDS SHOWNFILE: "main% whole% peakKiB frames" over that many
# seconds, the frames those the window showed meanwhile, the peak memory that
# of those seconds (start-up left out); the load average over them is noted
measure() {
  local pid=$1 secs=$2 m0 w0 m1 w1 f0 f1 t
  echo 5 >"/proc/$pid/clear_refs" 2>/dev/null || true  # the peak starts again from now
  m0=$(ticks /proc/$pid/task/$pid/stat) w0=$(ticks /proc/$pid/stat)
  read -r t f0 < <(shown "$3")
  sleep "$secs"
  load >>"$work/loads"
  m1=$(ticks /proc/$pid/task/$pid/stat) w1=$(ticks /proc/$pid/stat)
  read -r t f1 < <(shown "$3")
  awk -v m=$((m1 - m0)) -v w=$((w1 - w0)) -v hz="$hz" -v s="$secs" -v f=$((f1 - f0)) \
    -v p="$(awk '/VmHWM/ {print $2}' /proc/$pid/status)" \
    'BEGIN { printf "%.2f %.2f %d %d\n", 100 * m / hz / s, 100 * w / hz / s, p, f }'
}
# per_frame PERCENT FRAMES SECONDS: milliseconds of CPU a shown frame
per_frame() { awk -v c="$1" -v f="$2" -v s="$3" 'BEGIN { if (f > 0) printf "%.3f\n", c / 100 * s / f * 1000 }'; }
load() { cut -d' ' -f1 /proc/loadavg; }  # over the last minute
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

# the game: one scene at a size, warmed up, then measured
game_start() {  # SIZE ARGS... (SIZE: WxH) -> sets gpid_ gwin_ gshown_
  local size=$1
  shift
  display_up
  gshown_=$(mktemp -p "$work")
  PRALINOR_SHOWN_FILE=$gshown_ LD_PRELOAD=$shownlib \
    "$game" --res "$work/res" --data-dir "$(player_copy)" --seed 1 "$@" >"$work/game.log" 2>&1 &
  gpid_=$!
  started "$gpid_"
  gwin_=$(visible "$gpid_" 30)
  [ -n "$gwin_" ] || { echo "the game showed no window in 30 s; the end of its log:" >&2; tail -3 "$work/game.log" >&2; return 1; }
  if [ "$size" != 540x960 ]; then
    xdotool windowsize "$gwin_" "${size%x*}" "${size#*x}"
    xdotool windowmove "$gwin_" 0 0  # all of it on the screen
  fi
}
game_run() {  # SIZE WARMUP SECS ARGS... -> "main whole peak frames"
  local size=$1 warm=$2 secs=$3
  shift 3
  game_start "$size" "$@" || return 1
  sleep "$warm"
  measure "$gpid_" "$secs" "$gshown_"
  stop "$gpid_"
}
game_paused() {  # SIZE -> "main whole peak frames": a level, its pause popup open
  game_start "$1" --level 5 || return 1
  sleep 5
  xdotool key --window "$gwin_" Escape
  sleep 3
  measure "$gpid_" 8 "$gshown_"
  stop "$gpid_"
}
first_shown() {  # DIR PROGRAM ARGS...: seconds from exec to the first frame shown
  local dir=$1 t0 pid file first n
  shift
  display_up
  file=$(mktemp -p "$work")
  t0=$(date +%s.%N)
  (cd "$dir" && PRALINOR_SHOWN_FILE=$file LD_PRELOAD=$shownlib exec "$@") >"$work/first.log" 2>&1 &
  pid=$!
  started "$pid"
  for _ in $(seq 1000); do
    read -r first n < <(shown "$file")
    [ "$n" -gt 0 ] && break
    alive "$pid" || break
    sleep 0.01
  done
  stop "$pid"
  [ "$n" -gt 0 ] || { echo "no frame shown in 10 s by $1" >&2; return 1; }
  awk -v a="$t0" -v b="$first" 'BEGIN { printf "%.3f\n", b - a }'
}

# the peer: its endless board, waiting or swapped at every pair in turn
peer_failed() {
  echo "the peer showed no window in 10 s; the end of its output:" >&2
  tail -5 "$work/peer.log" >&2
}
peer_start() {  # SIZE
  local size=$1
  display_up
  pshown_=$(mktemp -p "$work")
  (cd "$(dirname "$media")" && PRALINOR_SHOWN_FILE=$pshown_ LD_PRELOAD=$shownlib exec "$peer") >"$work/peer.log" 2>&1 &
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
  pwin=$win
  # the row's size, as the game's window is: the peer letterboxes its own
  # 800x600 into it
  xdotool windowsize "$pwin" "${size%x*}" "${size#*x}"
  xdotool windowmove "$pwin" 0 0
  sleep 3
}
peer_swaps() {  # clicks one cell and a neighbour, pair after pair, until killed
  local x y ox oy k
  eval "$(xdotool getwindowgeometry --shell "$pwin")"
  # its 800x600 scaled by k/1000 into the window, centred
  k=$(( WIDTH * 1000 / 800 < HEIGHT * 1000 / 600 ? WIDTH * 1000 / 800 : HEIGHT * 1000 / 600 ))
  ox=$((X + (WIDTH - 800 * k / 1000) / 2)) oy=$((Y + (HEIGHT - 600 * k / 1000) / 2))
  while :; do
    for y in 0 1 2 3 4 5 6 7; do
      for x in 0 1 2 3 4 5 6; do
        xdotool mousemove $((ox + (241 + 65 * x + 32) * k / 1000)) $((oy + (41 + 65 * y + 32) * k / 1000)) click 1 \
          mousemove $((ox + (241 + 65 * (x + 1) + 32) * k / 1000)) $((oy + (41 + 65 * y + 32) * k / 1000)) click 1
        sleep 0.4
      done
    done
  done
}
peer_run() {  # SIZE waiting|cascade SECS -> "main whole peak frames"
  peer_start "$1" || return 1
  shift
  local clicker=""
  if [ "$1" = cascade ]; then
    peer_swaps &
    clicker=$!
    started "$clicker"
    sleep 2
  fi
  measure "$ppid_" "$2" "$pshown_"
  [ -n "$clicker" ] && stop "$clicker"
  stop "$ppid_"
}

prepare_player

# figures: one line of values per run in $work/<row>.<who>
add() { [ -n "$3" ] || exit 1; echo "$3" >>"$work/$1.$2"; }  # a figure that failed ends the run
# waiting ROW SIZE GAMEARGS...: a screen waiting for input, warmed up
wanted() { [ -z "$only" ] || [[ ",$only," == *",$1,"* ]]; }
waiting() {
  local row=$1 size=$2 m w p f
  shift 2
  wanted "$row" || return 0
  read -r m w p f < <(game_run "$size" "$warm" 8 "$@")
  add "${row}_whole_$size" game "$w"
  add "${row}_main_$size" game "$m"
}
warm=5
for r in $(seq "$runs"); do
  echo "run $r of $runs (load $(load))" >&2
  for size in 540x960 1080x1920; do
    if [ -z "$only" ]; then
      # a minute of cascades: CPU per shown frame, frames a second, peak memory
      read -r m w p f < <(game_run "$size" 5 "$cascade" --level "$src/bench/cascades.level.txt" --swap-when-idle)
      add "cascade_main_$size" game "$(per_frame "$m" "$f" "$cascade")"
      add "cascade_whole_$size" game "$(per_frame "$w" "$f" "$cascade")"
      add "cascade_fps_$size" game "$(awk -v f="$f" -v s="$cascade" 'BEGIN { print f / s }')"
      add "peak_$size" game "$(awk -v p="$p" 'BEGIN { print p / 1024 }')"
      if [ -n "$peer" ]; then
        read -r m w p f < <(peer_run "$size" cascade "$cascade")
        add "cascade_main_$size" peer "$(per_frame "$m" "$f" "$cascade")"
        add "cascade_whole_$size" peer "$(per_frame "$w" "$f" "$cascade")"
        add "cascade_fps_$size" peer "$(awk -v f="$f" -v s="$cascade" 'BEGIN { print f / s }')"
        add "peak_$size" peer "$(awk -v p="$p" 'BEGIN { print p / 1024 }')"
      fi
    fi
    # the screens that wait for input
    waiting map "$size" --scene 2.Game
    waiting level "$size" --level 5
    if wanted paused; then
      read -r m w p f < <(game_paused "$size")
      add "paused_whole_$size" game "$w"
      add "paused_main_$size" game "$m"
    fi
    # the stars and the count-up over, the light turning behind the card
    warm=10 waiting result "$size" --level "$src/bench/won.level.txt" --swap-when-idle
    waiting garden "$size" --scene Garden
    if [ -n "$peer" ] && wanted level; then
      read -r m w p f < <(peer_run "$size" waiting 8)
      add "level_whole_$size" peer "$w"
      add "level_main_$size" peer "$m"
    fi
  done
  [ -n "$only" ] && continue
  add first game "$(first_shown "$src" "$game" --res "$work/res" --data-dir "$(mktemp -d -p "$work")" --seed 1 --level 1)"
  [ -n "$peer" ] && add first peer "$(first_shown "$(dirname "$media")" "$peer")"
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
  [ -f "$work/$1.game" ] || return 0  # left out by --only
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
echo "load average (last minute) at the end of each measurement: $(sort -g "$work/loads" | awk '{ v[NR] = $1 } END { printf "%s to %s, median %s", v[1], v[NR], v[int((NR + 1) / 2)] }')"
echo "| figure (min median max) | game | peer | game / peer |"
echo "|---|---|---|---|"
for size in 540x960 1080x1920; do
  row "cascade_main_$size" ms "$size: main-thread CPU a shown frame during a cascade"
  row "cascade_whole_$size" ms "$size: whole process a shown frame during a cascade"
  row "cascade_fps_$size" "" "$size: frames shown a second during a cascade"
  row "peak_$size" MiB "$size: peak memory over $cascade s of cascades, once started"
done
for size in 540x960 1080x1920; do
  row "map_whole_$size" "% of a core" "$size: the world map waiting, whole process"
  row "map_main_$size" "% of a core" "$size: the world map waiting, main thread"
  row "level_whole_$size" "% of a core" "$size: a level waiting for input, whole process"
  row "level_main_$size" "% of a core" "$size: a level waiting for input, main thread"
  row "paused_whole_$size" "% of a core" "$size: the pause popup over a level, whole process"
  row "paused_main_$size" "% of a core" "$size: the pause popup over a level, main thread"
  row "result_whole_$size" "% of a core" "$size: the result popup of a won level, whole process"
  row "result_main_$size" "% of a core" "$size: the result popup of a won level, main thread"
  row "garden_whole_$size" "% of a core" "$size: the garden, whole process"
  row "garden_main_$size" "% of a core" "$size: the garden, main thread"
done
row first s "exec to the first frame shown"
if [ -s "$work/rss" ]; then
  # the first second is the program loading: "from" is after it, "at most" over the whole run
  awk 'NR == 6 { f = $1 } { if ($1 > m) m = $1; l = $1 } END {
    printf "| headless memory over a 300-stage campaign | %.1f → %.1f MiB, at most %.1f | — | |\n", f, l, m }' "$work/rss"
fi
