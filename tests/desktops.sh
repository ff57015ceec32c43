# Sourced by the end-to-end tests and scripts/desktop-screenshots: a desktop of the caller's
# own, headless, and what can be done with a window on it.
#   desktop_start openbox|sway|gnome|kde
# starts it in $tmp and defines, for the program at $app_pid once it runs:
#   launch                    starts $program there (natively on Wayland, but on openbox)
#   find_window               true once its window is up
#   hide_WAY, show_WAY        for each WAY in hide_ways (minimised; workspace on GNOME and KDE)
#   canvas_at                 where the canvas's top-left lies on the screen
#   shot NAME                 the screen as $tmp/NAME.ppm, where shots=1
#   app_id_shown              what the desktop knows the window by (GNOME and KDE)
#   suspends=1                the compositor marks a hidden window suspended (GNOME and KDE),
#                             and the program's log in $tmp/stderr tells of each configure
#   activate, press_left N, drag X Y DX   where turns=1 (GNOME)
#   desktop_stop              stops all the desktop's processes and those in pids, last first
# The caller has sourced processes.sh and defines tmp, pids (an array of the processes it
# started), starting (seconds a desktop may take to start), program, python, and skip, fail
# and note.

need() { for tool; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done; }
# as_user COMMAND...: COMMAND as the desktop's user, in its session
as_user() { "${as_desktop[@]}" "${in_session[@]}" "$@"; }
# spawn LOG COMMAND...: COMMAND in the background as the desktop's user, in a process session of
# its own, so that what it starts in turn (the services a bus starts, a shell's helpers) ends
# with it: desktop_stop ends them all.
desktop_sessions=()
spawn() {
    local log=$1
    shift
    setsid "${as_desktop[@]}" "${in_session[@]}" "$@" >"$log" 2>&1 &
    pids+=($!)
    desktop_sessions+=($!)
}
desktop_stop() {
    local session i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
    [ "${#desktop_sessions[@]}" -gt 0 ] || return 0
    for session in "${desktop_sessions[@]}"; do pkill -s "$session"; done
    sleep 0.5
    for session in "${desktop_sessions[@]}"; do pkill -KILL -s "$session"; done
}
# bus session|system [services]: a D-Bus of the desktop's own, which starts the services installed
# only when asked to (KWin's helpers). GNOME Shell needs none, and once waited past 90 s on its
# screencast service; it waits on the system bus for services a session has (logind, accounts),
# and one that answers at once that they are not there lets it start.
bus() {
    local config=$desk/$1.conf
    printf '%s\n' "<busconfig><type>$1</type><listen>unix:path=$desk/$1-bus</listen>" \
        "${2:+<standard_session_servicedirs/>}" \
        '<auth>EXTERNAL</auth><policy context="default"><allow user="*"/><allow own="*"/>' \
        '<allow send_destination="*"/><allow receive_sender="*"/></policy></busconfig>' >"$config"
    # The services it starts live in the session too.
    spawn "$tmp/$1-bus.log" dbus-daemon --config-file="$config" --nofork
    local bus_pid=$!
    bus_up() { [ -S "$desk/$1-bus" ] || ! kill -0 "$2" 2>/dev/null; }
    poll $starting bus_up "$1" "$bus_pid" && [ -S "$desk/$1-bus" ] ||
        skip "dbus-daemon does not start: $(tail -n 3 "$tmp/$1-bus.log")"
}
# wayland_launch SOCKET [VARIABLE=VALUE...]: the program natively on Wayland. Where the
# compositor suspends windows, Qt tells of each configure it applies (where Qt reads it,
# "suspended" is in it) and of its frame timeouts, with their times.
wayland_launch() {
    local socket=$1 told=()
    shift
    [ "$suspends" = 1 ] && told=(QT_LOGGING_RULES="qt.qpa.wayland=true;qt.qpa.wayland.backingstore=true"
        QT_MESSAGE_PATTERN="%{time process} %{category}: %{message}")
    mkdir -p -m 700 "$tmp/runtime"
    env QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$tmp/runtime" "${told[@]}" "$@" \
        "$program" >"$tmp/stdout" 2>"$tmp/stderr" &
}

# kwin JS: runs JS as a script of the KWin on the session bus, jbWindow the program's window;
# what it prints goes to KWin's log, $tmp/kwin.log. KWin 5 and 6 name some things apart: both
# names are used.
kwin() {
    local name=qjellybox-$(date +%s%N) id
    printf '%s\n' "const jbWindows = workspace.windowList ? workspace.windowList() : workspace.clientList();" \
        "const jbWindow = jbWindows.find(w => w.pid === $app_pid);" "$1" >"$desk/$name.js"
    chmod 644 "$desk/$name.js"
    id=$(as_user gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.loadScript "$desk/$name.js" "$name" | tr -dc 0-9) || return 1
    for path in "/Scripting/Script$id" "/$id"; do
        as_user gdbus call --session --dest org.kde.KWin --object-path "$path" \
            --method org.kde.kwin.Script.run >/dev/null 2>&1 && return 0
    done
    return 1
}
# kwin_says JS: the value of JS, as the script prints it to KWin's log after a mark of its own
kwin_says() {
    local mark
    mark=qjellybox-$(date +%s%N):
    kwin "print('$mark', $1);" || return 1
    said() { grep -q "$mark" "$tmp/kwin.log"; }
    poll 5 said && sed -n "s/.*$mark //p" "$tmp/kwin.log" | head -n 1
}

desktop_start() {
    desktop=$1
    # The compositors refuse to run as root (sway) or expect a user's session: there they run as
    # nobody, in folders of the test's own, and the program as root beside them.
    desk=$tmp/desktop
    mkdir -m 700 "$desk" "$desk/runtime" "$desk/home"
    as_desktop=()
    if [ "$(id -u)" = 0 ]; then
        chown nobody "$desk" "$desk/runtime" "$desk/home"
        as_desktop=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    in_session=(env -i PATH="$PATH" HOME="$desk/home" XDG_RUNTIME_DIR="$desk/runtime"
        DBUS_SESSION_BUS_ADDRESS="unix:path=$desk/session-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$desk/system-bus")
    hide_ways=(minimised)
    shots=1      # the screen can be photographed
    turns=0      # keys and a drag can be sent
    suspends=0   # the compositor marks a hidden window suspended

    case $desktop in
    openbox)
        need openbox xdotool xwininfo import
        start_xvfb "$tmp" >"$tmp/xvfb.note" || skip "$(sed 's/^SKIP: //' "$tmp/xvfb.note")"
        pids+=("$xvfb_pid")
        openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
        pids+=($!)
        wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
        poll $starting wm_running || skip "openbox does not start: $(tail -n 5 "$tmp/openbox.log")"
        launch() { env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$program" >"$tmp/stdout" 2>"$tmp/stderr" & }
        find_window() { wid=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1); [ -n "$wid" ]; }
        hide_minimised() { xdotool windowminimize "$wid"; }
        show_minimised() { xdotool windowactivate "$wid" 2>/dev/null || xdotool windowmap "$wid"; }
        # where the canvas lies on the screen: at the window's top-left
        canvas_at() { xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }'; }
        shot() { import -window root -depth 8 "ppm:$tmp/$1.ppm" 2>>"$tmp/shots.log"; }
        ;;
    sway)
        need sway swaymsg grim
        printf 'output HEADLESS-1 resolution 1024x768\nxwayland disable\ndefault_floating_border none\n' >"$desk/sway.config"
        chmod 644 "$desk/sway.config"
        spawn "$tmp/sway.log" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
            sway -c "$desk/sway.config"
        sway_ready() { ls "$desk"/runtime/wayland-? "$desk"/runtime/sway-ipc.*.sock >/dev/null 2>&1; }
        poll $starting sway_ready || skip "sway does not start: $(tail -n 5 "$tmp/sway.log")"
        socket=$(ls "$desk"/runtime/wayland-? | head -n 1)
        export SWAYSOCK=$(ls "$desk"/runtime/sway-ipc.*.sock | head -n 1)
        launch() { wayland_launch "$socket"; }
        window_rect() { swaymsg -t get_tree | "$python" -c '
import json, sys
def walk(node):
    if node.get("pid") == int(sys.argv[1]):
        r = node["rect"]
        print(r["x"], r["y"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$app_pid"; }
        find_window() { [ -n "$(window_rect)" ]; }
        hide_minimised() { swaymsg "[pid=$app_pid] move scratchpad" >/dev/null; }
        show_minimised() { swaymsg "[pid=$app_pid] scratchpad show" >/dev/null; }
        canvas_at() { window_rect; }
        shot() { WAYLAND_DISPLAY=$socket grim -t ppm "$tmp/$1.ppm" 2>>"$tmp/shots.log"; }
        ;;
    gnome)
        need gnome-shell dbus-daemon gdbus convert
        bus system
        bus session
        # Its settings in memory: nothing of the machine's or the user's.
        spawn "$tmp/gnome-shell.log" GSETTINGS_BACKEND=memory gnome-shell --headless --wayland --no-x11 \
            --virtual-monitor 1024x768 --unsafe-mode --wayland-display=qjellybox-gnome
        # shell JS: its value as JSON, through the shell's Eval (offered in its unsafe mode)
        shell() {
            local out
            out=$(as_user gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
                --method org.gnome.Shell.Eval "$1" 2>>"$tmp/eval.log") || return 1
            [[ $out == "(true, '"*"')" ]] || { echo "$out" >>"$tmp/eval.log"; return 1; }
            out=${out#"(true, '"}
            echo "${out%"')"}"
        }
        # Started: nothing in the overview, no banner over the window (a session without GDM says
        # that it cannot lock the screen), and a virtual keyboard and pointer whose seat the
        # program finds when it starts.
        shell_ready() {
            shell 'Main.overview.hide(); Main.messageTray.bannerBlocked = true;
                Main.messageTray.getSources().forEach(s => s.destroy());
                const C = imports.gi.Clutter, seat = C.get_default_backend().get_default_seat();
                globalThis.jbKeys ??= seat.create_virtual_device(C.InputDeviceType.KEYBOARD_DEVICE);
                globalThis.jbPointer ??= seat.create_virtual_device(C.InputDeviceType.POINTER_DEVICE);
                Main.layoutManager._startingUp !== true && !Main.overview.visible' | grep -qx true
        }
        poll $starting shell_ready ||
            skip "gnome-shell does not start: $(grep -v '^$' "$tmp/gnome-shell.log" | tail -n 5); its Eval: $(tail -n 2 "$tmp/eval.log")"
        note "$(gnome-shell --version), headless"
        launch() { wayland_launch "$desk/runtime/qjellybox-gnome"; }
        frame_rect() { shell "(() => { const w = $win; if (!w) return null; const r = w.get_frame_rect(); return [r.x, r.y, r.width, r.height]; })()"; }
        find_window() { win="global.display.list_all_windows().find(w => w.get_pid() === $app_pid)"; frame_rect | grep -q '^\['; }
        app_id_shown() { shell "$win.get_wm_class()" | tr -d '"'; }
        now='global.get_current_time()'
        hide_ways=(minimised workspace)
        suspends=1
        hide_minimised() { shell "$win.minimize()" >/dev/null; }
        show_minimised() { shell "$win.unminimize(); $win.activate($now)" >/dev/null; }
        # Workspaces are made as they are needed: an empty one always follows the last in use.
        hide_workspace() { shell "$win.change_workspace_by_index(1, false)" >/dev/null; }
        show_workspace() { shell "$win.change_workspace_by_index(0, false); $win.activate($now)" >/dev/null; }
        # Qt draws the title bar and a thin frame: the canvas lies at the window's top-left inside
        # them, the frame as wide below as at the sides.
        canvas_at() { frame_rect | tr -d '[]' | awk -F, '{ side = ($3 - 800) / 2; print $1 + side, $2 + $4 - 600 - side }'; }
        mkdir -m 700 "$desk/shots"
        [ -n "${as_desktop[*]}" ] && chown nobody "$desk/shots"
        shot() {
            rm -f "$desk/shots/shot.png"
            as_user gdbus call --session --dest org.gnome.Shell.Screenshot --object-path /org/gnome/Shell/Screenshot \
                --method org.gnome.Shell.Screenshot.Screenshot false false "$desk/shots/shot.png" >>"$tmp/shots.log" 2>&1 &&
                convert "$desk/shots/shot.png" -depth 8 "ppm:$tmp/$1.ppm" 2>>"$tmp/shots.log"
        }
        turns=1
        activate() { shell "$win.activate($now)" >/dev/null; }
        press_left() {  # press_left COUNT
            shell "const C = imports.gi.Clutter, t = () => imports.gi.GLib.get_monotonic_time();
                for (let i = 0; i < $1; i++) {
                    globalThis.jbKeys.notify_keyval(t(), C.KEY_Left, C.KeyState.PRESSED);
                    globalThis.jbKeys.notify_keyval(t(), C.KEY_Left, C.KeyState.RELEASED);
                }" >/dev/null
        }
        drag() {  # drag X Y DX: the primary button held from X,Y on the screen to DX pixels across
            shell "const C = imports.gi.Clutter, t = () => imports.gi.GLib.get_monotonic_time(), p = globalThis.jbPointer;
                p.notify_absolute_motion(t(), $1, $2);
                p.notify_button(t(), C.BUTTON_PRIMARY, C.ButtonState.PRESSED);
                for (let i = 1; i <= Math.abs($3); i++) p.notify_absolute_motion(t(), $1 + Math.sign($3) * i, $2);
                p.notify_button(t(), C.BUTTON_PRIMARY, C.ButtonState.RELEASED)" >/dev/null
        }
        ;;
    kde)
        need kwin_wayland dbus-daemon gdbus
        bus session services
        # KWin draws with Qt too, on a platform of its own: not the one the tests set.
        spawn "$tmp/kwin.log" kwin_wayland --virtual --width 1024 --height 768 --no-lockscreen --socket qjellybox-kde
        kwin_pid=$!
        kwin_ready() { [ -S "$desk/runtime/qjellybox-kde" ] || ! kill -0 "$kwin_pid" 2>/dev/null; }
        # Debian 12's KWin carries file capabilities; where the machine's bounding set lacks them
        # (a container), the kernel will not start it.
        poll $starting kwin_ready && kill -0 "$kwin_pid" 2>/dev/null ||
            skip "kwin_wayland does not start: $(tail -n 3 "$tmp/kwin.log" | tr '\n' ' ')$(grep -qs 'not permitted' \
            "$tmp/kwin.log" && echo " (it carries file capabilities this machine's bounding set lacks)")"
        note "$(kwin_wayland --version 2>/dev/null), virtual, software compositing"
        launch() { wayland_launch "$desk/runtime/qjellybox-kde" WAYLAND_DEBUG=1; }
        find_window() { [ "$(kwin_says 'jbWindow !== undefined')" = true ]; }
        app_id_shown() {
            local class file
            class=$(kwin_says 'jbWindow.resourceClass')
            file=$(kwin_says 'jbWindow.desktopFileName')
            [ "$class" = "$file" ] && echo "$class" || echo "resourceClass $class, desktopFileName $file"
        }
        hide_ways=(minimised workspace)
        suspends=1
        raise='if (workspace.activeWindow !== undefined) workspace.activeWindow = jbWindow; else workspace.activeClient = jbWindow;'
        hide_minimised() { kwin 'jbWindow.minimized = true;'; }
        show_minimised() { kwin "jbWindow.minimized = false; $raise"; }
        # KWin starts with one virtual desktop; KWin 6 names them by object, KWin 5 by number.
        hide_workspace() {
            kwin 'const count = workspace.desktops.length ?? workspace.desktops;
                if (count < 2) workspace.createDesktop(1, "qjellybox");
                if (jbWindow.desktops !== undefined) jbWindow.desktops = [workspace.desktops[1]]; else jbWindow.desktop = 2;'
        }
        show_workspace() {
            kwin "if (jbWindow.desktops !== undefined) jbWindow.desktops = [workspace.currentDesktop];
                else jbWindow.desktop = workspace.currentDesktop; $raise"
        }
        shots=0
        ;;
    *)
        fail "no desktop called $desktop: openbox, sway, gnome or kde"
        ;;
    esac
}
