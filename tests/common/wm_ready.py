#!/usr/bin/python3
"""Waits until the window manager (or compositor) on $DISPLAY has taken over.

usage: wm_ready.py [--manager] [--compositor] [--timeout SECONDS]
  --manager     someone holds SubstructureRedirect on the root, any _NET_SUPPORTING_WM_CHECK
                names a live window that names itself, and a window mapped now gets WM_STATE
                (the manager answers: it has finished starting)
  --compositor  someone owns the _NET_WM_CM_Sn selection
Exits 0 once all hold, 1 with what was missing when the limit passes.
"""
import argparse
import sys
import time

from Xlib import X, Xatom, display, error

parser = argparse.ArgumentParser()
parser.add_argument("--manager", action="store_true")
parser.add_argument("--compositor", action="store_true")
parser.add_argument("--timeout", type=float, default=60.0)
args = parser.parse_args()

until = time.monotonic() + args.timeout
d = None
while d is None:
    try:
        d = display.Display()
    except Exception as e:  # the server may still be starting
        if time.monotonic() > until:
            sys.exit(f"no X display: {e}")
        time.sleep(0.05)
screen = d.screen()
root = screen.root


def redirect_held():
    return bool(root.get_attributes().all_event_masks & X.SubstructureRedirectMask)


def check_window_ok():
    """No check window at all is fine (some managers set none); a stale one is not."""
    prop = root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW)
    if prop is None:
        return True
    w = d.create_resource_object("window", prop.value[0])
    try:
        own = w.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW)
    except error.XError:
        return False
    return own is not None and own.value[0] == w.id


def compositor_owned():
    owner = d.get_selection_owner(d.intern_atom(f"_NET_WM_CM_S{d.get_default_screen()}"))
    return owner not in (X.NONE, 0) and getattr(owner, "id", owner) != 0


def managed_probe():
    """Maps a small window and waits for WM_STATE on it: the manager processes requests."""
    w = root.create_window(0, 0, 8, 8, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                           background_pixel=screen.black_pixel)
    w.set_wm_name("wm-ready probe")
    try:
        # A manager may pass over a map that comes while it is still starting up (openbox
        # does): the probe is mapped again until one is taken.
        while time.monotonic() < until:
            w.unmap()
            w.map()
            d.sync()
            again = time.monotonic() + 1.0
            while time.monotonic() < min(again, until):
                if w.get_full_property(d.intern_atom("WM_STATE"), X.AnyPropertyType):
                    return True
                time.sleep(0.05)
        return False
    finally:
        w.destroy()
        d.sync()


missing = []
while True:
    missing = []
    if args.manager and not redirect_held():
        missing.append("nobody selects SubstructureRedirect on the root")
    if args.manager and not check_window_ok():
        missing.append("_NET_SUPPORTING_WM_CHECK names no live check window")
    if args.compositor and not compositor_owned():
        missing.append("no owner of the _NET_WM_CM_S selection")
    if not missing or time.monotonic() > until:
        break
    time.sleep(0.05)
if not missing and args.manager and not managed_probe():
    missing.append("a mapped window got no WM_STATE")
if missing:
    sys.exit("not ready: " + "; ".join(missing))
