#!/usr/bin/python3
"""A GTK 3 file manager's drag of many files, on a plain X server.

Usage: x11_drag_source.py LIST X Y

Shows a GTK window (GDK_BACKEND=x11) titled "odelix drag source" at X Y,
120 by 120 pixels, whose face offers the files named in LIST (one path a
line) as text/uri-list and as text, so that the drag names more than three
types (XdndTypeList), as file managers do. GTK hands a list of more than
256 KiB over in pieces (INCR). The test drives the pointer.

Prints one line per event: "ready" once the window is shown, "action ACTION"
each time the target's answer to the drag changes the action (XdndStatus;
"action copy" once it takes the files), "data-requested TARGET BYTES" when
the drop's target asked for the list, "drag-failed RESULT", "drag-end" when
the target has finished the drop. Ends after
drag-end; exit status 0 then, 1 when nothing came in time.
"""
import os
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

LIMIT_S = 60
URIS, TEXT = 1, 2


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as listing:
        paths = [line.rstrip("\n") for line in listing if line.strip()]
    uris = [GLib.filename_to_uri(os.path.abspath(path), None) for path in paths]
    x, y = int(sys.argv[2]), int(sys.argv[3])
    status = {"code": 1}

    def say(line):
        print(line, flush=True)

    window = Gtk.Window(title="odelix drag source")
    window.set_default_size(120, 120)
    window.move(x, y)
    face = Gtk.EventBox()
    face.add(Gtk.Label(label="drag me"))
    window.add(face)
    targets = Gtk.TargetList.new([])
    targets.add_uri_targets(URIS)
    targets.add_text_targets(TEXT)
    face.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.MOVE)
    face.drag_source_set_target_list(targets)

    def data_get(_widget, _context, data, info, _time):
        if info == URIS:
            data.set_uris(uris)
        else:
            data.set_text("\n".join(paths), -1)
        say(f"data-requested {data.get_target().name()} {len(data.get_data())}")

    def began(_widget, context):
        def changed(_context, action):
            say(f"action {action.first_value_nick if action else 'none'}")

        context.connect("action-changed", changed)

    def failed(_widget, _context, result):
        say(f"drag-failed {result.value_nick}")
        return False

    def ended(_widget, _context):
        say("drag-end")
        status["code"] = 0
        GLib.idle_add(Gtk.main_quit)

    def shown(_widget, _event):
        say("ready")
        return False

    face.connect("drag-begin", began)
    face.connect("drag-data-get", data_get)
    face.connect("drag-failed", failed)
    face.connect("drag-end", ended)
    window.connect("map-event", shown)
    GLib.timeout_add_seconds(LIMIT_S, Gtk.main_quit)
    window.show_all()
    Gtk.main()
    return status["code"]


if __name__ == "__main__":
    sys.exit(main())
