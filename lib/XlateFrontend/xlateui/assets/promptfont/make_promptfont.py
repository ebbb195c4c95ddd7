#!/usr/bin/env python3
"""Builds promptfont.ttf, the UI's prompt glyph font: key caps, pad buttons,
sticks, triggers and arrows at the code points the input layer's display
texts use. The shapes are drawn here; letters and digits inside them (and
the plain ones) are outlines of the packaged Inter face (SIL Open Font
Licence), scaled into place.

Usage: make_promptfont.py --letters Inter-roman.var.ttf --output promptfont.ttf
"""
import argparse
import math
import os
import sys

import fontforge
import psMat

EM = 1000
ASCENT = 800
DESCENT = 200
STROKE = 56
CAP_BOTTOM, CAP_TOP = -120, 720
CENTRE_Y = (CAP_BOTTOM + CAP_TOP) / 2
SQUARE, WIDE = 1000, 1500


class Letters:
    """Outlines of the letter face, scaled and placed."""

    def __init__(self, path):
        # fontforge reports the face's device tables on stderr as it opens
        # it; they do not touch the outlines.
        saved = os.dup(2)
        quiet = os.open(os.devnull, os.O_WRONLY)
        os.dup2(quiet, 2)
        try:
            self.face = fontforge.open(path)
        finally:
            os.dup2(saved, 2)
            os.close(quiet)
            os.close(saved)
        self.cap_height = self.face[ord("H")].boundingBox()[3]

    def layer(self, char):
        layer = self.face[ord(char)].foreground.dup()
        layer.is_quadratic = False
        # Variable outlines overlap; the union keeps the counters open.
        layer.removeOverlap()
        return layer, self.face[ord(char)].width

    def width(self, text):
        return sum(self.face[ord(c)].width for c in text)

    def draw(self, glyph, text, cx, cy, cap, max_width):
        """Draws text with capitals `cap` units tall centred on (cx, cy)."""
        scale = cap / self.cap_height
        if self.width(text) * scale > max_width:
            scale = max_width / self.width(text)
        x = cx - self.width(text) * scale / 2
        baseline = cy - self.cap_height * scale / 2
        target = glyph.foreground
        for char in text:
            layer, advance = self.layer(char)
            layer.transform(psMat.compose(psMat.scale(scale), psMat.translate(x, baseline)))
            target += layer
            x += advance * scale
        glyph.foreground = target


def rounded_rect(pen, x0, y0, x1, y1, r):
    r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)
    k = r * 0.5523  # a quarter circle as one cubic
    pen.moveTo((x0 + r, y0))
    pen.lineTo((x1 - r, y0))
    pen.curveTo((x1 - r + k, y0), (x1, y0 + r - k), (x1, y0 + r))
    pen.lineTo((x1, y1 - r))
    pen.curveTo((x1, y1 - r + k), (x1 - r + k, y1), (x1 - r, y1))
    pen.lineTo((x0 + r, y1))
    pen.curveTo((x0 + r - k, y1), (x0, y1 - r + k), (x0, y1 - r))
    pen.lineTo((x0, y0 + r))
    pen.curveTo((x0, y0 + r - k), (x0 + r - k, y0), (x0 + r, y0))
    pen.closePath()


def circle(pen, cx, cy, r):
    rounded_rect(pen, cx - r, cy - r, cx + r, cy + r, r)


def polygon(pen, points):
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()


def triangle(pen, cx, cy, size, direction):
    """A filled triangle pointing right, left, up or down."""
    angle = {"right": 0, "up": 90, "left": 180, "down": 270}[direction]
    points = []
    for a in (0, 120, 240):
        t = math.radians(angle + a)
        points.append((cx + size * math.cos(t), cy + size * math.sin(t)))
    polygon(pen, points)


def key_cap(pen, width):
    rounded_rect(pen, 60, CAP_BOTTOM, width - 60, CAP_TOP, 120)
    rounded_rect(pen, 60 + STROKE, CAP_BOTTOM + STROKE, width - 60 - STROKE, CAP_TOP - STROKE, 120 - STROKE)


def ring(pen, cx, cy, r):
    circle(pen, cx, cy, r)
    circle(pen, cx, cy, r - STROKE)


def cross(pen, cx, cy, arm, half):
    """A D-pad: a plus of arms `arm` long from the centre, `half` wide."""
    def plus(a, h):
        polygon(pen, [(cx - h, cy - a), (cx + h, cy - a), (cx + h, cy - h), (cx + a, cy - h), (cx + a, cy + h),
                      (cx + h, cy + h), (cx + h, cy + a), (cx - h, cy + a), (cx - h, cy + h), (cx - a, cy + h),
                      (cx - a, cy - h), (cx - h, cy - h)])
    plus(arm, half)
    plus(arm - STROKE, half - STROKE)


# Named keys: their caps carry a short name.
NAMED_KEYS = {
    0x2429: "Shift", 0x242B: "Tab", 0x242C: "Caps", 0x242D: "Bksp", 0x242E: "Enter", 0x242F: "Esc",
    0x2430: "PrtSc", 0x2431: "ScrLk", 0x2432: "Pause", 0x2433: "NumLk", 0x2434: "Ins", 0x2435: "Home",
    0x2436: "PgUp", 0x2437: "Del", 0x2438: "End", 0x2439: "PgDn", 0x243A: "Space",
}
ARROW_KEYS = {0x23F4: "left", 0x23F5: "right", 0x23F6: "up", 0x23F7: "down"}
FACE_BUTTONS = {0x21A7: "A", 0x21A6: "B", 0x21A4: "X", 0x21A5: "Y"}
DPAD = {0x219F: "up", 0x21A1: "down", 0x219E: "left", 0x21A0: "right"}
STICK_CLICKS = {0x21BA: "L3", 0x21BB: "R3"}
SHOULDERS = {0x2198: "LB", 0x2199: "RB"}
SMALL_BUTTONS = {0x21E5: "M", 0x2276: "P1", 0x2277: "P2", 0x2278: "P3", 0x2279: "P4"}
# Stick directions: SDL's positive y points down.
STICK_AXES = {
    0x21C0: ("L", "right"), 0x21BC: ("L", "left"), 0x21C2: ("L", "down"), 0x21BE: ("L", "up"),
    0x21C1: ("R", "right"), 0x21BD: ("R", "left"), 0x21C3: ("R", "down"), 0x21BF: ("R", "up"),
}
TRIGGERS = {0x2196: ("LT", True), 0x2197: ("RT", True), 0x21DC: ("LT", False), 0x21DD: ("RT", False)}


ADVANCES = {}


def new_glyph(font, code_point, width):
    glyph = font.createChar(code_point, "uni%04X" % code_point)
    ADVANCES[glyph.glyphname] = width
    return glyph


def build(font, letters):
    for i, char in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZ"):
        g = new_glyph(font, 0xFF21 + i, SQUARE)
        key_cap(g.glyphPen(), SQUARE)
        letters.draw(g, char, SQUARE / 2, CENTRE_Y, 380, 640)
    for i in range(10):
        g = new_glyph(font, 0xFF10 + i, SQUARE)
        key_cap(g.glyphPen(), SQUARE)
        letters.draw(g, str(i), SQUARE / 2, CENTRE_Y, 380, 640)
    for i in range(12):
        g = new_glyph(font, 0x2460 + i, SQUARE)
        key_cap(g.glyphPen(), SQUARE)
        letters.draw(g, "F%d" % (i + 1), SQUARE / 2, CENTRE_Y, 300, 680)
    for code_point, name in NAMED_KEYS.items():
        g = new_glyph(font, code_point, WIDE)
        key_cap(g.glyphPen(), WIDE)
        letters.draw(g, name, WIDE / 2, CENTRE_Y, 260, WIDE - 340)
    for code_point, direction in ARROW_KEYS.items():
        g = new_glyph(font, code_point, SQUARE)
        pen = g.glyphPen()
        key_cap(pen, SQUARE)
        triangle(pen, SQUARE / 2, CENTRE_Y, 230, direction)
    for code_point, char in FACE_BUTTONS.items():
        g = new_glyph(font, code_point, SQUARE)
        ring(g.glyphPen(), SQUARE / 2, CENTRE_Y, 420)
        letters.draw(g, char, SQUARE / 2, CENTRE_Y, 360, 500)
    g = new_glyph(font, 0x21FA, SQUARE)  # back
    pen = g.glyphPen()
    ring(pen, SQUARE / 2, CENTRE_Y, 420)
    triangle(pen, SQUARE / 2 - 20, CENTRE_Y, 190, "left")
    g = new_glyph(font, 0x21F9, SQUARE)  # guide
    pen = g.glyphPen()
    ring(pen, SQUARE / 2, CENTRE_Y, 420)
    circle(pen, SQUARE / 2, CENTRE_Y, 220)
    g = new_glyph(font, 0x21FB, SQUARE)  # start: three bars
    pen = g.glyphPen()
    ring(pen, SQUARE / 2, CENTRE_Y, 420)
    for dy in (-140, 0, 140):
        rounded_rect(pen, SQUARE / 2 - 200, CENTRE_Y + dy - 35, SQUARE / 2 + 200, CENTRE_Y + dy + 35, 30)
    for code_point, label in STICK_CLICKS.items():
        g = new_glyph(font, code_point, SQUARE)
        pen = g.glyphPen()
        ring(pen, SQUARE / 2, CENTRE_Y, 420)
        ring(pen, SQUARE / 2, CENTRE_Y, 330)
        letters.draw(g, label, SQUARE / 2, CENTRE_Y, 260, 380)
    for code_point, label in SHOULDERS.items():
        g = new_glyph(font, code_point, WIDE)
        pen = g.glyphPen()
        rounded_rect(pen, 60, CENTRE_Y - 260, WIDE - 60, CENTRE_Y + 260, 200)
        rounded_rect(pen, 60 + STROKE, CENTRE_Y - 260 + STROKE, WIDE - 60 - STROKE, CENTRE_Y + 260 - STROKE,
                     200 - STROKE)
        letters.draw(g, label, WIDE / 2, CENTRE_Y, 300, WIDE - 500)
    for code_point, label in SMALL_BUTTONS.items():
        g = new_glyph(font, code_point, SQUARE)
        key_cap(g.glyphPen(), SQUARE)
        letters.draw(g, label, SQUARE / 2, CENTRE_Y, 340, 640)
    g = new_glyph(font, 0x21E7, WIDE)  # touchpad
    pen = g.glyphPen()
    rounded_rect(pen, 60, CENTRE_Y - 300, WIDE - 60, CENTRE_Y + 300, 80)
    rounded_rect(pen, 60 + STROKE, CENTRE_Y - 300 + STROKE, WIDE - 60 - STROKE, CENTRE_Y + 300 - STROKE, 80 - STROKE)
    circle(pen, WIDE / 2, CENTRE_Y, 90)
    for code_point, direction in DPAD.items():
        g = new_glyph(font, code_point, SQUARE)
        pen = g.glyphPen()
        cross(pen, SQUARE / 2, CENTRE_Y, 430, 150)
        offset = {"right": (260, 0), "left": (-260, 0), "up": (0, 260), "down": (0, -260)}[direction]
        triangle(pen, SQUARE / 2 + offset[0], CENTRE_Y + offset[1], 95, direction)
    for code_point, (stick, direction) in STICK_AXES.items():
        g = new_glyph(font, code_point, SQUARE)
        pen = g.glyphPen()
        ring(pen, SQUARE / 2, CENTRE_Y, 420)
        offset = {"right": (250, 0), "left": (-250, 0), "up": (0, 250), "down": (0, -250)}[direction]
        triangle(pen, SQUARE / 2 + offset[0], CENTRE_Y + offset[1], 90, direction)
        letters.draw(g, stick, SQUARE / 2, CENTRE_Y, 230, 240)
    for code_point, (label, pressed) in TRIGGERS.items():
        g = new_glyph(font, code_point, SQUARE)
        pen = g.glyphPen()
        # A trigger: square below, round above.
        polygon_top = CAP_TOP - 40
        rounded_rect(pen, 120, CAP_BOTTOM, SQUARE - 120, polygon_top, 300)
        rounded_rect(pen, 120 + STROKE, CAP_BOTTOM + STROKE, SQUARE - 120 - STROKE, polygon_top - STROKE,
                     300 - STROKE)
        if pressed:
            letters.draw(g, label, SQUARE / 2, CENTRE_Y - 20, 260, 520)
        else:
            letters.draw(g, label, SQUARE / 2, CENTRE_Y + 90, 220, 520)
            triangle(pen, SQUARE / 2, CAP_BOTTOM + 150, 70, "down")
    # Plain letters and digits: the display texts spell a few names out.
    for char in "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-":
        layer, advance = letters.layer(char)
        scale = EM / letters.face.em
        layer.transform(psMat.scale(scale))
        g = new_glyph(font, ord(char), int(round(advance * scale)))
        g.foreground = layer
    new_glyph(font, 0x20, 280)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--letters", required=True, help="the face the letters and digits come from")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    if not os.path.isfile(args.letters):
        sys.exit("make_promptfont: the letter face %s is missing (install fonts-inter-variable)" % args.letters)
    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.em = EM
    font.ascent = ASCENT
    font.descent = DESCENT
    font.familyname = "promptfont"
    font.fontname = "promptfont-Regular"
    font.fullname = "promptfont Regular"
    font.weight = "Regular"
    font.os2_weight = 400
    font.copyright = "Drawn for this program; letters from Inter (SIL Open Font Licence 1.1)"
    font.version = "1.0"
    notdef = font.createChar(-1, ".notdef")
    ADVANCES[".notdef"] = 600
    pen = notdef.glyphPen()
    rounded_rect(pen, 60, 0, 540, 700, 0)
    rounded_rect(pen, 60 + STROKE, STROKE, 540 - STROKE, 700 - STROKE, 0)
    pen = None
    build(font, Letters(args.letters))
    # The shapes nest without touching: outer contours clockwise, each
    # contour inside one the other way.
    for glyph in font.glyphs():
        glyph.correctDirection()
        glyph.round()
    # Drawing with a pen resets the advance, so advances are set last (and
    # the empty space glyph only counts once it has one).
    for name, width in ADVANCES.items():
        font[name].width = width
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    font.generate(args.output, flags=("opentype",))


if __name__ == "__main__":
    main()
