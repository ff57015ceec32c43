#!/usr/bin/env bash
# jellybox-sim's files are whole or not there. Where one cannot be written (a device that takes
# nothing, a full disk, a read-only folder) the run exits 1 with one line naming the file and
# why, an old file at the target keeps its bytes and nothing else is left in the folder; written,
# a file goes where its symlink points, keeps the old file's permissions, and a stopped video is
# a whole one in the target's place.
# Usage: sim_files_test.sh PATH_TO_JELLYBOX_SIM
set -uo pipefail
sim=$1
. "$(dirname "$0")/checks.sh"
disk=$work/disk
trap 'umount "$disk" 2>/dev/null; rm -rf "$work"' EXIT
formats=(png webp)
command -v ffmpeg >/dev/null && formats+=(webm) || echo "no ffmpeg: WebM left out"

# write FORMAT FILE [ARGS...]: a short run writing FILE; its status, its standard error in $work/err.
write() {
  local format=$1 file=$2
  shift 2
  local option=--video
  [ "$format" = png ] && option=--png
  "$sim" --ticks 8 --quiet "$option" "$file" "$@" >/dev/null 2>"$work/err"
}

# refused CASE FOLDER REASON: every format onto an old file in FOLDER, and onto none.
refused() {
  local case=$1 folder=$2 reason=$3 format name status
  local before
  before=$(cd "$folder" && ls -la --time-style=+ . && sha256sum -- *)
  for format in "${formats[@]}"; do
    for name in "old.$format" "new.$format"; do
      write "$format" "$folder/$name"
      status=$?
      [ "$status" -eq 1 ] || fail "$case, $name: exit status $status, not 1"
      [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "^jellybox-sim: .*$folder/$name.*$reason" "$work/err" ||
        fail "$case, $name: standard error: $(cat "$work/err")"
    done
  done
  [ "$(cd "$folder" && ls -la --time-style=+ . && sha256sum -- *)" = "$before" ] ||
    fail "$case: the folder changed: $(ls -la "$folder")"
}

if [ -w /dev/full ]; then
  write png /dev/full
  status=$?
  [ "$status" -eq 1 ] && grep -qx 'jellybox-sim: cannot write the image /dev/full: No space left on device' "$work/err" ||
    fail "--png /dev/full: status $status, $(cat "$work/err")"
fi

# A disk of its own, filled to the last block after the old files are on it, then read-only.
mkdir "$disk"
if mount -t tmpfs -o size=256k jb-full "$disk" 2>/dev/null; then
  for format in "${formats[@]}"; do
    write "$format" "$disk/old.$format" || fail "the old $format file: $(cat "$work/err")"
  done
  dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null
  refused "a full disk" "$disk" "No space left on device"
  mount -o remount,ro "$disk"
  refused "a read-only disk" "$disk" "Read-only file system"
else
  echo "skipped the full and read-only disks: this user cannot mount a file system"
fi

# Through a symlink, keeping the old file's permissions; the link stays a link.
for format in "${formats[@]}"; do
  printf 'old' >"$work/kept.$format"
  chmod 600 "$work/kept.$format"
  ln -s "kept.$format" "$work/link.$format"
  write "$format" "$work/link.$format" || fail "through a symlink, $format: $(cat "$work/err")"
  [ -L "$work/link.$format" ] && [ "$(stat -c %a "$work/kept.$format")" = 600 ] &&
    [ "$(stat -c %s "$work/kept.$format")" -gt 3 ] ||
    fail "through a symlink, $format: $(ls -l "$work/link.$format" "$work/kept.$format")"
done

# Stopped half way, the video is whole in the target's place: a RIFF whose size is the file's.
printf 'old' >"$work/stopped.webp"
"$sim" --ticks 100000000 --energy 1 --frame-every 1 --video "$work/stopped.webp" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 300); do
  [ "$(wc -l <"$work/out")" -ge 5 ] && break  # frames made
  sleep 0.1
done
kill -INT "$pid"
wait "$pid"
status=$?
riff=$(od -An -tu4 --endian=little -j4 -N4 "$work/stopped.webp" | tr -d ' ')
[ "$status" -eq 130 ] && [ "$((riff + 8))" -eq "$(stat -c %s "$work/stopped.webp")" ] ||
  fail "a stopped video: status $status, RIFF size $riff, $(ls -l "$work/stopped.webp")"
[ "$(ls -A "$work" | grep -c stopped)" -eq 1 ] || fail "a stopped video left: $(ls -A "$work")"

passed "jellybox-sim's files are whole or not there"
