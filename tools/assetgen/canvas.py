"""Supersampled drawing in content units.

Every picture is drawn once on a large master canvas (about eight pixels per content unit) and then
reduced to the pixel sizes of the three resolutions, so edges and text come out smooth at every size.
Coordinates given to a Canvas are content units from its top-left corner; `u` is pixels per unit.
"""

import math
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONT_DIRS = [
    "/usr/share/fonts/truetype/dejavu",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre",
]

FONT_FILES = {
    "sans-bold": "DejaVuSans-Bold.ttf",
    "sans": "DejaVuSans.ttf",
    "sans-cond-bold": "DejaVuSansCondensed-Bold.ttf",
    "serif-bold": "DejaVuSerif-Bold.ttf",
    "gothic": "texgyreadventor-regular.otf",
    "gothic-bold": "texgyreadventor-bold.otf",
    "heros": "texgyreheros-regular.otf",
    "heros-bold": "texgyreheros-bold.otf",
}

_font_cache = {}


def font_path(name):
    file = FONT_FILES[name]
    for folder in FONT_DIRS:
        path = os.path.join(folder, file)
        if os.path.exists(path):
            return path
    raise FileNotFoundError("font %s (%s) not found; install fonts-dejavu-core and fonts-texgyre" % (name, file))


def font(name, px):
    key = (name, int(round(px)))
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(font_path(name), max(1, key[1]))
    return _font_cache[key]


def rgba(color, alpha=None):
    """Accepts '#rrggbb', '#rrggbbaa' or a tuple; alpha (0..1) overrides."""
    if isinstance(color, str):
        c = color.lstrip("#")
        r, g, b = int(c[0:2], 16), int(c[2:4], 16), int(c[4:6], 16)
        a = int(c[6:8], 16) if len(c) == 8 else 255
    else:
        r, g, b = color[0], color[1], color[2]
        a = color[3] if len(color) > 3 else 255
    if alpha is not None:
        a = int(round(255 * alpha))
    return (int(r), int(g), int(b), int(a))


def mix(c1, c2, t):
    a, b = rgba(c1), rgba(c2)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


class Canvas:
    def __init__(self, width_px, height_px, u):
        self.w = int(width_px)
        self.h = int(height_px)
        self.u = float(u)
        self.img = Image.new("RGBA", (self.w, self.h), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.img)

    @property
    def wu(self):
        return self.w / self.u

    @property
    def hu(self):
        return self.h / self.u

    def p(self, v):
        return v * self.u

    def pts(self, points):
        return [(x * self.u, y * self.u) for x, y in points]

    # Shapes ---------------------------------------------------------------------------------
    # PIL's drawing replaces pixels, alpha included: a translucent colour drawn straight onto the
    # picture would punch a see-through hole into whatever lies below. Shapes with a translucent
    # colour are therefore drawn on a layer of their own and composed over the picture.
    def _compose(self, box, paint):
        """Runs paint(draw, dx, dy) on a clear layer over the pixel box and composes it over the picture."""
        x0 = max(0, int(math.floor(box[0])) - 2)
        y0 = max(0, int(math.floor(box[1])) - 2)
        x1 = min(self.w, int(math.ceil(box[2])) + 3)
        y1 = min(self.h, int(math.ceil(box[3])) + 3)
        if x1 <= x0 or y1 <= y0:
            return
        layer = Image.new("RGBA", (x1 - x0, y1 - y0), (0, 0, 0, 0))
        paint(ImageDraw.Draw(layer), -x0, -y0)
        self.img.alpha_composite(layer, dest=(x0, y0))
        self.draw = ImageDraw.Draw(self.img)

    def _paint(self, box, colors, paint):
        """Draws at once when every colour is opaque, else through a composed layer."""
        if all(c is None or rgba(c)[3] == 255 for c in colors):
            paint(self.draw, 0, 0)
        else:
            self._compose(box, paint)

    def rect(self, x0, y0, x1, y1, fill=None, radius=0, outline=None, width=0):
        box = [x0 * self.u, y0 * self.u, x1 * self.u - 1, y1 * self.u - 1]
        kw = {}
        if fill is not None:
            kw["fill"] = rgba(fill)
        if outline is not None:
            kw["outline"] = rgba(outline)
            kw["width"] = max(1, int(round(width * self.u)))
        radius = min(radius, (x1 - x0) / 2, (y1 - y0) / 2)

        def paint(draw, dx, dy):
            b = [box[0] + dx, box[1] + dy, box[2] + dx, box[3] + dy]
            if radius > 0:
                draw.rounded_rectangle(b, radius=radius * self.u, **kw)
            else:
                draw.rectangle(b, **kw)
        self._paint(box, (fill, outline), paint)

    def ellipse(self, cx, cy, rx, ry=None, fill=None, outline=None, width=0):
        ry = rx if ry is None else ry
        box = [(cx - rx) * self.u, (cy - ry) * self.u, (cx + rx) * self.u, (cy + ry) * self.u]
        kw = {}
        if fill is not None:
            kw["fill"] = rgba(fill)
        if outline is not None:
            kw["outline"] = rgba(outline)
            kw["width"] = max(1, int(round(width * self.u)))

        def paint(draw, dx, dy):
            draw.ellipse([box[0] + dx, box[1] + dy, box[2] + dx, box[3] + dy], **kw)
        self._paint(box, (fill, outline), paint)

    @staticmethod
    def _bounds(pts, pad):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        return [min(xs) - pad, min(ys) - pad, max(xs) + pad, max(ys) + pad]

    def polygon(self, points, fill=None, outline=None, width=0):
        pts = self.pts(points)
        if fill is not None:
            def paint_fill(draw, dx, dy):
                draw.polygon([(x + dx, y + dy) for x, y in pts], fill=rgba(fill))
            self._paint(self._bounds(pts, 1), (fill,), paint_fill)
        if outline is not None:
            wpx = max(1, int(round(width * self.u)))

            def paint_outline(draw, dx, dy):
                ring = [(x + dx, y + dy) for x, y in pts]
                draw.line(ring + [ring[0]], fill=rgba(outline), width=wpx, joint="curve")
            self._paint(self._bounds(pts, wpx), (outline,), paint_outline)

    def line(self, points, color, width):
        pts = self.pts(points)
        wpx = max(1, int(round(width * self.u)))

        def paint(draw, dx, dy):
            draw.line([(x + dx, y + dy) for x, y in pts], fill=rgba(color), width=wpx, joint="curve")
        self._paint(self._bounds(pts, wpx), (color,), paint)

    def text(self, x, y, s, face, size, fill, anchor="mm", stroke=0, stroke_fill=None, spacing=0.0):
        """Draws text with its anchor point at (x, y); size is the font's em in units.

        Glyphs are drawn as coverage masks and composed in their colour, so their edges blend with
        what lies below (and stay the text's colour over transparent pixels) and translucent text
        shows what is under it.
        """
        f = font(face, size * self.u)
        # Where each run of glyphs goes, in pixels, with the anchor it is placed by.
        if spacing == 0.0 or len(s) < 2:
            runs = [(x * self.u, y * self.u, s, anchor)]
        else:
            # Letter-spaced text: glyphs laid out one by one around the anchor.
            widths = [f.getlength(ch) for ch in s]
            total = sum(widths) + spacing * self.u * (len(s) - 1)
            if anchor[0] == "m":
                left = x * self.u - total / 2
            elif anchor[0] == "r":
                left = x * self.u - total
            else:
                left = x * self.u
            runs, pen = [], left
            for ch, wpx in zip(s, widths):
                runs.append((pen, y * self.u, ch, "l" + anchor[1]))
                pen += wpx + spacing * self.u
        stroke_px = max(1, int(round(stroke * self.u))) if stroke > 0 else 0
        boxes = [self.draw.textbbox((rx, ry), t, font=f, anchor=a, stroke_width=stroke_px) for rx, ry, t, a in runs]
        box = [min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes)]
        x0, y0 = max(0, int(math.floor(box[0])) - 2), max(0, int(math.floor(box[1])) - 2)
        x1, y1 = min(self.w, int(math.ceil(box[2])) + 3), min(self.h, int(math.ceil(box[3])) + 3)
        if x1 <= x0 or y1 <= y0:
            return

        def mask(stroke_width):
            m = Image.new("L", (x1 - x0, y1 - y0), 0)
            d = ImageDraw.Draw(m)
            for rx, ry, t, a in runs:
                kw = {"stroke_width": stroke_width, "stroke_fill": 255} if stroke_width else {}
                d.text((rx - x0, ry - y0), t, font=f, fill=255, anchor=a, **kw)
            return m

        def compose(m, color):
            c = rgba(color)
            layer = Image.new("RGBA", m.size, c[:3] + (0,))
            layer.putalpha(m if c[3] == 255 else m.point(lambda v: (v * c[3] + 127) // 255))
            self.img.alpha_composite(layer, dest=(x0, y0))

        if stroke_px:
            compose(mask(stroke_px), stroke_fill if stroke_fill is not None else fill)
        compose(mask(0), fill)
        self.draw = ImageDraw.Draw(self.img)

    def gradient_rect(self, x0, y0, x1, y1, top, bottom, radius=0.0, horizontal=False):
        """A rounded rectangle filled with a linear gradient from its top (or left) to its bottom (or right)."""
        xs, ys = self.grid()
        t = (xs - x0) / max(1e-6, x1 - x0) if horizontal else (ys - y0) / max(1e-6, y1 - y0)
        t = np.clip(t, 0, 1)[..., None]
        a, b = np.array(rgba(top), dtype=np.float32), np.array(rgba(bottom), dtype=np.float32)
        col = a * (1 - t) + b * t
        r = max(min(radius, (x1 - x0) / 2, (y1 - y0) / 2), 1e-6)
        cx = np.clip(xs, x0 + r, x1 - r)
        cy = np.clip(ys, y0 + r, y1 - r)
        d = np.sqrt((xs - cx) ** 2 + (ys - cy) ** 2) - r
        cover = np.clip(0.5 - d * self.u, 0, 1)
        layer = self.layer()
        layer.fill_array(col[..., :3], cover * col[..., 3] / 255.0)
        self.paste(layer)

    def text_width(self, s, face, size):
        return font(face, size * self.u).getlength(s) / self.u

    # Layers ---------------------------------------------------------------------------------
    def layer(self):
        return Canvas(self.w, self.h, self.u)

    def paste(self, other, alpha=1.0):
        src = other.img
        if alpha < 1.0:
            a = np.asarray(src, dtype=np.float32).copy()
            a[..., 3] *= alpha
            src = Image.fromarray(np.clip(a + 0.5, 0, 255).astype(np.uint8), "RGBA")
        self.img.alpha_composite(src)
        self.draw = ImageDraw.Draw(self.img)

    def blurred(self, radius_units):
        out = self.layer()
        out.img = premultiplied(self.img, lambda im: im.filter(ImageFilter.GaussianBlur(radius_units * self.u)))
        out.draw = ImageDraw.Draw(out.img)
        return out

    def tinted(self, color, alpha=1.0):
        """A copy with every pixel in one colour, keeping this canvas's coverage."""
        c = rgba(color)
        a = np.asarray(self.img, dtype=np.float32)
        out = np.zeros_like(a)
        out[..., 0], out[..., 1], out[..., 2] = c[0], c[1], c[2]
        out[..., 3] = a[..., 3] * (c[3] / 255.0) * alpha
        res = self.layer()
        res.img = Image.fromarray(np.clip(out + 0.5, 0, 255).astype(np.uint8), "RGBA")
        res.draw = ImageDraw.Draw(res.img)
        return res

    def masked(self, mask_canvas):
        """Keeps this canvas only where the mask canvas has coverage."""
        a = np.asarray(self.img, dtype=np.float32).copy()
        m = np.asarray(mask_canvas.img, dtype=np.float32)[..., 3] / 255.0
        a[..., 3] *= m
        res = self.layer()
        res.img = Image.fromarray(np.clip(a + 0.5, 0, 255).astype(np.uint8), "RGBA")
        res.draw = ImageDraw.Draw(res.img)
        return res

    def erase(self, mask_canvas):
        """Clears this canvas where the mask canvas has coverage."""
        a = np.asarray(self.img, dtype=np.float32).copy()
        a[..., 3] *= 1.0 - mask_canvas.coverage()
        self.img = Image.fromarray(np.clip(a + 0.5, 0, 255).astype(np.uint8), "RGBA")
        self.draw = ImageDraw.Draw(self.img)

    def fill_array(self, rgb_array, coverage=None):
        """Replaces the picture by an RGB float array (h, w, 3) in 0..255, with optional coverage 0..1."""
        h, w = self.h, self.w
        out = np.zeros((h, w, 4), dtype=np.float32)
        out[..., :3] = rgb_array
        out[..., 3] = 255.0 if coverage is None else coverage * 255.0
        self.img = Image.fromarray(np.clip(out + 0.5, 0, 255).astype(np.uint8), "RGBA")
        self.draw = ImageDraw.Draw(self.img)

    def coverage(self):
        return np.asarray(self.img, dtype=np.float32)[..., 3] / 255.0

    def grid(self):
        """Unit coordinates of every pixel centre: (x, y) arrays."""
        ys, xs = np.mgrid[0:self.h, 0:self.w].astype(np.float32)
        return (xs + 0.5) / self.u, (ys + 0.5) / self.u


def premultiplied(img, op):
    """Runs a filter or resize on premultiplied alpha so transparent pixels do not darken edges."""
    pm = img.convert("RGBa")
    pm = op(pm)
    return pm.convert("RGBA")


def reduce(img, size):
    """Downsamples a master picture to an exact pixel size."""
    size = (int(size[0]), int(size[1]))
    if img.size == size:
        return img.copy()
    return premultiplied(img, lambda im: im.resize(size, Image.LANCZOS, reducing_gap=None))


def bleed(img, passes=6):
    """Gives fully transparent pixels the colour of their nearest visible neighbours.

    Renderers that filter without premultiplied alpha blend an edge pixel with its transparent
    neighbours' colour; bleeding keeps that colour the edge's own, so no dark fringe appears.
    """
    a = np.asarray(img, dtype=np.float32).copy()
    alpha = a[..., 3]
    known = alpha > 0
    if known.all() or not known.any():
        return img
    rgb = a[..., :3] * known[..., None]
    weight = known.astype(np.float32)
    for _ in range(passes):
        acc = np.zeros_like(rgb)
        wacc = np.zeros_like(weight)
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                acc += np.roll(np.roll(rgb, dy, 0), dx, 1)
                wacc += np.roll(np.roll(weight, dy, 0), dx, 1)
        fresh = (~known) & (wacc > 0)
        rgb[fresh] = acc[fresh] / wacc[fresh][:, None]
        weight[fresh] = 1.0
        known = known | fresh
    a[..., :3] = np.where(known[..., None], rgb, 0)
    a[..., 3] = alpha
    return Image.fromarray(np.clip(a + 0.5, 0, 255).astype(np.uint8), "RGBA")


def save_png(img, path, compress_level=9):
    """Writes a PNG with no metadata, so the same picture always gives the same bytes."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, "PNG", optimize=False, compress_level=compress_level)


# Vector shapes --------------------------------------------------------------------------------

def bezier(p0, p1, p2, p3, steps=24):
    out = []
    for i in range(steps + 1):
        t = i / steps
        mt = 1 - t
        x = mt ** 3 * p0[0] + 3 * mt * mt * t * p1[0] + 3 * mt * t * t * p2[0] + t ** 3 * p3[0]
        y = mt ** 3 * p0[1] + 3 * mt * mt * t * p1[1] + 3 * mt * t * t * p2[1] + t ** 3 * p3[1]
        out.append((x, y))
    return out


def transform(points, cx, cy, size, rotate180=False, sx=1.0, sy=1.0, angle=0.0):
    """Maps shape points from the unit box [-0.5, 0.5]^2 to units around (cx, cy)."""
    out = []
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    for x, y in points:
        if rotate180:
            x, y = -x, -y
        x, y = x * sx, y * sy
        x, y = x * ca - y * sa, x * sa + y * ca
        out.append((cx + x * size, cy + y * size))
    return out


def heart_shape(n=120):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((x, y))
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    w, h = max(xs) - min(xs), max(ys) - min(ys)
    s = 1.0 / max(w, h)
    cy = (max(ys) + min(ys)) / 2
    return [(x * s, (y - cy) * s) for x, y in pts]


def diamond_shape():
    top, right, bottom, left = (0, -0.5), (0.38, 0), (0, 0.5), (-0.38, 0)
    pts = []
    pts += bezier(top, (0.1, -0.3), (0.25, -0.1), right, 12)[:-1]
    pts += bezier(right, (0.25, 0.1), (0.1, 0.3), bottom, 12)[:-1]
    pts += bezier(bottom, (-0.1, 0.3), (-0.25, 0.1), left, 12)[:-1]
    pts += bezier(left, (-0.25, -0.1), (-0.1, -0.3), top, 12)[:-1]
    return pts


def spade_body():
    # An upside-down heart, a little narrower, sitting in the upper 80 percent of the box.
    pts = [(x * 0.98, -y * 0.82 - 0.09) for x, y in heart_shape()]
    return pts


def stem_shape():
    return [(-0.045, 0.18)] + bezier((-0.045, 0.18), (-0.05, 0.36), (-0.14, 0.45), (-0.24, 0.5), 10) + \
        bezier((0.24, 0.5), (0.14, 0.45), (0.05, 0.36), (0.045, 0.18), 10)


def draw_suit(canvas, suit, cx, cy, size, color, rotate180=False, outline=None, outline_width=0.0):
    """Draws a suit symbol whose bounding box is size x size units, centred on (cx, cy)."""
    if suit == "hearts":
        pts = transform(heart_shape(), cx, cy, size, rotate180)
        canvas.polygon(pts, fill=color)
    elif suit == "diamonds":
        pts = transform(diamond_shape(), cx, cy, size, rotate180)
        canvas.polygon(pts, fill=color)
    elif suit == "spades":
        canvas.polygon(transform(spade_body(), cx, cy, size, rotate180), fill=color)
        canvas.polygon(transform(stem_shape(), cx, cy, size, rotate180), fill=color)
    elif suit == "clubs":
        r = 0.235
        sign = -1 if rotate180 else 1
        for (x, y) in ((0.0, -0.26), (-0.25, 0.06), (0.25, 0.06)):
            canvas.ellipse(cx + sign * x * size, cy + sign * y * size, r * size, fill=color)
        canvas.polygon(transform([(-0.12, -0.05), (0.12, -0.05), (0.08, 0.15), (-0.08, 0.15)], cx, cy, size, rotate180), fill=color)
        canvas.polygon(transform(stem_shape(), cx, cy, size, rotate180), fill=color)
    else:
        raise ValueError(suit)
