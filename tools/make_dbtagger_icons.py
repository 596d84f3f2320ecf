#!/usr/bin/env python3
"""Draws the icons of the database tagger wizard (see make_icons.py).

Run from the repository root: python3 tools/make_dbtagger_icons.py
"""
import math
import os

from make_icons import DARK, GREEN, BLUE, write
from make_shell_icons import rect, ring

PALE = (200, 225, 250)


def globe():  # a ring with a meridian and two parallels
    def meridian(x, y):
        return abs(math.hypot((x - 0.5) / 0.45, (y - 0.5)) - 0.4) <= 0.04 and math.hypot(x - 0.5, y - 0.5) <= 0.42

    return [(ring(0.5, 0.5, 0.0, 0.42), PALE), (ring(0.5, 0.5, 0.34, 0.42), BLUE), (meridian, BLUE),
            (lambda x, y: abs(y - 0.5) <= 0.035 and math.hypot(x - 0.5, y - 0.5) <= 0.42, BLUE),
            (rect(0.47, 0.1, 0.53, 0.9), BLUE)]


def online_tag_icon():  # a tag in front of a globe
    def tag(x, y):
        return 0.08 <= y - 0.0 and 0.45 <= y <= 0.9 and 0.05 <= x <= 0.6 + (0.0 if y < 0.55 or y > 0.8 else 0.0) \
            and x <= 0.6 + 0.12 - abs(y - 0.675) * 0.53

    return globe() + [(tag, GREEN), (ring(0.5, 0.675, 0.0, 0.05), (250, 250, 250))]


ICONS = {"internet": globe, "onlineTag": online_tag_icon}

if __name__ == "__main__":
    write(os.path.join("app", "resources", "icons"), ICONS, (16, 24, 32))
