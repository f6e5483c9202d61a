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
  # No shared memory: samples go through the socket. With it, seen under load, the daemon
  # aborts on a memfd block it does not know ("memblock.c: Assertion ... n_imported > 0").
  pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --use-pid-file=no --disable-shm=yes --log-target=file:"$dir/server.log" </dev/null >/dev/null 2>&1 &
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

# sound_measure FILE SOUND: measures the sound in FILE between its first and last audible
# samples, leaving out gaps of silence that an underrun put into the recording (runs of 1 ms
# and more), and sets LEN (seconds of sound), SPAN (seconds from the first to the last audible
# sample, gaps included: what a program that plays until it closes is heard for), and FREQ1, RMS_DB1, FREQ2, RMS_DB2 (frequency from
# the zero crossings, RMS level in dBFS) of the left and right channels. SOUND gets just the
# sound measured (no silence around it, no gaps), for sound_rms_db.
sound_measure() {
  local rate
  rate=$(sox --i -r "$1")
  eval "$(sox "$1" -t dat - | awk -v rate="$rate" -v out="$2.dat" '
    /^;/ { next }
    { n++; v[1, n] = $2; v[2, n] = $3 }
    function quiet(i) { return (v[1, i] < 0.001 && v[1, i] > -0.001 && v[2, i] < 0.001 && v[2, i] > -0.001) }
    END {
      for (first = 1; first <= n && quiet(first); first++) {}
      for (last = n; last > first && quiet(last); last--) {}
      # gaps: runs of at least rate / 1000 quiet samples inside the sound
      for (i = first; i <= last; i = j + 1) {
        for (j = i; j <= last && quiet(j); j++) {}
        if (j - i >= rate / 1000) for (k = i; k < j; k++) gap[k] = 1
      }
      for (c = 1; c <= 2; c++) {
        t = 0; sum = 0; crossings = 0; t0 = 0; t1 = 0; prev = 0
        for (i = first; i <= last; i++) {
          if (i in gap) continue
          x = v[c, i]; sum += x * x
          if (c == 1) printf "%.8f %s %s\n", t / rate, v[1, i], v[2, i] > out
          if (t > 0 && prev < 0 && x >= 0) {
            at = t - 1 + (-prev) / (x - prev) # where the rise meets zero
            if (crossings == 0) t0 = at
            t1 = at; crossings++
          }
          prev = x; t++
        }
        printf "FREQ%d=%d\n", c, (crossings > 1 ? (crossings - 1) * rate / (t1 - t0) + 0.5 : -1)
        printf "RMS_DB%d=%.4f\n", c, (sum > 0 ? 10 * log(sum / t) / log(10) : -200)
      }
      printf "LEN=%.6f\n", t / rate
      printf "SPAN=%.6f\n", (last >= first ? last - first + 1 : 0) / rate
    }')"
  { printf "; Sample Rate %s\n; Channels 2\n" "$rate"; cat "$2.dat"; } | sox -t dat - "$2"
  rm -f "$2.dat"
}

# sound_rms_db FILE START LENGTH: the RMS level in dBFS of the left channel over that stretch.
sound_rms_db() {
  sox "$1" -n trim "$2" "$3" remix 1 stat 2>&1 |
    awk '/RMS.*amplitude/ { v = $3; print (v > 0 ? 20 * log(v) / log(10) : -200) }'
}
