"""Table backgrounds "assets/Backgrounds/tableNN.png" and their icons for the table picker.

The game shows a table 384 units wide and as high as the screen (up to 576 units on the tallest
phones), so the base image is 384 x 576 with "-ipad" and "-ipadhd" variants at two and four times.
Texture detail is defined per content unit and interpolated smoothly at the larger sizes, which keeps
the large files small.
"""

import os

import numpy as np
from PIL import Image

from .canvas import save_png

W_UNITS, H_UNITS = 384, 576

TABLES = {
    1: ("felt", (28, 110, 60)),
    2: ("felt", (24, 78, 140)),
    3: ("felt", (140, 30, 40)),
    4: ("felt", (88, 44, 120)),
    5: ("felt", (18, 110, 112)),
    6: ("wood", (92, 54, 28)),
    7: ("wood", (168, 118, 66)),
    8: ("leather", (110, 62, 32)),
    9: ("slate", (52, 58, 66)),
}


MASTER = 2  # the table is computed at two pixels per unit, the "-ipad" size


def _noise(rng, cell, w, h):
    """Smooth value noise with one random value every `cell` units, as a (h, w) array at MASTER px/unit."""
    gw, gh = int(np.ceil(W_UNITS / cell)) + 3, int(np.ceil(H_UNITS / cell)) + 3
    grid = rng.random((gh, gw)).astype(np.float32)
    size = (int(round(gw * cell * MASTER)), int(round(gh * cell * MASTER)))
    big = np.asarray(Image.fromarray(grid, "F").resize(size, Image.BICUBIC), dtype=np.float32)
    return big[:h, :w]


def _fbm(rng, cells, weights, w, h):
    total = np.zeros((h, w), dtype=np.float32)
    for cell, wgt in zip(cells, weights):
        total += _noise(rng, cell, w, h) * wgt
    return total / sum(weights)


def _stretched_noise(rng, cell_x, cell_y, w, h):
    """Smooth value noise with cells of cell_x by cell_y units, as a (h, w) array at MASTER px/unit."""
    gw, gh = int(np.ceil(W_UNITS / cell_x)) + 3, int(np.ceil(H_UNITS / cell_y)) + 3
    grid = rng.random((gh, gw)).astype(np.float32)
    size = (int(round(gw * cell_x * MASTER)), int(round(gh * cell_y * MASTER)))
    big = np.asarray(Image.fromarray(grid, "F").resize(size, Image.BICUBIC), dtype=np.float32)
    return big[:h, :w]


def _wood(rng, base, xs, ys, w, h):
    """Flat-sawn planks running up the table.

    Each plank is a board cut from a log lying along the plank: its growth rings meet the cut at the
    distance from the log's axis, so they run as long straight lines near the plank's edges and close
    into arches where the cut comes near the heart. The cut's depth and the rings wander slowly along
    the plank, fibres streak along it, and the planks differ a little in tone and end in staggered
    butt joints.
    """
    plank = 64.0
    count = int(np.ceil(W_UNITS / plank))
    idx = np.minimum(np.floor(xs / plank).astype(np.int64), count - 1)
    local = xs - idx * plank  # 0..plank across each board
    axis = plank * (0.25 + 0.5 * rng.random(count))  # where the log's axis lies under the board
    depth = 6.0 + 14.0 * rng.random(count)
    spacing = 3.2 + 1.6 * rng.random(count)  # units between growth rings
    tone = 1.0 + (rng.random(count) - 0.5) * 0.16
    wander = _stretched_noise(rng, 40.0, 160.0, w, h) - 0.5
    drift = _stretched_noise(rng, 12.0, 60.0, w, h) - 0.5
    ripple = _stretched_noise(rng, 3.0, 24.0, w, h) - 0.5  # rings of uneven width
    d = depth[idx] + 10.0 * wander
    r = np.sqrt((local - axis[idx]) ** 2 + d ** 2) + 2.2 * drift + 1.3 * ripple + ys * 0.004
    phase = np.mod(r / spacing[idx], 1.0)
    # Light earlywood widening into a narrow dark band of latewood, with a soft edge on both sides.
    late = np.clip((phase - 0.62) / 0.22, 0, 1) ** 1.6 * np.clip((1.0 - phase) / 0.06, 0, 1)
    fibre = _stretched_noise(rng, 0.7, 14.0, w, h) - 0.5
    pores = _stretched_noise(rng, 0.35, 3.0, w, h)
    blotch = _fbm(rng, (70, 18), (0.6, 0.4), w, h) - 0.5
    shade = (tone[idx] * (1.0 - 0.24 * late + 0.10 * fibre - 0.06 * (pores > 0.78) + 0.12 * blotch))
    warm = np.array([1.0, 0.96, 0.90], dtype=np.float32)  # latewood is a little redder as well as darker
    rgb = base[None, None, :] * shade[..., None] * (1 - 0.3 * late[..., None] * (1 - warm[None, None, :]) * 4)
    # Seams between planks: a dark gap with a light bevel on its right, and butt joints across each
    # plank at a staggered height.
    seam = local < 0.8
    bevel = (local >= 0.8) & (local < 1.6)
    joints = rng.random(count) * H_UNITS
    joint_dist = np.abs(ys - joints[idx])
    rgb[seam] *= 0.45
    rgb[bevel] *= 1.08
    rgb[joint_dist < 0.4] *= 0.5
    rgb[(ys - joints[idx] >= 0.4) & (ys - joints[idx] < 1.2)] *= 1.06
    return rgb


def table_master(n, _cache={}):
    """Table n at two pixels per unit (768 x 1152), as 0..255 floats."""
    if n in _cache:
        return _cache[n]
    kind, base = TABLES[n]
    rng = np.random.default_rng(1000 + n)
    w, h = W_UNITS * MASTER, H_UNITS * MASTER
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    xs = (xs + 0.5) / MASTER
    ys = (ys + 0.5) / MASTER
    base = np.array(base, dtype=np.float32)
    if kind == "felt":
        v = _fbm(rng, (48, 12, 3, 1), (0.35, 0.3, 0.2, 0.15), w, h) - 0.5
        rgb = base[None, None, :] * (1 + 0.22 * v[..., None])
    elif kind == "wood":
        rgb = _wood(rng, base, xs, ys, w, h)
    elif kind == "leather":
        v = _fbm(rng, (60, 9, 4, 2), (0.3, 0.3, 0.25, 0.15), w, h) - 0.5
        pores = _noise(rng, 1.5, w, h)
        rgb = base[None, None, :] * (1 + 0.30 * v[..., None] - 0.10 * (pores[..., None] > 0.72))
    else:
        v = _fbm(rng, (80, 20, 5, 1.5), (0.35, 0.3, 0.2, 0.15), w, h) - 0.5
        rgb = base[None, None, :] * (1 + 0.30 * v[..., None])
    # A soft light from above the middle of the table.
    cx, cy = W_UNITS / 2, H_UNITS * 0.42
    d = np.sqrt(((xs - cx) / (W_UNITS * 0.75)) ** 2 + ((ys - cy) / (H_UNITS * 0.7)) ** 2)
    light = 1.12 - 0.42 * np.clip(d, 0, 1.3) ** 2
    out = np.clip(rgb * light[..., None], 0, 255)
    _cache[n] = out
    return out


def table_image(n):
    return Image.fromarray((table_master(n) + 0.5).astype(np.uint8), "RGB")


def write_tables(out_dir):
    for n in TABLES:
        master = table_image(n)
        images = {"": master.resize((W_UNITS, H_UNITS), Image.LANCZOS, reducing_gap=None), "-ipad": master,
                  "-ipadhd": master.resize((W_UNITS * 4, H_UNITS * 4), Image.BICUBIC)}
        for suffix, img in images.items():
            # A table spans a narrow range of colours: 256 palette entries hold it without visible
            # steps, and the files get much smaller.
            img = img.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
            save_png(img, os.path.join(out_dir, "assets/Backgrounds/table%02d%s.png" % (n, suffix)))


def table_icon(n):
    """A 56-unit square icon showing a 150-unit window of the table, framed in gold."""
    def render(c):
        w = c.wu
        x0, y0 = (W_UNITS / 2 - 75) * MASTER, (H_UNITS * 0.42 - 75) * MASTER
        window = table_image(n).crop((int(x0), int(y0), int(x0 + 150 * MASTER), int(y0 + 150 * MASTER)))
        rgb = np.asarray(window.resize((c.w, c.h), Image.BICUBIC), dtype=np.float32)
        xs, ys = c.grid()
        r = 7.0
        cx = np.clip(xs, r + 2, w - r - 2)
        cy = np.clip(ys, r + 2, w - r - 2)
        dist = np.sqrt((xs - cx) ** 2 + (ys - cy) ** 2) - r
        cover = np.clip(0.5 - dist * c.u, 0, 1)
        layer = c.layer()
        layer.fill_array(rgb, cover)
        c.rect(0.6, 0.6, w - 0.6, w - 0.6, fill="#b07d12", radius=r + 1.8)
        c.rect(1.4, 1.4, w - 1.4, w - 1.4, fill="#f2c230", radius=r + 1.0)
        c.paste(layer)
        c.rect(2.0, 2.0, w - 2.0, w - 2.0, outline=(0, 0, 0, 90), width=0.5, radius=r)
        # A card on the icon's table.
        c.rect(w / 2 - 7, w / 2 - 10, w / 2 + 7, w / 2 + 10, fill="#7d7a74", radius=1.8)
        c.rect(w / 2 - 6.5, w / 2 - 9.5, w / 2 + 6.5, w / 2 + 9.5, fill="#fffdf7", radius=1.5)
        c.text(w / 2 - 4.6, w / 2 - 2.6, "A", "sans-bold", 7, "#c4112b", anchor="ls")
    return render


def write_launch_images(out_dir, draw_logo):
    """Launch images in the resource root: a table with the game's title and a fan of aces."""
    sizes = {
        "Default.png": (320, 480, 1), "Default~iphone.png": (320, 480, 1), "Default@2x~iphone.png": (320, 480, 2),
        "Default-568h@2x.png": (320, 568, 2),
        "Default~ipad.png": (360, 480, 768 / 360), "Default-Portrait~ipad.png": (360, 480, 768 / 360),
        "Default@2x~ipad.png": (360, 480, 1536 / 360), "Default-Portrait@2x~ipad.png": (360, 480, 1536 / 360),
        "Default-Landscape~ipad.png": (480, 360, 1024 / 480), "Default-Landscape@2x~ipad.png": (480, 360, 2048 / 480),
    }
    master = table_image(1)
    for name, (wu, hu, factor) in sizes.items():
        w, h = int(round(wu * factor)), int(round(hu * factor))
        scale = max(w / master.width, h / master.height)
        cover = master.resize((int(np.ceil(master.width * scale)), int(np.ceil(master.height * scale))), Image.BICUBIC)
        left, top = (cover.width - w) // 2, int((cover.height - h) * 0.42)
        img = cover.crop((left, top, left + w, top + h)).convert("RGBA")
        img.alpha_composite(draw_logo(wu, hu, factor))
        save_png(img.convert("RGB"), os.path.join(out_dir, name), compress_level=6)
