#!/usr/bin/env python3
"""Authoring aid: writes the game's SVG sources into art/ and the picture and
sound list into resources/manifest.json.

The SVG files under art/ are the sources that regenerate.sh rasterises; this
script is how most of them were first written, one function per picture, so
that families (kernels, buttons and their pressed faces, plates) share one
drawing. Re-run it after changing a family or a size here; edit an SVG by hand
for a one-off touch (and then keep the change here too, or it is overwritten).

The cob kernels' sizes and offsets below mirror items/items.cpp: the cob
picture draws one slot per kernel from them.
"""

import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from artkit import *  # noqa: E402,F403

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ART = os.path.join(ROOT, "art")
PICTURES = []  # (path, w, h)


def picture(path, w, h, note=""):
    def wrap(fn):
        svg = Svg(w, h, note or fn.__doc__ or "")
        fn(svg)
        svg.save(os.path.join(ART, path[:-4] + ".svg"))
        PICTURES.append((path, w, h))
        return fn
    return wrap


def each(paths_sizes, note=""):
    """Register one drawing function for several pictures (a family)."""
    def wrap(fn):
        for args in paths_sizes:
            path, w, h = args[:3]
            svg = Svg(w, h, note or fn.__doc__ or "")
            fn(svg, *args[3:])
            svg.save(os.path.join(ART, path[:-4] + ".svg"))
            PICTURES.append((path, w, h))
        return fn
    return wrap


# ---------------------------------------------------------------------------
# Glyphs, in a 24 x 24 box, drawn white with an outline in the button's tone.
GLYPHS = {
    "left": '<polygon points="2.5,12 12,3.5 12,8.5 21,8.5 21,15.5 12,15.5 12,20.5"/>',
    "right": '<polygon points="21.5,12 12,3.5 12,8.5 3,8.5 3,15.5 12,15.5 12,20.5"/>',
    "home": '<path d="M12 2.5 L22.5 11.5 L19.5 11.5 L19.5 21 L14.5 21 L14.5 15 L9.5 15 L9.5 21 L4.5 21 L4.5 11.5 L1.5 11.5 Z"/>',
    "camera": '<path d="M7.5 6.5 L9 4 L15 4 L16.5 6.5 L20 6.5 Q22 6.5 22 8.5 L22 18.5 Q22 20.5 20 20.5 L4 20.5 Q2 20.5 2 18.5 L2 8.5 Q2 6.5 4 6.5 Z"/>',
    "puzzle": '<path d="M3.5 7 L8.8 7 A2.7 2.7 0 1 1 14.2 7 L19.5 7 L19.5 11.3 A2.7 2.7 0 1 1 19.5 16.7 L19.5 21 L3.5 21 Z"/>',
    "speaker": '<path d="M2.5 9 L7.5 9 L13.5 3.5 L13.5 20.5 L7.5 15 L2.5 15 Z"/>',
    "play": '<polygon points="7,3.5 20.5,12 7,20.5"/>',
    "close": '<path d="M5 8.2 L8.2 5 L12 8.8 L15.8 5 L19 8.2 L15.2 12 L19 15.8 L15.8 19 L12 15.2 L8.2 19 L5 15.8 L8.8 12 Z"/>',
}


def glyph(svg, name, cx, cy, size, tone, extra=""):
    s = size / 24.0
    outline = line(tone)
    body = GLYPHS[name]
    g = ('<g transform="translate(%s %s) scale(%s) translate(-12 -12)" fill="#FFFFFF" stroke="%s" '
         'stroke-width="%s" stroke-linejoin="round" stroke-linecap="round">%s%s</g>'
         % (f(cx), f(cy), f(s), outline, f(1.6 / s * 0.9 if s < 1 else 1.5), body, extra))
    svg.add(g)


def glyph_extra(name, tone):
    if name == "camera":
        return ('<circle cx="12" cy="13.5" r="4.6" fill="%s"/><circle cx="12" cy="13.5" r="2" '
                'fill="#FFFFFF" stroke="none"/><circle cx="18.5" cy="9.5" r="1" fill="%s" stroke="none"/>'
                % (tone, tone))
    if name == "speaker_on":
        return ('<path d="M16.5 8.5 Q18.5 12 16.5 15.5" fill="none" stroke-width="2.2"/>'
                '<path d="M19 6 Q22.5 12 19 18" fill="none" stroke-width="2.2"/>')
    if name == "speaker_off":
        return ('<path d="M16 8.5 L22 15.5 M22 8.5 L16 15.5" fill="none" stroke="#FFFFFF" stroke-width="2.6"/>')
    return ""


def button_face(svg, base, glyph_name, pressed, shape="auto", glyph_size=None, extra=None,
                margin=1.5):
    """A round, cheerful button. The pressed face is a shade darker, loses its
    highlight and carries its glyph 2 points lower, so a finger sees it go in."""
    w, h = svg.w, svg.h
    tone = shade(base, 0.16) if pressed else base
    m = margin
    if shape == "auto":
        shape = "circle" if w == h else "rect"
    depth = 1.5 if pressed else 3.5
    r = min(w, h) / 2 - m
    if shape == "circle":
        cx, cy = w / 2, h / 2
        svg.add(el("circle", cx=cx, cy=cy + depth * 0.5, r=r, fill=shade(tone, 0.35)))
        svg.add(el("circle", cx=cx, cy=cy - depth * 0.5, r=r - depth * 0.5,
                   fill=svg.lit(tone, 0.12 if pressed else 0.4, 0.1),
                   stroke=line(tone), stroke_width=2))
        if not pressed:
            svg.gloss(cx - r * 0.32, cy - r * 0.42, r * 0.42, r * 0.2, 0.55)
    else:
        rx = (h - 2 * m) * 0.36
        svg.add(el("rect", x=m, y=m + depth, width=w - 2 * m, height=h - 2 * m - depth, rx=rx,
                   fill=shade(tone, 0.35)))
        svg.add(el("rect", x=m, y=m, width=w - 2 * m, height=h - 2 * m - depth, rx=rx,
                   fill=svg.lit(tone, 0.12 if pressed else 0.4, 0.1),
                   stroke=line(tone), stroke_width=2))
        if not pressed:
            svg.gloss(w * 0.3, h * 0.22, w * 0.22, h * 0.1, 0.5, rot=-8)
    if glyph_name:
        gs = glyph_size or min(w, h) * 0.56
        gy = h / 2 - depth * 0.5 + (2 if pressed else 0)
        glyph(svg, glyph_name, w / 2, gy, gs, tone, extra or "")
    return tone


BUTTONS = [
    ("button_back_%s.png", 50, 50, NAV, "left"),
    ("button_next_%s.png", 50, 50, GO, "right"),
    ("button_minigame_%s.png", 55, 50, ACTION, "puzzle"),
    ("button_photo_%s.png", 55, 50, ACTION, "camera"),
    ("button_home_%s.png", 55, 50, NAV, "home"),
]
for _name, _w, _h, _base, _g in BUTTONS:
    for _state in ("11", "12"):
        @picture(_name % _state, _w, _h, "game scene button, %s face" % ("pressed" if _state == "12" else "normal"))
        def _b(svg, base=_base, g=_g, pressed=(_state == "12")):
            tone = shade(base, 0.16) if pressed else base
            button_face(svg, base, g, pressed, extra=glyph_extra(g, tone))


@picture("menu/button_start.png", 97, 97, "the menu's big start button")
def start_button(svg):
    cx = cy = 48.5
    svg.add(el("circle", cx=cx, cy=cy, r=47, fill=light(SUN, 0.3), stroke=line(SUN), stroke_width=2))
    for i in range(12):
        a = math.radians(i * 30 - 75)
        svg.add(el("circle", cx=cx + 41 * math.cos(a), cy=cy + 41 * math.sin(a), r=3.2,
                   fill=WHITE, opacity=0.9))
    svg.add(el("circle", cx=cx, cy=cy + 2.5, r=36, fill=shade(GO, 0.35)))
    svg.add(el("circle", cx=cx, cy=cy - 1, r=35, fill=svg.lit(GO, 0.45, 0.1), stroke=line(GO), stroke_width=2))
    svg.gloss(cx - 12, cy - 17, 15, 7, 0.55)
    glyph(svg, "play", cx + 3, cy - 1, 44, GO)


for _state in ("11", "12"):
    @picture("menu/button_sound_%s.png" % _state, 55, 55,
             "music toggle: on face (11) and off face (12)")
    def _snd(svg, off=(_state == "12")):
        tone = shade(NAV, 0.16) if off else NAV
        button_face(svg, NAV, "speaker", off, glyph_size=30,
                    extra=glyph_extra("speaker_off" if off else "speaker_on", tone))


for _kind, _g in (("close", "close"), ):
    for _state in ("11", "12"):
        @picture("menu_close_%s.png" % _state, 44, 44, "close button of windows")
        def _cl(svg, pressed=(_state == "12")):
            button_face(svg, CHERRY, "close", pressed, glyph_size=26)


for _kind, _g in (("back", "left"), ("next", "right")):
    for _state in ("11", "12"):
        @picture("menu_%s_%s.png" % (_kind, _state), 40, 57, "page arrow of the item menu")
        def _arrow(svg, g=_g, pressed=(_state == "12")):
            button_face(svg, ACTION, g, pressed, shape="rect", glyph_size=30)


for _state in ("11", "12"):
    @picture("topmenu_icobg_%s.png" % _state, 60, 60, "selector bar icon background")
    def _tib(svg, pressed=(_state == "12")):
        tone = shade(CREAM, 0.1) if pressed else CREAM
        d = 1.5 if pressed else 3
        svg.add(el("rect", x=3, y=3 + d, width=54, height=54 - d, rx=16, fill=shade(BUTTER, 0.3)))
        svg.add(el("rect", x=3, y=3, width=54, height=54 - d, rx=16, fill=svg.lit(tone, 0.5, 0.06),
                   stroke=line(BUTTER), stroke_width=2))
        if not pressed:
            svg.gloss(20, 12, 12, 4, 0.7, rot=-10)

    @picture("menu_icobg_%s.png" % _state, 120, 120, "item menu slot background")
    def _mib(svg, pressed=(_state == "12")):
        tone = shade(WHITE, 0.08) if pressed else WHITE
        d = 2.5 if pressed else 5
        svg.add(el("rect", x=4, y=4 + d, width=112, height=112 - d, rx=26, fill=shade(BUTTER, 0.35)))
        svg.add(el("rect", x=4, y=4, width=112, height=112 - d, rx=26, fill=svg.lit(tone, 0.4, 0.05),
                   stroke=line(BUTTER), stroke_width=2.5))
        svg.add(el("rect", x=11, y=11, width=98, height=98 - d - 2, rx=20, fill="none",
                   stroke=BUTTER, stroke_width=2, stroke_dasharray="5 5", opacity=0.9))
        if not pressed:
            svg.gloss(36, 20, 20, 6, 0.6, rot=-8)


LEVELS = {1: (2, 3), 2: (3, 4), 3: (4, 5)}
for _lvl, (_c, _r) in LEVELS.items():
    for _state, _kind in (("1", "normal"), ("3", "pressed"), ("4", "selected")):
        @picture("minigame_button_%d%s.png" % (_lvl, _state), 82, 46,
                 "puzzle level button (%s)" % _kind)
        def _lv(svg, cols=_c, rows=_r, kind=_kind, lvl=_lvl):
            base = GO if kind == "selected" else ACTION
            pressed = kind == "pressed"
            tone = button_face(svg, base, None, pressed)
            dy = 2 if pressed else 0
            # a small picture of the grid, then its size in words
            gx, gy, gw, gh = 10, 8 + dy, 22, 26
            svg.add(el("rect", x=gx, y=gy, width=gw, height=gh, rx=3, fill=WHITE, stroke=line(tone),
                       stroke_width=1.2))
            for i in range(1, cols):
                x = gx + gw * i / cols
                svg.add(el("line", x1=x, y1=gy, x2=x, y2=gy + gh, stroke=tone, stroke_width=1.2))
            for j in range(1, rows):
                y = gy + gh * j / rows
                svg.add(el("line", x1=gx, y1=y, x2=gx + gw, y2=y, stroke=tone, stroke_width=1.2))
            svg.label(57, 29 + dy, "%d&#215;%d" % (cols, rows), 17, outline=line(tone), sw=3, shadow=False)
            if kind == "selected":
                svg.add(el("polygon", points=pts(star_points(74, 9, 7, 3)), fill=SUN,
                           stroke=line(SUN), stroke_width=1.2, stroke_linejoin="round"))


# ---------------------------------------------------------------------------
# Panels and frames

def wood_panel(svg, x, y, w, h, rx, base=WOOD, inner=CREAM, band=7):
    svg.add(el("rect", x=x, y=y + 3, width=w, height=h - 3, rx=rx, fill=shade(base, 0.35)))
    svg.add(el("rect", x=x, y=y, width=w, height=h - 3, rx=rx, fill=svg.lit(base, 0.3, 0.12),
               stroke=line(base), stroke_width=2))
    svg.add(el("rect", x=x + band, y=y + band, width=w - 2 * band, height=h - 3 - 2 * band,
               rx=max(2, rx - band), fill=svg.lit(inner, 0.5, 0.05), stroke=shade(base, 0.2),
               stroke_width=1.5))


@picture("topmenu_bg.png", 304, 64, "selector bar background")
def topmenu_bg(svg):
    wood_panel(svg, 2, 2, 300, 60, 24, band=6)
    svg.gloss(70, 9, 50, 2.5, 0.5, rot=0)


@picture("menu_bg.png", 305, 335, "item menu window")
def menu_bg(svg):
    svg.soft_shadow(156, 170, 146, 158, 0.25, 4)
    wood_panel(svg, 3, 3, 297, 327, 34, band=10)
    # a soft dotted pattern on the paper
    for j in range(8):
        for i in range(7):
            x = 36 + i * 39 + (19 if j % 2 else 0)
            y = 40 + j * 38
            if x < 280 and y < 305:
                svg.add(el("circle", cx=x, cy=y, r=3, fill=BUTTER, opacity=0.9))
    svg.gloss(90, 10, 70, 3, 0.45, rot=0)


@picture("window_corner_1.png", 40, 40, "puzzle window frame: top-left corner (turned for the others)")
def window_corner(svg):
    # The frame band fills the piece; its outer corner is rounded.
    d = "M40 0 L22 0 Q0 0 0 22 L0 40 L40 40 Z"
    svg.add(el("path", d=d, fill=svg.vgrad([(0, light(WOOD, 0.25)), (1, WOOD)], x2=1, y2=1)))
    svg.add(el("path", d="M40 1 L22 1 Q1 1 1 22 L1 40", fill="none", stroke=line(WOOD), stroke_width=2))
    svg.add(el("path", d="M40 8 L24 8 Q8 8 8 24 L8 40", fill="none", stroke=light(WOOD, 0.45), stroke_width=2,
               opacity=0.8))
    svg.add(el("path", d="M40 34 L34 34 L34 40", fill="none", stroke=shade(WOOD, 0.3), stroke_width=3))


@picture("window_edge_1.png", 40, 40, "puzzle window frame: top edge (uniform along x)")
def window_edge(svg):
    svg.add(el("rect", x=0, y=0, width=40, height=40,
               fill=svg.vgrad([(0, light(WOOD, 0.25)), (1, WOOD)])))
    svg.add(el("rect", x=0, y=0, width=40, height=2, fill=line(WOOD)))
    svg.add(el("rect", x=0, y=7, width=40, height=2, fill=light(WOOD, 0.45), opacity=0.8))
    svg.add(el("rect", x=0, y=32.5, width=40, height=3, fill=shade(WOOD, 0.3)))


@picture("window_main_1.png", 40, 40, "puzzle window backing, stretched under the tiles")
def window_main(svg):
    svg.add(el("rect", x=0, y=0, width=40, height=40, fill=light(WOOD_DARK, 0.15)))


@picture("tile_corner_1.png", 20, 20, "puzzle tile frame: top-left corner")
def tile_corner(svg):
    svg.add(el("path", d="M0 0 L20 0 L20 2.5 L8 2.5 Q2.5 2.5 2.5 8 L2.5 20 L0 20 Z", fill=WHITE, opacity=0.95))
    svg.add(el("path", d="M20 2.5 L8 2.5 Q2.5 2.5 2.5 8 L2.5 20", fill="none", stroke=shade(CREAM, 0.25),
               stroke_width=0.8))


@picture("tile_edge_1.png", 20, 20, "puzzle tile frame: top edge (uniform along x)")
def tile_edge(svg):
    svg.add(el("rect", x=0, y=0, width=20, height=2.5, fill=WHITE, opacity=0.95))
    svg.add(el("rect", x=0, y=2.5, width=20, height=0.8, fill=shade(CREAM, 0.25)))


@picture("border1.png", 570, 60, "backing behind the ad banner along the top edge")
def border1(svg):
    svg.add(el("rect", x=0, y=0, width=570, height=60, fill=svg.vgrad([(0, light(WOOD, 0.2)), (1, WOOD)])))
    for i in range(0, 570, 30):
        svg.add(el("rect", x=i, y=0, width=15, height=56, fill=light(WOOD, 0.3), opacity=0.35))
    svg.add(el("rect", x=0, y=55, width=570, height=5, fill=line(WOOD)))


@picture("menu/crosspromotion_bg.png", 360, 118, "strip of the maker's other games")
def crosspromo_bg(svg):
    svg.add(el("path", d="M0 22 Q180 4 360 22 L360 118 L0 118 Z", fill=shade(WOOD, 0.3)))
    svg.add(el("path", d="M0 18 Q180 0 360 18 L360 118 L0 118 Z",
               fill=svg.vgrad([(0, light(WOOD, 0.3)), (0.5, WOOD), (1, shade(WOOD, 0.1))])))
    svg.add(el("path", d="M0 18 Q180 0 360 18", fill="none", stroke=line(WOOD), stroke_width=2))
    svg.add(el("path", d="M0 26 Q180 8 360 26", fill="none", stroke=light(WOOD, 0.45), stroke_width=2))
    for i in range(12):
        x = 15 + i * 30
        svg.add(el("path", d="M%s 60 q6 -3 12 0" % f(x), fill="none", stroke=shade(WOOD, 0.15),
                   stroke_width=1.5, opacity=0.6))
    svg.add(el("rect", x=0, y=104, width=360, height=14, fill=shade(WOOD, 0.2)))


@picture("menu/crosspromotion_dot.png", 16, 16, "loading dot")
def promo_dot(svg):
    svg.add(el("circle", cx=8, cy=8, r=6.5, fill=svg.lit(SUN, 0.5, 0.1), stroke=line(SUN), stroke_width=1.5))
    svg.gloss(6, 5.5, 2.5, 1.3, 0.7)


@picture("menu/firstscreen_download_more.png", 119, 11, "caption above the strip")
def more_games(svg):
    svg.label(59.5, 9.3, "More games", 10.5, outline=shade(WOOD_DARK, 0.25), sw=2.4, shadow=False, spacing=0.4)


@picture("menu/privacy.png", 93, 27, "privacy policy link")
def privacy(svg):
    svg.add(el("rect", x=1.5, y=3, width=90, height=22.5, rx=11, fill=shade(LILAC, 0.35)))
    svg.add(el("rect", x=1.5, y=1.5, width=90, height=22.5, rx=11, fill=svg.lit(LILAC, 0.35, 0.1),
               stroke=line(LILAC), stroke_width=1.5))
    svg.label(46.5, 17.5, "Privacy", 12, outline=line(LILAC), sw=2.2, shadow=False)


@each([("colored_dot_1.png", 10, 10, POPPED), ("colored_dot_2.png", 10, 10, CARAMEL)],
      "a crumb burst from a bite")
def crumb(svg, c):
    svg.add(el("path", d=blob_path(5, 5, 3.6, 3, 0.3, 0.4), fill=svg.lit(c, 0.3, 0.15),
               stroke=line(c), stroke_width=1))


@picture("eat_shape.png", 40, 33, "bite mark: its opaque area is cut out of the dish")
def eat_shape(svg):
    # A bitten-out hole with a scalloped rim: one round notch for every tooth.
    p = []
    n = 126
    teeth = 9
    for i in range(n):
        a = 2 * math.pi * i / n
        r = 0.84 + 0.16 * abs(math.sin(a * teeth / 2))
        p.append((20 + 19 * r * math.cos(a), 16.5 + 15.5 * r * math.sin(a)))
    d = "M" + " L".join("%s,%s" % (f(float(x)), f(float(y))) for x, y in p) + " Z"
    svg.add('<path d="%s" fill="#7A4A2A"/>' % d)


# ---------------------------------------------------------------------------
# Corn: kernels on the cob, the bare cob with its slots, loose and popped corn

# (file, w, h, offset_x, offset_y, column, row y) mirrors items/items.cpp
BOTTOM = [(29, 34, 0, 0.5), (31, 34, 0, 0.5), (32, 34, 0, -0.5), (33, 33, 0, -1), (34, 32, 0, -1.5),
          (35, 30, 0, -2), (29, 34, 0, 0), (28, 35, 0, -1), (36, 29, 0, -3.5), (27, 27, -8, -4),
          (28, 35, 0, -3)]
TOP = [(25, 25, 0, 6), (25, 26, 0, 5.5), (26, 26, 0, 5.5), (26, 25, 0, 6), (25, 25, 0, 6), (25, 24, 0, 6.5),
       (24, 24, 0, 7), (23, 23, -2, 8), (24, 23, 0, 7.5), (22, 22, 2, 9), (20, 20, -7, 11)]
MIDDLE = [(28, 30, 0, 0), (28, 30, 0, 0), (28, 29, 0, 0), (27, 30, 0, 0), (27, 29, 0, -0.5), (27, 28, 0, -0.5),
          (27, 29, 0, 0), (26, 28, 1, 0), (25, 26, -2, -1), (22, 22, -9, -2), (25, 27, 3, 0)]
BOTTOM_COLS = [4, 5, 6, 7, 8, 9, 3, 2, 10, 11, 1]
TOP_COLS = [8, 7, 6, 5, 4, 3, 9, 10, 2, 1, 11]
MIDDLE_COLS = [6, 7, 5, 4, 8, 9, 3, 2, 10, 11, 1]
COB_X, COB_Y = 160, 200          # bottom centre of the cob picture on screen
COB_W, COB_H = 250, 70


def kernel_slots():
    """Centre (in cob-picture coordinates), size and name of every kernel."""
    left, top = COB_X - COB_W / 2, COB_Y - COB_H
    out = []
    for i, (w, h, ox, oy) in enumerate(BOTTOM):
        c = BOTTOM_COLS[i]
        out.append(("bottom_%d" % (i + 1), COB_X - 126 + 22 * c + ox - left, COB_Y - 8 + oy - top, w, h))
    for i, (w, h, ox, oy) in enumerate(TOP):
        c = TOP_COLS[i]
        out.append(("top_%d" % (i + 1), COB_X - 124 + 21 * c + ox - left, COB_Y - 60 + oy - top, w, h))
    for i, (w, h, ox, oy) in enumerate(MIDDLE):
        c = MIDDLE_COLS[i]
        out.append(("middle_%d" % (i + 1), COB_X - 137 + 22.6 * c + ox - left, COB_Y - 34 + oy - top, w, h))
    return out


def cob_kernel(svg, w, h, seed):
    rnd = random.Random(seed)
    m = 1.2
    rx = min(w, h) * 0.36
    base = mix(KERNEL, KERNEL_DARK, rnd.uniform(0, 0.35))
    svg.add(el("rect", x=m, y=m, width=w - 2 * m, height=h - 2 * m, rx=rx,
               fill=svg.lit(base, 0.45, 0.12), stroke=line(base), stroke_width=1.5))
    svg.gloss(w * 0.36, h * 0.3, w * 0.17, h * 0.1, 0.7)
    svg.add(el("circle", cx=w * 0.66, cy=h * 0.7, r=min(w, h) * 0.07, fill=light(base, 0.5), opacity=0.6))


for _name, _x, _y, _w, _h in kernel_slots():
    @picture("images/%s.png" % _name, _w, _h, "a kernel on the cob")
    def _k(svg, seed=_name):
        cob_kernel(svg, svg.w, svg.h, seed)


@picture("images/corn_empty.png", COB_W, COB_H, "the bare cob; one slot under every kernel")
def corn_empty(svg):
    d = ("M26 2.5 C110 -1 190 5 238 27 Q250 35 238 43 C190 65 110 71 26 67.5 "
         "C6 66 1.5 50 1.5 35 C1.5 20 6 4 26 2.5 Z")
    svg.add(el("path", d=d, fill=svg.lit(BUTTER, 0.45, 0.12), stroke=line(BUTTER), stroke_width=2))
    clip = svg.clip('<path d="%s"/>' % d)
    slots = []
    for name, x, y, w, h in kernel_slots():
        slots.append(el("rect", x=x - w * 0.36, y=y - h * 0.34, width=w * 0.72, height=h * 0.68,
                        rx=min(w, h) * 0.28, fill=shade(POPPED_SHADE, 0.08),
                        stroke=shade(POPPED_SHADE, 0.3), stroke_width=1))
        slots.append(el("ellipse", cx=x + w * 0.05, cy=y + h * 0.08, rx=w * 0.18, ry=h * 0.14,
                        fill=shade(POPPED_SHADE, 0.22), opacity=0.6))
    svg.add('<g clip-path="%s">%s</g>' % (clip, "".join(slots)))
    svg.gloss(90, 10, 60, 3.5, 0.45, rot=2)


@each([("images/kernel_1.png", 23, 26, 1), ("images/kernel_2.png", 25, 25, 2), ("images/kernel_3.png", 22, 27, 3)],
      "a loose kernel knocked off the cob")
def loose_kernel(svg, seed):
    w, h = svg.w, svg.h
    rnd = random.Random(seed)
    base = mix(KERNEL, KERNEL_DARK, 0.2 + 0.15 * seed / 3)
    # A plump rounded top narrowing to a pale tip where it sat on the cob.
    d = ("M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % tuple(
        f(float(v)) for v in (
            w / 2, h - 1.5,
            w * 0.15, h * 0.78, 1.2, h * 0.45, w * 0.2, h * 0.15,
            w * 0.38, 0.5, w * 0.62, 0.5, w * 0.8, h * 0.15,
            w - 1.2, h * 0.45, w * 0.85, h * 0.78, w / 2, h - 1.5)))
    svg.add(el("path", d=d, fill=svg.lit(base, 0.45, 0.12), stroke=line(base), stroke_width=1.5))
    tip = svg.clip('<path d="%s"/>' % d)
    svg.add('<g clip-path="%s">%s</g>' % (tip, el("ellipse", cx=w / 2, cy=h * 0.98, rx=w * 0.3,
                                                     ry=h * 0.28, fill=POPPED, opacity=0.9)))
    svg.gloss(w * 0.38, h * 0.28, w * 0.16, h * 0.1, 0.7, rot=-40 + rnd.uniform(-5, 5))


def popcorn_piece(svg, cx, cy, r, seed, sw=1.6, detail=True):
    rnd = random.Random(seed)
    lobes = rnd.choice([4, 5, 5, 6])
    d = blob_path(cx, cy, r, lobes, 0.32, rnd.uniform(0, 3), rnd.uniform(0.88, 1.0))
    svg.add(el("path", d=d, fill=svg.lit(POPPED, 0.6, 0.14), stroke=shade(POPPED_SHADE, 0.3),
               stroke_width=sw))
    if detail:
        cl = svg.clip('<path d="%s"/>' % d)
        inner = [el("path", d=blob_path(cx + r * 0.25, cy + r * 0.3, r * 0.5, 3, 0.3, rnd.uniform(0, 3)),
                    fill=POPPED_SHADE, opacity=0.75)]
        a = rnd.uniform(0, 2 * math.pi)
        inner.append(el("ellipse", cx=cx + r * 0.35 * math.cos(a), cy=cy + r * 0.35 * math.sin(a) + r * 0.25,
                        rx=r * 0.2, ry=r * 0.13, fill=KERNEL, stroke=line(KERNEL), stroke_width=0.8,
                        transform="rotate(%d %s %s)" % (rnd.randint(0, 180), f(cx), f(cy))))
        svg.add('<g clip-path="%s">%s</g>' % (cl, "".join(inner)))
        svg.gloss(cx - r * 0.35, cy - r * 0.4, r * 0.28, r * 0.14, 0.85)


@each([("images/popcorn_1.png", 38, 36, 11), ("images/popcorn_2.png", 40, 38, 12),
       ("images/popcorn_3.png", 36, 38, 13), ("images/popcorn_4.png", 42, 39, 14)],
      "a popped kernel")
def popped(svg, seed):
    popcorn_piece(svg, svg.w / 2, svg.h / 2, min(svg.w, svg.h) / 2 - 3, seed)


@picture("images/popcorn_plate.png", 209, 195, "the heap of popped corn served on the plate")
def popcorn_plate(svg):
    rnd = random.Random(7)
    svg.soft_shadow(108, 104, 92, 84, 0.25, 5)
    pieces = []
    for ring, (rr, n, size) in enumerate([(78, 20, 17), (58, 15, 18), (36, 10, 18), (15, 5, 18), (0, 1, 17)]):
        for i in range(n):
            a = 2 * math.pi * (i + rnd.random() * 0.5) / n
            x = 104.5 + rr * math.cos(a) * 1.0
            y = 97.5 + rr * math.sin(a) * 0.93
            pieces.append((ring, x, y, size + rnd.uniform(-2, 2), rnd.randint(0, 10 ** 6)))
    for ring, x, y, s, seed in pieces:
        popcorn_piece(svg, x, y, s, seed, sw=1.5)


# ---------------------------------------------------------------------------
# Step 1: the glass bowl the kernels fall into

BOWL_RIM = (129.5, 14, 126, 11)  # centre x, y, rx, ry of the opening


@picture("images/bowl_b.png", 259, 136, "back of the glass bowl: its far rim and inside wall")
def bowl_back(svg):
    cx, cy, rx, ry = BOWL_RIM
    inside = ("M%s %s A%s %s 0 0 1 %s %s C%s %s %s %s %s %s L%s %s C%s %s %s %s %s %s Z"
              % tuple(f(float(v)) for v in (cx - rx, cy, rx, ry, cx + rx, cy,
                                            cx + rx - 8, 70, cx + 100, 118, cx + 70, 132,
                                            cx - 70, 132, cx - 100, 118, cx - rx + 8, 70, cx - rx, cy)))
    svg.add(el("path", d=inside, fill=svg.vgrad([(0, light(SKY, 0.2), 0.75), (1, light(SKY, 0.55), 0.55)])))
    svg.add(el("ellipse", cx=cx, cy=cy, rx=rx, ry=ry, fill=shade(SKY, 0.05), opacity=0.55))
    svg.add(el("path", d="M%s %s A%s %s 0 0 1 %s %s" % (f(cx - rx), f(cy), f(rx), f(ry), f(cx + rx), f(cy)),
               fill="none", stroke=line(SKY), stroke_width=2))
    svg.add(el("path", d="M%s %s A%s %s 0 0 1 %s %s" % (f(cx - rx + 6), f(cy + 1), f(rx - 6), f(ry - 3),
                                                       f(cx + rx - 6), f(cy + 1)),
               fill="none", stroke=WHITE, stroke_width=2, opacity=0.7))


@picture("images/bowl_f.png", 259, 136, "front of the glass bowl: see-through, so the kernels show inside")
def bowl_front(svg):
    cx, cy, rx, ry = BOWL_RIM
    body = ("M%s %s A%s %s 0 0 0 %s %s C%s %s %s %s %s %s L%s %s C%s %s %s %s %s %s Z"
            % tuple(f(float(v)) for v in (cx - rx, cy, rx, ry, cx + rx, cy,
                                          cx + rx - 2, 70, cx + 104, 120, cx + 72, 133,
                                          cx - 72, 133, cx - 104, 120, cx - rx + 2, 70, cx - rx, cy)))
    svg.add(el("path", d=body, fill=svg.vgrad([(0, WHITE, 0.12), (0.6, SKY, 0.14), (1, STEEL, 0.3)]),
               stroke=line(SKY), stroke_width=2, stroke_linejoin="round"))
    # the rim's front lip, thick and bright
    svg.add(el("path", d="M%s %s A%s %s 0 0 0 %s %s" % (f(cx - rx), f(cy), f(rx), f(ry), f(cx + rx), f(cy)),
               fill="none", stroke=light(SKY, 0.5), stroke_width=5, opacity=0.95))
    svg.add(el("path", d="M%s %s A%s %s 0 0 0 %s %s" % (f(cx - rx), f(cy), f(rx), f(ry), f(cx + rx), f(cy)),
               fill="none", stroke=line(SKY), stroke_width=1.2))
    # a foot ring and glassy streaks lit from the top left
    svg.add(el("path", d="M%s 133 Q%s 136 %s 133" % (f(cx - 70), f(cx), f(cx + 70)), fill="none",
               stroke=line(SKY), stroke_width=2))
    svg.add(el("path", d="M22 38 C26 70 40 96 62 112", fill="none", stroke=WHITE, stroke_width=7,
               stroke_linecap="round", opacity=0.6))
    svg.add(el("path", d="M40 36 C42 52 48 64 56 74", fill="none", stroke=WHITE, stroke_width=3.5,
               stroke_linecap="round", opacity=0.5))
    svg.add(el("path", d="M236 44 C232 70 222 90 206 106", fill="none", stroke=WHITE, stroke_width=2.5,
               stroke_linecap="round", opacity=0.35))
    for i, (x, y) in enumerate([(95, 82), (130, 92), (165, 80), (115, 112), (150, 114), (188, 100), (72, 96)]):
        svg.add(el("circle", cx=x, cy=y, r=4.5, fill=WHITE, opacity=0.45))


@picture("images/bg_scene_shadow.png", 145, 50, "soft shadow under the bowl")
def bowl_shadow(svg):
    svg.add(el("ellipse", cx=76, cy=27, rx=62, ry=14, fill=INK, opacity=0.3, filter=svg.blur(5)))


# ---------------------------------------------------------------------------
# Step 2: stove, pot and what goes into it (seen from above)

@picture("images/shelf.png", 360, 232, "the shelf above the stove; things stand on its board")
def shelf(svg):
    # brackets under the board
    for x in (40, 320):
        svg.add(el("path", d="M%s 226 L%s 226 L%s 200 Z" % (f(x - 14), f(x + 14), f(x)), fill=shade(WOOD_DARK, 0.1)))
    # a little garland of bunting above, inside the safe middle
    svg.add(el("path", d="M20 70 Q180 100 340 70", fill="none", stroke=line(CREAM), stroke_width=2))
    cols = [CHERRY, SUN, MINT, SKY, LILAC, PINK, ACTION, LIME]
    for i in range(11):
        t = (i + 0.5) / 11
        x = 20 + 320 * t
        y = 70 + 30 * 4 * t * (1 - t) * 1.0
        c = cols[i % len(cols)]
        svg.add(el("path", d="M%s %s L%s %s L%s %s Z" % (f(x - 10), f(y - 1), f(x + 10), f(y - 1), f(x), f(y + 20)),
                   fill=svg.lit(c, 0.3, 0.1), stroke=line(c), stroke_width=1.5, stroke_linejoin="round"))
    # the board: top surface, then the front edge
    svg.add(el("rect", x=0, y=196, width=360, height=16, fill=svg.vgrad([(0, light(WOOD, 0.3)), (1, WOOD)])))
    svg.add(el("rect", x=0, y=210, width=360, height=18, fill=svg.vgrad([(0, WOOD), (1, WOOD_DARK)])))
    svg.add(el("rect", x=0, y=228, width=360, height=4, fill=INK, opacity=0.25))
    svg.add(el("line", x1=0, y1=210, x2=360, y2=210, stroke=line(WOOD), stroke_width=2))
    svg.add(el("line", x1=0, y1=196.5, x2=360, y2=196.5, stroke=line(WOOD), stroke_width=1.5))
    for x in (60, 150, 250, 330):
        svg.add(el("path", d="M%s 217 q10 -3 20 0" % f(x), fill="none", stroke=shade(WOOD_DARK, 0.2),
                   stroke_width=1.2, opacity=0.7))


# The knob turns from -30 degrees (off) to 120 (on) and its lower part lies below a 320 x 480
# screen, under the progress bar. So it is drawn to read at any turn: a round knob with one
# grip across it, and the flame-coloured mark at the grip's end 45 degrees left of up, which
# shows at the left when off and at the right when on, both above the screen's edge.
HEATER_MARK_ANGLE = -45


@picture("images/button_heater.png", 71, 71, "stove knob: the grip's marked end is 45 degrees left of up at rotation 0")
def heater(svg):
    c = 35.5
    svg.soft_shadow(c + 2, c + 3, 30, 30, 0.3, 2)
    svg.add(el("circle", cx=c, cy=c, r=32, fill=svg.lit(STEEL, 0.4, 0.12), stroke=line(STEEL), stroke_width=2))
    svg.add(el("circle", cx=c, cy=c, r=25, fill=svg.lit(STEEL_HI, 0.5, 0.15), stroke=line(STEEL), stroke_width=1.5))
    svg.add('<g transform="rotate(%s %s %s)">' % (f(HEATER_MARK_ANGLE), f(c), f(c)))
    svg.add(el("rect", x=c - 7, y=c - 27, width=14, height=54, rx=7, fill=shade(FIRE_R, 0.3)))
    svg.add(el("rect", x=c - 7, y=c - 28.5, width=14, height=54, rx=7, fill=svg.lit(FIRE_R, 0.4, 0.1),
               stroke=line(FIRE_R), stroke_width=1.6))
    svg.add(el("path", d="M%s %s L%s %s" % (f(c - 3), f(c - 22), f(c - 3), f(c + 18)), stroke=WHITE, stroke_width=2,
               stroke_linecap="round", opacity=0.45))
    svg.add(el("path", d="M%s %s q-4 -5 0 -10 q4 5 0 10 Z" % (f(c), f(c - 14)), fill=FIRE_Y, stroke=line(FIRE_Y),
               stroke_width=0.8))  # a little flame on the marked end
    svg.add("</g>")


# The flames lie under the pot (radius 100): at scale 1 they stay hidden, and as they grow
# (1.1 to 1.26) their blue tongues with yellow tips lick out all round it, as on a gas ring.
@picture("images/flames.png", 235, 235,
         "a gas ring's flames: fire tongues that end at the pot's rim at scale 1, so only their tips show when they grow")
def flames(svg):
    # The pot covers radius 100; burning, the flames stand at scale 1.1 to 1.26, so the last
    # 10 to 26 points of every tongue show beyond it. Those tips carry the flame's shape and
    # colour: a red-orange tongue, bending a little, with a yellow heart.
    c = 117.5
    n = 26
    # a warm glow around the ring, ending at the rim too
    svg.add(el("circle", cx=c, cy=c, r=100, fill=svg.radial([(0, FIRE_O, 0), (0.84, FIRE_O, 0), (0.93, FIRE_Y, 0.5), (1, FIRE_O, 0)],
                                                             0.5, 0.5, 0.5)))
    for layer, (r0, tips, wid, fill, edge) in enumerate([
            (64, (100, 97.5), 0.15, FIRE_O, FIRE_R),
            (64, (96.5, 94), 0.075, FIRE_Y, FIRE_O)]):
        for i in range(n):
            a = 2 * math.pi * (i + 0.5 * (i % 3 == 0)) / n
            tip_r = tips[i % 2]
            bend = 0.06 if i % 2 else -0.05
            pt = lambda r, da: (c + r * math.cos(a + da), c + r * math.sin(a + da))
            b1, b2 = pt(r0, -wid), pt(r0, wid)
            m1, m2 = pt(tip_r - 16, -wid * 1.15 + bend * 0.3), pt(tip_r - 16, wid * 1.15 + bend * 0.3)
            n1, n2 = pt(tip_r - 6, -wid * 0.55 + bend), pt(tip_r - 6, wid * 0.55 + bend)
            tip = pt(tip_r, bend * 2)
            d = "M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z" % tuple(
                f(float(v)) for v in (*b1, *m1, *n1, *tip, *n2, *m2, *b2))
            svg.add(el("path", d=d, fill=svg.radial([(0, light(fill, 0.35)), (1, fill)], 0.5, 0.5, 0.6),
                       stroke=line(edge) if layer == 0 else edge, stroke_width=1.6 if layer == 0 else 0.8,
                       stroke_linejoin="round"))
    svg.add(el("circle", cx=c, cy=c, r=72, fill=shade(STEEL_DARK, 0.45)))


@picture("images/pot.png", 244, 245, "the cooking pot from above, handles left and right")
def pot(svg):
    c, cy = 122, 122.5
    svg.soft_shadow(c + 4, cy + 6, 100, 100, 0.35, 4)
    for s in (-1, 1):
        hx = c + s * 108
        svg.add(el("rect", x=hx - 14, y=cy - 13, width=28, height=26, rx=12,
                   fill=svg.lit(CHOCO, 0.3, 0.1), stroke=line(CHOCO), stroke_width=2))
    svg.add(el("circle", cx=c, cy=cy, r=100, fill=svg.lit(STEEL, 0.45, 0.15), stroke=line(STEEL), stroke_width=2.5))
    svg.add(el("circle", cx=c, cy=cy, r=89, fill=svg.radial([(0, shade(STEEL, 0.05)), (0.8, shade(STEEL, 0.2)),
                                                              (1, shade(STEEL_DARK, 0.25))], 0.45, 0.45, 0.6),
               stroke=line(STEEL), stroke_width=1.5))
    svg.add(el("path", d="M%s %s A 95 95 0 0 1 %s %s" % (f(c - 67), f(cy - 67), f(c + 30), f(cy - 90)),
               fill="none", stroke=STEEL_HI, stroke_width=4, stroke_linecap="round", opacity=0.9))
    svg.add(el("path", d="M%s %s A 95 95 0 0 0 %s %s" % (f(c - 90), f(cy + 10), f(c - 75), f(cy - 55)),
               fill="none", stroke=STEEL_HI, stroke_width=2, stroke_linecap="round", opacity=0.6))


@picture("images/oil.png", 161, 161, "oil in the pot")
def oil(svg):
    c = 80.5
    svg.add(el("circle", cx=c, cy=c, r=78, fill=svg.radial([(0, light(SUN, 0.4)), (0.7, SUN), (1, CARAMEL)]),
               stroke=shade(SUN, 0.25), stroke_width=1.5, opacity=0.92))
    svg.gloss(c - 28, c - 32, 26, 10, 0.55)
    svg.add(el("ellipse", cx=c + 30, cy=c + 34, rx=14, ry=5, fill=WHITE, opacity=0.35,
               transform="rotate(-30 %s %s)" % (f(c + 30), f(c + 34))))


def small_bowl(svg, c, r, base):
    svg.soft_shadow(c + 2, c + 3, r, r, 0.3, 2)
    svg.add(el("circle", cx=c, cy=c, r=r, fill=svg.lit(base, 0.4, 0.12), stroke=line(base), stroke_width=2))
    svg.add(el("circle", cx=c, cy=c, r=r * 0.84, fill=svg.radial([(0, light(base, 0.55)), (1, light(base, 0.2))],
                                                                 0.6, 0.6, 0.7),
               stroke=shade(base, 0.15), stroke_width=1.5))
    svg.add(el("path", d="M%s %s A %s %s 0 0 1 %s %s" % (f(c - r * 0.7), f(c - r * 0.5), f(r * 0.92), f(r * 0.92),
                                                       f(c + r * 0.2), f(c - r * 0.85)),
               fill="none", stroke=WHITE, stroke_width=2.5, stroke_linecap="round", opacity=0.8))


# The oil jug, in its 75 x 75 box; the oil in it is a picture of its own (62 x 62, centred on
# the jug, so offset 6.5) that goes when it is poured, leaving the jug empty.
JUG_BODY = "M21 24 L50 24 Q54 24 55 29 L60 62 Q61 70 53 70 L18 70 Q10 70 11 62 L16 29 Q17 24 21 24 Z"
JUG_OIL_TOP = 36


@picture("images/bowl_oil.png", 75, 75, "a clear glass jug for the oil, with a spout and a handle: the oil lies under it")
def bowl_oil(svg):
    glass = STEEL
    svg.soft_shadow(38, 71, 26, 3.5, 0.3, 1.5)
    # the handle on the right, a loop of glass
    svg.add(el("path", d="M55 32 Q70 32 69 46 Q68 58 58 60", fill="none", stroke=line(glass), stroke_width=7,
               stroke_linecap="round"))
    svg.add(el("path", d="M55 32 Q70 32 69 46 Q68 58 58 60", fill="none", stroke=light(glass, 0.55), stroke_width=4,
               stroke_linecap="round"))
    # the neck and its spout, pointing left where the jug pours
    svg.add(el("path", d="M22 24 L23 12 Q23 9 20 8 L12 5 Q9 5 10 8 L16 13 L17 24 Z", fill=WHITE, fill_opacity=0.35,
               stroke=line(glass), stroke_width=1.8, stroke_linejoin="round"))
    svg.add(el("path", d="M23 12 L48 12 Q51 12 51 15 L50 24 L21 24 Z", fill=WHITE, fill_opacity=0.3,
               stroke=line(glass), stroke_width=1.8, stroke_linejoin="round"))
    # the body: clear, so the oil below shows; a faint tint and a hard shine
    svg.add(el("path", d=JUG_BODY, fill=light(SKY, 0.6), fill_opacity=0.22, stroke=line(glass), stroke_width=2.2,
               stroke_linejoin="round"))
    svg.add(el("path", d="M20 30 L16.5 60", stroke=WHITE, stroke_width=3.2, stroke_linecap="round", opacity=0.85))
    svg.add(el("path", d="M25 14 L40 14", stroke=WHITE, stroke_width=2, stroke_linecap="round", opacity=0.7))
    svg.add(el("path", d="M53 34 L56.5 58", stroke=shade(glass, 0.1), stroke_width=1.4, stroke_linecap="round",
               opacity=0.5))


@picture("images/bowl_oil_oil.png", 62, 62, "the golden oil in the jug, seen through its glass")
def bowl_oil_oil(svg):
    # the jug's body, shifted into this picture, below the oil's surface
    cl = svg.clip('<path transform="translate(-6.5 -6.5)" d="%s"/>' % JUG_BODY)
    top = JUG_OIL_TOP - 6.5
    svg.add('<g clip-path="%s">' % cl)
    svg.add(el("rect", x=0, y=top, width=62, height=62 - top,
               fill=svg.vgrad([(0, light(FIRE_Y, 0.3)), (0.6, FIRE_Y), (1, CARAMEL)])))
    svg.add("</g>")
    svg.add(el("ellipse", cx=28.5, cy=top, rx=20.5, ry=2.6, fill=light(SUN, 0.45), stroke=shade(FIRE_Y, 0.2),
               stroke_width=1))
    svg.add(el("circle", cx=36, cy=top + 12, r=2, fill=WHITE, opacity=0.7))
    svg.add(el("circle", cx=30, cy=top + 22, r=1.4, fill=WHITE, opacity=0.6))


@picture("images/bowl_corn.png", 98, 98, "bowl for the kernels")
def bowl_corn(svg):
    small_bowl(svg, 49, 45, MINT)


@picture("images/bowl_corn_corn.png", 81, 71, "the kernels in their bowl")
def bowl_corn_corn(svg):
    rnd = random.Random(5)
    for i in range(46):
        a = rnd.uniform(0, 2 * math.pi)
        rr = math.sqrt(rnd.random()) * 30
        x, y = 40.5 + rr * math.cos(a), 35.5 + rr * math.sin(a) * 0.85
        w, h = rnd.uniform(9, 11), rnd.uniform(11, 13)
        base = mix(KERNEL, KERNEL_DARK, rnd.uniform(0, 0.5))
        svg.add(el("ellipse", cx=x, cy=y, rx=w / 2, ry=h / 2, fill=svg.lit(base, 0.4, 0.1) if i % 6 == 0 else base,
                   stroke=line(base), stroke_width=1,
                   transform="rotate(%d %s %s)" % (rnd.randint(0, 180), f(x), f(y))))
        svg.add(el("circle", cx=x - 1.5, cy=y - 2, r=1.4, fill=WHITE, opacity=0.6))


@picture("images/pot_cover.png", 227, 227, "glass lid of the pot, with its knob")
def pot_cover(svg):
    c = 113.5
    svg.add(el("circle", cx=c, cy=c, r=104, fill=svg.radial([(0, WHITE, 0.25), (1, SKY, 0.35)], 0.35, 0.3, 0.8),
               stroke=STEEL_DARK, stroke_width=6))
    svg.add(el("circle", cx=c, cy=c, r=104, fill="none", stroke=STEEL_HI, stroke_width=2, opacity=0.9))
    svg.add(el("path", d="M%s %s A 88 88 0 0 1 %s %s" % (f(c - 70), f(c - 50), f(c - 5), f(c - 88)),
               fill="none", stroke=WHITE, stroke_width=8, stroke_linecap="round", opacity=0.55))
    svg.add(el("circle", cx=c + 3, cy=c + 4, r=20, fill=INK, opacity=0.18, filter=svg.blur(2)))
    svg.add(el("circle", cx=c, cy=c, r=18, fill=svg.lit(CHOCO, 0.35, 0.1), stroke=line(CHOCO), stroke_width=2))
    svg.gloss(c - 6, c - 7, 7, 3.5, 0.5)


@picture("images/bubble.png", 39, 39, "a bubble in the boiling oil")
def bubble(svg):
    svg.add(el("circle", cx=19.5, cy=19.5, r=16, fill=light(SUN, 0.6), fill_opacity=0.45, stroke=WHITE,
               stroke_width=2.5, stroke_opacity=0.9))
    svg.add(el("path", d="M10 17 A10 10 0 0 1 17 10", fill="none", stroke=WHITE, stroke_width=3,
               stroke_linecap="round"))


# ---------------------------------------------------------------------------
# Step 3: plates

PLATES = [SKY, MINT, PINK, LILAC, SUN]


def plate_drawing(svg, c, r, base, k, detail=True):
    """A plate with a coloured well: a bite out of the dish shows the well's colour and its
    pattern, never a white that reads as one more cloud of popcorn."""
    svg.add(el("circle", cx=c, cy=c, r=r, fill=svg.lit(base, 0.35, 0.12), stroke=line(base), stroke_width=2))
    well = r * 0.72
    svg.add(el("circle", cx=c, cy=c, r=well, fill=svg.radial([(0, light(base, 0.45)), (0.85, light(base, 0.25)),
                                                             (1, base)], 0.4, 0.4, 0.7),
               stroke=shade(base, 0.15), stroke_width=1.5))
    if detail:
        # the well's pattern: rings of dots (odd plates) or of little flowers (even ones)
        for ring_r, count in ((well * 0.3, 6), (well * 0.58, 12), (well * 0.84, 18)):
            for i in range(count):
                a = 2 * math.pi * (i + 0.5 * (count % 12 == 0)) / count
                x, y = c + ring_r * math.cos(a), c + ring_r * math.sin(a)
                if k % 2:
                    svg.add(el("circle", cx=x, cy=y, r=r * 0.03, fill=shade(base, 0.22), opacity=0.55))
                else:
                    for j in range(5):
                        b = a + 2 * math.pi * j / 5
                        svg.add(el("circle", cx=x + r * 0.025 * math.cos(b), cy=y + r * 0.025 * math.sin(b),
                                   r=r * 0.02, fill=WHITE, opacity=0.8))
                    svg.add(el("circle", cx=x, cy=y, r=r * 0.014, fill=shade(base, 0.25)))
        svg.add(el("circle", cx=c, cy=c, r=well * 0.1, fill=WHITE, opacity=0.6))
    if detail:
        n = 16
        for i in range(n):
            a = 2 * math.pi * i / n
            x, y = c + r * 0.86 * math.cos(a), c + r * 0.86 * math.sin(a)
            if k % 2:
                svg.add(el("circle", cx=x, cy=y, r=r * 0.045, fill=WHITE, opacity=0.85))
            else:
                svg.add(el("polygon", points=pts(star_points(x, y, r * 0.06, r * 0.028)), fill=WHITE, opacity=0.85))
    svg.add(el("path", d="M%s %s A %s %s 0 0 1 %s %s" % (f(c - r * 0.78), f(c - r * 0.42), f(r * 0.9), f(r * 0.9),
                                                       f(c - r * 0.2), f(c - r * 0.87)),
               fill="none", stroke=WHITE, stroke_width=max(2, r * 0.04), stroke_linecap="round", opacity=0.75))


for _k, _c in enumerate(PLATES, 1):
    @picture("images/plate_%d.png" % _k, 266, 266, "plate %d" % _k)
    def _plate(svg, base=_c, k=_k):
        plate_drawing(svg, 133, 130, base, k)

    @picture("images/menu_plate_%d.png" % _k, 48, 48, "selector icon of plate %d" % _k)
    def _plate_icon(svg, base=_c, k=_k):
        plate_drawing(svg, 24, 21, base, k, detail=False)
        popcorn_piece(svg, 24, 24, 9, 40 + k, sw=1.2, detail=False)


@picture("images/plate_shadow.png", 285, 284, "soft shadow under the plate, falling to the bottom right")
def plate_shadow(svg):
    svg.add(el("circle", cx=148, cy=149, r=124, fill=INK, opacity=0.28, filter=svg.blur(6)))


# ---------------------------------------------------------------------------
# Backgrounds: the scene is the middle 360 x 570 (its own middle 320 x 480, x 20..340,
# y 45..525, holds everything that matters), drawn with bleed round it to 1068 x 712, so
# that a 20:9 phone or a 4:3 tablet either way round sees no black band. The bleed only
# continues the wall, tiles, table or sky; the middle is drawn as it always was.

SCENE_W, SCENE_H = 360, 570
BLEED_W, BLEED_H = 1068, 712
BX, BY = (BLEED_W - SCENE_W) / 2, (BLEED_H - SCENE_H) / 2
X0, X1, Y0, Y1 = -BX, SCENE_W + BX, -BY, SCENE_H + BY


def backdrop(path, note):
    """A background drawn in scene coordinates (0..360 x 0..570) onto the bleed canvas."""
    def wrap(fn):
        svg = Svg(BLEED_W, BLEED_H, note + "; the middle 360 x 570 is the scene, the rest bleed")
        svg.add('<g transform="translate(%s %s)">' % (f(BX), f(BY)))
        fn(svg)
        svg.add("</g>")
        svg.save(os.path.join(ART, path[:-4] + ".svg"))
        PICTURES.append((path, BLEED_W, BLEED_H))
        return fn
    return wrap


def box_grad(svg, stops, box, radial=False, **geo):
    """A gradient laid out on a fixed box (x, y, w, h) rather than on the shape it fills, so
    that a shape grown into the bleed keeps the colours it had inside the box and carries
    the end colours on outside it."""
    gid = svg.uid("bg")
    x, y, w, h = box
    st = "".join('<stop offset="%s" stop-color="%s"%s/>'
                 % (f(float(o)), c, (' stop-opacity="%s"' % f(float(a))) if a is not None else "")
                 for o, c, a in [(t + (None,))[:3] for t in stops])
    tag = "radialGradient" if radial else "linearGradient"
    g = " ".join('%s="%s"' % (k, f(float(v))) for k, v in geo.items())
    svg.defs.append('<%s id="%s" gradientUnits="userSpaceOnUse" gradientTransform="matrix(%s 0 0 %s %s %s)" %s>%s</%s>'
                    % (tag, gid, f(float(w)), f(float(h)), f(float(x)), f(float(y)), g, st, tag))
    return "url(#%s)" % gid


def span(start, period, lo, hi):
    """Positions start + k * period that reach from lo to hi (k may be negative)."""
    k = math.floor((lo - start) / period)
    out = []
    while start + k * period < hi:
        out.append(start + k * period)
        k += 1
    return out


def wallpaper(svg, top, bottom, base=BUTTER, stripe=CREAM, dots=None):
    top_x = Y0 if top == 0 else top
    svg.add(el("rect", x=X0, y=top_x, width=X1 - X0, height=bottom - top_x, fill=base))
    for x in span(0, 36, X0, X1):
        svg.add(el("rect", x=x, y=top_x, width=18, height=bottom - top_x, fill=stripe, opacity=0.7))
    if dots:
        for j0 in span(0, 1, (Y0 - top - 20) / 40 if top == 0 else 0, (bottom - top - 20) / 40):
            j = int(j0)
            y = top + 20 + 40 * j
            for x in span(9 + (18 if j % 2 else 0), 36, X0, X1):
                svg.add(el("circle", cx=x, cy=y, r=3.5, fill=dots, opacity=0.55))
    # light falls from the top left
    svg.add(el("rect", x=X0, y=top_x, width=X1 - X0, height=bottom - top_x,
               fill=box_grad(svg, [(0, WHITE, 0.35), (1, WHITE, 0.0)], (0, top, 360, bottom - top), x1=0, y1=0, x2=1,
                             y2=1)))


def wood_table(svg, top, bottom=570, base=WOOD):
    svg.add(el("rect", x=X0, y=top, width=X1 - X0, height=Y1 - top,
               fill=box_grad(svg, [(0, light(base, 0.15)), (1, shade(base, 0.12))], (0, top, 360, bottom - top), x1=0,
                             y1=0, x2=0, y2=1)))
    svg.add(el("rect", x=X0, y=top, width=X1 - X0, height=10, fill=light(base, 0.35)))
    svg.add(el("line", x1=X0, y1=top, x2=X1, y2=top, stroke=line(base), stroke_width=2))
    rnd = random.Random(top)
    bleed = random.Random(top + 1)
    for y in span(top + 28, 34, top + 28, Y1):
        svg.add(el("line", x1=X0, y1=y, x2=X1, y2=y, stroke=shade(base, 0.18), stroke_width=1.5, opacity=0.6))
        knots = []
        if y < bottom:
            knots += [rnd.randint(20, 320) for _ in range(2)]
        for lo, hi in ((X0, -28), (360, X1 - 28), (20, 320)):
            if lo == 20 and y < bottom:
                continue
            knots += [bleed.randint(int(lo), int(hi)) for _ in range(2 if lo != 20 else 2)]
        for x in knots:
            svg.add(el("path", d="M%d %d q14 -5 28 0 q-14 5 -28 0" % (x, y - 14), fill="none",
                       stroke=shade(base, 0.2), stroke_width=1.2, opacity=0.5))


@backdrop("images/bg_scene1.png", "corn step: kitchen wall with a board for the cob, table for the bowl")
def bg_scene1(svg):
    wallpaper(svg, 0, 400, dots=light(ACTION, 0.35))
    # round chopping board behind the cob (cob spans x 55..305, y 175..245 here)
    svg.add(el("ellipse", cx=184, cy=216, rx=168, ry=74, fill=INK, opacity=0.15, filter=svg.blur(4)))
    svg.add(el("ellipse", cx=180, cy=210, rx=166, ry=72, fill=svg.lit(WOOD, 0.3, 0.12), stroke=line(WOOD), stroke_width=2.5))
    svg.add(el("ellipse", cx=180, cy=210, rx=150, ry=60, fill="none", stroke=shade(WOOD, 0.12), stroke_width=2, opacity=0.7))
    svg.add(el("circle", cx=180, cy=148, r=6, fill=shade(WOOD, 0.35)))
    # husk leaves peeking out at the cob's base, on the board
    for d, c in (("M62 205 C30 180 14 150 26 140 C40 160 58 178 70 196 Z", HUSK),
                 ("M60 222 C26 228 8 250 14 262 C34 248 52 240 68 232 Z", shade(HUSK, 0.12))):
        svg.add(el("path", d=d, fill=svg.lit(c, 0.3, 0.1), stroke=line(c), stroke_width=2, stroke_linejoin="round"))
    wood_table(svg, 400)
    # a sunny little window at the top right of the safe area
    svg.add(el("rect", x=252, y=52, width=76, height=64, rx=8, fill=svg.vgrad([(0, light(SKY, 0.3)), (1, SKY)]),
               stroke=line(WOOD), stroke_width=5))
    svg.add(el("circle", cx=306, cy=72, r=10, fill=SUN))
    svg.add(el("line", x1=290, y1=52, x2=290, y2=116, stroke=WOOD, stroke_width=4))
    svg.add(el("line", x1=252, y1=84, x2=328, y2=84, stroke=WOOD, stroke_width=4))


@backdrop("images/bg_scene2.png", "stove step: tiled wall and the stove top with its burner")
def bg_scene2(svg):
    svg.add(el("rect", x=X0, y=Y0, width=X1 - X0, height=Y1 - Y0, fill=CREAM))
    for y in span(0, 30, Y0, 250):
        for x in span(0, 30, X0, X1):
            svg.add(el("rect", x=x + 1.5, y=y + 1.5, width=27, height=27, rx=4,
                       fill=light(SKY, 0.55) if (x // 30 + y // 30) % 2 else WHITE, stroke=light(SKY, 0.2),
                       stroke_width=1))
    svg.add(el("rect", x=X0, y=Y0, width=X1 - X0, height=250 - Y0,
               fill=box_grad(svg, [(0, WHITE, 0.3), (1, WHITE, 0.0)], (0, 0, 360, 250), x1=0, y1=0, x2=1, y2=1)))
    # the stove: a wide cream enamel top with a steel burner, front panel below
    svg.add(el("rect", x=X0, y=228, width=X1 - X0, height=Y1 - 228,
               fill=box_grad(svg, [(0, light(CREAM, 0.4)), (1, shade(CREAM, 0.08))], (0, 228, 360, 342), x1=0, y1=0,
                             x2=0, y2=1)))
    svg.add(el("line", x1=X0, y1=229, x2=X1, y2=229, stroke=line(CREAM), stroke_width=2))
    svg.add(el("circle", cx=180, cy=344, r=124, fill=shade(STEEL_DARK, 0.45)))
    svg.add(el("circle", cx=180, cy=344, r=124, fill="none", stroke=shade(STEEL_DARK, 0.6), stroke_width=3))
    for i in range(8):
        a = math.radians(i * 45 + 22.5)
        svg.add(el("line", x1=180 + 70 * math.cos(a), y1=344 + 70 * math.sin(a), x2=180 + 120 * math.cos(a),
                   y2=344 + 120 * math.sin(a), stroke=shade(STEEL_DARK, 0.2), stroke_width=7, stroke_linecap="round"))
    svg.add(el("circle", cx=180, cy=344, r=70, fill="none", stroke=shade(STEEL_DARK, 0.2), stroke_width=6))


# The stove's front panel under the pot: the band with the heater knob's glow and off and on
# marks, and the small knobs. A picture of its own, so that the game can lift it with the knob
# where the screen's bottom edge would cut the knob. Drawn in scene coordinates from its top.
PANEL_TOP = 470
PANEL_KNOB_Y = 505
PANEL_SMALL_KNOBS = (-80, 80)  # clear of the frame's back and next buttons on every screen


@picture("images/stove_panel.png", BLEED_W, int(Y1 - PANEL_TOP),
         "stove front panel: the knob's glow and marks (knob centre 35 below the top), small knobs")
def stove_panel(svg):
    svg.add('<g transform="translate(%s %s)">' % (f(BX), f(-PANEL_TOP)))
    svg.add(el("rect", x=X0, y=472, width=X1 - X0, height=Y1 - 472,
               fill=box_grad(svg, [(0, light(CHERRY, 0.15)), (1, shade(CHERRY, 0.15))], (0, 472, 360, 98), x1=0, y1=0,
                             x2=0, y2=1)))
    svg.add(el("line", x1=X0, y1=472, x2=X1, y2=472, stroke=line(CHERRY), stroke_width=2))
    svg.add(el("circle", cx=180, cy=PANEL_KNOB_Y, r=40, fill=light(CHERRY, 0.3), opacity=0.6))
    # beyond them, outwards every 220, for the wide screens
    small = [180 + d - 220 * k for d in PANEL_SMALL_KNOBS[:1] for k in range(4)]
    small += [180 + d + 220 * k for d in PANEL_SMALL_KNOBS[1:] for k in range(4)]
    for x in sorted(small):
        if X0 + 20 <= x <= X1 - 20:
            svg.add(el("circle", cx=x, cy=PANEL_KNOB_Y, r=14, fill=svg.lit(STEEL_HI, 0.3, 0.12), stroke=line(STEEL),
                       stroke_width=2))
            svg.add(el("rect", x=x - 2.5, y=PANEL_KNOB_Y - 12, width=5, height=12, rx=2.5, fill=line(STEEL)))
    # off and on marks round the knob, where its marked grip end points (knob turned -30 or 120)
    for ang, col in ((-30, STEEL_DARK), (120, FIRE_R)):
        a = math.radians(ang + HEATER_MARK_ANGLE - 90)
        svg.add(el("circle", cx=180 + 44 * math.cos(a), cy=PANEL_KNOB_Y + 44 * math.sin(a), r=4.5, fill=col,
                   stroke=WHITE, stroke_width=1.5))
    svg.add("</g>")


def gingham(svg, base, top=0, bottom=570):
    svg.add(el("rect", x=X0, y=Y0, width=X1 - X0, height=Y1 - Y0, fill=WHITE))
    for x in span(0, 30, X0, X1):
        svg.add(el("rect", x=x, y=Y0, width=15, height=Y1 - Y0, fill=base, opacity=0.45))
    for y in span(top, 30, Y0, Y1):
        svg.add(el("rect", x=X0, y=y, width=X1 - X0, height=15, fill=base, opacity=0.45))


@backdrop("images/bg_scene3.png", "plate step: a checked tablecloth")
def bg_scene3(svg):
    gingham(svg, CHERRY)
    svg.add(el("rect", x=X0, y=Y0, width=X1 - X0, height=Y1 - Y0,
               fill=box_grad(svg, [(0, WHITE, 0.35), (0.6, WHITE, 0.05), (1, INK, 0.18)], (0, 0, 360, 570), radial=True,
                             cx=0.45, cy=0.45, r=0.75)))


@backdrop("promotion_bg.png", "puzzle backdrop: soft sky with stars")
def promotion_bg(svg):
    svg.add(el("rect", x=X0, y=Y0, width=X1 - X0, height=Y1 - Y0,
               fill=box_grad(svg, [(0, light(LILAC, 0.35)), (1, SKY)], (0, 0, 360, 570), x1=0, y1=0, x2=0, y2=1)))
    rnd = random.Random(3)
    stars = [(rnd.uniform(0, 360), rnd.uniform(0, 570), rnd.uniform(4, 9)) for _ in range(34)]
    bleed = random.Random(4)
    while len(stars) < 34 * 4:
        x, y = bleed.uniform(X0, X1), bleed.uniform(Y0, Y1)
        if not (0 <= x <= 360 and 0 <= y <= 570):
            stars.append((x, y, bleed.uniform(4, 9)))
    for x, y, r in stars:
        svg.add(el("polygon", points=pts(star_points(x, y, r, r * 0.45)), fill=WHITE, opacity=0.45,
                   stroke_linejoin="round"))
    svg.add(el("rect", x=X0, y=Y0, width=X1 - X0, height=Y1 - Y0,
               fill=box_grad(svg, [(0, WHITE, 0.35), (1, WHITE, 0.0)], (0, 0, 360, 570), radial=True, cx=0.3, cy=0.2,
                             r=0.8)))


def popcorn_bucket(svg, cx, top, w, h, heap=True, seed=1):
    """A striped popcorn bucket brimming with popcorn."""
    bw = w * 0.78
    d = "M%s %s L%s %s L%s %s L%s %s Z" % tuple(f(float(v)) for v in (
        cx - w / 2, top, cx + w / 2, top, cx + bw / 2, top + h, cx - bw / 2, top + h))
    cl = svg.clip('<path d="%s"/>' % d)
    if heap:
        rnd = random.Random(seed)
        for i in range(15):
            a = math.pi * (i / 14)
            x = cx - w * 0.45 * math.cos(a) + rnd.uniform(-3, 3)
            y = top - w * 0.22 * math.sin(a) + rnd.uniform(0, 6)
            popcorn_piece(svg, x, y, w * 0.13, rnd.randint(0, 99999), sw=1.5)
        for i in range(5):
            popcorn_piece(svg, cx - w * 0.3 + i * w * 0.15, top - w * 0.3 + abs(i - 2) * 5, w * 0.13, seed * 10 + i, sw=1.5)
    stripes = [el("rect", x=cx - w / 2, y=top, width=w, height=h, fill=WHITE)]
    n = 7
    for i in range(n):
        if i % 2 == 0:
            x0 = cx - w / 2 + w * i / n
            stripes.append(el("rect", x=x0, y=top, width=w / n, height=h, fill=CHERRY))
    stripes.append(el("rect", x=cx - w / 2, y=top, width=w, height=h,
                      fill=svg.vgrad([(0, WHITE, 0.35), (0.5, WHITE, 0.0), (1, INK, 0.2)], x2=1, y2=0)))
    svg.add('<g clip-path="%s">%s</g>' % (cl, "".join(stripes)))
    svg.add(el("path", d=d, fill="none", stroke=line(CHERRY), stroke_width=2.5, stroke_linejoin="round"))
    svg.add(el("rect", x=cx - w / 2 - 3, y=top - 3, width=w + 6, height=10, rx=5, fill=svg.lit(SUN, 0.3, 0.1),
               stroke=line(SUN), stroke_width=2))


@backdrop("menu/bg.png", "menu: a sunny kitchen with a popcorn bucket on the counter")
def menu_bg_pic(svg):
    svg.add(el("rect", x=X0, y=Y0, width=X1 - X0, height=Y1 - Y0,
               fill=box_grad(svg, [(0, light(SKY, 0.45)), (1, light(SKY, 0.1))], (0, 0, 360, 570), x1=0, y1=0, x2=0,
                             y2=1)))
    # rays from the top left, where the light comes from
    for i in range(9):
        a0 = math.radians(i * 12 - 5)
        a1 = a0 + math.radians(6)
        svg.add(el("path", d="M-20 -20 L%s %s L%s %s Z" % (f(-20 + 1400 * math.cos(a0)), f(-20 + 1400 * math.sin(a0)),
                                                         f(-20 + 1400 * math.cos(a1)), f(-20 + 1400 * math.sin(a1))),
                   fill=WHITE, opacity=0.22))
    rnd = random.Random(11)
    for _ in range(10):
        x, y = rnd.uniform(180, 350), rnd.uniform(60, 300)
        popcorn_piece(svg, x, y, rnd.uniform(8, 12), rnd.randint(0, 9999), sw=1.2, detail=False)
    # the counter
    svg.add(el("rect", x=X0, y=420, width=X1 - X0, height=Y1 - 420,
               fill=box_grad(svg, [(0, light(WOOD, 0.2)), (1, WOOD_DARK)], (0, 420, 360, 150), x1=0, y1=0, x2=0,
                             y2=1)))
    svg.add(el("rect", x=X0, y=412, width=X1 - X0, height=14, rx=4,
               fill=box_grad(svg, [(0, light(light(WOOD, 0.2), 0.3)), (0.5, light(WOOD, 0.2)),
                                   (1, shade(light(WOOD, 0.2), 0.1))], (0, 412, 360, 14), x1=0.15, y1=0.05, x2=0.85,
                             y2=0.95),
               stroke=line(WOOD), stroke_width=2))
    svg.soft_shadow(118, 418, 70, 10, 0.3, 4)
    popcorn_bucket(svg, 112, 300, 120, 116, seed=4)
    # a friendly face on the bucket
    svg.add(el("ellipse", cx=112, cy=352, rx=34, ry=26, fill=WHITE, opacity=0.9))
    for x in (100, 124):
        svg.add(el("ellipse", cx=x, cy=346, rx=4.5, ry=6, fill=CHOCO))
        svg.add(el("circle", cx=x - 1.5, cy=343.5, r=1.6, fill=WHITE))
    svg.add(el("path", d="M100 358 Q112 370 124 358", fill="none", stroke=CHOCO, stroke_width=3, stroke_linecap="round"))
    for x in (92, 132):
        svg.add(el("ellipse", cx=x, cy=358, rx=5, ry=3, fill=PINK))


# ---------------------------------------------------------------------------
# Words in pictures

# The logo stands at the top left of the screen, and with ads on the banner's strip covers
# its top 50 points: the popcorn sits lower in the box, so it shows below the strip.
@picture("menu/logo.png", 154, 152, "title logo; its top 55 points carry nothing that must show")
def logo(svg):
    svg.soft_shadow(80, 124, 26, 4, 0.25, 2)
    popcorn_bucket(svg, 77, 88, 56, 34, seed=9)
    svg.add('<g transform="rotate(-6 77 130)">')
    svg.label(77, 140, "Tavimo", 33, outline=CHERRY, sw=6.2)
    svg.add("</g>")
    svg.add(el("polygon", points=pts(star_points(136, 104, 9, 4)), fill=SUN, stroke=line(SUN), stroke_width=1.5,
               stroke_linejoin="round"))
    svg.add(el("polygon", points=pts(star_points(20, 110, 6, 2.7)), fill=SUN, stroke=line(SUN), stroke_width=1.2,
               stroke_linejoin="round"))


@picture("logo_small.png", 103, 85, "small logo stamped on photos and the puzzle picture")
def logo_small(svg):
    popcorn_bucket(svg, 51, 30, 40, 30, seed=5)
    svg.add('<g transform="rotate(-6 51 74)">')
    svg.label(51, 78, "Tavimo", 24, outline=CHERRY, sw=4.5)
    svg.add("</g>")


@picture("images/mascot_happy.png", 96, 110, "the popcorn bucket of the menu, beaming with its arms up: the dish is eaten")
def mascot_happy(svg):
    cx, top, w, h = 48, 50, 58, 52
    svg.soft_shadow(cx + 2, top + h + 3, 28, 4, 0.3, 2)
    # arms up, cheering, behind the bucket
    for sgn in (-1, 1):
        d = "M%s %s Q%s %s %s %s" % tuple(f(float(v)) for v in (cx + sgn * 24, top + 24, cx + sgn * 44, top + 14,
                                                               cx + sgn * 40, top - 10))
        svg.add(el("path", d=d, fill="none", stroke=line(CHERRY), stroke_width=6.5, stroke_linecap="round"))
        svg.add(el("path", d=d, fill="none", stroke=WHITE, stroke_width=3.5, stroke_linecap="round"))
        svg.add(el("circle", cx=cx + sgn * 40, cy=top - 12, r=5, fill=WHITE, stroke=line(CHERRY), stroke_width=1.8))
    popcorn_bucket(svg, cx, top, w, h, seed=4)
    # the happy face: eyes shut with joy, a wide open smile, pink cheeks
    svg.add(el("ellipse", cx=cx, cy=top + 27, rx=19, ry=16, fill=WHITE, opacity=0.92))
    for x in (cx - 8, cx + 8):
        svg.add(el("path", d="M%s %s Q%s %s %s %s" % tuple(f(float(v)) for v in (x - 4.5, top + 23, x, top + 17,
                                                                               x + 4.5, top + 23)),
                   fill="none", stroke=CHOCO, stroke_width=2.6, stroke_linecap="round"))
    mouth = "M%s %s Q%s %s %s %s Z" % tuple(f(float(v)) for v in (cx - 9, top + 28, cx, top + 44, cx + 9, top + 28))
    svg.add(el("path", d=mouth, fill=shade(CHERRY, 0.35), stroke=CHOCO, stroke_width=2, stroke_linejoin="round"))
    svg.add(el("ellipse", cx=cx, cy=top + 36, rx=4.5, ry=2.6, fill=PINK))
    for x in (cx - 15, cx + 15):
        svg.add(el("ellipse", cx=x, cy=top + 30, rx=4, ry=2.5, fill=PINK))
    for x, y, r in ((12, 14, 6), (86, 20, 5), (84, 60, 4)):
        svg.add(el("polygon", points=pts(star_points(x, y, r, r * 0.45)), fill=SUN, stroke=line(SUN),
                   stroke_width=1.2, stroke_linejoin="round"))


CONFETTI = [(1, "star", SUN), (2, "star", PINK), (3, "strip", SKY), (4, "strip", LIME), (5, "dot", LILAC)]
for _k, _kind, _c in CONFETTI:
    @picture("images/confetti_%d.png" % _k, 16, 16, "a piece of the burst behind the banner: " + _kind)
    def _confetti(svg, kind=_kind, c=_c):
        if kind == "star":
            svg.add(el("polygon", points=pts(star_points(8, 8.5, 7.4, 3.3)), fill=svg.lit(c, 0.4, 0.1),
                       stroke=line(c), stroke_width=1, stroke_linejoin="round"))
        elif kind == "strip":
            svg.add(el("rect", x=4.5, y=1.5, width=7, height=13, rx=1.5, fill=svg.lit(c, 0.4, 0.1), stroke=line(c),
                       stroke_width=1, transform="rotate(20 8 8)"))
        else:
            svg.add(el("circle", cx=8, cy=8, r=5.8, fill=svg.lit(c, 0.4, 0.1), stroke=line(c), stroke_width=1))


@picture("mmm.png", 171, 134, "the banner that opens eating")
def mmm(svg):
    svg.add(el("path", d=blob_path(85.5, 64, 60, 7, 0.18, 0.3, 0.8), fill=svg.lit(SUN, 0.35, 0.1),
               stroke=line(SUN), stroke_width=2.5))
    svg.label(85.5, 80, "mmm", 52, outline=CHERRY, sw=8, spacing=1)
    # a happy tongue-out mouth under the word
    svg.add(el("path", d="M66 96 Q85.5 114 105 96", fill="none", stroke=line(CHERRY), stroke_width=4,
               stroke_linecap="round"))
    svg.add(el("path", d="M80 104 Q86 116 92 104 Z", fill=PINK, stroke=line(PINK), stroke_width=1.5))
    for x, y, r in ((22, 26, 8), (150, 30, 6), (152, 104, 7)):
        svg.add(el("polygon", points=pts(star_points(x, y, r, r * 0.45)), fill=WHITE, stroke=line(SUN),
                   stroke_width=1.5, stroke_linejoin="round"))


# ---------------------------------------------------------------------------
# Toys: all four seen from the side; the car stands on its tail, since it drives the way its
# picture's top points

TOWER_RINGS = [(42, 55, CHERRY), (43, 49, ACTION), (44, 43, SUN), (45, 37, LIME), (46, 31, SKY), (47, 25, BERRY)]


# The tower stands seen from the side. Every ring picture is a square centred on the base's
# centre (so the rings can fly off one by one), and draws its ring at its own height in it:
# the widest lowest, each next one a step higher, the smallest on top under the pole's knob.
TOWER_C = 36.5


def tower_ring_y(k):
    """Height of the middle of ring k (its picture "toy_4<k>", 2 lowest) in the base's 73 x 73 box."""
    return 60.5 - (k % 10 - 2) * 6.5


def side_ring(svg, cx, cy, w, col, h=7.4):
    svg.add(el("rect", x=cx - w / 2, y=cy - h / 2 + 0.8, width=w, height=h, rx=h / 2, fill=shade(col, 0.3)))
    svg.add(el("rect", x=cx - w / 2, y=cy - h / 2, width=w, height=h, rx=h / 2, fill=svg.lit(col, 0.45, 0.15),
               stroke=line(col), stroke_width=1.6))
    svg.gloss(cx - w * 0.22, cy - h * 0.18, w * 0.18, h * 0.16, 0.6, rot=0)


def tower_base_side(svg, ox=0, oy=0, s=1.0, rings=False):
    svg.add('<g transform="translate(%s %s) scale(%s)">' % (f(ox), f(oy), f(s)))
    c = TOWER_C
    svg.soft_shadow(c + 2, 70, 32, 3, 0.3, 1.5)
    svg.add(el("rect", x=c - 3, y=17, width=6, height=48, rx=3, fill=svg.lit(WOOD, 0.3, 0.1), stroke=line(WOOD),
               stroke_width=1.4))
    svg.add(el("circle", cx=c, cy=16, r=5.5, fill=svg.lit(WOOD_DARK, 0.35, 0.1), stroke=line(WOOD_DARK),
               stroke_width=1.4))
    svg.gloss(c - 1.8, 14, 1.8, 1.1, 0.7)
    svg.add(el("path", d="M%s 64 L%s 64 Q%s 64 %s 68 L%s 70 Q%s 72 %s 72 L%s 72 Q%s 72 %s 70 L%s 68 Q%s 64 %s 64 Z"
               % tuple(f(v) for v in (c - 30, c + 30, c + 33, c + 33.5, c + 33.5, c + 33.5, c + 31, c - 31, c - 33.5,
                                      c - 33.5, c - 33.5, c - 33, c - 30)),
               fill=svg.lit(WOOD, 0.3, 0.12), stroke=line(WOOD), stroke_width=1.8, stroke_linejoin="round"))
    if rings:
        for k, size, col in TOWER_RINGS:
            side_ring(svg, c, tower_ring_y(k), size - 2, col)
    svg.add("</g>")


@picture("images/toy_41.png", 73, 73, "stacking tower from the side: the wooden base and its pole")
def tower_base(svg):
    tower_base_side(svg)


for _k, _s, _c in TOWER_RINGS:
    @picture("images/toy_%d.png" % _k, _s, _s, "stacking tower ring, from the side, at its height on the pole")
    def _ring(svg, k=_k, col=_c):
        # this square is centred on the base's centre: the base's height less half their difference
        side_ring(svg, svg.w / 2, tower_ring_y(k) - (73 - svg.w) / 2, svg.w - 2, col)


def wheel(svg, x, y, r, tyre=CHOCO, hub=STEEL_HI, spokes=True):
    svg.add(el("circle", cx=x, cy=y, r=r, fill=svg.lit(tyre, 0.25, 0.1), stroke=line(tyre), stroke_width=2))
    svg.add(el("circle", cx=x, cy=y, r=r * 0.62, fill=svg.lit(hub, 0.3, 0.1), stroke=line(STEEL), stroke_width=1.2))
    if spokes:
        for i in range(3):
            a = math.radians(i * 60 + 15)
            svg.add(el("line", x1=x - r * 0.6 * math.cos(a), y1=y - r * 0.6 * math.sin(a), x2=x + r * 0.6 * math.cos(a),
                       y2=y + r * 0.6 * math.sin(a), stroke=STEEL, stroke_width=1.2))
    svg.add(el("circle", cx=x, cy=y, r=max(1.5, r * 0.16), fill=line(STEEL)))
    svg.gloss(x - r * 0.35, y - r * 0.55, r * 0.3, r * 0.12, 0.5)


def tricycle(svg, ox, oy, s=1.0):
    """A tricycle seen from the side, riding to the right: the big front wheel
    with its pedals, two small rear wheels (the far one a little higher)."""
    svg.add('<g transform="translate(%s %s) scale(%s)">' % (f(ox), f(oy), f(s)))
    wheel(svg, 26, 62, 11, tyre=shade(CHOCO, 0.15), spokes=False)  # far rear wheel
    svg.add(el("path", d="M16 68 L34 64", stroke=line(CHERRY), stroke_width=4, stroke_linecap="round"))  # rear axle
    tube = dict(fill="none", stroke_linecap="round", stroke_linejoin="round")
    frame = "M16 68 L32 44 L58 28 M32 44 L60 60 M58 28 L62 62"
    svg.add(el("path", d=frame, stroke=line(CHERRY), stroke_width=8, **tube))
    svg.add(el("path", d=frame, stroke=CHERRY, stroke_width=5, **tube))
    svg.add(el("path", d="M30 43 L51 31", stroke=light(CHERRY, 0.45), stroke_width=1.6, **tube))
    wheel(svg, 16, 68, 13)  # near rear wheel
    wheel(svg, 62, 61, 21)  # front wheel
    # pedals on the front hub
    svg.add(el("path", d="M56 69 L68 53", stroke=line(STEEL), stroke_width=3, stroke_linecap="round"))
    for x, y in ((56, 69), (68, 53)):
        svg.add(el("rect", x=x - 4, y=y - 1.8, width=8, height=3.6, rx=1.5, fill=CHOCO))
    # seat on its post, and the handlebar with its grips
    svg.add(el("path", d="M30 40 L32 44", stroke=line(STEEL), stroke_width=3, stroke_linecap="round"))
    svg.add(el("path", d="M20 36 Q30 30 40 36 Q38 42 30 42 Q22 42 20 36 Z", fill=svg.lit(NAV, 0.35, 0.1),
               stroke=line(NAV), stroke_width=1.8))
    svg.gloss(27, 35, 5, 1.8, 0.6, rot=-5)
    svg.add(el("path", d="M58 28 L54 14 L46 11", stroke=line(STEEL), stroke_width=5, **tube))
    svg.add(el("path", d="M58 28 L54 14 L46 11", stroke=STEEL_HI, stroke_width=2.6, **tube))
    svg.add(el("rect", x=38, y=7.5, width=11, height=7, rx=3.5, fill=SUN, stroke=line(SUN), stroke_width=1.3))
    svg.add(el("circle", cx=63, cy=22, r=3.5, fill=SUN, stroke=line(SUN), stroke_width=1.2))  # bell
    svg.add("</g>")


def car(svg, ox, oy, s=1.0):
    """A toy car seen from the side, its nose to the right: two big wheels in
    their arches, a rounded cabin with a window either side of the door post,
    a headlight at the nose and a tail light behind (76 x 48)."""
    svg.add('<g transform="translate(%s %s) scale(%s)">' % (f(ox), f(oy), f(s)))
    svg.soft_shadow(39, 45.5, 34, 2.5, 0.3, 1.5)
    body = ("M5 37 Q2 37 2 33 L2.5 27 Q3 22 9 21 L17 20 L23.5 8.5 Q25.5 5 30 5 L46 5 Q50.5 5 52.5 8.5 "
            "L59 20 L68 21 Q74 22.5 74 28 L74 33 Q74 37 71 37 Z")
    svg.add(el("path", d=body, fill=svg.lit(NAV, 0.4, 0.12), stroke=line(NAV), stroke_width=2,
               stroke_linejoin="round"))
    win = svg.vgrad([(0, light(SKY, 0.6)), (1, SKY)])
    svg.add(el("path", d="M21.5 20 L27 10 Q28.2 8.2 30.5 8.2 L36 8.2 L36 20 Z", fill=win, stroke=line(NAV),
               stroke_width=1.3, stroke_linejoin="round"))  # back window
    svg.add(el("path", d="M39.5 20 L39.5 8.2 L46 8.2 Q48.3 8.2 49.5 10 L55 20 Z", fill=win, stroke=line(NAV),
               stroke_width=1.3, stroke_linejoin="round"))  # front window
    for x, y in ((30, 10.5), (44, 10.5)):
        svg.gloss(x, y, 2.6, 1.1, 0.7, rot=-30)
    svg.add(el("path", d="M37.75 21 L37.75 34", stroke=line(NAV), stroke_width=1.2, stroke_linecap="round"))
    svg.add(el("rect", x=41, y=23.5, width=5, height=1.8, rx=0.9, fill=shade(NAV, 0.35)))  # door handle
    svg.add(el("path", d="M6 25 Q38 22.5 70 25", fill="none", stroke=light(NAV, 0.45), stroke_width=1.6,
               stroke_linecap="round"))  # the light along the flank
    svg.add(el("ellipse", cx=71, cy=26.5, rx=2.4, ry=2.6, fill=SUN, stroke=line(SUN), stroke_width=1))  # headlight
    svg.add(el("rect", x=2.2, y=24.5, width=3, height=5, rx=1.2, fill=CHERRY, stroke=line(CHERRY),
               stroke_width=0.8))  # tail light
    for x, w in ((0.8, 8), (67.2, 8)):  # bumpers
        svg.add(el("rect", x=x, y=31.5, width=w, height=4, rx=2, fill=STEEL_HI, stroke=line(STEEL),
                   stroke_width=1))
    for x in (18, 57):
        svg.add(el("circle", cx=x, cy=37, r=11, fill=shade(NAV, 0.45)))  # wheel arch
        wheel(svg, x, 37, 9)
    svg.gloss(34, 6.8, 7, 1.2, 0.6, rot=0)
    svg.add("</g>")


def duck(svg, ox, oy, s=1.0):
    """A rubber duckling standing up, seen from the side, looking right."""
    svg.add('<g transform="translate(%s %s) scale(%s)">' % (f(ox), f(oy), f(s)))
    for x in (13, 24):  # feet and legs
        svg.add(el("path", d="M%s 70 L%s 77" % (f(x), f(x)), stroke=line(ACTION), stroke_width=3, stroke_linecap="round"))
        svg.add(el("path", d="M%s 76 Q%s 74 %s 77 L%s 81 Q%s 82 %s 80 Z" % (f(x - 5), f(x), f(x + 6), f(x + 7), f(x),
                                                                       f(x - 5)),
                   fill=svg.lit(ACTION, 0.3, 0.1), stroke=line(ACTION), stroke_width=1.2, stroke_linejoin="round"))
    svg.add(el("path", d="M5 44 Q1 34 6 30 Q9 38 12 40 Z", fill=svg.lit(SUN, 0.3, 0.1), stroke=line(SUN),
               stroke_width=1.6, stroke_linejoin="round"))  # tail
    svg.add(el("ellipse", cx=19, cy=53, rx=16, ry=19, fill=svg.lit(SUN, 0.4, 0.12), stroke=line(SUN), stroke_width=2))
    svg.add(el("path", d="M9 48 Q18 42 28 50 Q26 62 14 60 Q8 56 9 48 Z", fill=shade(SUN, 0.12), stroke=line(SUN),
               stroke_width=1.4, stroke_linejoin="round"))  # wing
    svg.add(el("path", d="M12 51 Q18 48 24 52", fill="none", stroke=line(SUN), stroke_width=1, opacity=0.7))
    svg.add(el("circle", cx=21, cy=22, r=13, fill=svg.lit(SUN, 0.45, 0.1), stroke=line(SUN), stroke_width=2))
    svg.add(el("path", d="M19 9 Q21 3 25 6 Q22 6 22 10 Z", fill=SUN, stroke=line(SUN), stroke_width=1.2))  # tuft
    svg.add(el("path", d="M30 21 Q37 18 39.5 22 Q38 26 31 27 Z", fill=svg.lit(ACTION, 0.35, 0.1), stroke=line(ACTION),
               stroke_width=1.4, stroke_linejoin="round"))  # bill
    svg.add(el("path", d="M31 24.5 L38 23.5", stroke=line(ACTION), stroke_width=1, stroke_linecap="round"))
    svg.add(el("ellipse", cx=26, cy=18, rx=2.2, ry=2.8, fill=CHOCO))
    svg.add(el("circle", cx=25.3, cy=17, r=0.9, fill=WHITE))
    svg.add(el("ellipse", cx=25, cy=26, rx=3, ry=1.8, fill=CHERRY, opacity=0.35))
    svg.gloss(15, 15, 5, 2.5, 0.6)
    svg.gloss(12, 42, 5, 2.5, 0.5)
    svg.add("</g>")


@picture("images/toy_1.png", 86, 85, "tricycle toy")
def toy1(svg):
    tricycle(svg, 0, 2)


@picture("images/toy_2.png", 33, 71, "toy car, from the side, nose up")
def toy2(svg):
    # The car drives the way its picture's top points: the side view stands on its tail, nose up.
    s = 33 / 48
    svg.add('<g transform="translate(0 %s) scale(%s) rotate(-90)">' % (f((71 - 76 * s) / 2 + 76 * s), f(s)))
    car(svg, 0, 0)
    svg.add("</g>")


@picture("images/toy_3.png", 40, 82, "rubber duck toy")
def toy3(svg):
    duck(svg, 0, 0)


def menu_icon_frame(svg):
    """Icons of menu rows sit on the 120 x 120 slot background: keep a margin."""
    svg.soft_shadow(62, 96, 34, 8, 0.22, 3)


@picture("images/menu_toy_1.png", 120, 120, "menu icon: tricycle")
def menu_toy1(svg):
    menu_icon_frame(svg)
    tricycle(svg, 14, 14, 1.05)


@picture("images/menu_toy_2.png", 120, 120, "menu icon: car")
def menu_toy2(svg):
    menu_icon_frame(svg)
    car(svg, 60 - 38 * 1.35, 97 - 46 * 1.35, 1.35)


@picture("images/menu_toy_3.png", 120, 120, "menu icon: duck")
def menu_toy3(svg):
    menu_icon_frame(svg)
    duck(svg, 36, 10, 1.15)


@picture("images/menu_toy_4.png", 120, 120, "menu icon: stacking tower")
def menu_toy4(svg):
    menu_icon_frame(svg)
    tower_base_side(svg, 60 - TOWER_C * 1.25, 96 - 72 * 1.25, 1.25, rings=True)


# ---------------------------------------------------------------------------
# Decorations: sauces, sprinkles, candies and stickers, all placed by touch.
# Each draw function draws into a w x h box at (ox, oy); the menu icon reuses it.

def drizzle(svg, w, h, base, ox=0, oy=0, seed=1):
    """A splash of glossy sauce poured from above: a lumpy pool with drips
    running down from its lower edge, each ending in a round drop."""
    rnd = random.Random(seed)
    svg.add('<g transform="translate(%s %s)">' % (f(ox), f(oy)))
    pool = []
    n = 18
    for i in range(n):
        a = 2 * math.pi * i / n
        wob = 1 + rnd.uniform(-0.1, 0.1) + (0.12 if i % 3 == 0 else 0)
        pool.append((w / 2 + w * 0.38 * wob * math.cos(a), h * 0.34 + h * 0.24 * wob * math.sin(a)))
    pool_d = smooth_closed(pool)
    drips = []
    for fx, length, width in [(0.22, 0.22, 0.11), (0.43, 0.4, 0.12), (0.64, 0.3, 0.1), (0.8, 0.16, 0.085)]:
        x = w * (fx + rnd.uniform(-0.03, 0.03))
        top = h * 0.44
        r = w * width * 0.55
        bottom = min(h * 0.5 + h * (length + rnd.uniform(-0.04, 0.04)), h - r - 2)
        wt = w * width * 0.9  # half width where it leaves the pool
        wn = r * 0.62        # half width of the neck above the drop
        d = ("M%s %s C%s %s %s %s %s %s A%s %s 0 1 0 %s %s C%s %s %s %s %s %s Z"
             % (f(x - wt), f(top), f(x - wn), f(top + (bottom - top) * 0.3), f(x - wn), f(bottom - r * 1.2),
                f(x - r * 0.8), f(bottom - r * 0.6), f(r), f(r), f(x + r * 0.8), f(bottom - r * 0.6),
                f(x + wn), f(bottom - r * 1.2), f(x + wn), f(top + (bottom - top) * 0.3), f(x + wt), f(top)))
        drips.append((x, bottom, r, d))
    shapes = [pool_d] + [d for _, _, _, d in drips]
    # outline under everything, then the fills over it: one joined silhouette
    for d in shapes:
        svg.add(el("path", d=d, fill=line(base), stroke=line(base), stroke_width=3.2, stroke_linejoin="round"))
    gid = svg.uid("sauce")
    svg.defs.append('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="%s" y2="%s">'
                    '<stop offset="0" stop-color="%s"/><stop offset="0.5" stop-color="%s"/>'
                    '<stop offset="1" stop-color="%s"/></linearGradient>'
                    % (gid, f(w * 0.5), f(h), light(base, 0.25), base, shade(base, 0.15)))
    for d in shapes:
        svg.add(el("path", d=d, fill="url(#%s)" % gid))
    # a swirl where the sauce folds over itself
    svg.add(el("path", d="M%s %s Q%s %s %s %s T%s %s" % (f(w * 0.2), f(h * 0.4), f(w * 0.35), f(h * 0.5), f(w * 0.52),
                                                          f(h * 0.42), f(w * 0.82), f(h * 0.4)),
               fill="none", stroke=shade(base, 0.25), stroke_width=w * 0.025, stroke_linecap="round", opacity=0.45))
    # gloss: a long shine along the top left of the pool and a spark on every drop
    svg.add(el("path", d="M%s %s Q%s %s %s %s" % (f(w * 0.18), f(h * 0.3), f(w * 0.26), f(h * 0.16), f(w * 0.46),
                                                   f(h * 0.15)),
               fill="none", stroke=WHITE, stroke_width=w * 0.05, stroke_linecap="round", opacity=0.8))
    svg.add(el("circle", cx=w * 0.56, cy=h * 0.15, r=w * 0.028, fill=WHITE, opacity=0.85))
    svg.add(el("ellipse", cx=w * 0.7, cy=h * 0.28, rx=w * 0.08, ry=h * 0.03, fill=WHITE, opacity=0.35))
    for x, bottom, r, _ in drips:
        svg.add(el("ellipse", cx=x - r * 0.35, cy=bottom - r * 0.25, rx=r * 0.3, ry=r * 0.4, fill=WHITE, opacity=0.8))
    svg.add("</g>")


def cream_crown(svg, w, h, ox=0, oy=0):
    svg.add('<g transform="translate(%s %s)">' % (f(ox), f(oy)))
    for i, (x, y, r) in enumerate([(0.2, 0.62, 0.2), (0.8, 0.62, 0.2), (0.38, 0.55, 0.24), (0.62, 0.55, 0.24),
                                   (0.5, 0.38, 0.26)]):
        cx, cy, rr = w * x, h * y, min(w, h) * r * 1.1
        svg.add(el("path", d=blob_path(cx, cy, rr, 5, 0.25, i), fill=svg.lit(WHITE, 0.0, 0.1),
                   stroke=shade(CREAM, 0.3), stroke_width=2))
        svg.add(el("path", d="M%s %s q%s %s %s %s" % (f(cx - rr * 0.5), f(cy), f(rr * 0.5), f(-rr * 0.5), f(rr), f(0)),
                   fill="none", stroke=shade(CREAM, 0.2), stroke_width=1.5, stroke_linecap="round"))
    svg.add(el("circle", cx=w * 0.5, cy=h * 0.2, r=min(w, h) * 0.1, fill=svg.lit(CHERRY, 0.4, 0.1), stroke=line(CHERRY),
               stroke_width=1.5))
    svg.add(el("path", d="M%s %s q4 -10 12 -12" % (f(w * 0.5), f(h * 0.12)), fill="none", stroke=HUSK, stroke_width=2,
               stroke_linecap="round"))
    svg.gloss(w * 0.47, h * 0.16, min(w, h) * 0.03, min(w, h) * 0.02, 0.9)
    svg.add("</g>")


SAUCES = [
    (1, 92, 84, lambda s, w, h, x, y: drizzle(s, w, h, CARAMEL, x, y, 1), "caramel sauce"),
    (2, 92, 84, lambda s, w, h, x, y: drizzle(s, w, h, CHOCO, x, y, 2), "chocolate sauce"),
    (3, 92, 84, lambda s, w, h, x, y: drizzle(s, w, h, CHERRY, x, y, 3), "strawberry syrup"),
    (4, 76, 64, lambda s, w, h, x, y: cream_crown(s, w, h, x, y), "whipped cream with a cherry"),
    (5, 92, 84, lambda s, w, h, x, y: drizzle(s, w, h, BERRY, x, y, 5), "blueberry syrup"),
]
for _k, _w, _h, _draw, _what in SAUCES:
    @picture("images/sauce_%d.png" % _k, _w, _h, "a sauce poured where the finger lands: " + _what)
    def _sauce(svg, draw=_draw):
        draw(svg, svg.w, svg.h, 0, 0)

    @picture("images/menu_sauce_%d.png" % _k, 120, 120, "menu icon: " + _what)
    def _sauce_icon(svg, draw=_draw, w=_w, h=_h):
        menu_icon_frame(svg)
        s = 84.0 / max(w, h)
        popcorn_piece(svg, 60, 64, 32, 77, sw=1.5)
        svg.add('<g transform="translate(%s %s) scale(%s)">' % (f(60 - w * s / 2), f(54 - h * s / 2), f(s)))
        draw(svg, w, h, 0, 0)
        svg.add("</g>")


# Stickers, the gift's content: a white die-cut edge round a bright picture.
def sticker_edge(svg, shape, sw):
    """shape: one SVG element without paint, closed with "/>"."""
    def paint(fill, stroke, width, extra=""):
        return shape[:-2] + ' fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round"%s/>' % (
            fill, stroke, f(width), extra)
    svg.add('<g transform="translate(1.2 1.6)" opacity="0.25">%s</g>' % paint(INK, INK, sw))
    svg.add(paint(shade(CREAM, 0.3), shade(CREAM, 0.3), sw + 1.6))
    svg.add(paint(WHITE, WHITE, sw))


def face(svg, cx, cy, r):
    for sx in (-1, 1):
        svg.add(el("ellipse", cx=cx + sx * r * 0.32, cy=cy - r * 0.12, rx=r * 0.1, ry=r * 0.14, fill=CHOCO))
        svg.add(el("circle", cx=cx + sx * r * 0.32 - r * 0.03, cy=cy - r * 0.17, r=r * 0.04, fill=WHITE))
        svg.add(el("ellipse", cx=cx + sx * r * 0.52, cy=cy + r * 0.16, rx=r * 0.13, ry=r * 0.08, fill=CHERRY,
                   opacity=0.45))
    svg.add(el("path", d="M%s %s Q%s %s %s %s" % (f(cx - r * 0.3), f(cy + r * 0.15), f(cx), f(cy + r * 0.5),
                                                   f(cx + r * 0.3), f(cy + r * 0.15)),
               fill="none", stroke=CHOCO, stroke_width=max(1.2, r * 0.09), stroke_linecap="round"))


def sticker_star(svg, w, h, ox=0, oy=0):
    svg.add('<g transform="translate(%s %s)">' % (f(ox), f(oy)))
    p = pts(star_points(w / 2, h * 0.53, w * 0.42, w * 0.2))
    sticker_edge(svg, '<polygon points="%s"/>' % p, w * 0.12)
    svg.add(el("polygon", points=p, fill=svg.lit(SUN, 0.35, 0.12), stroke=line(SUN), stroke_width=1.6,
               stroke_linejoin="round"))
    face(svg, w / 2, h * 0.55, w * 0.2)
    svg.gloss(w * 0.4, h * 0.3, w * 0.06, w * 0.03, 0.7)
    svg.add("</g>")


def sticker_heart(svg, w, h, ox=0, oy=0):
    svg.add('<g transform="translate(%s %s)">' % (f(ox), f(oy)))
    d = ("M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z"
         % (f(w / 2), f(h * 0.88), f(w * 0.02), f(h * 0.55), f(w * 0.1), f(h * 0.05), f(w / 2), f(h * 0.3),
            f(w * 0.9), f(h * 0.05), f(w * 0.98), f(h * 0.55), f(w / 2), f(h * 0.88)))
    sticker_edge(svg, '<path d="%s"/>' % d, w * 0.12)
    svg.add(el("path", d=d, fill=svg.lit(CHERRY, 0.35, 0.12), stroke=line(CHERRY), stroke_width=1.6))
    svg.gloss(w * 0.3, h * 0.3, w * 0.1, h * 0.05, 0.7, rot=-40)
    svg.add("</g>")


def sticker_sun(svg, w, h, ox=0, oy=0):
    svg.add('<g transform="translate(%s %s)">' % (f(ox), f(oy)))
    cx, cy = w / 2, h / 2
    rays = pts(star_points(cx, cy, w * 0.44, w * 0.31, n=12))
    sticker_edge(svg, '<polygon points="%s"/>' % rays, w * 0.1)
    svg.add(el("polygon", points=rays, fill=svg.lit(ACTION, 0.3, 0.1), stroke=line(ACTION), stroke_width=1.4,
               stroke_linejoin="round"))
    svg.add(el("circle", cx=cx, cy=cy, r=w * 0.29, fill=svg.lit(SUN, 0.4, 0.1), stroke=line(SUN), stroke_width=1.4))
    face(svg, cx, cy, w * 0.26)
    svg.gloss(cx - w * 0.1, cy - w * 0.16, w * 0.07, w * 0.035, 0.7)
    svg.add("</g>")


def sticker_rainbow(svg, w, h, ox=0, oy=0):
    svg.add('<g transform="translate(%s %s)">' % (f(ox), f(oy)))
    cx, cy = w / 2, h * 0.86
    bands = [CHERRY, ACTION, SUN, LIME, SKY, LILAC]
    r0 = w * 0.44
    bw = r0 * 0.55 / len(bands)
    outer = "M%s %s A%s %s 0 0 1 %s %s L%s %s A%s %s 0 0 0 %s %s Z" % (
        f(cx - r0), f(cy), f(r0), f(r0), f(cx + r0), f(cy), f(cx + r0 - bw * 6), f(cy), f(r0 - bw * 6),
        f(r0 - bw * 6), f(cx - r0 + bw * 6), f(cy))
    sticker_edge(svg, '<path d="%s"/>' % outer, w * 0.1)
    for i, c in enumerate(bands):
        r = r0 - bw * (i + 0.5)
        svg.add(el("path", d="M%s %s A%s %s 0 0 1 %s %s" % (f(cx - r), f(cy), f(r), f(r), f(cx + r), f(cy)),
                   fill="none", stroke=c, stroke_width=bw + 0.4))
    svg.add(el("path", d=outer, fill="none", stroke=line(LILAC), stroke_width=1.2))
    for x in (cx - r0 + bw * 3, cx + r0 - bw * 3):
        svg.add(el("path", d=blob_path(x, cy - 1, w * 0.11, 4, 0.3, 0.3, 0.7), fill=WHITE, stroke=shade(CREAM, 0.35),
                   stroke_width=1.2))
    svg.add("</g>")


STICKERS = [
    (1, 52, 52, sticker_star, "a smiling star"),
    (2, 50, 46, sticker_heart, "a heart"),
    (3, 60, 60, sticker_sun, "a smiling sun"),
    (4, 64, 40, sticker_rainbow, "a rainbow"),
]
for _k, _w, _h, _draw, _what in STICKERS:
    @picture("images/sticker_%d.png" % _k, _w, _h, "sticker: " + _what)
    def _sticker(svg, draw=_draw):
        draw(svg, svg.w, svg.h, 0, 0)

    @picture("images/menu_sticker_%d.png" % _k, 120, 120, "menu icon: " + _what)
    def _sticker_icon(svg, draw=_draw, w=_w, h=_h):
        menu_icon_frame(svg)
        s = 80.0 / max(w, h)
        svg.add('<g transform="translate(%s %s) scale(%s)">' % (f(60 - w * s / 2), f(58 - h * s / 2), f(s)))
        draw(svg, w, h, 0, 0)
        svg.add("</g>")


# Sprinkles: each picture is a small scatter, so one touch lays a pinch.
def scatter(svg, w, h, seed, kind, ox=0, oy=0):
    rnd = random.Random(seed)
    svg.add('<g transform="translate(%s %s)">' % (f(ox), f(oy)))
    n = {"rainbow": 11, "chips": 8, "stars": 6, "mallow": 6, "hearts": 6}[kind]
    placed = []
    tries = 0
    while len(placed) < n and tries < 500:
        tries += 1
        x, y = rnd.uniform(0.18, 0.82) * w, rnd.uniform(0.18, 0.82) * h
        if all((x - a) ** 2 + (y - b) ** 2 > (w * 0.17) ** 2 for a, b in placed):
            placed.append((x, y))
    cols = [CHERRY, SUN, MINT, SKY, LILAC, ACTION, PINK, LIME]
    for i, (x, y) in enumerate(placed):
        rot = rnd.randint(0, 180)
        if kind == "rainbow":
            c = cols[(i + seed) % len(cols)]
            svg.add(el("rect", x=x - 5.5, y=y - 2, width=11, height=4, rx=2, fill=c, stroke=line(c), stroke_width=0.8,
                       transform="rotate(%d %s %s)" % (rot, f(x), f(y))))
        elif kind == "chips":
            svg.add(el("path", d="M%s %s q5 1 6 8 q-6 3 -12 0 q1 -7 6 -8 Z" % (f(x), f(y - 5)),
                       fill=svg.lit(CHOCO, 0.3, 0.1), stroke=line(CHOCO), stroke_width=1,
                       transform="rotate(%d %s %s)" % (rot // 4, f(x), f(y))))
        elif kind == "stars":
            c = [SUN, WHITE, PINK][i % 3]
            svg.add(el("polygon", points=pts(star_points(x, y, 7, 3.2, rot=rot)), fill=c, stroke=line(SUN),
                       stroke_width=1, stroke_linejoin="round"))
        elif kind == "mallow":
            c = [WHITE, PINK, light(MINT, 0.3)][i % 3]
            svg.add(el("rect", x=x - 5, y=y - 4.5, width=10, height=9, rx=3.5, fill=svg.lit(c, 0.2, 0.1),
                       stroke=shade(c, 0.3), stroke_width=1, transform="rotate(%d %s %s)" % (rot, f(x), f(y))))
        else:
            c = [CHERRY, PINK, BERRY][i % 3]
            svg.add(el("path", d="M%s %s c-4 -4 -9 1 -5 5 l5 5 l5 -5 c4 -4 -1 -9 -5 -5 Z" % (f(x), f(y - 2)),
                       fill=c, stroke=line(c), stroke_width=0.9, transform="rotate(%d %s %s)" % (rot // 3 - 30, f(x), f(y))))
    svg.add("</g>")


SPRINKLES = [(1, "rainbow", "abc", 64, "rainbow sprinkles"), (2, "chips", "ab", 56, "chocolate chips"),
             (3, "stars", "ab", 60, "sugar stars"), (4, "mallow", "ab", 60, "mini marshmallows"),
             (5, "hearts", "ab", 60, "candy hearts")]
for _k, _kind, _vars, _s, _what in SPRINKLES:
    for _i, _v in enumerate(_vars):
        @picture("images/sprinkles_%d%s.png" % (_k, _v), _s, _s, "a pinch of " + _what)
        def _spr(svg, seed=_k * 10 + _i, kind=_kind):
            scatter(svg, svg.w, svg.h, seed, kind)

    @picture("images/menu_sprinkles_%d.png" % _k, 120, 120, "menu icon: " + _what)
    def _spr_icon(svg, seed=_k * 10, kind=_kind):
        menu_icon_frame(svg)
        popcorn_piece(svg, 60, 62, 36, 88 + seed, sw=1.5)
        scatter(svg, 80, 80, seed + 5, kind, 20, 20)


def lollipop(svg, w, h):
    r = w / 2 - 2
    svg.add(el("rect", x=w / 2 - 2.5, y=w - 4, width=5, height=h - w + 2, rx=2.5, fill=WHITE, stroke=shade(CREAM, 0.35),
               stroke_width=1.2))
    svg.add(el("circle", cx=w / 2, cy=w / 2, r=r, fill=svg.lit(PINK, 0.3, 0.1), stroke=line(CHERRY), stroke_width=2))
    d = ""
    for i in range(40):
        a = i * 0.45
        rr = r * i / 40
        d += ("M" if i == 0 else "L") + "%s %s " % (f(w / 2 + rr * math.cos(a)), f(w / 2 + rr * math.sin(a)))
    svg.add(el("path", d=d, fill="none", stroke=CHERRY, stroke_width=3.2, stroke_linecap="round"))
    svg.gloss(w * 0.35, w * 0.3, r * 0.35, r * 0.16, 0.6)


def wrapped(svg, w, h):
    cy = h / 2
    for s in (-1, 1):
        x0 = w / 2 + s * w * 0.22
        x1 = w / 2 + s * (w / 2 - 1.5)
        svg.add(el("path", d="M%s %s L%s %s L%s %s Z" % (f(x0), f(cy), f(x1), f(2), f(x1), f(h - 2)),
                   fill=svg.lit(SUN, 0.3, 0.1), stroke=line(SUN), stroke_width=1.5, stroke_linejoin="round"))
    svg.add(el("ellipse", cx=w / 2, cy=cy, rx=w * 0.27, ry=h / 2 - 3, fill=svg.lit(CHERRY, 0.35, 0.1),
               stroke=line(CHERRY), stroke_width=2))
    for dx in (-6, 0, 6):
        svg.add(el("line", x1=w / 2 + dx - 3, y1=cy + 9, x2=w / 2 + dx + 3, y2=cy - 9, stroke=WHITE, stroke_width=2.2,
                   stroke_linecap="round", opacity=0.8))
    svg.gloss(w * 0.4, h * 0.3, w * 0.08, h * 0.08, 0.7)


def gummy_bear(svg, w, h):
    c = BERRY if False else LIME
    base = CHERRY
    parts = [("circle", dict(cx=w * 0.22, cy=h * 0.12 + 3, r=w * 0.12)), ("circle", dict(cx=w * 0.78, cy=h * 0.12 + 3, r=w * 0.12)),
             ("circle", dict(cx=w / 2, cy=h * 0.3, r=w * 0.3)),
             ("ellipse", dict(cx=w / 2, cy=h * 0.66, rx=w * 0.34, ry=h * 0.28)),
             ("circle", dict(cx=w * 0.18, cy=h * 0.58, r=w * 0.12)), ("circle", dict(cx=w * 0.82, cy=h * 0.58, r=w * 0.12)),
             ("circle", dict(cx=w * 0.27, cy=h * 0.88, r=w * 0.14)), ("circle", dict(cx=w * 0.73, cy=h * 0.88, r=w * 0.14))]
    for tag, geo in parts:  # outline pass then fill pass, so the bear reads as one shape
        svg.add(el(tag, fill=line(base), stroke=line(base), stroke_width=3.5, **geo))
    for tag, geo in parts:
        svg.add(el(tag, fill=base, **geo))
    svg.add(el("ellipse", cx=w / 2, cy=h * 0.62, rx=w * 0.34, ry=h * 0.3, fill=svg.radial([(0, WHITE, 0.35), (1, WHITE, 0)])))
    for x in (0.4, 0.6):
        svg.add(el("circle", cx=w * x, cy=h * 0.28, r=1.6, fill=line(base)))
    svg.add(el("ellipse", cx=w / 2, cy=h * 0.36, rx=3.5, ry=2.5, fill=light(base, 0.35)))
    svg.gloss(w * 0.38, h * 0.2, w * 0.1, h * 0.04, 0.7)
    _ = c


def candy_cane(svg, w, h):
    d = "M%s %s L%s %s A%s %s 0 1 0 %s %s" % tuple(f(float(v)) for v in (
        w * 0.72, h - 4, w * 0.72, w * 0.5, w * 0.3, w * 0.3, w * 0.12, w * 0.5))
    svg.add(el("path", d=d, fill="none", stroke=line(CHERRY), stroke_width=11, stroke_linecap="round"))
    svg.add(el("path", d=d, fill="none", stroke=WHITE, stroke_width=8, stroke_linecap="round"))
    svg.add(el("path", d=d, fill="none", stroke=CHERRY, stroke_width=8, stroke_dasharray="5 5"))
    svg.add(el("path", d=d, fill="none", stroke=WHITE, stroke_width=2, opacity=0.5, transform="translate(-1.5 -1)"))


def heart_candy(svg, w, h):
    d = "M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % tuple(f(float(v)) for v in (
        w / 2, h - 2, -w * 0.15, h * 0.45, w * 0.2, -h * 0.15, w / 2, h * 0.25,
        w * 0.8, -h * 0.15, w * 1.15, h * 0.45, w / 2, h - 2))
    svg.add(el("path", d=d, fill=svg.lit(PINK, 0.3, 0.12), stroke=line(PINK), stroke_width=2))
    svg.gloss(w * 0.3, h * 0.3, w * 0.1, h * 0.07, 0.7)


def star_cookie(svg, w, h):
    svg.add(el("polygon", points=pts(star_points(w / 2, h / 2 + 1, w / 2 - 2, w * 0.24)), fill=svg.lit(CARAMEL, 0.35, 0.1),
               stroke=line(CARAMEL), stroke_width=2, stroke_linejoin="round"))
    svg.add(el("polygon", points=pts(star_points(w / 2, h / 2 + 1, w / 2 - 8, w * 0.16)), fill=light(SUN, 0.4),
               stroke=WHITE, stroke_width=1.5, stroke_linejoin="round"))
    for a in range(5):
        ang = math.radians(a * 72 - 54)
        svg.add(el("circle", cx=w / 2 + 6 * math.cos(ang), cy=h / 2 + 1 + 6 * math.sin(ang), r=1.4, fill=CHERRY))


def cherry(svg, w, h):
    svg.add(el("path", d="M%s %s Q%s %s %s %s" % (f(w * 0.5), f(h * 0.55), f(w * 0.55), f(h * 0.2), f(w * 0.78), f(3)),
               fill="none", stroke=line(HUSK), stroke_width=3, stroke_linecap="round"))
    svg.add(el("path", d="M%s 5 q8 -4 12 4 q-8 4 -12 -4 Z" % f(w * 0.7), fill=HUSK, stroke=line(HUSK), stroke_width=1))
    svg.add(el("circle", cx=w * 0.5, cy=h * 0.7, r=w * 0.34, fill=svg.lit(CHERRY, 0.35, 0.12), stroke=line(CHERRY),
               stroke_width=2))
    svg.gloss(w * 0.38, h * 0.6, w * 0.1, h * 0.05, 0.7)


def jelly_bean(svg, w, h, base):
    d = "M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % tuple(f(float(v)) for v in (
        3, h * 0.55, 2, h * 0.1, w * 0.45, h * 0.05, w * 0.5, h * 0.3,
        w * 0.55, h * 0.05, w - 2, h * 0.1, w - 3, h * 0.55,
        w - 4, h * 0.95, 4, h * 0.95, 3, h * 0.55))
    svg.add(el("path", d=d, fill=svg.lit(base, 0.35, 0.12), stroke=line(base), stroke_width=2))
    svg.gloss(w * 0.3, h * 0.3, w * 0.12, h * 0.07, 0.7)


def choco_fish(svg, w, h):
    """Faces right; placed copies are mirrored."""
    d = "M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s L%s %s L%s %s Z" % tuple(f(float(v)) for v in (
        w * 0.78, h / 2, w * 0.7, 3, w * 0.2, 2, w * 0.2, h / 2,
        w * 0.2, h - 2, w * 0.7, h - 3, w * 0.78, h / 2, w - 2, 3, w - 2, h - 3))
    body = ("M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % tuple(f(float(v)) for v in (
        w * 0.08, h / 2, w * 0.2, 2, w * 0.7, 3, w * 0.8, h / 2, w * 0.7, h - 3, w * 0.2, h - 2, w * 0.08, h / 2)))
    svg.add(el("path", d="M%s %s L%s %s L%s %s Z" % (f(w * 0.74), f(h / 2), f(w - 2), f(3), f(w - 2), f(h - 3)),
               fill=svg.lit(CHOCO, 0.3, 0.1), stroke=line(CHOCO), stroke_width=2, stroke_linejoin="round"))
    svg.add(el("path", d=body, fill=svg.lit(CHOCO, 0.35, 0.1), stroke=line(CHOCO), stroke_width=2))
    svg.add(el("circle", cx=w * 0.22, cy=h * 0.42, r=2.6, fill=WHITE))
    svg.add(el("circle", cx=w * 0.22, cy=h * 0.42, r=1.3, fill=INK))
    for x in (0.42, 0.55):
        svg.add(el("path", d="M%s %s q4 %s 0 %s" % (f(w * x), f(h * 0.25), f(h * 0.25), f(h * 0.5)), fill="none",
                   stroke=light(CHOCO, 0.3), stroke_width=1.5, stroke_linecap="round"))
    svg.gloss(w * 0.35, h * 0.25, w * 0.1, h * 0.06, 0.5, rot=-10)
    _ = d


CANDIES = [
    ("1", 44, 70, lollipop, "lollipop"), ("2", 60, 34, wrapped, "wrapped candy"),
    ("3", 40, 48, gummy_bear, "gummy bear"), ("4", 34, 64, candy_cane, "candy cane"),
    ("5", 40, 36, heart_candy, "heart candy"), ("6", 46, 46, star_cookie, "star cookie"),
    ("7", 40, 50, cherry, "cherry"),
    ("8a", 50, 40, lambda s, w, h: jelly_bean(s, w, h, LIME), "green jelly bean"),
    ("8b", 50, 40, lambda s, w, h: jelly_bean(s, w, h, ACTION), "orange jelly bean"),
    ("8c", 50, 40, lambda s, w, h: jelly_bean(s, w, h, BERRY), "purple jelly bean"),
    ("9", 56, 36, choco_fish, "chocolate fish"),
]
for _k, _w, _h, _draw, _what in CANDIES:
    @picture("images/candy_%s.png" % _k, _w, _h, "candy: " + _what)
    def _candy(svg, draw=_draw):
        draw(svg, svg.w, svg.h)

    if _k in ("8b", "8c"):
        continue

    @picture("images/menu_candy_%s.png" % _k[0], 120, 120, "menu icon: " + _what.replace("green ", ""))
    def _candy_icon(svg, draw=_draw, w=_w, h=_h):
        menu_icon_frame(svg)
        s = 80.0 / max(w, h)
        svg.add('<g transform="translate(%s %s) scale(%s)">' % (f(60 - w * s / 2), f(58 - h * s / 2), f(s)))
        draw(svg, w, h)
        svg.add("</g>")


# Category icons on the step-4 bar, 48 x 48.
@picture("images/menu_sauce.png", 48, 48, "bar icon: sauces")
def cat_sauce(svg):
    svg.add(el("path", d="M17 14 L31 14 L34 22 Q36 26 36 30 L36 42 Q36 45 33 45 L15 45 Q12 45 12 42 L12 30 Q12 26 14 22 Z",
               fill=svg.lit(CARAMEL, 0.35, 0.1), stroke=line(CARAMEL), stroke_width=2, stroke_linejoin="round"))
    svg.add(el("rect", x=19, y=4, width=10, height=11, rx=3, fill=svg.lit(CHERRY, 0.3, 0.1), stroke=line(CHERRY),
               stroke_width=1.5))
    svg.add(el("rect", x=15, y=28, width=18, height=12, rx=2.5, fill=CREAM, stroke=line(CARAMEL), stroke_width=1))
    svg.add(el("path", d="M24 30 Q28.5 35.5 24 38.2 Q19.5 35.5 24 30 Z", fill=CHERRY, stroke=line(CHERRY),
               stroke_width=0.8, stroke_linejoin="round"))
    svg.gloss(18, 22, 2.5, 5, 0.7, rot=0)


@picture("images/menu_sprinkles.png", 48, 48, "bar icon: sprinkles")
def cat_sprinkles(svg):
    svg.add(el("rect", x=13, y=14, width=22, height=31, rx=5, fill=svg.lit(SKY, 0.35, 0.1), stroke=line(SKY),
               stroke_width=2))
    svg.add(el("path", d="M12 15 Q24 2 36 15 Z", fill=svg.lit(STEEL_HI, 0.3, 0.1), stroke=line(STEEL), stroke_width=2,
               stroke_linejoin="round"))
    for x, y in ((20, 10), (24, 8), (28, 10)):
        svg.add(el("circle", cx=x, cy=y, r=1.2, fill=line(STEEL)))
    for i, c in enumerate([CHERRY, SUN, MINT, LILAC, ACTION, PINK]):
        x, y = 17 + (i % 3) * 7, 25 + (i // 3) * 9
        svg.add(el("rect", x=x - 3, y=y - 1.2, width=6, height=2.4, rx=1.2, fill=c,
                   transform="rotate(%d %s %s)" % (i * 50, x, y)))
    svg.gloss(17, 22, 2, 5, 0.7, rot=0)


@picture("images/menu_candy.png", 48, 48, "bar icon: candies")
def cat_candy(svg):
    svg.add('<g transform="translate(0 7) rotate(-20 24 17)">')
    wrapped(svg, 48, 28)
    svg.add("</g>")


@picture("images/menu_surprise.png", 48, 48, "bar icon: a gift of stickers")
def cat_surprise(svg):
    svg.add(el("rect", x=8, y=20, width=32, height=24, rx=4, fill=svg.lit(LILAC, 0.35, 0.1), stroke=line(LILAC),
               stroke_width=2))
    svg.add(el("rect", x=6, y=14, width=36, height=9, rx=3, fill=svg.lit(BERRY, 0.35, 0.1), stroke=line(BERRY),
               stroke_width=2))
    svg.add(el("rect", x=21, y=14, width=6, height=30, fill=SUN, stroke=line(SUN), stroke_width=1))
    for s in (-1, 1):
        svg.add(el("path", d="M24 14 q%s -12 %s -3 Z" % (f(s * 12), f(s * 2)), fill=SUN, stroke=line(SUN),
                   stroke_width=1.5, stroke_linejoin="round"))
    svg.add(el("polygon", points=pts(star_points(40, 8, 6, 2.5)), fill=SUN, stroke=line(SUN), stroke_width=1))
    svg.add(el("polygon", points=pts(star_points(8, 8, 4, 1.8)), fill=WHITE, stroke=line(SUN), stroke_width=1))


@picture("images/menu_toy.png", 48, 48, "bar icon: toys")
def cat_toy(svg):
    tricycle(svg, 0, 12, 0.4)
    duck(svg, 27, 6, 0.48)


# ---------------------------------------------------------------------------
# Icons of the maker's other games, shipped for the promotion strip's
# fallback list. The strip shows them at 58.5 x 81 points.

GAMES = [
    ("pancakes", "Pancakes", SUN, CARAMEL),
    ("icecream", "Ice Cream", PINK, SKY),
    ("pizza", "Pizza", ACTION, CHERRY),
    ("cupcakes", "Cupcakes", LILAC, BERRY),
]


def game_art(svg, key, cx, cy):
    if key == "pancakes":
        for i in range(3):
            svg.add(el("ellipse", cx=cx, cy=cy + 8 - i * 6, rx=17, ry=5.5, fill=svg.lit(CARAMEL, 0.4, 0.1),
                       stroke=line(CARAMEL), stroke_width=1.5))
        svg.add(el("path", d="M%s %s q6 -4 12 0 q-2 8 -6 8 q-4 0 -6 -8 Z" % (f(cx - 6), f(cy - 6)),
                   fill=SUN, stroke=line(SUN), stroke_width=1))
    elif key == "icecream":
        svg.add(el("path", d="M%s %s L%s %s L%s %s Z" % (f(cx - 10), f(cy), f(cx + 10), f(cy), f(cx), f(cy + 20)),
                   fill=svg.lit(CARAMEL, 0.4, 0.1), stroke=line(CARAMEL), stroke_width=1.5, stroke_linejoin="round"))
        svg.add(el("circle", cx=cx, cy=cy - 6, r=11, fill=svg.lit(PINK, 0.3, 0.1), stroke=line(PINK), stroke_width=1.5))
        svg.add(el("circle", cx=cx, cy=cy - 18, r=3.5, fill=CHERRY))
    elif key == "pizza":
        svg.add(el("path", d="M%s %s L%s %s Q%s %s %s %s Z" % (f(cx), f(cy + 18), f(cx - 16), f(cy - 12), f(cx), f(cy - 20),
                                                          f(cx + 16), f(cy - 12)),
                   fill=svg.lit(SUN, 0.3, 0.1), stroke=line(CARAMEL), stroke_width=1.5, stroke_linejoin="round"))
        for x, y in ((-5, -8), (5, -4), (0, 5)):
            svg.add(el("circle", cx=cx + x, cy=cy + y, r=3.2, fill=CHERRY))
    else:
        svg.add(el("path", d="M%s %s L%s %s L%s %s L%s %s Z" % (f(cx - 13), f(cy), f(cx + 13), f(cy), f(cx + 9), f(cy + 18),
                                                              f(cx - 9), f(cy + 18)),
                   fill=svg.lit(SKY, 0.3, 0.1), stroke=line(SKY), stroke_width=1.5))
        svg.add(el("path", d=blob_path(cx, cy - 5, 12, 4, 0.25, 0.5, 0.8), fill=svg.lit(PINK, 0.3, 0.1),
                   stroke=line(PINK), stroke_width=1.5))
        svg.add(el("circle", cx=cx, cy=cy - 15, r=3.5, fill=CHERRY))


for _key, _title, _bg, _edge in GAMES:
    @picture("cross/%s.png" % _key, 58.5, 81, "promotion strip icon: " + _title)
    def _game(svg, key=_key, title=_title, bg=_bg, edge=_edge):
        svg.add(el("rect", x=2, y=3.5, width=54.5, height=54.5, rx=13, fill=shade(bg, 0.35)))
        svg.add(el("rect", x=2, y=2, width=54.5, height=54.5, rx=13, fill=svg.lit(bg, 0.4, 0.1), stroke=line(bg),
                   stroke_width=2))
        svg.gloss(18, 10, 12, 4, 0.55, rot=-8)
        game_art(svg, key, 29.25, 29)
        svg.label(29.25, 73, title, 9 if len(title) < 9 else 8, outline=line(edge), sw=2.2, shadow=False)


# ---------------------------------------------------------------------------
# Sounds the game loads by base name; the files are sfx/<name>.mp3 and .ogg.
SOUNDS = [
    # the start-up sound table
    "bg_music", "button", "camera", "success_1", "success_2", "wrong2", "eat",
    "popcorn_pop1", "popcorn_pop2", "popcorn_pop3", "boil_slow", "fire_start", "fire_burning",
    "oil", "popcorn_fall", "cover", "corn1", "corn2", "corn3", "cooking_end",
    "toy_duck", "toy_car", "toy_bike", "toy_tower", "cheer",
    # loaded by the puzzle
    "win", "slide_short",
    # placing sounds of decorations (the catalogue's fx_sound)
    "sprinkle", "candy_drop", "sauce", "sticker",
]


def write_manifest():
    images = [{"path": p, "width": w, "height": h} for p, w, h in sorted(PICTURES)]
    seen = set()
    for im in images:
        assert im["path"] not in seen, im["path"]
        seen.add(im["path"])
    doc = {
        "about": "Every picture the game loads, with the size in points at which it is shown "
                 "(the plain file is that many pixels, the -hd file twice as many), and every "
                 "sound by base name (sfx/<name>.mp3 and sfx/<name>.ogg).",
        "images": images,
        "sounds": ["sfx/" + s for s in SOUNDS],
    }
    # one entry a line, so that a change reads well in a diff
    out = ['{', ' "about": %s,' % json.dumps(doc["about"]), ' "images": [']
    out.append(",\n".join("  " + json.dumps(im) for im in images))
    out += [' ],', ' "sounds": [']
    out.append(",\n".join("  " + json.dumps(s) for s in doc["sounds"]))
    out += [' ]', '}', '']
    with open(os.path.join(ROOT, "resources", "manifest.json"), "w") as fh:
        fh.write("\n".join(out))


if __name__ == "__main__":
    write_manifest()
    print("%d pictures written to art/, manifest updated" % len(PICTURES))
