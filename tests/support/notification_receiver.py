#!/usr/bin/env python3
"""A desktop notification server for tests: owns org.freedesktop.Notifications on the bus at
ADDRESS and appends every Notify call to FILE as one JSON line. Prints "ready" once it owns the
name. With --stall it records each call and never answers it (a hung server)."""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Receiver(dbus.service.Object):
    def __init__(self, bus, out, stall):
        super().__init__(bus, PATH)
        self.out = out
        self.stall = stall
        self.count = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "fail"))
    def Notify(self, app_name, replaces_id, icon, summary, body, actions, hints, timeout,
               reply, fail):
        self.count += 1
        self.out.write(json.dumps({"app_name": str(app_name), "icon": str(icon),
                                   "summary": str(summary), "body": str(body)}) + "\n")
        self.out.flush()
        if not self.stall:
            reply(dbus.UInt32(self.count))

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("test-receiver", "vedra", "1", "1.2")

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        pass


def main():
    address, path = sys.argv[1], sys.argv[2]
    stall = "--stall" in sys.argv[3:]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    out = open(path, "a", encoding="utf-8")
    receiver = Receiver(bus, out, stall)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del receiver, name


if __name__ == "__main__":
    main()
