#!/usr/bin/env python3
"""What the window tests need of the X server beyond xdotool, through Xlib and XFixes.

Usage: x11_probe.py cursor
         prints a signature of the pointer's cursor as the screen shows it now (its size, hot
         spot and pixels): two cursors that look alike print the same line
       x11_probe.py cover LEFT TOP WIDTH HEIGHT
         shows a magenta window over that part of the screen and prints "shown"; on a line from
         standard input takes it away again and prints "gone"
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
    else:
        sys.exit("unknown command " + sys.argv[1])
    xlib.XCloseDisplay(display)


if __name__ == "__main__":
    main()
