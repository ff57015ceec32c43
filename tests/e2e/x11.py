"""The program's window as an X11 desktop sees it, through the display in $DISPLAY."""

import time

from PIL import Image
from Xlib import X, Xatom, Xutil, display, error, protocol
from Xlib.ext import xtest


class Screen:
    def __init__(self):
        self.display = display.Display()
        self.root = self.display.screen().root
        self.atom = self.display.intern_atom

    def close(self):
        self.display.close()

    def windows_of(self, pid):
        """The windows of process pid that the window manager manages and shows."""
        listed = self.root.get_full_property(self.atom("_NET_CLIENT_LIST"), Xatom.WINDOW)
        found = []
        for wid in listed.value if listed else []:
            window = self.display.create_resource_object("window", wid)
            try:
                owner = window.get_full_property(self.atom("_NET_WM_PID"), Xatom.CARDINAL)
                if owner and owner.value[0] == pid and window.get_attributes().map_state == X.IsViewable:
                    found.append(window)
            except error.BadWindow:
                pass  # gone meanwhile
        return found

    def geometry(self, window):
        """left, top (on the screen), width, height"""
        at = self.root.translate_coords(window, 0, 0)
        size = window.get_geometry()
        return at.x, at.y, size.width, size.height

    def iconic(self, window):
        state = window.get_full_property(self.atom("WM_STATE"), self.atom("WM_STATE"))
        return state is not None and state.value[0] == Xutil.IconicState

    def shot(self):
        """The screen now, as RGB."""
        geometry = self.root.get_geometry()
        size = (geometry.width, geometry.height)
        pixels = self.root.get_image(0, 0, *size, X.ZPixmap, 0xFFFFFFFF).data
        order = "BGRX" if self.display.display.info.image_byte_order == X.LSBFirst else "XRGB"
        return Image.frombytes("RGB", size, pixels, "raw", order)

    def size_hints(self, window):
        """(least, most) the window may be sized to, each None where it says nothing."""
        hints = window.get_wm_normal_hints()
        least = (hints.min_width, hints.min_height) if hints and hints.flags & Xutil.PMinSize else None
        most = (hints.max_width, hints.max_height) if hints and hints.flags & Xutil.PMaxSize else None
        return least, most

    def icons(self, window):
        """Each icon of _NET_WM_ICON as (width, height, pixels of the dots' pink hue, near-white
        pixels of its ground): width, height, then the ARGB pixels, icon after icon. Its words
        read in the wrong byte order show no ground at all."""
        prop = window.get_full_property(self.atom("_NET_WM_ICON"), Xatom.CARDINAL)
        values = list(prop.value) if prop else []
        icons = []
        while len(values) >= 2:
            w, h = values[0], values[1]
            pixels = values[2:2 + w * h]
            if w * h == 0 or len(pixels) != w * h:
                raise AssertionError(f"_NET_WM_ICON: a {w} x {h} icon with {len(pixels)} pixels")
            opaque = [p for p in pixels if (p >> 24) & 255 > 128]
            pink = sum(1 for p in opaque if (p >> 16) & 255 > ((p >> 8) & 255) + 64)
            ground = sum(1 for p in opaque if all((p >> shift) & 255 >= 0xE0 for shift in (16, 8, 0)))
            icons.append((w, h, pink, ground))
            values = values[2 + w * h:]
        return icons

    def _send(self, window, *data):
        event = protocol.event.ClientMessage(window=window, client_type=self.atom("WM_PROTOCOLS"),
                                             data=(32, [*data, 0, 0, 0][:5]))
        window.send_event(event, event_mask=X.NoEventMask)
        self.display.flush()

    def close_window(self, window):
        """Asks it to close, as a window manager's close button does."""
        self._send(window, self.atom("WM_DELETE_WINDOW"), X.CurrentTime)

    def server_time(self):
        """The X server's clock now, as a property change on a window of the test's own tells it."""
        if not hasattr(self, "clock"):
            self.clock = self.root.create_window(-1, -1, 1, 1, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask)
        self.clock.change_property(self.atom("QJELLYBOX_TEST_CLOCK"), Xatom.INTEGER, 32, [0])
        self.display.flush()
        while True:
            e = self.display.next_event()
            if e.type == X.PropertyNotify and e.window.id == self.clock.id:
                return e.time

    def user_time(self, window):
        """The time of the last key or button press the program took in window, which it sets
        there or on a window it names for that."""
        named = window.get_full_property(self.atom("_NET_WM_USER_TIME_WINDOW"), Xatom.WINDOW)
        if named:
            window = self.display.create_resource_object("window", named.value[0])
        time = window.get_full_property(self.atom("_NET_WM_USER_TIME"), Xatom.CARDINAL)
        return time.value[0] if time else 0

    def click_after_all_sent(self, x, y):
        """A click at x, y on the screen, timed after every input sent before; its time."""
        before = self.server_time()
        while (now := self.server_time()) == before:
            time.sleep(0.001)
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.display, X.ButtonPress, 1)
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.sync()
        return now
