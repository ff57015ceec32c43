#!/usr/bin/env bash
# jellybox-sim --video as WebM, through ffmpeg: VP9 frames of the canvas, one for each K ticks,
# each shown K x 10 ms; a signal to the whole process group, as a terminal's Ctrl-C sends it,
# still ends the video at a whole frame and leaves it playable (a failing ffmpeg: sim_cases).
# usage: sim_video_test.sh PATH_TO_JELLYBOX_SIM   (exit 77: no ffmpeg here)
set -uo pipefail
sim=${1:?usage: sim_video_test.sh PATH_TO_JELLYBOX_SIM}
for tool in ffmpeg ffprobe setsid; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
. "$(dirname "$0")/checks.sh"
# frames FILE: codec, width, height and the number of frames decoded, comma-separated
frames() {
  ffprobe -v error -select_streams v -count_frames -show_entries stream=codec_name,width,height,nb_read_frames \
    -of csv=p=0 "$1"
}

if "$sim" --ticks 48 --xang 23 --yang -17 --turn-every 5 --frame-every 6 --video "$work/cube.webm" >/dev/null; then
  [ "$(frames "$work/cube.webm")" = "vp9,780,580,8" ] || fail "the video: $(frames "$work/cube.webm")"
  durations=$(ffprobe -v error -show_entries packet=duration_time -of csv=p=0 "$work/cube.webm" | sort -u)
  [ "$durations" = "0.060000" ] || fail "frames shown for $durations s, not 0.06"
else
  fail "--video cube.webm exited with $?"
fi

# SIGTERM to the run's whole process group once rows show it has made frames: the header and
# 8 ticks, two frames.
setsid "$sim" --ticks 100000000 --energy 1 --video "$work/stopped.webm" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 1200); do
  [ "$(wc -l <"$work/out")" -ge 9 ] && break
  sleep 0.1
done
kill -TERM -- "-$pid"
wait "$pid"
status=$?
[ "$status" -eq 143 ] || fail "SIGTERM: exited with $status, not 143: $(cat "$work/err")"
tick=$(sed -n 's/^jellybox-sim: stopped by SIGTERM after tick \([0-9]*\) of 100000000$/\1/p' "$work/err")
if [ -z "$tick" ]; then
  fail "SIGTERM: standard error: $(cat "$work/err")"
else
  # Every whole frame of the ticks run, none cut short.
  [ "$(frames "$work/stopped.webm")" = "vp9,780,580,$((tick / 4))" ] ||
    fail "SIGTERM after tick $tick: the video is $(frames "$work/stopped.webm"), not $((tick / 4)) frames"
  errors=$(ffmpeg -nostdin -v error -i "$work/stopped.webm" -f null - 2>&1)
  [ -z "$errors" ] || fail "SIGTERM: the video does not decode cleanly: $errors"
fi

passed "WebM frames and a stop by signal as they should be"
