"""Buttons, boxes, icons and the interface sheets of the game and of the library's contents."""

import functools
import math

from .canvas import Canvas, draw_suit, mix, rgba
from .sheets import MASTER_UNIT, Sheet, write_image_variants

GOLD = "#f2c230"
GOLD_DARK = "#b07d12"
BROWN = (50, 30, 12)  # the fill of the game's box style 1
QK_BLUE = (13, 172, 248)  # the fill of the library's qorvik boxes


# Shared pieces ----------------------------------------------------------------------------------

def glossy(c, x0, y0, x1, y1, color, radius, pressed=False, ledge=0.0, outline=None, shadow=True):
    """A raised button face: soft shadow, darker ledge below, gradient face with a shine."""
    base = rgba(color)
    dark = mix(base, "#000000", 0.35)
    if shadow:
        s = c.layer()
        s.rect(x0 + 0.5, y0 + 1.5, x1 - 0.5, y1 + ledge + 1.2, fill=(0, 0, 0, 110), radius=radius)
        c.paste(s.blurred(1.0))
    if ledge > 0:
        c.rect(x0, y0 + ledge, x1, y1 + ledge, fill=dark, radius=radius)
    face = mix(base, "#000000", 0.18) if pressed else base
    top = mix(face, "#ffffff", 0.30 if not pressed else 0.12)
    drop = ledge * 0.6 if pressed else 0.0
    c.gradient_rect(x0, y0 + drop, x1, y1 + drop, top, mix(face, "#000000", 0.08), radius)
    if not pressed:
        c.gradient_rect(x0 + 1.2, y0 + 0.9, x1 - 1.2, y0 + (y1 - y0) * 0.48, (255, 255, 255, 90), (255, 255, 255, 10), max(0.5, radius - 1.0))
    if outline is not None:
        c.rect(x0, y0 + drop, x1, y1 + drop, outline=outline, width=0.6, radius=radius)


def star_points(cx, cy, r_out, r_in, n=5, rotation=-90.0):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rotation + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def cross(c, cx, cy, size, color, width):
    h = size / 2
    c.line([(cx - h, cy - h), (cx + h, cy + h)], color, width)
    c.line([(cx + h, cy - h), (cx - h, cy + h)], color, width)


def round_button(c, color, pressed, mark="x", mark_color="#ffffff"):
    w, h = c.wu, c.hu
    r = min(w, h) / 2 - 1.2
    cx, cy = w / 2, h / 2 - 0.4
    s = c.layer()
    s.ellipse(cx, cy + 1.2, r, fill=(0, 0, 0, 120))
    c.paste(s.blurred(0.9))
    base = mix(color, "#000000", 0.2) if pressed else rgba(color)
    c.ellipse(cx, cy, r, fill=mix(base, "#000000", 0.35))
    inner = c.layer()
    inner.gradient_rect(cx - r + 1.0, cy - r + 1.0, cx + r - 1.0, cy + r - 1.0, mix(base, "#ffffff", 0.3), base, r - 1.0)
    c.paste(inner)
    if mark == "x":
        cross(c, cx, cy + (0.5 if pressed else 0), r * 0.85, mark_color, max(1.6, r * 0.22))


# Game: General sheet ----------------------------------------------------------------------------

@functools.lru_cache(maxsize=None)
def box_master(size=160):
    """The game's framed box at a fixed size; its corners and edges are cut from this picture."""
    c = Canvas(size * MASTER_UNIT, size * MASTER_UNIT, MASTER_UNIT)
    s = c.layer()
    s.rect(2.0, 3.0, size - 2.0, size - 1.0, fill=(0, 0, 0, 150), radius=15)
    c.paste(s.blurred(1.6))
    c.gradient_rect(3.0, 3.0, size - 3.0, size - 3.0, "#f7d774", "#b9821c", 14)
    c.rect(6.0, 6.0, size - 6.0, size - 6.0, fill="#6e4418", radius=11)
    c.rect(7.2, 7.2, size - 7.2, size - 7.2, fill=BROWN, radius=10)
    c.rect(9.0, 9.0, size - 9.0, size - 9.0, outline=(240, 196, 90, 120), width=0.6, radius=8.5)
    return c


def box_piece(part):
    size = 160

    def render(c):
        m = box_master(size)
        crops = {
            "box_corner_topleft": (0, 0, 64, 64),
            "box_corner_topright": (size - 64, 0, size, 64),
            "box_corner_botright": (size - 64, size - 64, size, size),
            "box_corner_botleft": (0, size - 64, 64, size),
            "box_border_top": (64, 0, 96, 48),
            "box_border_bottom": (64, size - 48, 96, size),
            "box_border_left": (0, 64, 48, 96),
            "box_border_right": (size - 48, 64, size, 96),
        }
        x0, y0, x1, y1 = crops[part]
        u = MASTER_UNIT
        c.img.paste(m.img.crop((x0 * u, y0 * u, x1 * u, y1 * u)), (0, 0))
    return render


def label(c, text, size, color, face="gothic-bold", dy=0.0, cy=None):
    c.text(c.wu / 2, (c.hu / 2 if cy is None else cy) + dy, text, face, size, color, anchor="mm")


def style_button(color):
    def make(pressed):
        def render(c):
            # The label of these styles sits 9 units above the picture's centre: the face is centred
            # there, with its ledge and shadow below it.
            glossy(c, 1.0, 1.0, c.wu - 1.0, 31.0, color, 9.0, pressed, ledge=5.0, outline=mix(color, "#000000", 0.45))
        return render
    return make


def login_button(pressed):
    def render(c):
        # The label sits 2 units above the centre: so does the face.
        glossy(c, 1.0, 1.0, c.wu - 1.0, 33.0, "#3b5998", 7.0, pressed, ledge=2.5, outline="#223a6a")
    return render


def toggle(on_right):
    def render(c):
        # The track is centred 4 units above the picture's centre, where the style puts the label.
        w = c.wu
        top, bottom = 1.0, 29.0
        h = bottom - top
        c.rect(1.0, top, w - 1.0, bottom, fill="#2a180a", radius=h / 2)
        c.rect(1.6, top + 0.6, w - 1.6, bottom - 0.6, fill="#4a2e14", radius=h / 2 - 0.6)
        half = (w - 4.0) / 2
        if on_right:
            glossy(c, 2.0 + half, top + 1.1, w - 2.0, bottom - 1.1, "#3fae4f", h / 2 - 1.1, shadow=False)
        else:
            glossy(c, 2.0, top + 1.1, 2.0 + half, bottom - 1.1, "#9a9a9a", h / 2 - 1.1, shadow=False)
    return render


def close_button(pressed):
    def render(c):
        round_button(c, "#c9302c", pressed)
    return render


def overlay_button(pressed, w, h, radius):
    def render(c):
        if pressed:
            c.rect(1.0, 1.0, c.wu - 1.0, c.hu - 1.0, fill=(255, 255, 255, 70), radius=radius)
            c.rect(1.0, 1.0, c.wu - 1.0, c.hu - 1.0, outline=(255, 255, 255, 170), width=1.0, radius=radius)
        else:
            c.rect(1.0, 1.0, c.wu - 1.0, c.hu - 1.0, fill=(255, 255, 255, 2), radius=radius)
    return render


def selection_mark(radius):
    def render(c):
        g = c.layer()
        g.rect(1.5, 1.5, c.wu - 1.5, c.hu - 1.5, outline="#ffd23f", width=2.4, radius=radius)
        c.paste(g.blurred(1.2))
        c.rect(2.2, 2.2, c.wu - 2.2, c.hu - 2.2, outline="#ffe680", width=1.4, radius=radius - 0.5)
    return render


def divider(c):
    w, h = c.wu, c.hu
    c.gradient_rect(0, h / 2 - 1.0, w, h / 2 + 1.0, (242, 194, 48, 0), (242, 194, 48, 0), 1.0, horizontal=True)
    for i in range(40):
        t = i / 39
        a = int(230 * math.sin(math.pi * t) ** 0.6)
        x = t * (w - 2) + 1
        c.rect(x - 0.5 - w / 80, h / 2 - 0.9, x + 0.5 + w / 80, h / 2 + 0.9, fill=(242, 194, 48, a))
    c.ellipse(w / 2, h / 2, 2.4, 2.4, fill=GOLD)


def bg_tile(c):
    """A seamless 64-unit tile: dark wood grain with a fine diamond weave."""
    import numpy as np
    xs, ys = c.grid()
    w = c.wu
    k = 2 * math.pi / w
    v = 0.5 + 0.25 * np.sin(k * 2 * (xs + ys)) + 0.25 * np.sin(k * 3 * (xs - ys) + 1.0)
    base = np.array([46, 28, 12], dtype=np.float32)
    hi = np.array([74, 47, 22], dtype=np.float32)
    rgb = base * (1 - v[..., None]) + hi * v[..., None]
    weave = (np.abs(np.sin(k * 8 * (xs + ys))) < 0.08) | (np.abs(np.sin(k * 8 * (xs - ys))) < 0.08)
    rgb[weave] = rgb[weave] * 0.8
    c.fill_array(rgb)


def general_sheet(table_icon):
    items = []
    for part in ("box_corner_topleft", "box_corner_topright", "box_corner_botright", "box_corner_botleft"):
        items.append((part, 64, 64, box_piece(part)))
    items += [("box_border_top", 32, 48, box_piece("box_border_top")), ("box_border_bottom", 32, 48, box_piece("box_border_bottom")),
              ("box_border_left", 48, 32, box_piece("box_border_left")), ("box_border_right", 48, 32, box_piece("box_border_right"))]
    items.append(("bg", 64, 64, bg_tile))
    s1, s2 = style_button(GOLD), style_button("#e9d9b4")
    items += [("bt_style1_notpressed", 110, 50, s1(False)), ("bt_style1_pressed", 110, 50, s1(True)),
              ("bt_style2_notpressed", 110, 50, s2(False)), ("bt_style2_pressed", 110, 50, s2(True))]
    items += [("bt_close_notpressed", 40, 40, close_button(False)), ("bt_close_pressed", 40, 40, close_button(True))]
    items += [("bt_login_notpressed", 124, 38, login_button(False)), ("bt_login_pressed", 124, 38, login_button(True))]
    items += [("bt_toggle_left", 112, 38, toggle(False)), ("bt_toggle_right", 112, 38, toggle(True))]
    items += [("bt_cardback_notpressed", 46, 62, overlay_button(False, 46, 62, 4.0)), ("bt_cardback_pressed", 46, 62, overlay_button(True, 46, 62, 4.0)),
              ("bt_cardback_selected", 56, 72, selection_mark(6.0))]
    items += [("bt_table_notpressed", 60, 60, overlay_button(False, 60, 60, 8.0)), ("bt_table_pressed", 60, 60, overlay_button(True, 60, 60, 8.0)),
              ("bt_table_selected", 70, 70, selection_mark(10.0))]
    items.append(("divider", 280, 6, divider))
    for n in range(1, 10):
        items.append(("icon_table%02d" % n, 56, 56, table_icon(n)))
    sheet = Sheet("assets/General", "General-sheet")
    sheet.pack(items, 512)
    return sheet


# Game: GameOver sheet ---------------------------------------------------------------------------

def ribbon_title(text, color, ink, shine):
    def render(c):
        w, h = c.wu, c.hu
        dark = mix(color, "#000000", 0.4)
        # Folded ends behind the banner.
        c.polygon([(2, 12), (26, 12), (26, h - 4), (2, h - 4), (9, (h + 8) / 2)], fill=dark)
        c.polygon([(w - 2, 12), (w - 26, 12), (w - 26, h - 4), (w - 2, h - 4), (w - 9, (h + 8) / 2)], fill=dark)
        glossy(c, 16, 3, w - 16, h - 9, color, 5.0, ledge=3.0, outline=mix(color, "#000000", 0.5))
        c.text(w / 2, (h - 6) / 2 + 0.6, text, "gothic-bold", 19, shine, anchor="mm")
        c.text(w / 2, (h - 6) / 2 - 0.2, text, "gothic-bold", 19, ink, anchor="mm")
    return render


def holder(color, edge):
    def render(c):
        w, h = c.wu, c.hu
        c.rect(1.0, 1.0, w - 1.0, h - 1.0, fill=edge, radius=7)
        c.gradient_rect(2.2, 2.2, w - 2.2, h - 2.2, mix(color, "#ffffff", 0.1), mix(color, "#000000", 0.2), 6)
    return render


def gameover_sheet():
    items = [("title_youwin", 224, 46, ribbon_title("You Win!", GOLD, "#5a3512", (255, 246, 200, 220))),
             ("title_nomoremoves", 224, 46, ribbon_title("No More Moves", "#d9573b", "#fff6dc", (60, 20, 8, 200))),
             ("holder_best", 54, 44, holder("#2c1a0b", "#6b4a22")),
             ("holder_newbest", 54, 44, holder("#5a3a0c", GOLD))]
    sheet = Sheet("assets/ScreenGameOver", "GameOver-sheet")
    sheet.pack(items, 240)
    return sheet


# Game: Hud sheet (ribbon menu) ------------------------------------------------------------------

def hud_icon(kind, c, cx, cy, color):
    if kind == "new":
        c.rect(cx - 5.5, cy - 7.5, cx + 3.5, cy + 5.5, fill="#ffffff", radius=1.2, outline=color, width=0.8)
        c.rect(cx - 2.5, cy - 5.5, cx + 6.5, cy + 7.5, fill="#ffffff", radius=1.2, outline=color, width=0.8)
        draw_suit(c, "spades", cx + 2.0, cy + 1.0, 5.2, color)
    elif kind == "options":
        for i in range(8):
            a = math.radians(i * 45)
            c.line([(cx + 4.0 * math.cos(a), cy + 4.0 * math.sin(a)), (cx + 7.4 * math.cos(a), cy + 7.4 * math.sin(a))], color, 2.6)
        c.ellipse(cx, cy, 5.4, fill=color)
        c.ellipse(cx, cy, 2.2, fill="#ffffff")
    elif kind == "tutorial":
        c.ellipse(cx, cy, 7.6, fill=color)
        c.text(cx, cy + 0.4, "?", "sans-bold", 12, "#ffffff", anchor="mm")
    elif kind == "moregames":
        for dx, dy in ((-3.6, -3.6), (3.6, -3.6), (-3.6, 3.6), (3.6, 3.6)):
            c.rect(cx + dx - 3.0, cy + dy - 3.0, cx + dx + 3.0, cy + dy + 3.0, fill=color, radius=1.0)


def hud_button(kind, text, pressed):
    def render(c):
        w, h = c.wu, c.hu
        glossy(c, 2, 2, w - 2, h - 5, "#f0e3c4", 7.0, pressed, ledge=2.5, outline="#8a6a3a")
        hud_icon(kind, c, w / 2, 15.0 + (1.5 if pressed else 0), "#5a3512")
        c.text(w / 2, h - 11.5 + (1.5 if pressed else 0), text, "gothic-bold", 8.5, "#5a3512", anchor="mm")
    return render


def ribbon_image(c):
    w, h = c.wu, c.hu
    s = c.layer()
    s.polygon([(3, 0), (w - 3, 0), (w - 3, h - 2), (w / 2, h - 16), (3, h - 2)], fill=(0, 0, 0, 120))
    c.paste(s.blurred(1.5))
    c.polygon([(4, 0), (w - 4, 0), (w - 4, h - 4), (w / 2, h - 18), (4, h - 4)], fill="#8f1d22")
    c.polygon([(8, 0), (w - 8, 0), (w - 8, h - 11), (w / 2, h - 23), (8, h - 11)], fill="#b3272d")
    c.line([(11, 0), (11, h - 16)], (255, 214, 120, 160), 0.8)
    c.line([(w - 11, 0), (w - 11, h - 16)], (255, 214, 120, 160), 0.8)


def dropdown_tab(arrow_down):
    def render(c):
        w, h = c.wu, c.hu
        glossy(c, 2, 2, w - 2, h - 4, GOLD, 8.0, ledge=2.0, outline=GOLD_DARK)
        cx, cy = w / 2, (h - 2) / 2
        if arrow_down:
            pts = [(cx - 8, cy - 4), (cx + 8, cy - 4), (cx, cy + 5)]
        else:
            pts = [(cx - 8, cy + 4), (cx + 8, cy + 4), (cx, cy - 5)]
        c.polygon(pts, fill="#5a3512")
    return render


def hud_sheet():
    items = [("ribbon", 84, 400, ribbon_image)]
    for kind, text in (("new", "NEW"), ("options", "OPTIONS"), ("tutorial", "HOW TO"), ("moregames", "MORE")):
        items.append(("bt_%s_notpressed" % kind, 64, 44, hud_button(kind, text, False)))
        items.append(("bt_%s_pressed" % kind, 64, 44, hud_button(kind, text, True)))
    # The tab shows where the ribbon goes: down while it is closed (state true), up while open.
    items += [("bt_dropdown_open", 48, 40, dropdown_tab(True)), ("bt_dropdown_close", 48, 40, dropdown_tab(False))]
    sheet = Sheet("assets/ScreenGame", "Hud-sheet")
    sheet.pack(items, 240)
    return sheet


def hud_bottom_button(pressed):
    """The HUD's 60 x 35 image-file buttons, with white labels drawn over them.

    A pane of smoked glass rather than a colour: it darkens whatever table lies below by about half,
    so the white labels read on the lightest wood and the pane suits every felt, and its warm dark
    tint and cream rim sit with the gold-and-brown popups. Pressed, the pane is darker and loses its
    shine, as if pushed in.
    """
    def render(c):
        w, h = c.wu, c.hu
        s = c.layer()
        s.rect(1.2, 2.2, w - 1.2, h - 0.6, fill=(0, 0, 0, 90 if not pressed else 50), radius=8)
        c.paste(s.blurred(0.9))
        top, bottom = ((34, 24, 14, 125), (14, 9, 4, 145)) if not pressed else ((10, 6, 2, 175), (24, 16, 8, 165))
        c.gradient_rect(1.2, 1.2, w - 1.2, h - 2.4, top, bottom, 7.6)
        if not pressed:
            c.gradient_rect(2.6, 2.2, w - 2.6, h * 0.46, (255, 250, 235, 46), (255, 250, 235, 6), 6.2)
        rim = (255, 238, 200, 120) if not pressed else (255, 238, 200, 80)
        c.rect(1.2, 1.2, w - 1.2, h - 2.4, outline=rim, width=0.7, radius=7.6)
        c.rect(2.0, 2.0, w - 2.0, h - 3.2, outline=(0, 0, 0, 70), width=0.4, radius=6.8)
    return render


# Game: tutorial pages -----------------------------------------------------------------------------

def mini_card(c, x, y, w, suit, value):
    h = w * 60 / 43
    c.rect(x, y, x + w, y + h, fill="#7d7a74", radius=w * 0.09)
    c.rect(x + 0.5, y + 0.5, x + w - 0.5, y + h - 0.5, fill="#fffdf7", radius=w * 0.08)
    col = "#c4112b" if suit in ("hearts", "diamonds") else "#17171c"
    names = {1: "A", 11: "J", 12: "Q", 13: "K"}
    c.text(x + w * 0.08, y + w * 0.36, names.get(value, str(value)), "sans-bold", w * 0.36, col, anchor="ls")
    draw_suit(c, suit, x + w * 0.78, y + w * 0.19, w * 0.22, col)
    draw_suit(c, suit, x + w / 2, y + h * 0.6, w * 0.42, col)


def wrap(c, text, face, size, width):
    words, lines, line = text.split(), [], ""
    for wd in words:
        cand = (line + " " + wd).strip()
        if c.text_width(cand, face, size) <= width or not line:
            line = cand
        else:
            lines.append(line)
            line = wd
    if line:
        lines.append(line)
    return lines


def tutorial_page(n):
    texts = {
        1: ("The goal", "Move all 52 cards to the four foundations at the top right, one pile per suit, from Ace up to King."),
        2: ("Columns", "On the columns, put a card on one of the next higher rank and the other colour: a red 9 on a black 10. Drag a card, or tap it to send it to its best place."),
        3: ("Free cells", "The four free cells at the top left each hold one card. Empty cells and empty columns let you move several cards at once."),
    }

    def render(c):
        w, h = c.wu, c.hu
        title, body = texts[n]
        c.rect(0, 0, w, h, fill=(255, 248, 228, 255), radius=10)
        c.rect(0, 0, w, h, outline=GOLD_DARK, width=1.2, radius=10)
        c.text(w / 2, 24, title, "gothic-bold", 20, "#5a3512", anchor="mm")
        # Illustration.
        panel_top, panel_h = 42, 140
        c.rect(12, panel_top, w - 12, panel_top + panel_h, fill="#1f6b3e", radius=8)
        if n == 1:
            for i, suit in enumerate(("hearts", "clubs", "diamonds", "spades")):
                x = 24 + i * 50
                for k in range(3):
                    mini_card(c, x + k * 1.2, panel_top + 18 + k * 1.2, 40, suit, k + 1)
            c.text(w / 2, panel_top + 116, "A  2  3  ...  K", "gothic-bold", 16, "#ffe680", anchor="mm")
        elif n == 2:
            cards = [("spades", 10), ("hearts", 9), ("clubs", 8), ("diamonds", 7)]
            for i, (suit, v) in enumerate(cards):
                mini_card(c, 40, panel_top + 10 + i * 20, 44, suit, v)
            mini_card(c, 150, panel_top + 46, 44, "spades", 6)
            c.line([(140, panel_top + 90), (100, panel_top + 100)], "#ffe680", 2.4)
            c.polygon([(96, panel_top + 101), (106, panel_top + 94), (106, panel_top + 106)], fill="#ffe680")
        else:
            for i in range(4):
                x = 22 + i * 52
                c.rect(x, panel_top + 30, x + 44, panel_top + 30 + 61, fill=(0, 0, 0, 70), radius=4)
                c.rect(x, panel_top + 30, x + 44, panel_top + 30 + 61, outline=(255, 226, 120, 180), width=1.0, radius=4)
            mini_card(c, 22, panel_top + 30, 44, "hearts", 12)
            mini_card(c, 74, panel_top + 30, 44, "clubs", 5)
        y = panel_top + panel_h + 22
        for line in wrap(c, body, "gothic", 13.5, w - 30):
            c.text(w / 2, y, line, "gothic", 13.5, "#3a230c", anchor="mm")
            y += 19
    return render


def tutorial_sheet():
    sheet = Sheet("assets/ScreenTutorial", "Tutorial-sheet")
    sheet.pack([("tutorial_%d" % n, 240, 300, tutorial_page(n)) for n in (1, 2, 3)], 740)
    return sheet


# Game: particle textures --------------------------------------------------------------------------

PARTICLE_COLORS = {"blue": "#5aa8ff", "green": "#6cf27a", "purple": "#c27cff", "red": "#ff5a4f", "yellow": "#ffe14a"}


def particle(color):
    def render(c):
        w = c.wu
        g = c.layer()
        g.ellipse(w / 2, w / 2, w * 0.32, fill=color)
        c.paste(g.blurred(w * 0.12))
        c.ellipse(w / 2, w / 2, w * 0.13, fill=mix(color, "#ffffff", 0.7))
    return render


def emitters_sheet():
    sheet = Sheet("assets/Particles", "Emitters-sheet")
    sheet.pack([(name, 32, 32, particle(col)) for name, col in PARTICLE_COLORS.items()], 200)
    return sheet


# Library: sheets with fixed frame tables --------------------------------------------------------

LIBRARY_SHEETS = {
    ("QKContentFeedback", "QKContentFeedback-sheet"): ((444, 184), [
        ("box_rating", 0, 0, 314, 184), ("bt_qorviklong_notpressed", 316, 0, 110, 38), ("bt_qorviklong_pressed", 316, 40, 110, 38),
        ("bt_qorvikshort_notpressed", 316, 80, 86, 38), ("bt_qorvikshort_pressed", 316, 120, 86, 38),
        ("ratingstar_off", 404, 80, 40, 40), ("ratingstar_on", 404, 122, 40, 40)]),
    ("QKContentLoading", "QKContentLoading-sheet"): ((86, 110), [
        ("loading1", 0, 0, 86, 26), ("loading2", 0, 28, 86, 26), ("loading3", 0, 56, 86, 26), ("loading4", 0, 84, 86, 26)]),
    ("QKContentParentalGate", "QKContentParentalGate-sheet"): ((62, 254), [
        ("bt_closesimple_notpressed", 2, 174, 36, 38), ("bt_closesimple_pressed", 2, 214, 36, 38),
        ("bt_number_notpressed", 2, 94, 38, 38), ("bt_number_pressed", 2, 134, 38, 38), ("calculatorback", 42, 94, 16, 20),
        ("holder_result", 2, 60, 46, 32), ("qorvikpop_logo", 2, 2, 58, 56)]),
    ("QKContentParentalGate", "QKContentParentalGateTiles-sheet"): ((190, 64), [
        ("box_qorvik_left", 154, 4, 32, 30), ("box_qorvik_top", 118, 4, 30, 32), ("box_qorvik_topleft", 80, 4, 32, 32),
        ("boxheaderbig_center", 4, 4, 32, 56), ("boxheaderbig_left", 42, 4, 32, 56)]),
    ("QKContentRating", "QKContentRatingTiles-sheet"): ((100, 118), [
        ("box_qorviksimple_center", 54, 2, 44, 114), ("box_qorviksimple_left", 2, 2, 46, 114)]),
    ("QKContentYearPicker", "QKContentYearPicker-sheet"): ((374, 124), [
        ("bt_miniarrow_notpressed", 202, 82, 26, 24), ("bt_miniarrow_pressed", 230, 82, 26, 24),
        ("bt_qorviklong_notpressed", 202, 2, 110, 38), ("bt_qorviklong_pressed", 202, 42, 110, 38),
        ("qorvikpop_logo", 314, 2, 58, 56), ("wheel_base", 2, 2, 98, 120), ("wheel_top", 102, 2, 98, 120)]),
}


def qorvik_button(color):
    def make(pressed):
        def render(c):
            glossy(c, 1.0, 1.0, c.wu - 1.0, c.hu - 4.0, color, (c.hu - 5) / 2, pressed, ledge=2.5, outline=mix(color, "#000000", 0.45))
        return render
    return make


def rating_star(on):
    def render(c):
        w = c.wu
        pts = star_points(w / 2, w / 2 + 1.0, w * 0.47, w * 0.2)
        if on:
            s = c.layer()
            s.polygon(pts, fill=(0, 0, 0, 110))
            c.paste(s.blurred(0.8))
            c.polygon(pts, fill="#c98a0c")
            c.polygon(star_points(w / 2, w / 2 + 1.0, w * 0.40, w * 0.17), fill="#ffd23f")
            c.polygon(star_points(w / 2, w / 2 + 1.0, w * 0.40, w * 0.17)[:6] + [(w / 2, w / 2 + 1.0)], fill=(255, 244, 170, 150))
        else:
            c.polygon(pts, fill="#8c8c8c")
            c.polygon(star_points(w / 2, w / 2 + 1.0, w * 0.40, w * 0.17), fill="#d8d8d8")
    return render


def rating_box(c):
    w, h = c.wu, c.hu
    s = c.layer()
    s.rect(3, 4, w - 3, h - 1, fill=(0, 0, 0, 120), radius=16)
    c.paste(s.blurred(1.6))
    c.rect(2, 2, w - 2, h - 3, fill=mix(QK_BLUE, "#000000", 0.35), radius=16)
    c.rect(4.5, 4.5, w - 4.5, h - 5.5, fill="#ffffff", radius=13.5)
    c.gradient_rect(6.5, 6.5, w - 6.5, h - 7.5, "#fffef8", "#e8f6ff", 11.5)


def loading_frame(k):
    def render(c):
        w, h = c.wu, c.hu
        c.rect(1, 1, w - 1, h - 1, fill=(0, 0, 0, 140), radius=(h - 2) / 2)
        for i in range(4):
            x = w / 2 + (i - 1.5) * 16
            lit = i == k - 1
            c.ellipse(x, h / 2, 5.2 if lit else 4.0, fill=QK_BLUE if lit else (255, 255, 255, 150))
    return render


def number_key(pressed):
    def render(c):
        glossy(c, 1.5, 1.5, c.wu - 1.5, c.hu - 4.0, "#ffffff" if not pressed else "#d6e9f5", 7.0, pressed, ledge=2.5, outline="#7aa6c2")
    return render


def simple_close(pressed):
    def render(c):
        round_button(c, "#e8453c", pressed)
    return render


def erase_icon(c):
    w, h = c.wu, c.hu
    c.polygon([(1, h / 2), (5.5, 3), (w - 1, 3), (w - 1, h - 3), (5.5, h - 3)], fill="#2a6f97")
    cross(c, 9.5, h / 2, 4.0, "#ffffff", 1.3)


def result_holder(c):
    w, h = c.wu, c.hu
    c.rect(1, 1, w - 1, h - 1, fill="#2a6f97", radius=7)
    c.gradient_rect(2.6, 2.6, w - 2.6, h - 2.6, "#e3eef5", "#ffffff", 5.6)


def qorvik_logo(c):
    """The library maker's mark: a round blue face with a white Q."""
    w, h = c.wu, c.hu
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 2
    s = c.layer()
    s.ellipse(cx, cy + 1.2, r, fill=(0, 0, 0, 120))
    c.paste(s.blurred(1.2))
    c.ellipse(cx, cy, r, fill="#0a6ea0")
    inner = c.layer()
    inner.gradient_rect(cx - r + 2, cy - r + 2, cx + r - 2, cy + r - 2, "#6fd0ff", rgba(QK_BLUE), r - 2)
    c.paste(inner)
    c.ellipse(cx, cy - 1, r * 0.52, fill="#ffffff")
    c.ellipse(cx, cy - 1, r * 0.30, fill=rgba(QK_BLUE))
    c.line([(cx + r * 0.12, cy + r * 0.18), (cx + r * 0.55, cy + r * 0.6)], "#ffffff", r * 0.2)
    c.ellipse(cx - r * 0.1, cy - r * 0.14, r * 0.07, fill="#0a6ea0")


@functools.lru_cache(maxsize=None)
def qorvik_master(header):
    size = 140
    m = Canvas(size * MASTER_UNIT, size * MASTER_UNIT, MASTER_UNIT)
    if header:
        m.rect(0.5, 0.5, size - 0.5, 56 + 12, fill="#0a5f8a", radius=16)
        m.gradient_rect(2.5, 2.5, size - 2.5, 56 - 1.5, "#5cc8ff", "#1a8fd0", 14)
        m.rect(2.5, 53.5, size - 2.5, 56.0, fill="#0a5f8a")
    else:
        m.rect(0.5, 0.5, size - 0.5, size - 0.5, fill="#0a5f8a", radius=16)
        m.rect(3.0, 3.0, size - 3.0, size - 3.0, fill="#ffffff", radius=13.5)
        m.rect(6.5, 6.5, size - 6.5, size - 6.5, fill=rgba(QK_BLUE), radius=10)
    return m


def qorvik_tile(part):
    """Border and header tiles of the library's blue boxes, cut from one drawn box."""
    def render(c):
        header = part.startswith("boxheaderbig")
        m = qorvik_master(header)
        crops = {"boxheaderbig_left": (0, 0, 32, 56), "boxheaderbig_center": (54, 0, 86, 56),
                 "box_qorvik_topleft": (0, 0, 32, 32), "box_qorvik_top": (55, 0, 85, 32), "box_qorvik_left": (0, 55, 32, 85)}
        x0, y0, x1, y1 = crops[part]
        u = MASTER_UNIT
        c.img.paste(m.img.crop((x0 * u, y0 * u, x1 * u, y1 * u)), (0, 0))
    return render


def rating_tile(part):
    def render(c):
        size_w = 200
        m = Canvas(size_w * MASTER_UNIT, 114 * MASTER_UNIT, MASTER_UNIT)
        m.rect(0.5, 0.5, size_w - 0.5, 113.5, fill="#0a5f8a", radius=18)
        m.gradient_rect(3.0, 3.0, size_w - 3.0, 40, "#5cc8ff", "#1a8fd0", 15)
        m.rect(3.0, 36.0, size_w - 3.0, 111, fill=(255, 255, 255, 255), radius=4)
        m.rect(3.0, 36.0, size_w - 3.0, 40.0, fill="#1a8fd0")
        crops = {"box_qorviksimple_left": (0, 0, 46, 114), "box_qorviksimple_center": (78, 0, 122, 114)}
        x0, y0, x1, y1 = crops[part]
        u = MASTER_UNIT
        c.img.paste(m.img.crop((x0 * u, y0 * u, x1 * u, y1 * u)), (0, 0))
    return render


def mini_arrow(pressed):
    def render(c):
        w, h = c.wu, c.hu
        glossy(c, 1, 1, w - 1, h - 3, rgba(QK_BLUE) if not pressed else "#0a7fc0", 5.0, pressed, ledge=1.5, outline="#0a5f8a")
        cx, cy = w / 2, (h - 2) / 2 + (0.9 if pressed else 0)
        c.polygon([(cx - 6, cy + 3.5), (cx + 6, cy + 3.5), (cx, cy - 4)], fill="#ffffff")
    return render


def wheel_base(c):
    w, h = c.wu, c.hu
    c.rect(1, 1, w - 1, h - 1, fill="#0a5f8a", radius=12)
    c.gradient_rect(3.5, 3.5, w - 3.5, h - 3.5, "#c9d6de", "#c9d6de", 10)
    c.gradient_rect(4.5, 4.5, w - 4.5, h / 2, "#9fb2bf", "#ffffff", 9)
    c.gradient_rect(4.5, h / 2, w - 4.5, h - 4.5, "#ffffff", "#9fb2bf", 9)


def wheel_top(c):
    w, h = c.wu, c.hu
    c.gradient_rect(4.0, 4.0, w - 4.0, h * 0.36, (10, 60, 90, 150), (10, 60, 90, 0), 9)
    c.gradient_rect(4.0, h * 0.64, w - 4.0, h - 4.0, (10, 60, 90, 0), (10, 60, 90, 150), 9)
    band = 24.0
    c.rect(5.0, h / 2 - band / 2, w - 5.0, h / 2 + band / 2, outline=(13, 172, 248, 230), width=1.4, radius=4)
    c.rect(5.0, h / 2 - band / 2, w - 5.0, h / 2 + band / 2, fill=(13, 172, 248, 28), radius=4)
    c.rect(1, 1, w - 1, h - 1, outline="#0a5f8a", width=2.0, radius=12)


LIBRARY_RENDERERS = {
    "box_rating": rating_box,
    "bt_qorviklong_notpressed": qorvik_button("#ffc21a")(False), "bt_qorviklong_pressed": qorvik_button("#ffc21a")(True),
    "bt_qorvikshort_notpressed": qorvik_button("#e6e6e6")(False), "bt_qorvikshort_pressed": qorvik_button("#e6e6e6")(True),
    "ratingstar_off": rating_star(False), "ratingstar_on": rating_star(True),
    "loading1": loading_frame(1), "loading2": loading_frame(2), "loading3": loading_frame(3), "loading4": loading_frame(4),
    "bt_closesimple_notpressed": simple_close(False), "bt_closesimple_pressed": simple_close(True),
    "bt_number_notpressed": number_key(False), "bt_number_pressed": number_key(True),
    "calculatorback": erase_icon, "holder_result": result_holder, "qorvikpop_logo": qorvik_logo,
    "box_qorvik_left": qorvik_tile("box_qorvik_left"), "box_qorvik_top": qorvik_tile("box_qorvik_top"),
    "box_qorvik_topleft": qorvik_tile("box_qorvik_topleft"), "boxheaderbig_center": qorvik_tile("boxheaderbig_center"),
    "boxheaderbig_left": qorvik_tile("boxheaderbig_left"),
    "box_qorviksimple_center": rating_tile("box_qorviksimple_center"), "box_qorviksimple_left": rating_tile("box_qorviksimple_left"),
    "bt_miniarrow_notpressed": mini_arrow(False), "bt_miniarrow_pressed": mini_arrow(True),
    "wheel_base": wheel_base, "wheel_top": wheel_top,
}


def library_sheets():
    sheets = []
    for (folder, name), ((w, h), frames) in LIBRARY_SHEETS.items():
        sheet = Sheet("qklibrary/QKAssets/" + folder, name, w, h)
        for fname, x, y, fw, fh in frames:
            sheet.add(fname, x, y, fw, fh, LIBRARY_RENDERERS[fname])
        sheets.append(sheet)
    # The year picker's box tiles: the parental gate's five tiles at the same places.
    (w, h), frames = LIBRARY_SHEETS[("QKContentParentalGate", "QKContentParentalGateTiles-sheet")]
    tiles = Sheet("qklibrary/QKAssets/QKContentYearPicker", "QKContentYearPickerTiles-sheet", w, h)
    for fname, x, y, fw, fh in frames:
        tiles.add(fname, x, y, fw, fh, LIBRARY_RENDERERS[fname])
    sheets.append(tiles)
    # The rating content names a sheet of its own that nothing draws from; it holds its buttons.
    rating = Sheet("qklibrary/QKAssets/QKContentRating", "QKContentRating-sheet")
    rating.pack([(n, w_, h_, LIBRARY_RENDERERS[n]) for n, w_, h_ in (
        ("bt_qorviklong_notpressed", 110, 38), ("bt_qorviklong_pressed", 110, 38),
        ("bt_qorvikshort_notpressed", 86, 38), ("bt_qorvikshort_pressed", 86, 38))], 200)
    sheets.append(rating)
    return sheets


def write_library_images(out_dir):
    write_image_variants(out_dir, "qklibrary/QKAssets/QKClose_button.png", 44, 44, lambda c: round_button(c, "#3a3a3a", False))


def write_hud_buttons(out_dir):
    write_image_variants(out_dir, "assets/ScreenGame/bt_notpressed.png", 60, 35, hud_bottom_button(False))
    write_image_variants(out_dir, "assets/ScreenGame/bt_pressed.png", 60, 35, hud_bottom_button(True))
