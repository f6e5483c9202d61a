# pulse.sh -- a private PulseAudio server with a null sink, its recorder and sox measurements,
# for tests that hear what a Windows program plays under Wine. Sourced by the sound tests.

# pulse_start DIR: a daemon whose socket, state and cookie live in DIR, with the 44.1 kHz stereo
# null sink "velmora" as the default sink. Exports what Wine and the recorder need to reach it.
pulse_start() {
  local dir=$1
  rm -rf "$dir" && mkdir -p "$dir/run" "$dir/state"
  export PULSE_RUNTIME_PATH=$dir/run PULSE_STATE_PATH=$dir/state PULSE_COOKIE=$dir/cookie
  export PULSE_SERVER=unix:$dir/native
  cat >"$dir/server.pa" <<PA
load-module module-null-sink sink_name=velmora rate=44100 channels=2 format=s16le norewinds=1
load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1
set-default-sink velmora
PA
  pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --use-pid-file=no --log-target=file:"$dir/server.log" </dev/null >/dev/null 2>&1 &
  PULSE_PID=$!
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}

pulse_stop() {
  [ -n "${RECORD_PID:-}" ] && kill -INT "$RECORD_PID" 2>/dev/null
  pulseaudio --kill 2>/dev/null
  [ -n "${PULSE_PID:-}" ] && { kill "$PULSE_PID" 2>/dev/null; wait "$PULSE_PID" 2>/dev/null; }
  PULSE_PID=
}

# pulse_record FILE: records the sink's monitor into FILE (WAVE) until pulse_record_stop.
pulse_record() {
  parec --latency-msec=20 -d velmora.monitor --file-format=wav "$1" &
  RECORD_PID=$!
  sleep 0.3
}
pulse_record_stop() {
  sleep 0.3
  kill -INT "$RECORD_PID"
  wait "$RECORD_PID" 2>/dev/null
  RECORD_PID=
}

# sound_measure FILE TRIMMED: cuts the silence around the sound into TRIMMED and sets LEN
# (seconds), and FREQ1, RMS_DB1, FREQ2, RMS_DB2 (sox's rough frequency and RMS level in dBFS
# of the left and right channels).
sound_measure() {
  sox "$1" "$2" silence 1 0.001 0.3% reverse silence 1 0.001 0.3% reverse
  LEN=$(sox --i -D "$2")
  local c s
  for c in 1 2; do
    s=$(sox "$2" -n remix $c stat 2>&1)
    eval "FREQ$c=$(awk '/Rough.*frequency/ { print $3 }' <<<"$s")"
    eval "RMS_DB$c=$(awk '/RMS.*amplitude/ { v = $3; print (v > 0 ? 20 * log(v) / log(10) : -200) }' <<<"$s")"
  done
}

# sound_rms_db FILE START LENGTH: the RMS level in dBFS of the left channel over that stretch.
sound_rms_db() {
  sox "$1" -n trim "$2" "$3" remix 1 stat 2>&1 |
    awk '/RMS.*amplitude/ { v = $3; print (v > 0 ? 20 * log(v) / log(10) : -200) }'
}
