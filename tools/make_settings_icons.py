#!/usr/bin/env python3
"""Draws the icons of the settings dialog's pages and of the tag-type table (see make_icons.py).

Run from the repository root: python3 tools/make_settings_icons.py
"""
import math
import os

from make_icons import DARK, GREEN, RED, BLUE, write

GREY = (120, 120, 120)
PAPER = (250, 250, 250)
YELLOW = (230, 180, 50)
ORANGE = (220, 140, 40)


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 <= math.hypot(x - cx, y - cy) <= r1


def settings_icon():  # a cog wheel
    def teeth(x, y):
        r = math.hypot(x - 0.5, y - 0.5)
        angle = math.atan2(y - 0.5, x - 0.5)
        return r <= 0.44 and (r <= 0.32 or math.cos(8 * angle) > 0.3)

    return [(teeth, GREY), (ring(0.5, 0.5, 0.0, 0.13), PAPER)]


def download_icon():  # an arrow down onto a tray
    def arrow(x, y):
        return (0.42 <= x <= 0.58 and 0.1 <= y <= 0.5) or (0.4 <= y <= 0.7 and abs(x - 0.5) <= 0.7 - y)

    return [(arrow, GREEN), (rect(0.12, 0.78, 0.88, 0.88), DARK)]


def comment_icon():  # a speech bubble
    def tail(x, y):
        return 0.62 <= y <= 0.9 and 0.25 <= x <= 0.45 and x - 0.25 <= (0.9 - y) * 0.7

    return [(rect(0.08, 0.14, 0.92, 0.64), BLUE), (tail, BLUE), (rect(0.18, 0.28, 0.82, 0.34), PAPER),
            (rect(0.18, 0.44, 0.66, 0.5), PAPER)]


def column_icon():  # a table with a highlighted column
    shapes = [(rect(0.08, 0.12, 0.92, 0.88), GREY), (rect(0.12, 0.16, 0.88, 0.84), PAPER),
              (rect(0.38, 0.16, 0.62, 0.84), (200, 225, 250))]
    for t in (0.36, 0.62):
        shapes.append((rect(t, 0.12, t + 0.03, 0.88), GREY))
    shapes.append((rect(0.08, 0.3, 0.92, 0.33), GREY))
    return shapes


def menu_icon():  # a menu bar with an open menu
    return [(rect(0.06, 0.1, 0.94, 0.26), BLUE), (rect(0.14, 0.26, 0.6, 0.9), GREY),
            (rect(0.18, 0.3, 0.56, 0.86), PAPER)] + \
        [(rect(0.22, 0.38 + i * 0.16, 0.5, 0.44 + i * 0.16), DARK) for i in range(3)]


def capitalize_icon():  # a capital A beside a small a
    def big(x, y):
        left = abs(x - (0.35 - (y - 0.15) * 0.32)) <= 0.06
        right = abs(x - (0.35 + (y - 0.15) * 0.32)) <= 0.06
        bar = abs(y - 0.62) <= 0.04 and 0.2 <= x <= 0.5
        return 0.15 <= y <= 0.88 and (left or right or bar)

    return [(big, DARK), (ring(0.74, 0.72, 0.08, 0.15), BLUE), (rect(0.85, 0.56, 0.9, 0.88), BLUE)]


ICONS = {"settings": settings_icon, "download": download_icon,
         "comment": comment_icon,
         "column": column_icon, "menu": menu_icon, "capitalize": capitalize_icon}

if __name__ == "__main__":
    write(os.path.join("app", "resources", "icons"), ICONS, (16, 24, 32))
