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
import os
import sys
import time

from Xlib import X, Xatom, display, error

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from blackbox_lib import wait_until  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--manager", action="store_true")
parser.add_argument("--compositor", action="store_true")
parser.add_argument("--timeout", type=float, default=60.0)
args = parser.parse_args()

until = time.monotonic() + args.timeout


def left():
    return max(0.0, until - time.monotonic())


def connect(failures):
    try:
        return display.Display()
    except Exception as e:  # the server may still be starting
        failures[:] = [e]
        return None


failures = []
d = wait_until(lambda: connect(failures), left(), "the X display", interval=0.05)
if d is None:
    sys.exit(f"no X display: {failures[0] if failures else 'none'}")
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
        while left() > 0:
            w.unmap()
            w.map()
            d.sync()
            if wait_until(lambda: w.get_full_property(d.intern_atom("WM_STATE"),
                                                      X.AnyPropertyType),
                          min(1.0, left()), "WM_STATE on the probe; it is mapped again",
                          interval=0.05):
                return True
        return False
    finally:
        w.destroy()
        d.sync()


def what_is_missing():
    missing = []
    if args.manager and not redirect_held():
        missing.append("nobody selects SubstructureRedirect on the root")
    if args.manager and not check_window_ok():
        missing.append("_NET_SUPPORTING_WM_CHECK names no live check window")
    if args.compositor and not compositor_owned():
        missing.append("no owner of the _NET_WM_CM_S selection")
    return missing


wait_until(lambda: not what_is_missing(), left(), "the desktop to be ready", interval=0.05)
missing = what_is_missing()
if not missing and args.manager and not managed_probe():
    missing.append("a mapped window got no WM_STATE")
if missing:
    sys.exit("not ready: " + "; ".join(missing))
