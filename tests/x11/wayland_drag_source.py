#!/usr/bin/python3
"""A Wayland program's drag of a file, as a file manager on sway makes one.

Usage: wayland_drag_source.py FILE FROM_X FROM_Y TO_X TO_Y CLICK_X CLICK_Y

Shows a GTK window (GDK_BACKEND=wayland) titled "odelix drag source" whose
face offers FILE as text/uri-list, and drives the compositor's pointer
through a virtual pointer of its own (zwlr_virtual_pointer_v1, spoken on the
Wayland socket directly): to FROM (on its window), press, over to TO, let
go; after the drag has ended it moves on to CLICK and clicks there. Points
are in the compositor's layout of one 1280x720 output (sway headless).

Prints one line per event: "pressed" (on its window), "drag-begin",
"data-requested" when the drop's target asked for
the file, "drag-failed RESULT", "drag-end", "clicked". Exit status 0 when it
got through, 1 when something did not come in time.
"""
import os
import socket
import struct
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

LAYOUT = (1280, 720)
BTN_LEFT = 0x110
STEP_MS = 40
STEPS = 15
LIMIT_S = 20


class VirtualPointer:
    """The compositor's pointer, moved and pressed as a device would."""

    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"])
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.time = 0
        self._send(1, 1, struct.pack("=I", 2))  # wl_display.get_registry -> 2
        self._send(1, 0, struct.pack("=I", 3))  # wl_display.sync -> 3
        manager = self._find_global("zwlr_virtual_pointer_manager_v1")
        name = b"zwlr_virtual_pointer_manager_v1\0"
        name += b"\0" * (-len(name) % 4)
        bind = struct.pack("=II", manager, len("zwlr_virtual_pointer_manager_v1") + 1) + name
        self._send(2, 0, bind + struct.pack("=II", 1, 4))  # wl_registry.bind -> 4
        self._send(4, 0, struct.pack("=II", 0, 5))  # create_virtual_pointer(default seat) -> 5

    def _send(self, obj, opcode, payload):
        self.sock.sendall(struct.pack("=II", obj, ((8 + len(payload)) << 16) | opcode) + payload)

    def _find_global(self, interface):
        found, buf = None, b""
        while True:
            chunk = self.sock.recv(65536)
            if not chunk:
                sys.exit("the compositor closed the connection")
            buf += chunk
            while len(buf) >= 8:
                obj, word = struct.unpack("=II", buf[:8])
                size = word >> 16
                if len(buf) < size:
                    break
                body, buf = buf[8:size], buf[size:]
                if obj == 2 and word & 0xFFFF == 0:  # wl_registry.global
                    name, length = struct.unpack("=II", body[:8])
                    if body[8:8 + length - 1].decode() == interface:
                        found = name
                elif obj == 3:  # the sync's callback: every global is known
                    if found is None:
                        sys.exit(f"the compositor offers no {interface}")
                    return found

    def _frame(self):
        self._send(5, 4, b"")

    def move(self, x, y):
        self.time += STEP_MS
        self._send(5, 1, struct.pack("=IIIII", self.time, x, y, *LAYOUT))
        self._frame()

    def button(self, down):
        self.time += STEP_MS
        self._send(5, 2, struct.pack("=III", self.time, BTN_LEFT, 1 if down else 0))
        self._frame()


def main():
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    uri = GLib.filename_to_uri(os.path.abspath(sys.argv[1]), None)
    from_x, from_y, to_x, to_y, click_x, click_y = (int(a) for a in sys.argv[2:])
    pointer = VirtualPointer()
    status = {"code": 1}

    def say(line):
        print(line, flush=True)

    def fail(why):
        say(why)
        Gtk.main_quit()
        return False

    def path(x1, y1, x2, y2):
        return [(x1 + (x2 - x1) * i // STEPS, y1 + (y2 - y1) * i // STEPS) for i in range(1, STEPS + 1)]

    def walk(points, then):
        """Moves through points one a step, then calls then()."""
        def step():
            if not points:
                then()
                return False
            pointer.move(*points.pop(0))
            return True
        GLib.timeout_add(STEP_MS, step)

    window = Gtk.Window(title="odelix drag source")
    window.set_default_size(200, 200)
    face = Gtk.EventBox()
    face.add(Gtk.Label(label="drag me"))
    window.add(face)
    targets = Gtk.TargetList.new([])
    targets.add_uri_targets(0)
    face.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    face.drag_source_set_target_list(targets)

    def data_get(_widget, _context, data, _info, _time):
        say("data-requested")
        data.set_uris([uri])

    def entered(_widget, _event):
        if not status.get("pressed"):
            status["pressed"] = True
            say("pressed")
            pointer.button(True)
            # Over the threshold on the window itself; the drag begins there.
            walk(path(from_x, from_y, from_x - 30, from_y - 30), lambda: None)
        return False

    def began(_widget, _context):
        say("drag-begin")
        walk(path(from_x - 30, from_y - 30, to_x, to_y), lambda: pointer.button(False))

    def failed(_widget, _context, result):
        say(f"drag-failed {result.value_nick}")
        return False

    def ended(_widget, _context):
        say("drag-end")

        def click():
            pointer.button(True)
            pointer.button(False)
            say("clicked")
            status["code"] = 0
            GLib.timeout_add(200, Gtk.main_quit)

        walk(path(to_x, to_y, click_x, click_y), click)

    face.add_events(Gdk.EventMask.ENTER_NOTIFY_MASK)
    face.connect("enter-notify-event", entered)
    face.connect("drag-data-get", data_get)
    face.connect("drag-begin", began)
    face.connect("drag-failed", failed)
    face.connect("drag-end", ended)
    # The pointer goes to FROM until the window, once placed, has it.
    def to_start():
        if status.get("pressed"):
            return False
        pointer.move(from_x, from_y)
        return True

    GLib.timeout_add(200, to_start)
    GLib.timeout_add_seconds(LIMIT_S, fail, f"not done within {LIMIT_S}s")
    window.show_all()
    Gtk.main()
    return status["code"]


if __name__ == "__main__":
    sys.exit(main())
