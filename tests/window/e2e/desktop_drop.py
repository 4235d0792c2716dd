#!/usr/bin/env python3
"""Drops files on a window the way a Linux desktop's file manager does: as an
XDND drag source (the X drag-and-drop protocol, version 5) offering the files
as text/uri-list. Wine turns such a drop into WM_DROPFILES for the window.

    desktop_drop.py REQUEST_FOLDER

Serves requests until killed: a test writes REQUEST_FOLDER/drop.txt (the
window's title on the first line, then one Linux path per line); the drop is
made at the window's centre and the file renamed to drop.done (or drop.failed
with the reason)."""

import ctypes
import ctypes.util
import os
import sys
import time
import urllib.parse

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
c_ulong, c_long, c_int = ctypes.c_ulong, ctypes.c_long, ctypes.c_int

CLIENT_MESSAGE, SELECTION_REQUEST, SELECTION_NOTIFY = 33, 30, 31


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", ctypes.c_void_p), ("window", c_ulong),
                ("message_type", c_ulong), ("format", c_int), ("l", c_long * 5)]


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", ctypes.c_void_p), ("owner", c_ulong), ("requestor", c_ulong),
                ("selection", c_ulong), ("target", c_ulong), ("property", c_ulong),
                ("time", c_ulong)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", ctypes.c_void_p), ("requestor", c_ulong), ("selection", c_ulong),
                ("target", c_ulong), ("property", c_ulong), ("time", c_ulong)]


class Event(ctypes.Union):
    _fields_ = [("type", c_int), ("client", ClientMessage), ("request", SelectionRequest),
                ("notify", SelectionNotify), ("pad", c_long * 24)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, c_int]
x11.XDefaultRootWindow.restype = c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, c_ulong, c_int, c_int, ctypes.c_uint,
                                    ctypes.c_uint, ctypes.c_uint, c_ulong, c_ulong]
x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, c_ulong, c_ulong, c_ulong]
x11.XSendEvent.argtypes = [ctypes.c_void_p, c_ulong, c_int, c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XChangeProperty.argtypes = [ctypes.c_void_p, c_ulong, c_ulong, c_ulong, c_int, c_int,
                                ctypes.c_char_p, c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, c_ulong, ctypes.POINTER(c_ulong),
                           ctypes.POINTER(c_ulong), ctypes.POINTER(ctypes.POINTER(c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, c_ulong, c_ulong, c_int, c_int,
                                      ctypes.POINTER(c_int), ctypes.POINTER(c_int),
                                      ctypes.POINTER(c_ulong)]
x11.XGetGeometry.argtypes = [ctypes.c_void_p, c_ulong, ctypes.POINTER(c_ulong),
                             ctypes.POINTER(c_int), ctypes.POINTER(c_int),
                             ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                             ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]


def find_window(display, window, title):
    name = ctypes.c_char_p()
    if x11.XFetchName(display, window, ctypes.byref(name)) and name.value:
        found = name.value.decode("utf-8", "replace") == title
        x11.XFree(name)
        if found:
            return window
    root, parent = c_ulong(), c_ulong()
    children, count = ctypes.POINTER(c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
        return 0
    try:
        for i in range(count.value):
            hit = find_window(display, children[i], title)
            if hit:
                return hit
    finally:
        if children:
            x11.XFree(children)
    return 0


def centre_of(display, window, root):
    r, x, y = c_ulong(), c_int(), c_int()
    width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    x11.XGetGeometry(display, window, ctypes.byref(r), ctypes.byref(x), ctypes.byref(y),
                     ctypes.byref(width), ctypes.byref(height), ctypes.byref(border),
                     ctypes.byref(depth))
    rx, ry, child = c_int(), c_int(), c_ulong()
    x11.XTranslateCoordinates(display, window, root, width.value // 2, height.value // 2,
                              ctypes.byref(rx), ctypes.byref(ry), ctypes.byref(child))
    return rx.value, ry.value


class Source:
    def __init__(self):
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("desktop_drop: no X display")
        self.root = x11.XDefaultRootWindow(self.display)
        self.window = x11.XCreateSimpleWindow(self.display, self.root, 0, 0, 1, 1, 0, 0, 0)
        atom = lambda name: x11.XInternAtom(self.display, name.encode(), 0)
        self.atoms = {n: atom(n) for n in ("XdndAware", "XdndEnter", "XdndPosition", "XdndStatus",
                                           "XdndDrop", "XdndFinished", "XdndLeave",
                                           "XdndSelection", "XdndActionCopy", "text/uri-list")}

    def send(self, target, kind, l):
        event = Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = target
        event.client.message_type = self.atoms[kind]
        event.client.format = 32
        for i, value in enumerate(l):
            event.client.l[i] = value
        x11.XSendEvent(self.display, target, 0, 0, ctypes.byref(event))
        x11.XFlush(self.display)

    def serve_until(self, kind, uris, seconds):
        """Answers requests for the files until a client message of kind arrives."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            while x11.XPending(self.display):
                event = Event()
                x11.XNextEvent(self.display, ctypes.byref(event))
                if event.type == SELECTION_REQUEST:
                    self.answer(event.request, uris)
                elif event.type == CLIENT_MESSAGE and event.client.message_type == self.atoms[kind]:
                    return event.client
            time.sleep(0.005)
        return None

    def answer(self, request, uris):
        reply = Event()
        reply.notify.type = SELECTION_NOTIFY
        reply.notify.requestor = request.requestor
        reply.notify.selection = request.selection
        reply.notify.target = request.target
        reply.notify.time = request.time
        reply.notify.property = 0
        if request.target == self.atoms["text/uri-list"]:
            data = uris.encode()
            x11.XChangeProperty(self.display, request.requestor, request.property, request.target,
                                8, 0, data, len(data))
            reply.notify.property = request.property
        x11.XSendEvent(self.display, request.requestor, 0, 0, ctypes.byref(reply))
        x11.XFlush(self.display)

    def drop(self, title, paths):
        target = find_window(self.display, self.root, title)
        if not target:
            return "no window titled " + title
        uris = "".join("file://" + urllib.parse.quote(p) + "\r\n" for p in paths)
        x11.XSetSelectionOwner(self.display, self.atoms["XdndSelection"], self.window, 0)
        self.send(target, "XdndEnter", [self.window, 5 << 24, self.atoms["text/uri-list"], 0, 0])
        x, y = centre_of(self.display, target, self.root)
        self.send(target, "XdndPosition", [self.window, 0, (x << 16) | y, 0,
                                           self.atoms["XdndActionCopy"]])
        status = self.serve_until("XdndStatus", uris, 10)
        if status is None or not (status.l[1] & 1):
            self.send(target, "XdndLeave", [self.window, 0, 0, 0, 0])
            return "the window refused the drop" if status else "no status from the window"
        self.send(target, "XdndDrop", [self.window, 0, 0, 0, 0])
        if self.serve_until("XdndFinished", uris, 10) is None:
            return "the drop did not finish"
        return ""


def main():
    folder = sys.argv[1]
    source = Source()
    request = os.path.join(folder, "drop.txt")
    while True:
        if os.path.exists(request):
            with open(request, encoding="utf-8") as f:
                lines = [line.rstrip("\r\n") for line in f if line.strip()]
            failure = source.drop(lines[0], lines[1:])
            if failure:
                with open(os.path.join(folder, "drop.why"), "w", encoding="utf-8") as f:
                    f.write(failure)
                os.replace(request, os.path.join(folder, "drop.failed"))
            else:
                os.replace(request, os.path.join(folder, "drop.done"))
        time.sleep(0.02)


if __name__ == "__main__":
    main()
