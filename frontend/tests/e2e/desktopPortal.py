#!/usr/bin/python3
# The desktop's side of the program's folder and file dialogs, for the real
# program under Xvfb: GTK started with GTK_USE_PORTAL=1 hands its native file
# chooser to the desktop portal on the session bus, and this stand-in answers
# as the user would. It also takes the desktop notifications.
#
#   desktopPortal.py <answer file> <log file>
#
# Each dialog is answered with the path that the answer file holds (its first
# line; an empty or missing file cancels the dialog). Every dialog and every
# notification is appended to the log file as one JSON line:
#   {"dialog": "OpenFile", "title": ..., "directory": bool, "answer": path or null}
#   {"notification": summary, "body": body}
# "ready" is printed on standard output once the bus names are owned.
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

ANSWER_FILE, LOG_FILE = sys.argv[1], sys.argv[2]

PORTAL_XML = """
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="SaveFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.NetworkMonitor">
    <signal name="changed"/>
    <method name="GetAvailable"><arg type="b" direction="out"/></method>
    <method name="GetMetered"><arg type="b" direction="out"/></method>
    <method name="GetConnectivity"><arg type="u" direction="out"/></method>
    <method name="GetStatus"><arg type="a{sv}" direction="out"/></method>
    <method name="CanReach">
      <arg type="s" direction="in"/>
      <arg type="u" direction="in"/>
      <arg type="b" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.ProxyResolver">
    <method name="Lookup">
      <arg type="s" name="uri" direction="in"/>
      <arg type="as" name="proxies" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

NOTIFICATIONS_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities">
      <arg type="as" direction="out"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/>
      <arg type="u" direction="in"/>
      <arg type="s" direction="in"/>
      <arg type="s" direction="in"/>
      <arg type="s" direction="in"/>
      <arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/>
      <arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification">
      <arg type="u" direction="in"/>
    </method>
  </interface>
</node>
"""

requests = 0
notifications = 0


def log(entry):
    with open(LOG_FILE, "a", encoding="utf-8") as out:
        out.write(json.dumps(entry) + "\n")


def answer():
    try:
        with open(ANSWER_FILE, encoding="utf-8") as source:
            lines = source.read().splitlines()
    except FileNotFoundError:
        return None
    return lines[0] if lines and lines[0] else None


def portal_call(connection, sender, path, interface, method, params, invocation):
    global requests
    # GLib asks the portal for proxies and the network's state too
    # (GTK_USE_PORTAL): no proxy, and a network that is up.
    if interface == "org.freedesktop.portal.ProxyResolver":
        invocation.return_value(GLib.Variant("(as)", (["direct://"],)))
        return
    if interface == "org.freedesktop.portal.NetworkMonitor":
        status = {
            "available": GLib.Variant("b", True),
            "metered": GLib.Variant("b", False),
            "connectivity": GLib.Variant("u", 4),
        }
        invocation.return_value(
            {
                "GetAvailable": GLib.Variant("(b)", (True,)),
                "GetMetered": GLib.Variant("(b)", (False,)),
                "GetConnectivity": GLib.Variant("(u)", (4,)),
                "GetStatus": GLib.Variant("(a{sv})", (status,)),
                "CanReach": GLib.Variant("(b)", (True,)),
            }[method]
        )
        return
    _parent, title, options = params.unpack()
    requests += 1
    token = options.get("handle_token", "h4%d" % requests)
    handle = "/org/freedesktop/portal/desktop/request/%s/%s" % (
        sender[1:].replace(".", "_"),
        token,
    )
    chosen = answer()
    log(
        {
            "dialog": method,
            "title": title,
            "directory": bool(options.get("directory", False)),
            "answer": chosen,
        }
    )
    invocation.return_value(GLib.Variant("(o)", (handle,)))

    def respond():
        if chosen is None:
            results = GLib.Variant("(ua{sv})", (1, {}))
        else:
            uri = Gio.File.new_for_path(chosen).get_uri()
            results = GLib.Variant("(ua{sv})", (0, {"uris": GLib.Variant("as", [uri])}))
        connection.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response", results)
        return False

    GLib.timeout_add(50, respond)


def portal_property(connection, sender, path, interface, name):
    return GLib.Variant("u", 1 if interface.endswith("ProxyResolver") else 3)


def notifications_call(connection, sender, path, interface, method, params, invocation):
    global notifications
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "vaskor", "1", "1.2")))
    elif method == "Notify":
        args = params.unpack()
        notifications += 1
        log({"notification": args[3], "body": args[4]})
        invocation.return_value(GLib.Variant("(u)", (notifications,)))
    else:
        invocation.return_value(None)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for portal in Gio.DBusNodeInfo.new_for_xml(PORTAL_XML).interfaces:
        bus.register_object(
            "/org/freedesktop/portal/desktop", portal, portal_call, portal_property, None
        )
    notify = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML).interfaces[0]
    bus.register_object("/org/freedesktop/Notifications", notify, notifications_call, None, None)
    loop = GLib.MainLoop()
    owned = set()

    def acquired(_connection, name):
        owned.add(name)
        if len(owned) == 2:
            print("ready", flush=True)

    def lost(_connection, name):
        print("could not own " + name, file=sys.stderr, flush=True)
        loop.quit()

    for name in ("org.freedesktop.portal.Desktop", "org.freedesktop.Notifications"):
        Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, acquired, lost)
    loop.run()


main()
