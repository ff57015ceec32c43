#!/usr/bin/env bash
# The window on a desktop of the test's own, headless: openbox on Xvfb (X11), sway, GNOME Shell
# and KDE's KWin (Wayland, the program natively on Qt's Wayland platform). On each it must draw
# the cube; hidden (minimised, and on GNOME and KWin also on another workspace) wake at most a
# few times a second; and shown again draw at once the tick its time since start holds:
# jellybox-sim's picture of it, pixel for pixel, where the desktop takes screenshots (KWin,
# compositing in software, offers none: there it must draw again). On GNOME and KWin also the
# menu entry's app id and, where Qt reads it, the xdg-shell suspended state that the compositor
# hides it by; on GNOME the Left key and a drag turn the cube.
#   usage: e2e_desktop.sh openbox|sway|gnome|kde PROGRAM SIM APP_ID
# Skips (77) only where the desktop is not installed or cannot start at all, unless
# JB_E2E_MUST_RUN=1, which makes that a failure.
set -uo pipefail

usage="usage: e2e_desktop.sh openbox|sway|gnome|kde PROGRAM SIM APP_ID"
desktop=${1:?$usage}
program=${2:?$usage}
sim=${3:?$usage}
app_id=${4:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/processes.sh"
. "$here/desktops.sh"
python=/usr/bin/python3
helper=$here/e2e_x11.py
patience=30
# GNOME Shell drawing its first frames in software on a busy machine has taken over 30 s.
starting=$((90 * ${JB_ROOM:-1}))
hidden_seconds=4
# A window on screen wakes 100 to 900 times a second; resting, about once.
most_wakeups=5

tmp=$(mktemp -d "${TMPDIR:-/tmp}/qjellybox-$desktop.XXXXXX")
chmod 755 "$tmp"
pids=()
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -CONT "$app_pid" 2>/dev/null && stop "$app_pid"
    desktop_stop
    [ -n "${JB_E2E_KEEP:-}" ] || rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAIL: $*" >&2
    # Its own lines, not the protocol's or Qt's frame by frame
    [ -s "$tmp/stderr" ] && { echo "--- program's standard error:" >&2; grep -v '^\[\|Update\|Buffer\|committing' "$tmp/stderr" | tail -n 20 >&2; }
    exit 1
}
skip() {
    [ "${JB_E2E_MUST_RUN:-0}" = 1 ] && fail "$* (and JB_E2E_MUST_RUN=1 forbids skipping)"
    echo "SKIP: $*"
    exit 77
}
note() { echo "e2e_desktop ($desktop): $*"; }
milliseconds() { echo $(($(date +%s%N) / 1000000)); }
over() { "$python" -c 'import sys; sys.exit(not float(sys.argv[1]) > float(sys.argv[2]))' "$1" "$2"; }

desktop_start "$desktop"

# Frames the program committed (its WAYLAND_DEBUG log), for a desktop without screenshots.
commits() { grep -c 'wl_surface[@#][0-9]*\.commit(' "$tmp/stderr"; }
# draws_again SINCE: the program commits frames again, at least 10 since SINCE, with the dots
# moving in them (each frame's damage is what changed on the canvas)
draws_again() { [ $(($(commits) - $1)) -ge 10 ]; }

# ---- the window, seen ------------------------------------------------------------------------
started=$(milliseconds)
launch
app_pid=$!
alive() { kill -0 "$app_pid" 2>/dev/null || fail "the program ended; it should run until closed"; }
shown() { alive && find_window; }
poll $patience shown || fail "no window from the program in ${patience} s"
seen=$(milliseconds)
if declare -F app_id_shown >/dev/null; then
    shown_id=$(app_id_shown)
    [ "$shown_id" = "$app_id" ] || fail "the desktop knows the window as '$shown_id', not by its app id $app_id"
    note "the desktop knows the window by its app id $app_id"
fi
dots() { read -r x y < <(canvas_at) && "$python" "$helper" dots "$tmp/$1.ppm" "$x" "$y" 780 580 >"$tmp/$1.json" 2>>"$tmp/shots.log"; }
fact() { "$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$tmp/$1.json" "$2"; }
cube() { alive && shot "$1" && dots "$1" && [ "$(fact "$1" count)" -ge 25 ]; }
if [ "$shots" = 1 ]; then
    poll $patience cube before || fail "no cube on the screen in ${patience} s"
    note "the cube drawn: $(fact before count) dots"
else
    poll $patience draws_again 0 || fail "the program commits no frames"
    note "drawing: $(commits) frames committed"
fi
note "visible: $(wakeups "$app_pid" 1) wake-ups a second"

# suspended STATE SINCE: Qt has applied a configure with the suspended state STATE since line
# SINCE of its log
suspended() { tail -n +"$(($2 + 1))" "$tmp/stderr" | grep -q "Applied pending xdg_toplevel configure.*suspended  $1"; }
# Qt 6.4 binds an older xdg-shell and never hears of the state; it logs no "suspended" at all.
watch_suspended=0
if [ "$suspends" = 1 ]; then
    grep -q 'xdg_toplevel configure.*suspended' "$tmp/stderr" && watch_suspended=1 ||
        note "this Qt does not read xdg-shell's suspended state: the compositor's frames alone hide the window"
fi
# when WHAT SINCE: the program's time of the first line of its log since SINCE that holds WHAT
when() { tail -n +"$(($2 + 1))" "$tmp/stderr" | grep -m 1 "$1" | awk '{ print $1 " s" }'; }

for way in "${hide_ways[@]}"; do
    # ---- hidden: the program rests ---------------------------------------------------------
    log_mark=$(wc -l <"$tmp/stderr")
    "hide_$way" || fail "cannot hide the window ($way)"
    sleep 1
    rate=$(wakeups "$app_pid" "$hidden_seconds")
    alive
    [ "$rate" -le "$most_wakeups" ] || fail "hidden ($way), the program woke $rate times a second, not at most $most_wakeups"
    note "hidden ($way): $rate wake-ups a second"
    if [ "$watch_suspended" = 1 ]; then
        # The compositor tells the window that nobody sees it; Qt counts it unexposed then, and
        # so it stays while frames might still come. GNOME says so some seconds after its
        # frames stop, KWin at once.
        poll $patience suspended true "$log_mark" || fail "hidden ($way), the compositor never marked the window suspended"
        note "hidden ($way): suspended at $(when 'suspended  true' "$log_mark") of the program's time;" \
            "Qt's frame timeout: $(when "frame callback in time" "$log_mark" | grep . || echo none)"
    fi

    # ---- shown again: the tick its time holds, drawn at once ---------------------------------
    log_mark=$(wc -l <"$tmp/stderr")
    shown_commits=$(commits)
    "show_$way" || fail "cannot show the window again ($way)"
    if [ "$watch_suspended" = 1 ]; then
        poll $patience suspended false "$log_mark" || fail "shown again ($way), the window is still suspended"
    fi
    if [ "$shots" = 0 ]; then
        poll $patience draws_again "$shown_commits" || fail "shown again ($way), the program commits no frames"
        note "shown again ($way): drawing again, $(($(commits) - shown_commits)) frames since"
        continue
    fi
    # The first frame since, held still while it is compared: the picture before hiding would
    # not count, and a frame half sent would match no tick.
    redrawn() { cube after && ! cmp -s <(fact before centroid) <(fact after centroid); }
    poll $patience redrawn || fail "the window shows no new picture in ${patience} s after it was shown again ($way)"
    kill -STOP "$app_pid"
    held=$(milliseconds)
    sleep 0.2
    shot held || fail "cannot take a screenshot"
    read -r x y < <(canvas_at)
    # Its tick timer starts between its launch and the window's first sight, far apart only
    # where the program starts slowly: the ticks its time holds lie between, less those a late
    # timer loses, more under an emulator (JB_ROOM times slower). The margin stays below the
    # 500 ticks it owes after its 5 s hidden, so a window that did not take them still fails.
    room=${JB_ROOM:-1}
    earliest=$(((held - seen) / 10)) latest=$(((held - started) / 10))
    tick=$("$python" "$helper" tick "$tmp/held.ppm" "$x" "$y" "$sim" "$earliest" \
        $((latest - earliest + latest * room / 10))) ||
        fail "shown again ($way), the canvas is no picture of jellybox-sim's within $((10 * room)) % of ticks $earliest to $latest, those its time since start holds"
    kill -CONT "$app_pid"
    note "shown again ($way): the canvas is jellybox-sim's picture at tick $tick, of $earliest to $latest that its time since start holds"
    cp "$tmp/after.json" "$tmp/before.json"
done

# ---- turned by the keyboard and the mouse ------------------------------------------------------
if [ "$turns" = 1 ]; then
    # A degree moves the dots' centre by about 8 pixels; the cube's own wobble, by one or two.
    threshold=30
    activate || fail "cannot activate the window"
    cube straight || fail "no cube on the screen"
    press_left 30 || fail "cannot type"
    turned() { cube "$2" && over "$("$python" "$helper" shift "$tmp/$1.json" "$tmp/$2.json")" "$threshold"; }
    poll $patience turned straight left || fail "30 Left presses do not turn the cube"
    note "30 Left presses: the dots' centre moved $("$python" "$helper" shift "$tmp/straight.json" "$tmp/left.json") px"
    # Back past the start, to the left: a degree a pixel.
    read -r x y < <(canvas_at)
    drag $((x + 390)) $((y + 290)) -60 || fail "cannot drag"
    poll $patience turned left dragged || fail "a drag of 60 px to the left does not turn the cube"
    note "a drag of 60 px to the left: the dots' centre moved $("$python" "$helper" shift "$tmp/left.json" "$tmp/dragged.json") px"
fi
echo "PASS"
