"""The card sheet: 52 faces, the back, the empty-slot images, the highlight and the shadow.

Faces are 43 x 60 units. Cards on a column overlap with about 20 units of each card showing, so
the index (rank at the top left, suit at the top right) fits in the top 15 units; a smaller index
turned upside down sits in the bottom-right corner, and the middle holds the pips, a large ace or a
double-ended court figure in a frame.
"""

import math

import numpy as np

from PIL import Image

from .canvas import Canvas, bezier, draw_suit, heart_shape, mix, reduce, rgba, transform
from .sheets import Sheet

SUITS = ("clubs", "diamonds", "hearts", "spades")
RED = "#c4112b"
BLACK = "#17171c"
PAPER = "#fffdf7"
EDGE = "#7d7a74"
RANKS = {1: "A", 11: "J", 12: "Q", 13: "K"}

FACE_SRC = [(43, 60), (86, 120), (172, 240)]
HIGHLIGHT_SRC = [(56, 75), (113, 151), (225, 301)]
SHADOW_SRC = [(49, 68), (99, 137), (197, 273)]
SLOT_SRC = [(41, 60), (83, 120), (165, 239)]
POKET_SRC = [(58, 74), (116, 149), (231, 297)]


def suit_color(suit):
    return RED if suit in ("hearts", "diamonds") else BLACK


def rank_text(value):
    return RANKS.get(value, str(value))


# Faces ------------------------------------------------------------------------------------------

def card_body(c, fill=PAPER):
    """White card with a thin grey edge, filling the canvas with rounded corners."""
    w, h = c.wu, c.hu
    c.rect(0.15, 0.15, w - 0.15, h - 0.15, fill=EDGE, radius=3.6)
    c.rect(0.75, 0.75, w - 0.75, h - 0.75, fill=fill, radius=3.1)


def draw_index(c, suit, value, x, y, scale=1.0):
    """Rank with its baseline at y (top-left reading), suit symbol to the far right."""
    color = suit_color(suit)
    text = rank_text(value)
    size = 15.6 * scale
    if text == "10":
        c.text(x - 0.6 * scale, y, text, "sans-cond-bold", size, color, anchor="ls", spacing=-1.1 * scale)
    else:
        c.text(x, y, text, "sans-bold", size, color, anchor="ls")


def index_layer(c, suit, value, scale):
    """The index block drawn for the top-left corner; the bottom corner is the same turned round."""
    layer = c.layer()
    draw_index(layer, suit, value, 2.5, 1.6 + 11.6 * scale, scale)
    draw_suit(layer, suit, c.wu - 2.2 - 5.0 * scale, 1.9 + 5.0 * scale, 10.0 * scale, suit_color(suit))
    return layer


def pip_positions(value):
    """Pip centres for 2..10 in a 3-column grid; rows as fractions of the pip area (0 top, 1 bottom)."""
    L, C, R = 0, 1, 2
    table = {
        2: [(C, 0), (C, 1)],
        3: [(C, 0), (C, 0.5), (C, 1)],
        4: [(L, 0), (R, 0), (L, 1), (R, 1)],
        5: [(L, 0), (R, 0), (C, 0.5), (L, 1), (R, 1)],
        6: [(L, 0), (R, 0), (L, 0.5), (R, 0.5), (L, 1), (R, 1)],
        7: [(L, 0), (R, 0), (C, 0.25), (L, 0.5), (R, 0.5), (L, 1), (R, 1)],
        8: [(L, 0), (R, 0), (C, 0.25), (L, 0.5), (R, 0.5), (C, 0.75), (L, 1), (R, 1)],
        9: [(L, 0), (R, 0), (L, 1 / 3), (R, 1 / 3), (C, 0.5), (L, 2 / 3), (R, 2 / 3), (L, 1), (R, 1)],
        10: [(L, 0), (R, 0), (C, 1 / 6), (L, 1 / 3), (R, 1 / 3), (L, 2 / 3), (R, 2 / 3), (C, 5 / 6), (L, 1), (R, 1)],
    }
    return table[value]


def draw_pips(c, suit, value):
    color = suit_color(suit)
    xs = {0: 12.3, 1: c.wu / 2, 2: c.wu - 12.3}
    # The top row stays below the 20 units that show when cards overlap on a column.
    top, bottom = 24.0, 44.2
    size = 7.0
    if value >= 9:
        # Four rows of side pips: a taller pip area that still clears the turned index in the bottom
        # corners (below 51 units), and smaller pips, so at least two units of paper separate any two.
        top, bottom, size = 23.4, 46.8, 5.6
    if suit == "diamonds":
        size *= 1.12 if value <= 8 else 1.06
    for col, row in pip_positions(value):
        y = top + (bottom - top) * row
        draw_suit(c, suit, xs[col], y, size, color, rotate180=row > 0.5)


def draw_ace(c, suit):
    color = suit_color(suit)
    cx, cy = c.wu / 2, 34.0
    if suit == "spades":
        # The ace of spades carries the deck's ornament: a ring behind a large spade.
        c.ellipse(cx, cy, 12.2, 12.2, outline="#c9a227", width=0.9)
        c.ellipse(cx, cy, 10.6, 10.6, outline="#c9a227", width=0.35)
        draw_suit(c, suit, cx, cy + 0.3, 17.0, color)
    else:
        draw_suit(c, suit, cx, cy, 19.0, color)


# Court cards ------------------------------------------------------------------------------------
#
# Double-ended half-length figures in the printed deck's four inks (red, blue, yellow, black) on
# paper: the upper half is drawn once and repeated turned round about the panel's centre, so the card
# reads the same either way up. Every shape has a fine black outline, as a card printer's key plate
# gives it. The panel starts just below the band that shows when cards overlap on a column and ends
# above the turned index in the bottom corners.

INK = "#1b1b1f"
COURT_RED = "#c4112b"
COURT_BLUE = "#24469a"
COURT_GOLD = "#e9b92f"
COURT_PAPER = "#fbf6ea"
SKIN = "#f7dcc0"
STEEL = "#e4e6ea"
PANEL = (7.0, 20.0, 36.0, 50.0)  # its centre (21.5, 35) is where the two halves meet
DRAWN_TOP = 19.5  # the half is drawn from here down to the centre and fitted into the panel
HAIR = {11: "#e9b92f", 12: "#e9b92f", 13: "#f1f0ea"}  # the king is grey-bearded


def court_inks(suit, value):
    """The robe's main and second colour: red and blue swap between ranks and between the colours of suits."""
    red_first = (suit in ("hearts", "diamonds")) == (value != 12)
    return (COURT_RED, COURT_BLUE) if red_first else (COURT_BLUE, COURT_RED)


def _inked(c, pts, fill, width=0.26):
    c.polygon(pts, fill=fill)
    c.polygon(pts, outline=INK, width=width)


def _oval(c, cx, cy, rx, ry, fill, width=0.26):
    c.ellipse(cx, cy, rx, ry, fill=fill)
    c.ellipse(cx, cy, rx, ry, outline=INK, width=width)


def _path(*segments):
    pts = []
    for seg in segments:
        pts += seg if not pts else seg[1:]
    return pts


def _dots(c, mask, color, x0, y0, x1, y1, step, r):
    """A small all-over dot pattern clipped to the mask's shape, like the printed robes' brocade."""
    d = c.layer()
    row = 0
    y = y0
    while y <= y1:
        x = x0 + (step / 2 if row % 2 else 0)
        while x <= x1:
            d.ellipse(x, y, r, fill=color)
            x += step
        y += step * 0.8
        row += 1
    c.paste(d.masked(mask))


def _court_half(c, suit, value):
    """The upper half of the figure, facing the viewer, its attribute held on the right."""
    main, second = court_inks(suit, value)
    cx, mid = 21.5, 35.0
    # The robe over both shoulders down to the middle line.
    robe = _path([(7.4, mid), (7.4, 31.8)], bezier((7.4, 31.8), (7.6, 30.0), (9.8, 29.3), (cx - 4.6, 29.1), 10),
                 [(cx - 4.6, 29.1), (cx - 2.0, 28.8), (cx + 2.0, 28.8), (cx + 4.6, 29.1)],
                 bezier((cx + 4.6, 29.1), (33.2, 29.3), (35.4, 30.0), (35.6, 31.8), 10), [(35.6, 31.8), (35.6, mid)])
    robe_layer = c.layer()
    _inked(robe_layer, robe + [(cx, mid + 0.4)], main)
    mask = c.layer()
    mask.polygon(robe, fill="#ffffff")
    _dots(robe_layer, mask, mix(main, "#000000", 0.28), 8.0, 30.4, 35.0, mid, 1.6, 0.22)
    c.paste(robe_layer)
    # Yellow trim along the shoulders.
    for side in (-1, 1):
        trim = bezier((cx + side * 5.6, 29.6), (cx + side * 9.6, 29.9), (cx + side * 12.2, 30.8), (cx + side * 12.4, mid), 10)
        c.line(trim, INK, 0.75)
        c.line(trim, COURT_GOLD, 0.45)
    # A front panel of the second colour edged in yellow, down the middle.
    front = [(cx - 3.1, 30.6), (cx + 3.1, 30.6), (cx + 4.2, mid), (cx - 4.2, mid)]
    _inked(c, front, COURT_GOLD)
    _inked(c, [(cx - 2.2, 31.4), (cx + 2.2, 31.4), (cx + 3.0, mid), (cx - 3.0, mid)], second)
    for y in (32.2, 33.6):
        c.line([(cx - 2.4, y), (cx + 2.4, y)], COURT_GOLD, 0.3)
    # The collar: ermine for the king, the second colour for the queen, yellow for the jack.
    collar = _path(bezier((cx - 7.6, 30.1), (cx - 5.0, 31.9), (cx - 2.6, 32.3), (cx, 32.6), 8),
                   bezier((cx, 32.6), (cx + 2.6, 32.3), (cx + 5.0, 31.9), (cx + 7.6, 30.1), 8),
                   [(cx + 7.6, 30.1), (cx + 2.1, 29.0), (cx - 2.1, 29.0), (cx - 7.6, 30.1)])
    _inked(c, collar, {13: "#ffffff", 12: second, 11: COURT_GOLD}[value])
    if value == 13:
        for x, y in ((cx - 5.2, 30.5), (cx - 2.6, 31.2), (cx + 2.6, 31.2), (cx + 5.2, 30.5), (cx, 31.5)):
            c.polygon([(x, y - 0.45), (x + 0.3, y + 0.3), (x - 0.3, y + 0.3)], fill=INK)
    # Head and neck.
    c.rect(cx - 1.4, 27.8, cx + 1.4, 29.4, fill=SKIN)
    hair = HAIR[value]
    if value == 12:
        _inked(c, _path(bezier((cx - 2.9, 23.6), (cx - 4.6, 25.6), (cx - 4.4, 28.6), (cx - 3.4, 30.0), 8),
                        [(cx - 3.4, 30.0), (cx + 3.4, 30.0)],
                        bezier((cx + 3.4, 30.0), (cx + 4.4, 28.6), (cx + 4.6, 25.6), (cx + 2.9, 23.6), 8)), hair)
    elif value == 11:
        for side in (-1, 1):
            _oval(c, cx + side * 2.9, 27.4, 1.3, 1.6, hair)
    _oval(c, cx, 25.5, 2.9, 3.4, SKIN)
    for side in (-1, 1):
        c.ellipse(cx + side * 1.1, 25.2, 0.36, 0.26, fill=INK)
        c.line([(cx + side * 0.6, 24.4), (cx + side * 1.65, 24.3)], INK, 0.22)
    c.line([(cx + 0.05, 25.3), (cx + 0.4, 26.6), (cx - 0.25, 26.8)], INK, 0.18)
    if value == 13:
        beard = _path([(cx - 2.5, 26.4)], bezier((cx - 2.5, 26.4), (cx - 2.6, 29.2), (cx - 1.2, 30.6), (cx, 30.9), 8),
                      bezier((cx, 30.9), (cx + 1.2, 30.6), (cx + 2.6, 29.2), (cx + 2.5, 26.4), 8),
                      [(cx + 2.5, 26.4), (cx + 1.4, 27.5), (cx, 27.3), (cx - 1.4, 27.5)])
        _inked(c, beard, hair)
        c.line([(cx - 0.7, 28.2), (cx + 0.7, 28.2)], COURT_RED, 0.3)
        c.line([(cx - 0.6, 29.2), (cx - 0.3, 30.2)], INK, 0.15)
        c.line([(cx + 0.6, 29.2), (cx + 0.3, 30.2)], INK, 0.15)
    else:
        c.line([(cx - 0.6, 27.9), (cx + 0.6, 27.9)], COURT_RED, 0.32)
    # Headwear.
    if value == 13:
        crown = [(cx - 2.9, 23.4), (cx - 3.3, 20.8), (cx - 1.6, 22.1), (cx, 20.2), (cx + 1.6, 22.1),
                 (cx + 3.3, 20.8), (cx + 2.9, 23.4)]
        _inked(c, crown, COURT_GOLD)
        c.rect(cx - 2.9, 22.7, cx + 2.9, 23.7, fill=main)
        c.rect(cx - 2.9, 22.7, cx + 2.9, 23.7, outline=INK, width=0.22)
        for x, y in ((cx - 3.3, 20.8), (cx, 20.2), (cx + 3.3, 20.8)):
            _oval(c, x, y, 0.42, 0.42, COURT_GOLD, 0.18)
    elif value == 12:
        crown = [(cx - 2.5, 23.1), (cx - 2.7, 21.4), (cx - 1.3, 22.3), (cx, 20.9), (cx + 1.3, 22.3),
                 (cx + 2.7, 21.4), (cx + 2.5, 23.1)]
        _inked(c, crown, COURT_GOLD)
        for x in (cx - 1.2, cx + 1.2):
            c.ellipse(x, 22.6, 0.3, fill=second)
        _oval(c, cx, 20.7, 0.38, 0.38, COURT_GOLD, 0.18)
    else:
        feather = _path(bezier((cx - 1.0, 21.8), (cx - 3.4, 19.6), (cx - 6.4, 19.9), (cx - 7.4, 22.2), 10),
                        bezier((cx - 7.4, 22.2), (cx - 5.6, 21.2), (cx - 3.6, 21.6), (cx - 1.6, 22.9), 10))
        _inked(c, feather, COURT_GOLD, 0.2)
        cap = _path(bezier((cx - 3.3, 23.6), (cx - 3.6, 21.6), (cx - 1.6, 20.8), (cx + 0.6, 20.9), 8),
                    bezier((cx + 0.6, 20.9), (cx + 2.8, 21.0), (cx + 3.8, 22.2), (cx + 3.4, 23.6), 8))
        _inked(c, cap, main)
        _inked(c, [(cx - 3.4, 22.9), (cx + 3.5, 22.9), (cx + 3.4, 23.8), (cx - 3.3, 23.8)], second, 0.2)
    # The attribute in the right hand: a sword, a flower or a halberd.
    hx = 30.6
    if value == 13:
        _inked(c, [(hx - 0.45, 31.0), (hx - 0.45, 21.6), (hx, 20.4), (hx + 0.45, 21.6), (hx + 0.45, 31.0)], STEEL, 0.2)
        _inked(c, [(hx - 1.9, 30.8), (hx + 1.9, 30.8), (hx + 1.9, 31.6), (hx - 1.9, 31.6)], COURT_GOLD, 0.2)
    elif value == 12:
        c.line(bezier((hx - 0.8, 32.4), (hx - 0.2, 28.6), (hx + 1.6, 26.0), (hx + 1.0, 23.6), 10), INK, 0.55)
        c.line(bezier((hx - 0.8, 32.4), (hx - 0.2, 28.6), (hx + 1.6, 26.0), (hx + 1.0, 23.6), 10), "#4a8a3a", 0.3)
        for side in (-1, 1):
            _inked(c, [(hx + 1.0, 24.2), (hx + 1.0 + side * 1.5, 22.0), (hx + 1.0 + side * 0.6, 21.6)], second, 0.18)
        _inked(c, [(hx + 0.2, 24.4), (hx + 0.3, 21.4), (hx + 1.0, 22.4), (hx + 1.7, 21.4), (hx + 1.8, 24.4)], COURT_RED if second != COURT_RED else COURT_GOLD, 0.18)
    else:
        _inked(c, [(hx - 0.3, mid), (hx - 0.3, 21.2), (hx + 0.3, 21.2), (hx + 0.3, mid)], "#8a5a2b", 0.18)
        _inked(c, [(hx + 0.3, 21.6), (hx + 2.6, 20.6), (hx + 2.9, 23.2), (hx + 0.3, 23.4)], STEEL, 0.2)
        _inked(c, [(hx - 0.3, 21.9), (hx - 1.6, 22.5), (hx - 0.3, 23.1)], STEEL, 0.18)
        _inked(c, [(hx - 0.3, 21.2), (hx, 19.9), (hx + 0.3, 21.2)], STEEL, 0.15)
    # The sleeve and the hand that holds it.
    _inked(c, _path(bezier((27.2, mid), (27.0, 33.2), (28.0, 32.0), (29.6, 31.9), 6),
                    bezier((29.6, 31.9), (31.6, 32.0), (32.6, 33.0), (32.9, mid), 6)), second)
    c.line([(27.4, 33.6), (32.8, 33.6)], COURT_GOLD, 0.35)
    _oval(c, hx, 32.1, 1.1, 0.85, SKIN, 0.2)
    # The suit beside the head, on the other side.
    draw_suit(c, suit, 11.4, 22.4, 3.6, suit_color(suit))


def draw_court(c, suit, value):
    x0, y0, x1, y1 = PANEL
    mid = (y0 + y1) / 2
    frame = suit_color(suit)
    c.rect(x0, y0, x1, y1, fill=frame, radius=1.2)
    c.rect(x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5, fill=COURT_PAPER, radius=0.9)
    half = c.layer()
    _court_half(half, suit, value)
    # Fit the drawn half into the panel's upper half, clear of the band that shows on a column.
    top, centre, fitted = (int(round(v * c.u)) for v in (DRAWN_TOP, mid, y0))
    band = reduce(half.img.crop((0, top, c.w, centre)), (c.w, centre - fitted))
    half.img = Image.new("RGBA", (c.w, c.h), (0, 0, 0, 0))
    half.img.paste(band, (0, fitted))
    if suit in ("diamonds", "clubs"):
        # Half the suits hold their attribute in the other hand.
        half.img = half.img.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
    clip = c.layer()
    clip.rect(x0 + 0.5, y0 + 0.5, x1 - 0.5, mid, fill="#ffffff")
    half = half.masked(clip)
    c.paste(half)
    # The same half turned round about the panel's centre: turning the card's picture round moves a
    # point (x, y) to (W - x, H - y); shifting it down by 2 * mid - H puts the turn at the centre.
    turned = c.layer()
    shift = int(round((2 * mid - c.hu) * c.u))
    turned.img.paste(half.img.rotate(180), (0, shift))
    c.paste(turned)
    c.line([(x0 + 0.5, mid), (x1 - 0.5, mid)], INK, 0.3)
    c.rect(x0 + 1.1, y0 + 1.1, x1 - 1.1, y1 - 1.1, outline=COURT_GOLD, width=0.25, radius=0.6)


def render_face(suit, value):
    def render(c):
        card_body(c)
        top = index_layer(c, suit, value, 1.0)
        c.paste(top)
        bottom = index_layer(c, suit, value, 0.62)
        bottom.img = bottom.img.rotate(180)
        c.paste(bottom)
        if value == 1:
            draw_ace(c, suit)
        elif value <= 10:
            draw_pips(c, suit, value)
        else:
            draw_court(c, suit, value)
    return render


# Backs ------------------------------------------------------------------------------------------

def _back_panel(c):
    """Inner panel rectangle of a back, in units."""
    return 2.6, 2.6, c.wu - 2.6, c.hu - 2.6


def _rounded_mask(xs, ys, x0, y0, x1, y1, r, u):
    """Coverage 0..1 of a rounded rectangle, antialiased over one master pixel."""
    cx = np.clip(xs, x0 + r, x1 - r)
    cy = np.clip(ys, y0 + r, y1 - r)
    d = np.sqrt((xs - cx) ** 2 + (ys - cy) ** 2) - r
    return np.clip(0.5 - d * u, 0, 1)


def _lines(v, period, width):
    """1 on thin bands of the given width (units) repeating with the period."""
    m = np.mod(v, period)
    d = np.minimum(m, period - m)
    return (d < width / 2).astype(np.float32)


def _smooth_lines(v, period, width, u):
    m = np.mod(v, period)
    d = np.minimum(m, period - m)
    return np.clip((width / 2 - d) * u + 0.5, 0, 1)


def _c(color):
    r, g, b, _ = rgba(color)
    return np.array([r, g, b], dtype=np.float32)


def _blend(base, color, amount):
    return base * (1 - amount[..., None]) + _c(color) * amount[..., None]


BACKS = {
    1: ("lattice", "#b01e2f", "#f6e7d8"),
    2: ("lattice", "#1f4e9c", "#e6eefa"),
    3: ("stripes", "#1d7a4a", "#dff3e6"),
    4: ("dots", "#6a2c91", "#efe2f8"),
    5: ("fan", "#1c1c22", "#d9b44a"),
    6: ("waves", "#0f7c84", "#f4b860"),
    7: ("stars", "#1a2a5c", "#f2d16b"),
    8: ("checker", "#b3202f", "#fbf4ee"),
    9: ("hexagons", "#11737a", "#d9f1ef"),
    10: ("frames", "#7a4b12", "#f1cf7a"),
    11: ("hearts", "#8d1727", "#f5c6cc"),
    12: ("clubs", "#234d2b", "#cfe8c9"),
    13: ("sunburst", "#274f9e", "#9cc1f2"),
    14: ("tartan", "#8a1d22", "#1f4a33"),
    15: ("chevron", "#43515f", "#c9d4de"),
}


def render_back(number):
    kind, base_color, accent = BACKS[number]

    def render(c):
        w, h = c.wu, c.hu
        card_body(c, fill="#ffffff")
        xs, ys = c.grid()
        x0, y0, x1, y1 = _back_panel(c)
        px, py = xs - w / 2, ys - h / 2  # centred coordinates
        rgb = np.zeros(xs.shape + (3,), dtype=np.float32) + _c(base_color)
        u = c.u
        if kind == "lattice":
            a = _smooth_lines(px + py, 4.2, 0.55, u) + _smooth_lines(px - py, 4.2, 0.55, u)
            b = _smooth_lines(px + py + 2.1, 4.2, 0.25, u) + _smooth_lines(px - py + 2.1, 4.2, 0.25, u)
            rgb = _blend(rgb, accent, np.clip(a, 0, 1) * 0.9)
            rgb = _blend(rgb, accent, np.clip(b, 0, 1) * 0.35)
        elif kind == "stripes":
            a = _smooth_lines(px + py * 0.6, 3.2, 1.2, u)
            rgb = _blend(rgb, accent, a * 0.55)
            rgb = _blend(rgb, "#ffffff", _smooth_lines(px + py * 0.6 + 1.6, 3.2, 0.3, u) * 0.5)
        elif kind == "dots":
            gx = np.mod(px + 50, 4.0) - 2.0
            gy = np.mod(py + 50 + np.floor((px + 50) / 4.0) * 2.0, 4.0) - 2.0
            d = np.sqrt(gx * gx + gy * gy)
            rgb = _blend(rgb, accent, np.clip((0.95 - d) * u + 0.5, 0, 1) * 0.85)
        elif kind == "fan":
            cy0 = h * 0.5
            r = np.sqrt(px ** 2 + (ys - (y1 + 3)) ** 2)
            rays = np.degrees(np.arctan2(px, (y1 + 3) - ys))
            a = _smooth_lines(r, 3.0, 0.45, u)
            b = _smooth_lines(rays, 12.0, 0.8, 1.0) * (r > 6)
            rgb = _blend(rgb, accent, np.clip(a + b * 0.6, 0, 1) * 0.85)
            del cy0
        elif kind == "waves":
            v = py + 1.2 * np.sin(px * 1.1)
            a = _smooth_lines(v, 3.4, 1.3, u)
            rgb = _blend(rgb, accent, a * 0.8)
            rgb = _blend(rgb, "#ffffff", _smooth_lines(v + 1.7, 3.4, 0.3, u) * 0.45)
        elif kind == "checker":
            cell = 3.0
            k = (np.floor((px + 60) / cell) + np.floor((py + 60) / cell)) % 2
            rgb = _blend(rgb, accent, k.astype(np.float32) * 0.9)
        elif kind == "hexagons":
            s = 2.4
            qx = px / (s * 1.5)
            col = np.floor(qx)
            oy = np.where(np.mod(col, 2) == 0, 0.0, s * 0.866)
            qy = (py + oy) / (s * 1.732)
            cxh = (col + 0.5) * s * 1.5
            cyh = (np.floor(qy) + 0.5) * s * 1.732 - oy
            d = np.maximum(np.abs(px - cxh) * 0.866 + np.abs(py - cyh) * 0.5, np.abs(py - cyh))
            rgb = _blend(rgb, accent, np.clip((d - s * 0.62) * u + 0.5, 0, 1) * 0.8)
        elif kind == "frames":
            d = np.maximum(np.abs(px) - (x1 - x0) / 2 + 0.0, np.abs(py) - (y1 - y0) / 2)
            a = _smooth_lines(d, 2.6, 0.7, u)
            rgb = _blend(rgb, accent, a * 0.9)
        elif kind == "sunburst":
            ang = np.degrees(np.arctan2(py, px))
            a = (np.mod(ang + 360, 15.0) < 7.5).astype(np.float32)
            rgb = _blend(rgb, accent, a * 0.6)
            rr = np.sqrt(px ** 2 + py ** 2)
            rgb = _blend(rgb, "#ffffff", np.clip((4.5 - rr) * u + 0.5, 0, 1) * 0.9)
        elif kind == "tartan":
            g = _smooth_lines(px, 6.0, 2.2, u)
            gy = _smooth_lines(py, 6.0, 2.2, u)
            rgb = _blend(rgb, accent, np.clip(g * 0.55 + gy * 0.55, 0, 1))
            rgb = _blend(rgb, "#e9c46a", np.clip(_smooth_lines(px + 3, 6.0, 0.35, u) + _smooth_lines(py + 3, 6.0, 0.35, u), 0, 1) * 0.8)
        elif kind == "chevron":
            v = py + np.abs(np.mod(px, 4.0) - 2.0)
            a = _smooth_lines(v, 3.0, 1.0, u)
            rgb = _blend(rgb, accent, a * 0.75)
        panel = _rounded_mask(xs, ys, x0, y0, x1, y1, 1.8, u)
        layer = c.layer()
        layer.fill_array(rgb, panel)
        if kind in ("stars", "hearts", "clubs"):
            layer = _motif_back(c, layer, kind, accent)
        c.paste(layer)
        # A thin frame line inside the white border gives the panel a finished edge.
        c.rect(x0 - 0.1, y0 - 0.1, x1 + 0.1, y1 + 0.1, outline=mix(base_color, "#000000", 0.25), width=0.45, radius=1.9)
        if kind in ("lattice",):
            _medallion(c, base_color, accent)
    return render


def _motif_back(c, panel_layer, kind, accent):
    motifs = c.layer()
    x0, y0, x1, y1 = _back_panel(c)
    step_x, step_y = 6.0, 6.2
    row = 0
    y = y0 + 2.4
    while y < y1 + 3:
        x = x0 + (1.5 if row % 2 else 4.5)
        while x < x1 + 3:
            if kind == "stars":
                pts = []
                for i in range(10):
                    r = 1.7 if i % 2 == 0 else 0.7
                    a = -math.pi / 2 + i * math.pi / 5
                    pts.append((x + r * math.cos(a), y + r * math.sin(a)))
                motifs.polygon(pts, fill=accent)
            elif kind == "hearts":
                draw_suit(motifs, "hearts", x, y, 2.9, accent, rotate180=row % 2 == 1)
            else:
                draw_suit(motifs, "clubs", x, y, 3.0, accent, rotate180=row % 2 == 1)
            x += step_x
        y += step_y
        row += 1
    panel_layer.paste(motifs.masked(panel_layer))
    return panel_layer


def _medallion(c, base_color, accent):
    cx, cy = c.wu / 2, c.hu / 2
    c.ellipse(cx, cy, 7.4, 9.4, fill=accent)
    c.ellipse(cx, cy, 6.5, 8.5, fill=base_color)
    c.ellipse(cx, cy, 5.7, 7.7, outline=accent, width=0.35)
    draw_suit(c, "spades", cx, cy - 2.8, 4.6, accent)
    draw_suit(c, "hearts", cx, cy + 2.9, 4.6, accent)


# Slots, highlight, shadow ---------------------------------------------------------------------

def render_slot(kind):
    def render(c):
        w, h = c.wu, c.hu
        if kind == "tableau":
            c.rect(0.4, 0.4, w - 0.4, h - 0.4, fill=(0, 0, 0, 40), radius=3.4)
            c.rect(0.4, 0.4, w - 0.4, h - 0.4, outline=(255, 255, 255, 110), width=0.9, radius=3.4)
        elif kind == "foundation":
            c.rect(0.4, 0.4, w - 0.4, h - 0.4, fill=(0, 0, 0, 56), radius=3.4)
            c.rect(0.4, 0.4, w - 0.4, h - 0.4, outline=(255, 255, 255, 130), width=0.9, radius=3.4)
            c.text(w / 2, h / 2 + 0.6, "A", "sans-bold", 24, (255, 255, 255, 92), anchor="mm")
        elif kind in ("freecell", "freecell_off"):
            alpha = 70 if kind == "freecell" else 110
            edge = (255, 226, 120, 150) if kind == "freecell" else (150, 150, 150, 110)
            c.rect(0.4, 0.4, w - 0.4, h - 0.4, fill=(0, 0, 0, alpha), radius=3.4)
            c.rect(0.4, 0.4, w - 0.4, h - 0.4, outline=edge, width=0.9, radius=3.4)
            c.rect(3.4, 3.4, w - 3.4, h - 3.4, outline=(edge[0], edge[1], edge[2], edge[3] // 2), width=0.45, radius=2.2)
            if kind == "freecell_off":
                c.line([(10, 18), (w - 10, h - 18)], (150, 150, 150, 120), 1.4)
                c.line([(w - 10, 18), (10, h - 18)], (150, 150, 150, 120), 1.4)
        elif kind == "deck":
            c.rect(0.4, 0.4, w - 0.4, h - 0.4, fill=(0, 0, 0, 48), radius=3.4)
            c.rect(0.4, 0.4, w - 0.4, h - 0.4, outline=(255, 255, 255, 120), width=0.9, radius=3.4)
            # A circular arrow: the stock turns over.
            cx, cy, r = w / 2, h / 2, 8.0
            pts = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in range(-60, 240, 6)]
            c.line(pts, (255, 255, 255, 120), 1.6)
            end = pts[-1]
            c.polygon([(end[0] - 3.2, end[1] - 0.6), (end[0] + 2.4, end[1] - 2.4), (end[0] + 0.6, end[1] + 3.4)], fill=(255, 255, 255, 120))
    return render


def render_poket(c):
    """A leather pocket for a free cell; the sheet keeps only its lower part, the pocket front."""
    w, h = c.wu, c.hu
    top = 40.0
    c.rect(1.0, top + 1.0, w - 1.0, h - 1.0, fill="#5b3a1e", radius=4.0)
    c.rect(2.4, top + 2.2, w - 2.4, h - 2.4, fill="#7a5030", radius=3.2)
    c.line([(4.0, top + 5.0), (w - 4.0, top + 5.0)], "#c9a46b", 0.6)
    for i in range(9):
        x = 6.0 + i * (w - 12.0) / 8
        c.line([(x - 0.9, top + 5.0), (x + 0.9, top + 5.0)], "#3b2410", 0.5)
    c.rect(2.4, top + 2.2, w - 2.4, top + 3.4, fill=(255, 255, 255, 50))


def render_highlight(c):
    """A glowing rim around a card-sized hole: drawn behind a card it outlines it."""
    w, h = c.wu, c.hu
    cw, ch = 43.0, 60.0
    x0, y0 = (w - cw) / 2, (h - ch) / 2
    glow = c.layer()
    glow.rect(x0 - 3.0, y0 - 3.0, x0 + cw + 3.0, y0 + ch + 3.0, fill="#ffc928", radius=6.0)
    c.paste(glow.blurred(2.0))
    c.rect(x0 - 1.7, y0 - 1.7, x0 + cw + 1.7, y0 + ch + 1.7, fill="#fff1a0", radius=5.0)
    hole = c.layer()
    hole.rect(x0 + 0.8, y0 + 0.8, x0 + cw - 0.8, y0 + ch - 0.8, fill="#ffffff", radius=3.2)
    c.erase(hole)


def render_shadow(c):
    w, h = c.wu, c.hu
    s = c.layer()
    s.rect(3.0, 3.0, w - 3.0, h - 3.0, fill=(0, 0, 0, 150), radius=4.0)
    c.paste(s.blurred(1.4))


# The sheet --------------------------------------------------------------------------------------

def frame_names():
    names = ["back01", "highlight_tip", "shadow", "slot_deck", "slot_foundation", "slot_freecell",
             "slot_freecell_off", "slot_freecell_poket", "slot_tableau"]
    for suit in SUITS:
        names += ["%s_%d" % (suit, v) for v in range(1, 14)]
    return sorted(names, key=lambda n: n.encode())


def card_sheet():
    sheet = Sheet("assets/ScreenGame", "Cards-sheet", 500, 370)
    face = {"offset": (0, 0), "sizes": FACE_SRC}
    slot = {"offset": (0, 0), "sizes": SLOT_SRC}
    # Fixed places.
    sheet.add("highlight_tip", 0, 0, 58, 76, render_highlight, {"offset": (0, 0), "sizes": HIGHLIGHT_SRC})
    sheet.add("back01", 60, 0, 44, 60, render_back(1), face)
    sheet.add("shadow", 0, 78, 50, 70, render_shadow, {"offset": (0, 0), "sizes": SHADOW_SRC})
    sheet.add("clubs_1", 0, 150, 44, 60, render_face("clubs", 1), face)
    sheet.add("slot_freecell_poket", 0, 336, 58, 34, render_poket, {"offset": (0, 40), "sizes": POKET_SRC})
    sheet.add("slot_tableau", 414, 310, 42, 60, render_slot("tableau"), slot)
    # Card cells: a column of three under the shadow, then rows of ten to the right of the left
    # column. Each card's 44th column is transparent, so cards may touch side by side; rows keep
    # two units apart.
    cells = [(0, 212), (0, 274)]
    cells += [(104 + 44 * i, 0) for i in range(9)]
    for y in (62, 124, 186, 248):
        cells += [(60 + 44 * i, y) for i in range(10)]
    cells += [(60 + 44 * i, 310) for i in range(8)]
    faces = [n for n in frame_names() if n.split("_")[0] in SUITS and n != "clubs_1"]
    for name, (x, y) in zip(faces, cells):
        suit, value = name.split("_")
        sheet.add(name, x, y, 44, 60, render_face(suit, int(value)), face)
    rest = cells[len(faces):]
    slots = [("slot_deck", "deck"), ("slot_foundation", "foundation"), ("slot_freecell", "freecell"), ("slot_freecell_off", "freecell_off")]
    sheet.add(slots[0][0], 458, 310, 42, 60, render_slot(slots[0][1]), slot)
    for (name, kind), (x, y) in zip(slots[1:], rest):
        sheet.add(name, x, y, 42, 60, render_slot(kind), slot)
    assert len(sheet.frames) == 61
    return sheet


def card_backs_sheet():
    """Backs 01 to 15 for the card-back picker and for cards given another back, laid out 5 x 3."""
    sheet = Sheet("assets/ScreenGame", "CardBacks-sheet", 5 * 46 - 2, 3 * 62 - 2)
    face = {"offset": (0, 0), "sizes": FACE_SRC}
    for n in range(1, 16):
        col, row = (n - 1) % 5, (n - 1) // 5
        sheet.add("back%02d" % n, col * 46, row * 62, 44, 60, render_back(n), face)
    return sheet
