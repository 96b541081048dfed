"""Small kit for writing the game's SVG sources in one consistent style.

Every picture is flat colour with one gentle shading step (lighter top-left,
darker bottom-right) and a soft outline a tone darker than its fill. Light
always comes from the top left. The kit only writes SVG text; rasterising is
done by regenerate.sh.
"""

import math
import os

# Palette -------------------------------------------------------------------
CREAM = "#FFF4DC"
BUTTER = "#FFE7A8"
WOOD = "#E8A05C"
WOOD_DARK = "#B96A32"
KERNEL = "#FFC928"
KERNEL_DARK = "#F2A900"
POPPED = "#FFF8E7"
POPPED_SHADE = "#F4D58D"
HUSK = "#8CC63F"
STEEL = "#8FB8DE"
STEEL_DARK = "#5B86B0"
STEEL_HI = "#E6F2FF"
FIRE_Y = "#FFD23F"
FIRE_O = "#FF8C2B"
FIRE_R = "#E8452C"
SKY = "#7FD3F7"
MINT = "#8EE3B5"
PINK = "#FFB3C7"
LILAC = "#C9B6FF"
SUN = "#FFD66B"
CHERRY = "#FF4F6D"
CHOCO = "#7A4A2A"
CARAMEL = "#D98C3A"
BERRY = "#B04BD6"
LIME = "#9BE15D"
GO = "#5CCB5F"
ACTION = "#FF9F43"
NAV = "#4DA3FF"
WHITE = "#FFFFFF"

# The outline colour is mixed towards a warm deep brown rather than black.
INK = "#4A2A12"

FONT = "Comfortaa"


def _rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def mix(a, b, t):
    ra, rb = _rgb(a), _rgb(b)
    return "#%02X%02X%02X" % tuple(round(x + (y - x) * t) for x, y in zip(ra, rb))


def light(c, t=0.35):
    return mix(c, WHITE, t)


def shade(c, t=0.2):
    return mix(c, INK, t)


def line(c):
    """Outline colour: one tone darker than the fill."""
    return mix(c, INK, 0.42)


def f(x):
    """Compact number formatting for SVG text."""
    if isinstance(x, float):
        s = ("%.2f" % x).rstrip("0").rstrip(".")
        return s if s not in ("-0", "") else "0"
    return str(x)


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        out.append('%s="%s"' % (k, f(v) if isinstance(v, (int, float)) else v))
    return " ".join(out)


def el(tag, **kw):
    return "<%s %s/>" % (tag, attrs(**kw))


def pts(points):
    return " ".join("%s,%s" % (f(float(x)), f(float(y))) for x, y in points)


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    p = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        p.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return p


def blob_path(cx, cy, r, bumps, amp, phase=0.0, squash=1.0):
    """A round cloud-like outline (popcorn, whipped cream) as a smooth path."""
    n = bumps * 8
    p = []
    for i in range(n):
        a = 2 * math.pi * i / n
        rr = r * (1 + amp * abs(math.cos(bumps * a / 2 + phase)) - amp / 2)
        p.append((cx + rr * math.cos(a), cy + rr * math.sin(a) * squash))
    return smooth_closed(p)


def smooth_closed(p):
    """Catmull-Rom through the points, closed, as cubic Bezier segments."""
    n = len(p)
    d = ["M%s,%s" % (f(float(p[0][0])), f(float(p[0][1])))]
    for i in range(n):
        p0, p1, p2, p3 = p[i - 1], p[i], p[(i + 1) % n], p[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d.append("C%s,%s %s,%s %s,%s" % tuple(f(float(v)) for v in (*c1, *c2, *p2)))
    return " ".join(d) + "Z"


class Svg:
    def __init__(self, w, h, note=""):
        self.w, self.h = w, h
        self.note = note
        self.defs = []
        self.body = []
        self._n = 0

    def uid(self, prefix):
        self._n += 1
        return "%s%d" % (prefix, self._n)

    def add(self, *items):
        self.body.extend(items)
        return self

    # Paint servers ---------------------------------------------------------
    def lit(self, base, hi=0.38, lo=0.16):
        """Fill lit from the top left: light corner to a slightly darker one."""
        gid = self.uid("lit")
        self.defs.append(
            '<linearGradient id="%s" x1="0.15" y1="0.05" x2="0.85" y2="0.95">'
            '<stop offset="0" stop-color="%s"/><stop offset="0.5" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient>'
            % (gid, light(base, hi), base, shade(base, lo)))
        return "url(#%s)" % gid

    def vgrad(self, stops, x2=0, y2=1):
        gid = self.uid("vg")
        s = "".join('<stop offset="%s" stop-color="%s"%s/>'
                    % (f(float(o)), c, (' stop-opacity="%s"' % f(float(a))) if a is not None else "")
                    for o, c, a in [(t + (None,))[:3] for t in stops])
        self.defs.append('<linearGradient id="%s" x1="0" y1="0" x2="%s" y2="%s">%s</linearGradient>'
                         % (gid, f(x2), f(y2), s))
        return "url(#%s)" % gid

    def radial(self, stops, cx=0.35, cy=0.3, r=0.75):
        gid = self.uid("rg")
        s = "".join('<stop offset="%s" stop-color="%s"%s/>'
                    % (f(float(o)), c, (' stop-opacity="%s"' % f(float(a))) if a is not None else "")
                    for o, c, a in [(t + (None,))[:3] for t in stops])
        self.defs.append('<radialGradient id="%s" cx="%s" cy="%s" r="%s">%s</radialGradient>'
                         % (gid, f(cx), f(cy), f(r), s))
        return "url(#%s)" % gid

    def blur(self, sd):
        fid = self.uid("blur")
        self.defs.append('<filter id="%s" x="-50%%" y="-50%%" width="200%%" height="200%%">'
                         '<feGaussianBlur stdDeviation="%s"/></filter>' % (fid, f(sd)))
        return "url(#%s)" % fid

    def clip(self, shape):
        cid = self.uid("clip")
        self.defs.append('<clipPath id="%s">%s</clipPath>' % (cid, shape))
        return "url(#%s)" % cid

    # Drawing helpers -------------------------------------------------------
    def body_shape(self, tag, base, sw=2.0, hi=0.38, lo=0.16, outline=None, **geo):
        """A solid shape with the house shading and a soft darker outline."""
        self.add(el(tag, fill=self.lit(base, hi, lo), stroke=outline or line(base),
                    stroke_width=sw, stroke_linejoin="round", **geo))

    def path(self, d, base, sw=2.0, **kw):
        self.body_shape("path", base, sw=sw, d=d, **kw)

    def gloss(self, cx, cy, rx, ry, opacity=0.55, rot=-30):
        """The top-left highlight."""
        self.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#FFFFFF" opacity="%s" '
                 'transform="rotate(%s %s %s)"/>'
                 % (f(cx), f(cy), f(rx), f(ry), f(opacity), f(rot), f(cx), f(cy)))

    def soft_shadow(self, cx, cy, rx, ry, opacity=0.25, sd=None):
        flt = self.blur(sd if sd is not None else max(1.0, ry * 0.35))
        self.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="%s" filter="%s"/>'
                 % (f(cx), f(cy), f(rx), f(ry), INK, f(opacity), flt))

    def label(self, x, y, text, size, fill=WHITE, outline=NAV, sw=None, anchor="middle",
              shadow=True, spacing=0, weight="bold"):
        """Rounded bold text, white with a coloured outline and a soft drop shadow."""
        sw = sw if sw is not None else max(1.0, size * 0.16)
        common = 'x="%s" y="%s" font-family="%s" font-weight="%s" font-size="%s" text-anchor="%s"%s' % (
            f(x), f(y), FONT, weight, f(size), anchor,
            (' letter-spacing="%s"' % f(spacing)) if spacing else "")
        if shadow:
            flt = self.blur(max(0.5, size * 0.05))
            self.add('<text %s fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round" '
                     'opacity="0.35" filter="%s" transform="translate(%s %s)">%s</text>'
                     % (common, INK, INK, f(sw), flt, f(size * 0.04), f(size * 0.07), text))
        self.add('<text %s fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round">%s</text>'
                 % (common, outline, outline, f(sw), text))
        self.add('<text %s fill="%s">%s</text>' % (common, fill, text))

    def render(self):
        head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">\n'
                % (f(self.w), f(self.h), f(self.w), f(self.h)))
        note = ("<!-- %s -->\n" % self.note) if self.note else ""
        defs = ("<defs>\n  " + "\n  ".join(self.defs) + "\n</defs>\n") if self.defs else ""
        return head + note + defs + "\n".join(self.body) + "\n</svg>\n"

    def save(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as fh:
            fh.write(self.render())


def group(content, transform=None, opacity=None, **kw):
    a = attrs(transform=transform, opacity=opacity, **kw)
    return "<g %s>%s</g>" % (a, "".join(content) if isinstance(content, list) else content)
