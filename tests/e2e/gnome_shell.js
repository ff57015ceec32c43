// Run in GNOME Shell through its Eval (offered in its unsafe mode). Its value is true once the
// shell has started: its startup animation over, nothing in the overview, no banner over the
// window (a session without GDM says that it cannot lock the screen), and a virtual keyboard and
// pointer whose seat the program finds when it starts; else what it still waits for. The tests
// then call globalThis.jb, one line at a time.
(() => {
    // The startup animation waits for the overview's first allocation: hiding the overview
    // before that leaves it waiting for good, and the shell never starts (on a busy machine, a
    // start in ten or so). Nothing is touched until the animation is over.
    if (Main.layoutManager._startingUp)
        return 'its startup animation to end';
    const Clutter = imports.gi.Clutter;
    const now = () => imports.gi.GLib.get_monotonic_time();
    const seat = Clutter.get_default_backend().get_default_seat();
    globalThis.jbKeys ??= seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
    globalThis.jbPointer ??= seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    const windowOf = pid => global.display.list_all_windows().find(w => w.get_pid() === pid);
    const activate = w => w.activate(global.get_current_time());
    globalThis.jb = {
        frameRect(pid) {
            const w = windowOf(pid);
            if (!w)
                return null;
            const r = w.get_frame_rect();
            return [r.x, r.y, r.width, r.height];
        },
        // where the window of another process than pid lies, its shadow and all
        otherWindowAt(pid) {
            const r = global.display.list_all_windows().find(w => w.get_pid() !== pid).get_buffer_rect();
            return [r.x, r.y];
        },
        appId: pid => windowOf(pid).get_wm_class(),
        activate: pid => activate(windowOf(pid)),
        // Workspaces are made as they are needed: an empty one always follows the last in use.
        hide(pid, way) {
            const w = windowOf(pid);
            if (way === 'minimised')
                w.minimize();
            else
                w.change_workspace_by_index(1, false);
        },
        show(pid, way) {
            const w = windowOf(pid);
            if (way === 'minimised')
                w.unminimize();
            else
                w.change_workspace_by_index(0, false);
            activate(w);
        },
        pressLeft(count) {
            for (let i = 0; i < count; i++) {
                jbKeys.notify_keyval(now(), Clutter.KEY_Left, Clutter.KeyState.PRESSED);
                jbKeys.notify_keyval(now(), Clutter.KEY_Left, Clutter.KeyState.RELEASED);
            }
        },
        // the primary button held from x, y on the screen to dx pixels across
        drag(x, y, dx) {
            jbPointer.notify_absolute_motion(now(), x, y);
            jbPointer.notify_button(now(), Clutter.BUTTON_PRIMARY, Clutter.ButtonState.PRESSED);
            for (let i = 1; i <= Math.abs(dx); i++)
                jbPointer.notify_absolute_motion(now(), x + Math.sign(dx) * i, y);
            jbPointer.notify_button(now(), Clutter.BUTTON_PRIMARY, Clutter.ButtonState.RELEASED);
        },
    };
    Main.overview.hide();
    Main.messageTray.bannerBlocked = true;
    Main.messageTray.getSources().forEach(s => s.destroy());
    return !Main.overview.visible || 'the overview to hide';
})();
