#!/usr/bin/env python3
"""What the window tests need of the X server beyond xdotool, through Xlib and XFixes.

Usage: x11_probe.py cursor
         prints a signature of the pointer's cursor as the screen shows it now (its size, hot
         spot and pixels): two cursors that look alike print the same line
       x11_probe.py cover LEFT TOP WIDTH HEIGHT
         shows a magenta window over that part of the screen and prints "shown"; on a line from
         standard input takes it away again and prints "gone"
       x11_probe.py close WINDOW
         asks the window (an X window id) to close, as a window manager's close button does:
         the WM_DELETE_WINDOW message of the WM_PROTOCOLS protocol
"""
import ctypes
import hashlib
import sys

xlib = ctypes.CDLL("libX11.so.6")
xfixes = ctypes.CDLL("libXfixes.so.3")


class CursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short),
        ("y", ctypes.c_short),
        ("width", ctypes.c_ushort),
        ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort),
        ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong),
        ("pixels", ctypes.POINTER(ctypes.c_ulong)),
    ]


xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                     ctypes.c_ulong]
for name in ("XMapRaised", "XDestroyWindow"):
    getattr(xlib, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]


def main():
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    if sys.argv[1] == "cursor":
        image = xfixes.XFixesGetCursorImage(display)
        if not image:
            sys.exit("the X server gives no cursor image")
        c = image.contents
        # Each pixel is 32-bit ARGB, held in an unsigned long.
        pixels = bytes(memoryview(ctypes.cast(
            c.pixels, ctypes.POINTER(ctypes.c_ulong * (c.width * c.height))).contents))
        print(c.width, c.height, c.xhot, c.yhot, hashlib.sha256(pixels).hexdigest()[:16])
        xlib.XFree(image)
    elif sys.argv[1] == "cover":
        left, top, width, height = (int(v) for v in sys.argv[2:6])
        root = xlib.XDefaultRootWindow(display)
        # With no window manager the window opens where it is put, above the others; the server
        # fills it with its background as it maps it.
        window = xlib.XCreateSimpleWindow(display, root, left, top, width, height, 0, 0, 0xFF00FF)
        xlib.XMapRaised(display, window)
        xlib.XSync(display, 0)
        print("shown", flush=True)
        sys.stdin.readline()
        xlib.XDestroyWindow(display, window)
        xlib.XSync(display, 0)
        print("gone", flush=True)
    elif sys.argv[1] == "close":
        window = int(sys.argv[2], 0)
        event = XEvent()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        if not xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
            sys.exit("the close request could not be sent")
        xlib.XSync(display, 0)
    else:
        sys.exit("unknown command " + sys.argv[1])
    xlib.XCloseDisplay(display)


if __name__ == "__main__":
    main()
