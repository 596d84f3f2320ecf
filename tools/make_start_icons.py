#!/usr/bin/env python3
"""Draws the icons of the tools and application menus and the start-up wizard's pictures
(see make_icons.py).

Run from the repository root: python3 tools/make_start_icons.py
"""
import math
import os

from make_icons import DARK, GREEN, BLUE, render, write
from make_shell_icons import image_icon, rect, ring

PAPER = (250, 250, 250)


def capitalize_icon():  # a capital A beside a small a
    def big_a(x, y):
        if not 0.15 <= y <= 0.85:
            return False
        half = 0.04 + 0.22 * (y - 0.15) / 0.7
        edge = abs(x - 0.32)
        return (half - 0.1 <= edge <= half) or (0.55 <= y <= 0.63 and edge <= half)

    def small_a(x, y):
        return (0.1 <= math.hypot(x - 0.74, y - 0.68) <= 0.17) or (0.87 <= x <= 0.93 and 0.5 <= y <= 0.85)

    return [(big_a, DARK), (small_a, BLUE)]


def right_icon():  # an arrow pointing right
    def arrow(x, y):
        return (0.12 <= x <= 0.6 and 0.42 <= y <= 0.58) or (0.5 <= x <= 0.9 and abs(y - 0.5) <= 0.9 - x)

    return [(arrow, GREEN)]


def check_picture():  # a green disc with a white tick
    def tick(x, y):
        down = abs((y - 0.52) - (x - 0.3)) <= 0.06 and 0.28 <= x <= 0.45
        up = abs((y - 0.67) + (x - 0.45) * 1.2) <= 0.07 and 0.42 <= x <= 0.74
        return down or up

    return [(ring(0.5, 0.5, 0.0, 0.45), GREEN), (tick, PAPER)]


ICONS = {"capitalize": capitalize_icon, "right": right_icon}

if __name__ == "__main__":
    write(os.path.join("app", "resources", "icons"), ICONS, (16, 24, 32))
    images = os.path.join("app", "resources", "images")
    os.makedirs(images, exist_ok=True)
    for name, shapes, size in (("image.png", image_icon, 192), ("check.png", check_picture, 128)):
        with open(os.path.join(images, name), "wb") as f:
            f.write(render(size, shapes()))
