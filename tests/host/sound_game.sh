#!/bin/bash
# sound_game.sh -- the game's sound start under Wine, into a private PulseAudio null sink: entering
# the world plays "enter_world" and the music; moving land rumbles and falls silent when it
# stops; without a sound server the start goes on silent, with no error for every file.
# Usage: sound_game.sh WINE_RUN PREFIX SOUND_GAME.exe DATA_FOLDER WORKDIR
set -u
wine_run=$1 prefix=$2 game=$3 data=$4
mkdir -p "$5" && work=$(cd "$5" && pwd)
here=$(dirname "$(readlink -f "$0")")
. "$here/../deps/bass/pulse.sh"
fail() { echo "FAIL: $*"; exit 1; }
above() { awk -v v="$1" -v w="$2" 'BEGIN { exit !(v > w) }'; }
between() { awk -v v="$1" -v a="$2" -v b="$3" 'BEGIN { exit !(v >= a && v <= b) }'; }

PULSE_SERVER=unix:$work/no-server "$wine_run" "$prefix" "$game" "$data" enter >"$work/silent.log" 2>&1 ||
  { cat "$work/silent.log"; fail "silent start"; }
grep -q "BASS init OK" "$work/silent.log" && fail "a device without a server"
grep -q "sound down; failed loads: some" "$work/silent.log" || { cat "$work/silent.log"; fail "silent start"; }
echo "without a server: $(grep -c "error loading sample" "$work/silent.log") samples not loaded, none raised"

pulse_start "$work/pulse" || fail "no sound server"
trap pulse_stop EXIT

# run MODE: plays it and measures the recording (LEN, FREQ1, RMS_DB1 ...); fails on a bad run.
run() {
  pulse_record "$work/$1.wav"
  "$wine_run" "$prefix" "$game" "$data" "$1" >"$work/$1.log" 2>&1
  local rc=$?
  pulse_record_stop
  [ $rc = 0 ] || { sed 's/^/    /' "$work/$1.log"; return 1; }
  grep -q "BASS init OK, 3d mode" "$work/$1.log" && grep -q "failed loads: none" "$work/$1.log" || return 1
  sound_measure "$work/$1.wav" "$work/$1.sound.wav"
  echo "$1: length $LEN s of $SPAN s; left $FREQ1 Hz $RMS_DB1 dB; right $FREQ2 Hz $RMS_DB2 dB"
}

# The chord and the music from the start to the close, 3 s, both loud enough to hear. Measured as
# the span: under load the output underruns (gaps, but it plays on) and its latency grows, which
# the start and the close (the last buffers are dropped) take off the span.
for try in 1 2 3; do
  run enter && between "$SPAN" 2.7 3.1 && above "$RMS_DB1" -30 && above "$RMS_DB2" -30 && break
  [ $try = 3 ] && fail "enter"
done
# The rumble from the first update that moves the land to the fade after the 30th: 1.5 s of
# low sound, louder on the right (the hill is to the listener's right).
for try in 1 2 3; do
  run land && between "$SPAN" 1.4 1.7 && above "$RMS_DB2" -40 && above "$RMS_DB2" "$RMS_DB1" && \
    awk -v f="$FREQ2" 'BEGIN { exit !(f > 0 && f < 300) }' && break
  [ $try = 3 ] && fail "land"
done
echo "PASS"
