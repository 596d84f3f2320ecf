#!/usr/bin/env python3
"""Draws the icons of the main window's commands (see make_icons.py).

Run from the repository root: python3 tools/make_command_icons.py
"""
import math
import os

from make_icons import DARK, GREEN, RED, BLUE, write
from make_shell_icons import GREY, PAPER, YELLOW, rect, ring, save_icon, folder_icon

BROWN = (150, 105, 60)


def page(x0=0.18, y0=0.08, x1=0.72, y1=0.92):
    return [(rect(x0, y0, x1, y1), GREY), (rect(x0 + 0.05, y0 + 0.05, x1 - 0.05, y1 - 0.05), PAPER)]


def plus(cx=0.72, cy=0.72, r=0.22, colour=GREEN):
    w = r / 3
    return [(rect(cx - r, cy - w, cx + r, cy + w), colour), (rect(cx - w, cy - r, cx + w, cy + r), colour)]


def minus(cx=0.72, cy=0.72, r=0.22):
    return [(rect(cx - r, cy - r / 3, cx + r, cy + r / 3), RED)]


def shifted(shapes, dx, dy):
    return [((lambda f: lambda x, y: f(x - dx, y - dy))(f), c) for f, c in shapes]


def tag(colour=YELLOW):
    def body(x, y):
        return 0.1 <= y <= 0.62 and 0.3 <= x <= 0.92 or (0.08 <= x < 0.3 and abs(y - 0.36) <= (x - 0.08) * 1.2)

    return [(body, colour), (ring(0.3, 0.36, 0.0, 0.06), PAPER)]


def triangle(x0, x1, cy, h, colour):
    return (lambda x, y: x0 <= x <= x1 and abs(y - cy) <= h * (x1 - x) / (x1 - x0)), colour


def back_arrow(cx=0.55, cy=0.55, r=0.3):
    def arc(x, y):
        a = math.atan2(y - cy, x - cx)
        return r - 0.08 <= math.hypot(x - cx, y - cy) <= r + 0.04 and a > -math.pi * 0.95 and a < math.pi * 0.6

    head = (lambda x, y: cx - r - 0.17 <= x <= cx - r + 0.13 and cy - 0.22 <= y <= cy
            and y - (cy - 0.22) >= abs(x - (cx - r - 0.02)) * 1.4), BLUE
    return [(arc, BLUE), head]


def cut_icon():
    def blade(sign):
        return lambda x, y: abs((x - 0.5) - sign * (y - 0.45) * 0.55) <= 0.05 and 0.08 <= y <= 0.62

    return [(blade(1), GREY), (blade(-1), GREY), (ring(0.3, 0.78, 0.07, 0.14), DARK), (ring(0.7, 0.78, 0.07, 0.14), DARK)]


def paste_icon():
    return [(rect(0.15, 0.14, 0.75, 0.92), BROWN), (rect(0.32, 0.06, 0.58, 0.2), GREY)] + page(0.42, 0.36, 0.9, 0.94)


def invert_icon():
    return [(rect(0.1, 0.1, 0.9, 0.9), GREY), (rect(0.14, 0.14, 0.86, 0.86), PAPER),
            (rect(0.14, 0.14, 0.5, 0.5), BLUE), (rect(0.5, 0.5, 0.86, 0.86), BLUE)]


def clear_selection_icon():
    frame = [(rect(0.1 + i * 0.22, 0.1, 0.22 + i * 0.22, 0.16), GREY) for i in range(4)]
    frame += [(rect(0.1 + i * 0.22, 0.84, 0.22 + i * 0.22, 0.9), GREY) for i in range(4)]
    frame += [(rect(0.1, 0.1 + i * 0.22, 0.16, 0.22 + i * 0.22), GREY) for i in range(4)]
    frame += [(rect(0.84, 0.1 + i * 0.22, 0.9, 0.22 + i * 0.22), GREY) for i in range(4)]
    return frame


def auto_tag_icon():
    star = (lambda x, y: (abs(x - 0.74) <= 0.04 and abs(y - 0.76) <= 0.2)
            or (abs(y - 0.76) <= 0.04 and abs(x - 0.74) <= 0.2)), BLUE
    return tag() + [star]


ICONS = {
    "addFile": lambda: page() + plus(),
    "addFolder": lambda: folder_icon() + plus(),
    "addSubfolder": lambda: shifted(folder_icon(), -0.06, -0.12) + folder_icon() + plus(),
    "saveAll": lambda: shifted(save_icon(), -0.08, -0.08) + shifted(save_icon(), 0.08, 0.08),
    "autoTag": auto_tag_icon,
    "removeFile": lambda: page() + minus(),
    "removeAllFiles": lambda: shifted(page(), -0.08, 0.0) + page(0.3, 0.08, 0.84, 0.92) + minus(),
    "play": lambda: [triangle(0.22, 0.85, 0.5, 0.38, GREEN)],
    "cut": cut_icon,
    "paste": paste_icon,
    "invertSelection": invert_icon,
    "clearSelection": clear_selection_icon,
    "revert": back_arrow,
    "revertTag": lambda: tag() + back_arrow(0.62, 0.7, 0.22),
    "removeTag": lambda: tag() + minus(0.7, 0.8, 0.2),
}

if __name__ == "__main__":
    write(os.path.join("app", "resources", "icons"), ICONS, (16, 24, 32))
