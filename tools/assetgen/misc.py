"""Masks and launch pictures."""

import os

from PIL import Image

from .canvas import Canvas, reduce, save_png
from .cards import render_face
from .tables import write_launch_images


def write_masks(out_dir):
    """Masks are white where the masked group shows, black elsewhere, with a black border.

    The year picker's wheel mask is used at scale 0.25, so it is drawn at four pixels per unit: the
    98 x 120 unit wheel window, fading out towards its top and bottom.
    """
    u = 4
    w, h = 104, 124  # units, multiples of four pixels with a black margin around the window
    c = Canvas(w * u * 2, h * u * 2, u * 2)
    c.rect(0, 0, w, h, fill="#000000")
    top, bottom = (h - 112) / 2, (h + 112) / 2
    c.gradient_rect(4, top, w - 4, h / 2, "#000000", "#ffffff", 6)
    c.gradient_rect(4, h / 2 - 0.5, w - 4, bottom, "#ffffff", "#000000", 6)
    mask = reduce(c.img, (w * u, h * u)).convert("L")
    save_png(mask, os.path.join(out_dir, "qklibrary/QKAssets/QKContentYearPicker/wheel_mask.png"))
    # The life bar's default mask: a rounded bar 200 x 24 units inside a black border.
    c = Canvas(208 * 8, 32 * 8, 8)
    c.rect(0, 0, 208, 32, fill="#000000")
    c.rect(4, 4, 204, 28, fill="#ffffff", radius=12)
    save_png(reduce(c.img, (208, 32)).convert("L"), os.path.join(out_dir, "assets/General/mask_life_bar.png"))


def launch_logo(wu, hu, factor):
    ss = 2 if factor < 2 else 1
    c = Canvas(int(round(wu * factor)) * ss, int(round(hu * factor)) * ss, factor * ss)
    cx = wu / 2
    cy = hu * 0.42
    # A fan of the four aces.
    for i, suit in enumerate(("spades", "hearts", "clubs", "diamonds")):
        # Drawn and turned at eight pixels per unit, then reduced: smooth edges at every size.
        card = Canvas(43 * 8, 60 * 8, 8)
        render_face(suit, 1)(card)
        angle = (i - 1.5) * 14
        turned = card.img.rotate(-angle, resample=Image.BICUBIC, expand=True)
        rotated = reduce(turned, (max(1, round(turned.width * c.u / 8)), max(1, round(turned.height * c.u / 8))))
        dx = (i - 1.5) * 22
        dy = abs(i - 1.5) * 4
        px = int((cx + dx) * c.u - rotated.width / 2)
        py = int((cy + dy) * c.u - rotated.height / 2)
        shadow = Canvas(rotated.width, rotated.height, c.u)
        shadow.img = rotated
        layer = c.layer()
        layer.img.alpha_composite(shadow.tinted("#000000", 0.35).blurred(1.5).img, (px + int(1.5 * c.u), py + int(2.5 * c.u)))
        layer.img.alpha_composite(rotated, (px, py))
        c.paste(layer)
    ty = cy + 62
    c.text(cx, ty + 1.2, "FreeCell", "gothic-bold", 46, (0, 0, 0, 120), anchor="mm")
    c.text(cx, ty, "FreeCell", "gothic-bold", 46, "#f2c230", anchor="mm", stroke=0.8, stroke_fill="#6e4418")
    c.text(cx, ty + 36, "Corvenna", "gothic", 16, (255, 255, 255, 200), anchor="mm")
    return reduce(c.img, (int(round(wu * factor)), int(round(hu * factor))))


def write_launch(out_dir):
    write_launch_images(out_dir, launch_logo)
