#!/usr/bin/env bash
# Window cost: CPU share of one core and peak RSS (all threads of each process) of
# `mirrorshot play` idle on the menu and at rest in a level, beside Debian's `mirrormagic` on its
# title screen, all under one private Xvfb, with vsync asked for and with SDL_RENDER_VSYNC=0; then
# the built-in player playing (always moving) with SDL's software renderer in a 450x800 and an
# 810x1440 window (each on an Xvfb screen whose largest portrait window is that size).
#
#   bash bench/window-cost.sh [path/to/mirrorshot] [seconds measured, default 10]
#   WINDOW_COST_CASES=sizes bash bench/window-cost.sh ...   # only the two software-renderer sizes
#
# Targets: under 5% of a core idle on the menu or at rest in a level (under 1% expected), peak RSS
# under 90 MB, never more than 60 frames a second; autoplay with the software renderer at most 5%
# of a core at 450x800 and 10% at 810x1440 (mirrorshot's own count, from its log). Needs Xvfb and xdotool
# (scripts/install-deps.sh); mirrormagic is measured when it is installed.
set -euo pipefail

exe=${1:-build/release/app/mirrorshot}
secs=${2:-10}
warm=3
[ -x "$exe" ] || { echo "window-cost: no executable at $exe (build the release preset first)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "window-cost: Xvfb is missing" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# start_xvfb WxH: a private Xvfb with one screen of that size becomes DISPLAY.
start_xvfb() {
  local disp="" n xpid
  for n in $(seq 120 160); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "$1x24" -nolisten tcp 2>/dev/null &
    xpid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if [ -e "/tmp/.X11-unix/X$n" ]; then disp=":$n"; pids+=("$xpid"); break; fi
    kill "$xpid" 2>/dev/null || true
  done
  [ -n "$disp" ] || { echo "window-cost: could not start Xvfb" >&2; exit 1; }
  export DISPLAY=$disp
}
start_xvfb 1280x800
hz=$(getconf CLK_TCK)

# CPU ticks (user + system, every thread) of a process.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure NAME PID: prints the CPU share of one core over $secs seconds and the peak RSS.
measure() {
  local name=$1 pid=$2
  sleep "$warm"
  local t0 t1
  t0=$(ticks "$pid")
  sleep "$secs"
  t1=$(ticks "$pid")
  local hwm
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  awk -v n="$name" -v d=$((t1 - t0)) -v hz="$hz" -v s="$secs" -v k="$hwm" \
    'BEGIN { printf "%-34s %6.1f %% of a core   peak RSS %6.1f MB", n, 100 * d / hz / s, k / 1024 }'
}

# Ends a process: asked first, then made to (mirrormagic does not end on SIGTERM).
stop() {
  kill -TERM "$1" 2>/dev/null || true
  for _ in $(seq 30); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# The frame rate mirrorshot logged when its window closed.
fps() { grep -o 'Window: .*' "$1/mirrorshot.log" | tail -1 || true; }

# run_mirrorshot LABEL VSYNC MODE: MODE is menu (idle on the menu), level (at rest on the first
# board, reached by a click on Start) or autoplay (the built-in player playing: always moving).
run_mirrorshot() {
  local label=$1 vsync=$2 mode=$3
  local data="$work/data-${label//[^a-z0-9]/_}"
  mkdir -p "$data"
  local extra=()
  [ "$mode" = autoplay ] && extra=(--autoplay)
  # SDL's software renderer drawing straight into the window's memory (no GL framebuffer under it).
  env ${vsync:+SDL_RENDER_VSYNC=$vsync} ${RENDER_DRIVER:+SDL_RENDER_DRIVER=$RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION=0} \
    "$exe" --data-dir "$data" play "${extra[@]}" >/dev/null 2>&1 &
  local pid=$!
  local size=""
  if [ "$mode" = autoplay ] && command -v xdotool >/dev/null; then
    local w
    w=$(xdotool search --sync --pid "$pid" 2>/dev/null | head -1)
    size=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ {print $2}')
  fi
  if [ "$mode" = level ]; then
    sleep 2
    local win
    win=$(xdotool search --sync --pid "$pid" 2>/dev/null | head -1)
    # Start sits at 1/2 across and 2/3 down of the 9:16 picture.
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT * 67 / 100)) click 1
    sleep 2  # the board settles: the aim line rests, the shoot button comes up
  fi
  printf '%s   ' "$(measure "mirrorshot $label" "$pid")"
  stop "$pid"
  echo "$(fps "$data")${size:+   window $size}"
}

echo "window-cost: $secs s measured after $warm s, Xvfb $DISPLAY 1280x800, $(nproc) cores"
for vs in "" 0; do
  [ "${WINDOW_COST_CASES:-all}" = sizes ] && break
  tag=${vs:+, SDL_RENDER_VSYNC=0}
  tag=${tag:-, vsync asked}
  run_mirrorshot "menu$tag" "$vs" menu
  if command -v xdotool >/dev/null; then
    run_mirrorshot "level$tag" "$vs" level
  else
    echo "mirrorshot level$tag: xdotool is missing, not measured"
  fi
  if command -v mirrormagic >/dev/null || [ -x /usr/games/mirrormagic ]; then
    mm=$(command -v mirrormagic || echo /usr/games/mirrormagic)
    mmhome="$work/mm-home"
    mkdir -p "$mmhome"
    env HOME="$mmhome" ${vs:+SDL_RENDER_VSYNC=$vs} "$mm" >/dev/null 2>&1 &
    mpid=$!
    echo "$(measure "mirrormagic title$tag" "$mpid")"
    stop "$mpid"
  else
    echo "mirrormagic title$tag: not installed, not measured"
  fi
  run_mirrorshot "autoplay (moving)$tag" "$vs" autoplay
done

# The built-in player with SDL's software renderer, at two window sizes.
for pair in 450x800:1280x800 810x1440:1920x1440; do
  start_xvfb "${pair#*:}"
  RENDER_DRIVER=software run_mirrorshot "autoplay ${pair%%:*}, software" "" autoplay
done
