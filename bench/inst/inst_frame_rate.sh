#!/bin/bash
# inst_frame_rate.sh -- frames per second under Wine at 1280x720 high quality, in one run of
# inst_frame.exe: the main menu's world without objects, then with COUNT instanced trees in view.
# Usage: bench/inst/inst_frame_rate.sh [BUILD_TREE] [COUNT] [SECONDS]   (build/win64, 10000, 10 s)
set -u
tree=$(readlink -f "${1:-build/win64}") count=${2:-10000} seconds=${3:-10}
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; WINEPREFIX=$tree/wine wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display") WINEPREFIX=$tree/wine WINEDLLOVERRIDES=d3dcompiler_43=n WINEDEBUG=-all
cp "$tree/bin/d3dcompiler_43.dll" "$tree/bench/inst/" 2>/dev/null
wine "$tree/bench/inst/inst_frame.exe" "$(winepath -w "$tree/bin")" "$count" "$seconds" | tee "$work/out.txt"
awk '/^[0-9]+ instances:/ { k++; n[k] = $1; fps[k] = $3 / $6 } END { printf "%s instances: %.2f fps; %s instances: %.2f fps; the objects cost %.2f times the frame without them\n", n[1], fps[1], n[2], fps[2], fps[1] / fps[2] }' "$work/out.txt"
