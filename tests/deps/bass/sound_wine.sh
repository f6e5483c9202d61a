#!/bin/bash
# sound_wine.sh -- bass.dll under Wine into a private PulseAudio null sink: each test sound is
# recorded from the sink's monitor and measured with sox (frequency, level, length, channels).
# Usage: sound_wine.sh WINE_RUN PREFIX TONE.exe WORKDIR
set -u
wine_run=$1 prefix=$2 tone=$3
mkdir -p "$4" && work=$(cd "$4" && pwd)
here=$(dirname "$(readlink -f "$0")")
. "$here/pulse.sh"

fail() { echo "FAIL: $*"; exit 1; }

# Without a sound server Wine has no device: BASS_Init fails the way BASS does.
PULSE_SERVER=unix:$work/no-server "$wine_run" "$prefix" "$tone" stream >"$work/silent.log" 2>&1
[ $? = 2 ] && grep -q "BASS_Init failed: error 23" "$work/silent.log" || { cat "$work/silent.log"; fail "no device"; }
echo "without a server: $(grep BASS_Init "$work/silent.log")"

pulse_start "$work/pulse" || fail "no sound server"
trap pulse_stop EXIT

# Plays one sound and measures it; sets LEN (s), and FREQ and RMS_DB for channel 1 and 2.
play() {
  local mode=$1 rec=$work/$1.wav
  pulse_record "$rec"
  "$wine_run" "$prefix" "$tone" "$mode" >"$work/$mode.log" 2>&1
  local rc=$?
  pulse_record_stop
  # Seen once in many runs under heavy load: Wine's process dies of a segmentation fault on its
  # way out, after the sound was played.
  [ $rc = 0 ] || { echo "  $mode: tone.exe ended with $rc:"; sed 's/^/    /' "$work/$mode.log"; return 1; }
  sound_measure "$rec" "$work/$mode.trim.wav"
  echo "$mode: length $LEN s; left $FREQ1 Hz $RMS_DB1 dB; right $FREQ2 Hz $RMS_DB2 dB"
}

# approx VALUE WANT TOLERANCE: |VALUE - WANT| <= TOLERANCE
approx() { awk -v v="$1" -v w="$2" -v t="$3" 'BEGIN { d = v - w; exit !(d <= t && -d <= t) }'; }
check() { approx "$2" "$3" "$4" || { echo "  $1: $2, want $3 within $4"; return 1; }; }

# A sine of level a has an RMS of a / sqrt 2: 0.5 is -9.03 dB, 0.25 is -15.05 dB.
case_stream() {
  check "length" "$LEN" 1.0 0.01 && check "frequency" "$FREQ1" 440 3 &&
    check "left level" "$RMS_DB1" -9.03 0.2 && check "right level" "$RMS_DB2" -9.03 0.2
}
case_sample() {
  check "length" "$LEN" 0.8 0.01 && check "frequency" "$FREQ1" 660 3 && check "level" "$RMS_DB1" -15.05 0.2
}
# At twice the minimum distance the gain is a half, all of it on the right.
case_right() {
  check "frequency" "$FREQ2" 550 3 && check "right level" "$RMS_DB2" -15.05 0.2 &&
    awk -v l="$RMS_DB1" -v r="$RMS_DB2" 'BEGIN { exit !(r > l + 20) }'
}
# The level falls linearly: 0.95 of full over the first 0.1 s, 0.15 over 0.8..0.9 s, 16.5 dB
# apart.
case_fade() {
  local early late
  early=$(sound_rms_db "$work/fade.trim.wav" 0 0.1)
  late=$(sound_rms_db "$work/fade.trim.wav" 0.8 0.1)
  check "length" "$LEN" 1.0 0.01 && check "start" "$early" -9.5 0.5 &&
    check "drop" "$(awk -v a="$early" -v b="$late" 'BEGIN { print a - b }')" 16.1 1.0
}

# An underrun under load inserts milliseconds of silence: a case gets three tries.
for mode in stream sample right fade; do
  for try in 1 2 3; do
    play $mode && case_$mode && break
    [ $try = 3 ] && fail "$mode"
    echo "  $mode: once more"
  done
done
echo "PASS"
