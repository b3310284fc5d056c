#!/bin/sh
# Screenshots of every tab of the configuration window, for looking at them
# as a user would: the real program on a private Xvfb at 800 x 600, F6, then
# a click on each tab caption. Writes PNG files into OUTPUT_DIR (default
# ./shots). With CORVINA_TESTDATA set, the ROMs are installed in a private
# HOME first; a second run without them shows the ROMs tab's installer view.
#
#   tools/config_window_shots.sh build/release/corvina/corvina shots
#
# Needs xvfb, xdotool, x11-apps (xwd) and imagemagick (convert). The tab
# captions' places are those of the default fonts at UI scale 1 (an
# 800-pixel-wide window); a change of fonts or captions moves them.
set -eu

program=$(realpath "${1:-build/release/corvina/corvina}")
out=${2:-shots}
mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d /tmp/corvina-shots-XXXXXX)
xvfb_pid=
program_pid=

stop() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null || true
  program_pid=
}
finish() {
  stop
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  rm -rf "$work"
}
# Also on a signal (a closed output pipe included), so no Xvfb or program
# is left behind.
trap finish EXIT
trap 'finish; exit 1' INT TERM HUP PIPE

# Xvfb picks a free display and writes its number to the pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
read -r number <"$work/display"
export DISPLAY=":$number"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" LP_NUM_THREADS=2 SDL_AUDIODRIVER=dummy

# Starts the program in a fresh HOME (with ROMs when $1 is "roms") and
# waits for its main window; sets $window.
start() {
  export HOME="$work/home-$1"
  mkdir -p "$HOME/.corvina/ROM"
  if [ "$1" = roms ]; then
    cp "$CORVINA_TESTDATA/roms/cpc6128fr.rom" "$HOME/.corvina/ROM/OS6128-AZERTY.rom"
    cp "$CORVINA_TESTDATA/roms/amsdos.rom" "$HOME/.corvina/ROM/AMSDOS.ROM"
  fi
  # Drive A's "Insert…" gets this disk: a copy with an 80-character name.
  long_disk="$work/Rogue (1985)(Epyx)(Side A of 2)[cr Hidden Track][t +3 Playable Trainers][a2].dsk"
  [ -n "${CORVINA_TESTDATA:-}" ] && cp "$CORVINA_TESTDATA/media/cpcrogue.dsk" "$long_disk"
  (cd "$HOME" && CORVINA_FILE_DIALOG_ANSWER="$long_disk" exec "$program") 2>"$work/stderr-$1" &
  program_pid=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Corvina - ' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no main window" >&2; cat "$work/stderr-$1" >&2; exit 1; }
  xdotool windowfocus --sync "$window"
  sleep 2.5  # BASIC's Ready
}

shot() {
  sleep 0.6
  xwd -id "$window" -silent | convert xwd:- "png:$out/$1.png"
  echo "$out/$1.png"
}

click() {
  xdotool mousemove --window "$window" "$1" "$2" sleep 0.15 mousedown 1 sleep 0.15 mouseup 1 sleep 0.15
  xdotool mousemove --window "$window" 790 590  # no hover highlight in the shot
}

# A real pointer motion (XTEST) over the item; a warp alone is not seen as
# a hover.
hover() {
  xdotool mousemove --window "$window" "$(($1 - 3))" "$2" sleep 0.1 mousemove_relative 3 0
}

# Tab captions' centres in the window.
GENERAL="37 42"; CRT="101 42"; ROMS="158 42"; HELP="196 42"
# Drive A's "Insert…" button, and its name once a disk is in.
DRIVE_A_INSERT="142 88"; DRIVE_A_NAME="100 88"
# Items whose tooltips are worth a look.
RAM_SLIDER="260 272"; PAL_BUTTON="327 249"

if [ -n "${CORVINA_TESTDATA:-}" ]; then
  start roms
  xdotool key F6
  shot general
  hover $RAM_SLIDER; shot general_ram_tooltip
  click $DRIVE_A_INSERT; hover 700 500; shot general_long_disk_name
  hover $DRIVE_A_NAME; shot general_long_disk_tooltip
  click $CRT; shot crt_shader
  hover $PAL_BUTTON; shot crt_pal_tooltip
  click $ROMS; shot roms_installed
  click $HELP; shot help
  click $GENERAL; shot general_again
  stop
fi

# Without ROMs the window opens by itself on the ROMs tab.
start none
shot roms_missing
