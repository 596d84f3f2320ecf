#!/usr/bin/env python3
"""Draws the icons of the artwork editor and its tools (see make_icons.py).

Run from the repository root: python3 tools/make_artwork_icons.py
"""
import math
import os

from make_icons import DARK, GREEN, RED, BLUE, write

GREY = (120, 120, 120)
YELLOW = (230, 180, 50)


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def frame(x0, y0, x1, y1, w):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1 and not (x0 + w < x < x1 - w and y0 + w < y < y1 - w)


def picture(x0=0.08, y0=0.18, x1=0.72, y1=0.78):
    """A framed picture: a sun and a hill."""
    w, h = x1 - x0, y1 - y0

    def sun(x, y):
        return math.hypot(x - (x0 + 0.7 * w), y - (y0 + 0.3 * h)) <= 0.1 * w

    def hill(x, y):
        return x0 < x < x1 and y < y1 and y > y1 - 0.45 * h + 0.3 * h * abs(x - (x0 + 0.35 * w)) / w * 2

    return [(frame(x0, y0, x1, y1, 0.06), DARK), (sun, YELLOW), (hill, GREEN)]


def plus(cx, cy, r, colour):
    return [(rect(cx - r, cy - r / 3, cx + r, cy + r / 3), colour), (rect(cx - r / 3, cy - r, cx + r / 3, cy + r), colour)]


def arrow_right(x0, x1, cy, colour):
    def shape(x, y):
        return (x0 <= x <= x1 - 0.15 and abs(y - cy) <= 0.05) or (x1 - 0.2 <= x <= x1 and abs(y - cy) <= x1 - x)

    return [(shape, colour)]


def add_image_icon():
    return picture() + plus(0.78, 0.76, 0.18, GREEN)


def save_image_icon():
    def down(x, y):
        return (0.72 <= x <= 0.84 and 0.45 <= y <= 0.75) or (0.75 <= y <= 0.95 and abs(x - 0.78) <= 0.95 - y)

    return picture() + [(down, BLUE)]




def resize_image_icon():
    def diagonal(x, y):
        return abs(x - y) <= 0.06 and 0.35 <= x <= 0.92

    def head(x, y):
        return x <= 0.95 and y <= 0.95 and x + y >= 1.55

    return picture(0.05, 0.05, 0.55, 0.55) + [(diagonal, BLUE), (head, BLUE)]


def convert_image_icon():
    return picture(0.05, 0.05, 0.5, 0.45) + arrow_right(0.3, 0.95, 0.72, BLUE)


def reorder_image_icon():
    def up(x, y):
        return (0.78 <= x <= 0.88 and 0.3 <= y <= 0.9) or (0.1 <= y <= 0.35 and abs(x - 0.83) <= y - 0.1)

    return picture(0.05, 0.18, 0.65, 0.78) + [(up, BLUE)]


def harddisc_icon():
    return [(rect(0.08, 0.3, 0.92, 0.72), GREY), (frame(0.08, 0.3, 0.92, 0.72, 0.05), DARK),
            (lambda x, y: math.hypot(x - 0.78, y - 0.51) <= 0.07, GREEN)]


def zoom_in_icon():
    def handle(x, y):
        u = (x + y - 1.3) / math.sqrt(2)
        v = (x - y) / math.sqrt(2)
        return 0 <= u <= 0.32 and abs(v) <= 0.07

    return [(lambda x, y: 0.2 <= math.hypot(x - 0.4, y - 0.4) <= 0.3, DARK), (handle, DARK)] + plus(0.4, 0.4, 0.12, BLUE)


def drag_drop_icon():
    def cursor(x, y):
        return 0.45 <= x <= 0.95 and 0.45 <= y <= 0.95 and y - 0.45 >= (x - 0.45) * 0.5 and x - 0.45 >= (y - 0.45) * 0.5

    return picture(0.05, 0.05, 0.6, 0.55) + [(cursor, DARK)]


def right_icon():  # the mirror of "left": a blue arrow
    def shape(x, y):
        return (0.15 <= x <= 0.6 and abs(y - 0.5) <= 0.07) or (0.5 <= x <= 0.88 and abs(y - 0.5) <= 0.88 - x)

    return [(shape, BLUE)]


ICONS = {
    "addImage": add_image_icon,
    "saveImage": save_image_icon,
    "resizeImage": resize_image_icon,
    "convertImage": convert_image_icon,
    "reorderImage": reorder_image_icon,
    "harddisc": harddisc_icon,
    "zoomIn": zoom_in_icon,
    "dragDrop": drag_drop_icon,
    "right": right_icon,
}

if __name__ == "__main__":
    write(os.path.join("app", "resources", "icons"), ICONS, (16, 24, 32))
