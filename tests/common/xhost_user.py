#!/usr/bin/python3
"""Lets a local user's clients into the X display on $DISPLAY, as `xhost +si:localuser:USER`.

usage: xhost_user.py USER
"""
import sys

from Xlib import X, display

d = display.Display()
d.change_hosts(X.HostInsert, X.FamilyServerInterpreted, b"localuser\0" + sys.argv[1].encode())
d.sync()
