#!/usr/bin/env bash
# jellybox-sim as a well-kept Unix tool, a case a row: bad arguments, a reader gone, a full disk,
# signals, resource limits, names of any bytes, files it may not replace. Each case runs in a
# folder of its own holding an old PNG, WebP and WebM, and must end with its status and with
# standard error exactly its one line (or nothing); then what it left is checked. Cases for
# root (mounts, other users), for ffmpeg, or for a build that runs under limits and without
# /proc are skipped where those are not to be had.
# Usage: sim_cases_test.sh PATH_TO_JELLYBOX_SIM
set -uo pipefail
sim=$(realpath "$1")
. "$(dirname "$0")/checks.sh"
trap 'umount "$work"/*/disk 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"  # for the cases run as nobody, who may not reach the build's own folder
cp "$sim" "$work/jellybox-sim" && sim=$work/jellybox-sim
real_path=$PATH

# ---- what a case may need, do and check; the table below says which ----
have() {
  case $1 in
    -) ;;
    root) [ "$(id -u)" = 0 ] ;;
    nobody) [ "$(id -u)" = 0 ] && as_nobody env "$sim" --help >/dev/null 2>&1 ;;
    mounts) unshare -m true 2>/dev/null ;;  # a mount namespace of its own, private
    ffmpeg) command -v ffmpeg >/dev/null ;;
    # A build that runs as a program does, under limits, without /proc and with its own spawn:
    # not under ASan, nor under an emulator, which reserves much memory and loses exec's errors.
    plain) [ "$(machine "$sim")" = "$(machine "$BASH")" ] && (ulimit -v 400000 && "$sim" --help >/dev/null 2>&1) ;;
  esac
}
machine() { od -An -tx1 -j4 -N2 "$1"; od -An -tx1 -j18 -N2 "$1"; }  # ELF class, byte order, machine
olds() { cp -p "$work/old.png" "$work/old.webp" "$work/old.webm" . 2>/dev/null; }
snapshot() {  # all but the case's own out, err and head.out
  ls -Al --time-style=+ -I out -I err -I head.out
  find . -maxdepth 1 -type f ! -name out ! -name err ! -name head.out -exec sha256sum {} + | sort
}
unchanged() { [ "$(snapshot)" = "$(cat ../before)" ] || echo "the folder changed: $(ls -la)"; }
nothing_stray() { ! ls -A | grep -q '^\.jellybox-sim-' || echo "left: $(ls -A)"; }
png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] && tail -c 8 "$1" | grep -q IEND ||
  echo "$1 is no whole PNG"; }
webp() {  # a RIFF whose size is the file's
  local riff
  riff=$(od -An -tu4 --endian=little -j4 -N4 "$1" | tr -d ' ')
  [ "$((riff + 8))" -eq "$(stat -c %s "$1")" ] || echo "$1 is no whole WebP"
}
webm() { [ -z "$(ffmpeg -nostdin -v error -i "$1" -f null - 2>&1)" ] || echo "$1 does not decode cleanly"; }
rows_whole() { ! grep -qvE '^(tick,energy|[0-9]+,[0-9.e+-]+)$' "$1" && [ -z "$(tail -c 1 "$1")" ] ||
  echo "a row of $1 is cut: $(tail -n 1 "$1")"; }
# disk [ro]: a disk of its own holding the old files, filled to the last block, or read-only.
disk() {
  mkdir disk && mount -t tmpfs -o size=256k jb-full disk && cp -p "$work"/old.* disk &&
    { dd if=/dev/zero of=disk/filler bs=4k 2>/dev/null; [ "${1:-}" != ro ] || mount -o remount,ro disk; }
  (cd disk && snapshot) >disk.before
}
disk_unchanged() { [ "$(cd disk && snapshot)" = "$(cat disk.before)" ] || echo "the disk changed: $(ls -la disk)"; }
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
# few_files N COMMAND...: COMMAND free to open N files more than it inherits.
few_files() {
  local fd=-1 free=0
  while [ "$free" -lt "$1" ]; do
    fd=$((fd + 1))
    [ -e "/proc/$BASHPID/fd/$fd" ] || free=$((free + 1))
  done
  prlimit --nofile=$((fd + 1)) "${@:2}"
}
headed() { "$@" | head -n 1 >head.out; return "${PIPESTATUS[0]}"; }
# signalled SIGNAL... -- COMMAND...: COMMAND in the background, its output in out; each SIGNAL
# once it has written five rows (it has made frames by then), the next as soon as it is sent.
signalled() {
  local signals=() pid
  while [ "$1" != -- ]; do signals+=("$1"); shift; done
  shift
  "$@" >out &
  pid=$!
  until [ "$(wc -l <out)" -ge 5 ] || ! kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  encoder=$(pgrep -P "$pid" ffmpeg)
  for s in "${signals[@]}"; do kill "-$s" "$pid"; done
  wait "$pid"
}
# stopped_in_open SIGNAL COMMAND...: SIGNAL once COMMAND waits for a pipe's reader.
stopped_in_open() {
  local signal=$1 pid
  shift
  "$@" &
  pid=$!
  until grep -qs wait_for_partner "/proc/$pid/wchan" || ! kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  kill "-$signal" "$pid"
  wait "$pid"
}
encoder_gone() {
  local i
  for i in $(seq 100); do
    [ -z "$encoder" ] || [ ! -e "/proc/$encoder" ] || grep -q ') Z' "/proc/$encoder/stat" && return
    sleep 0.05
  done
  echo "ffmpeg $encoder is still running"
}
# fake_ffmpeg BEHAVIOUR: an ffmpeg first on the PATH that does something else after (or instead
# of) the real one's work.
fake_ffmpeg() {
  mkdir -p bin
  printf '#!/bin/sh\nPATH=%s\n%s\n' "$real_path" "$1" >bin/ffmpeg
  chmod +x bin/ffmpeg
}
# Under memory limits from a little more than the program needs to load to a little more than
# it needs to run: each run whole or one line, an old file kept.
memory_limits() {
  local format=$1 option=--video kb status
  [ "$format" = png ] && option=--png
  for kb in $(seq 60000 5000 160000); do
    cp -p "$work/old.$format" "x.$format"
    (ulimit -v "$kb" && exec "$sim" --ticks 4 "$option" "x.$format" >/dev/null 2>limit.err)
    status=$?
    if [ "$status" = 0 ]; then
      [ -z "$($format "x.$format")" ] || { echo "at $kb kB: exit 0, but $($format "x.$format")" >&2; return 1; }
    elif [ "$status" = 1 ] && grep -q '^jellybox-sim: ' limit.err; then
      [ "$(wc -l <limit.err)" = 1 ] && cmp -s "x.$format" "$work/old.$format" ||
        { echo "at $kb kB: $(cat limit.err), the old file $(cmp -s "x.$format" "$work/old.$format" && echo kept || echo lost)" >&2; return 1; }
    elif ! grep -q 'error while loading shared libraries' limit.err; then
      echo "at $kb kB: status $status: $(head -c 300 limit.err)" >&2
      return 1
    fi
  done
}
# --ticks 0: every node where the lattice is built, at rest, its dot not yet drawn: at (100, 100).
built() {
  awk -F, '
    NR == 1 { if ($0 != "i,j,k,px,py,pz,vx,vy,vz,sx,sy") print "header: " $0; next }
    {
      n = NR - 2; i = int(n / 25); j = int(n / 5) % 5; k = n % 5
      want = i "," j "," k "," (200 + 100 * i) "," (75 + 100 * j) "," (500 + 100 * k) ",0,0,0,100,100"
      if ($0 != want) print "row " NR ": " $0 ", not " want
    }
    END { if (NR != 126) print NR " lines" }' "$1" | head -n 3
}
odd=$(printf 'a\377\376b\001c')      # not UTF-8, and a control character
long=$(printf 'x%.0s' $(seq 250))    # 255 bytes with .webp or .webm: NAME_MAX

# needs | before | run | status | standard error (ERE; - for none) | after
cases=$(cat <<'TABLE'
- | - | "$sim" | 2 | jellybox-sim: --ticks N is required \(see --help\) | [ -s out ] && echo "rows written"
- | - | "$sim" -ticks 5 | 2 | jellybox-sim: unknown option '-ticks': long options take two dashes, --ticks \(see --help\) | -
- | - | "$sim" --quiet --quiet --ticks 1 | 2 | jellybox-sim: --quiet given more than once \(see --help\) | -
- | - | "$sim" --ticks 1 --xang --yang 3 | 2 | jellybox-sim: --xang needs a value, not the option '--yang' \(see --help\) | -
- | - | "$sim" --ticks 0 | 0 | - | built out
- | - | "$sim" --help | 0 | - | [ "$(awk 'length > 80' out)" ] && echo "--help is wider than 80 columns"
- | - | "$sim" --ticks 100000000 --energy 1 >/dev/full | 1 | jellybox-sim: cannot write the output: No space left on device | -
- | - | "$sim" --ticks 0 >/dev/full | 1 | jellybox-sim: cannot write the output: No space left on device | -
- | - | "$sim" --ticks 1000 --energy 1000 --video cube.gif | 1 | jellybox-sim: cannot tell the video format of 'cube.gif': its name must end in .webp or .webm | [ -s out ] && echo "the run began"
plain | mkdir empty | PATH=empty "$sim" --ticks 1000 --energy 1000 --video cube.webm | 1 | jellybox-sim: cannot write WebM: the ffmpeg program is not installed \(Debian's package ffmpeg\) | [ -s out ] && echo "the run began"; nothing_stray
- | - | "$sim" --ticks 1000 --energy 1000 --video no/such/cube.webp | 1 | jellybox-sim: cannot write the video no/such/cube.webp: No such file or directory | [ -s out ] && echo "the run began"
- | olds | headed "$sim" --ticks 100000000 --energy 1000000 --video old.webp | 141 | - | [ "$(cat head.out)" = tick,energy ] || echo "head read $(cat head.out)"; webp old.webp; nothing_stray
- | - | headed "$sim" --ticks 1 --png t.png | 0,141 | - | png t.png
- | - | "$sim" --ticks 8 --png /dev/stdout | 0 | - | png out
- | - | "$sim" --ticks 8 --png /dev/full | 1 | jellybox-sim: cannot write the image /dev/full: No space left on device | -
- | olds | signalled HUP -- "$sim" --ticks 100000000 --energy 1 --video old.webp | 129 | jellybox-sim: stopped by SIGHUP after tick [0-9]+ of 100000000 | rows_whole out; webp old.webp; nothing_stray
ffmpeg | olds | signalled TERM -- "$sim" --ticks 100000000 --energy 1 --video old.webm | 143 | jellybox-sim: stopped by SIGTERM after tick [0-9]+ of 100000000 | rows_whole out; webm old.webm; nothing_stray
ffmpeg | olds | signalled INT TERM -- "$sim" --ticks 100000000 --energy 1 --video old.webm | 143 | jellybox-sim: stopped at once by a second signal; what was not yet whole is not written | rows_whole out; unchanged; encoder_gone
- | mkfifo f.png | stopped_in_open INT "$sim" --ticks 8 --png f.png | 130 | jellybox-sim: stopped by SIGINT before the first tick | -
ffmpeg | fake_ffmpeg 'ffmpeg "$@"; s=$?; touch finished; until [ -e go ]; do sleep 0.05; done; exit $s' | PATH=bin:$PATH "$sim" --ticks 8 --video v.webm & until [ -e finished ]; do sleep 0.05; done; kill -INT $!; touch go; wait $! | 0 | - | webm v.webm
ffmpeg | olds; fake_ffmpeg 'cat >/dev/null' | PATH=bin:$PATH "$sim" --ticks 8 --video old.webm | 1 | jellybox-sim: ffmpeg failed \(exit status 0\) writing the video old.webm | unchanged
root | disk | "$sim" --ticks 8 --png disk/old.png | 1 | jellybox-sim: cannot write the image disk/old.png: No space left on device | disk_unchanged
root | disk | "$sim" --ticks 8 --video disk/old.webp | 1 | jellybox-sim: cannot write the video disk/old.webp: No space left on device | disk_unchanged
root,ffmpeg | disk | "$sim" --ticks 8 --video disk/old.webm | 1 | jellybox-sim: ffmpeg failed \(exit status [0-9]+\) writing the video disk/old.webm: .*No space left on device | disk_unchanged
root | disk ro | "$sim" --ticks 8 --png disk/new.png | 1 | jellybox-sim: cannot write the image disk/new.png: Read-only file system | disk_unchanged
- | ln -s old.png link.png; olds; chmod 640 old.png | "$sim" --ticks 8 --png link.png | 0 | - | [ -L link.png ] && [ "$(stat -c %a old.png)" = 640 ] || echo "the link or the mode lost: $(ls -l)"; png old.png
- | olds; ln old.png also.png | "$sim" --ticks 8 --png old.png | 1 | jellybox-sim: cannot write the image old.png: it has 2 names \(hard links\), which a new file would part; remove it first | unchanged
- | ln -s a.png b.png; ln -s b.png a.png | "$sim" --ticks 8 --png a.png | 1 | jellybox-sim: cannot write the image a.png: Too many levels of symbolic links | -
- | - | "$sim" --ticks 8 --png "$odd.png" --video "$odd.webp" | 0 | - | png "$odd.png"; webp "$odd.webp"
- | touch "$long.png" "$long.webp" | "$sim" --ticks 8 --png "$long.png" --video "$long.webp" | 0 | - | png "$long.png"; webp "$long.webp"; nothing_stray
ffmpeg | touch "$long.webm" | "$sim" --ticks 8 --video "$long.webm" | 0 | - | webm "$long.webm"; nothing_stray
root | olds; chown nobody:nogroup old.*; chmod 640 old.* | "$sim" --ticks 8 --png old.png --video old.webp | 0 | - | [ "$(stat -c %U:%G:%a old.png old.webp | sort -u)" = nobody:nogroup:640 ] || echo "owner or mode lost: $(ls -l)"
nobody | mkdir -m 1777 sticky; cp "$work/old.png" sticky; chmod 666 sticky/old.png | as_nobody "$sim" --ticks 100000000 --png sticky/old.png | 1 | jellybox-sim: cannot write the image sticky/old.png: Operation not permitted: another user's file in a sticky folder | cmp -s sticky/old.png "$work/old.png" || echo "the old file changed"
mounts,plain | olds | unshare -m sh -c 'mount -t tmpfs none /proc && "$0" --ticks 8 --png old.png --video old.webp' "$sim" | 0 | - | png old.png; webp old.webp; nothing_stray
nobody,plain | chmod 777 . | as_nobody prlimit --nproc=1 "$sim" --ticks 8 --video n.webp | 0 | - | webp n.webp
nobody,plain,ffmpeg | chmod 777 . | as_nobody prlimit --nproc=1 "$sim" --ticks 8 --video n.webm | 1 | jellybox-sim: cannot start ffmpeg: Resource temporarily unavailable | unchanged
plain,ffmpeg | olds | few_files 2 "$sim" --ticks 8 --video old.webm | 1 | jellybox-sim: cannot start ffmpeg: Too many open files | unchanged
plain | olds | few_files 2 "$sim" --ticks 8 --png old.png --video old.webp | 0 | - | png old.png; webp old.webp
plain | - | memory_limits png | 0 | - | -
plain | - | memory_limits webp | 0 | - | -
plain,ffmpeg | - | memory_limits webm | 0 | - | -
TABLE
)

# The old files each case may write over.
(cd "$work" && "$sim" --ticks 4 --png old.png --video old.webp >/dev/null &&
  { ! have ffmpeg || "$sim" --ticks 4 --video old.webm >/dev/null; }) || fail "cannot make the old files"

n=0
while IFS='|' read -r needs before run status stderr after; do
  n=$((n + 1))
  trim() { sed -E 's/^ +| +$//g' <<<"$1"; }
  needs=$(trim "$needs") before=$(trim "$before") run=$(trim "$run") status=$(trim "$status")
  stderr=$(trim "$stderr") after=$(trim "$after")
  skip=
  for need in ${needs//,/ }; do have "$need" || skip=$need; done
  if [ -n "$skip" ]; then
    echo "skipped case $n (needs $skip): $run"
    continue
  fi
  mkdir "$work/$n"
  cd "$work/$n" || exit 1
  [ "$before" = - ] || eval "$before"
  snapshot >../before
  encoder=
  { eval "$run"; } >out 2>err
  got=$?
  [[ $got =~ ^(${status//,/|})$ ]] || fail "case $n, $run: exit status $got, not $status: $(head -c 500 err)"
  if [ "$stderr" = - ]; then
    [ -s err ] && fail "case $n, $run: standard error: $(head -c 500 err)"
  else
    [ "$(wc -l <err)" = 1 ] && grep -qxE -- "$stderr" err || fail "case $n, $run: standard error: $(head -c 500 err)"
  fi
  if [ "$after" != - ]; then
    said=$(eval "$after")
    [ -z "$said" ] || fail "case $n, $run: $said"
  fi
  cd "$work" || exit 1
done <<<"$cases"

passed "jellybox-sim: $n cases, each with its status, its one line and whole files"
