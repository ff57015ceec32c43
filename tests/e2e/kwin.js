// A script the tests load into KWin over D-Bus. A line before it sets jbPid, the program's
// process, and jbMark, which starts the line it prints its answer on to KWin's log; a line after
// it asks jbAnswer(...). KWin 5 and 6 name some things apart: both names are used.
const jbWindows = workspace.windowList ? workspace.windowList() : workspace.clientList();
const jbWindow = jbWindows.find(w => w.pid === jbPid);

function jbRaise() {
    if (workspace.activeWindow !== undefined)
        workspace.activeWindow = jbWindow;
    else
        workspace.activeClient = jbWindow;
}

const jb = {
    found: () => jbWindow !== undefined,
    appId: () => [jbWindow.resourceClass, jbWindow.desktopFileName],
    frame: () => [jbWindow.frameGeometry.x, jbWindow.frameGeometry.y,
                  jbWindow.frameGeometry.width, jbWindow.frameGeometry.height],
    // KWin starts with one virtual desktop; KWin 6 names them by object, KWin 5 by number.
    hide(way) {
        if (way === "minimised") {
            jbWindow.minimized = true;
            return;
        }
        const count = workspace.desktops.length ?? workspace.desktops;
        if (count < 2)
            workspace.createDesktop(1, "qjellybox");
        if (jbWindow.desktops !== undefined)
            jbWindow.desktops = [workspace.desktops[1]];
        else
            jbWindow.desktop = 2;
    },
    show(way) {
        if (way === "minimised")
            jbWindow.minimized = false;
        else if (jbWindow.desktops !== undefined)
            jbWindow.desktops = [workspace.currentDesktop];
        else
            jbWindow.desktop = workspace.currentDesktop;
        jbRaise();
    },
};

function jbAnswer(value) {
    print(jbMark, JSON.stringify(value === undefined ? null : value));
}
