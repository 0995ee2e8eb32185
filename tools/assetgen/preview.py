"""Preview pictures for a person to look at: the card sheet on a table, columns fanned as in a game.

Run: /usr/bin/python3 tools/preview_assets.py [RESOURCES] [OUT_DIR]; writes PNG files to OUT_DIR
(default /tmp/asset-previews). Nothing here is part of the shipped resources.
"""

import json
import os

from PIL import Image, ImageDraw

from .canvas import font


def load_sheet(resources, folder, name, suffix=""):
    base = os.path.join(resources, folder, name + suffix)
    img = Image.open(base + ".png").convert("RGBA")
    with open(base + ".json", encoding="utf-8") as fh:
        desc = json.load(fh)
    frames = {}
    for n, i in desc["frameIndex"].items():
        f = desc["sheet"]["frames"][i - 1]
        frames[n] = img.crop((f["x"], f["y"], f["x"] + f["width"], f["y"] + f["height"]))
    return frames


def table_background(resources, size, index=1, suffix="-ipad"):
    path = os.path.join(resources, "assets/Backgrounds/table%02d%s.png" % (index, suffix))
    if os.path.exists(path):
        return Image.open(path).convert("RGBA").resize(size, Image.BILINEAR)
    return Image.new("RGBA", size, (22, 96, 52, 255))


def scaled(img, factor):
    return img.resize((max(1, round(img.width * factor)), max(1, round(img.height * factor))), Image.BILINEAR)


def game_table(resources, out, suffix="-ipad", factor=2, zoom=1.0):
    """A FreeCell position drawn as the game lays it out: cards at 0.85 scale, columns fanned 17 units."""
    frames = load_sheet(resources, "assets/ScreenGame", "Cards-sheet", suffix)
    unit = factor * zoom  # output pixels per content unit
    W, H = int(320 * unit), int(480 * unit)
    img = table_background(resources, (W, H), 1, suffix)
    card_scale = 0.85 * zoom  # a frame is factor pixels per unit; the card group is scaled by 0.85

    def put(name, cx, cy):
        f = scaled(frames[name], card_scale)
        img.alpha_composite(f, (int(cx * unit - f.width / 2), int(cy * unit - f.height / 2)))

    for i in range(4):
        put("slot_freecell", 20 + i * 39, 60)
        put("slot_foundation", 320 - 20 - (3 - i) * 39, 60)
    put("hearts_1", 320 - 20 - 3 * 39, 60)
    put("spades_2", 320 - 20 - 2 * 39, 60)
    put("diamonds_7", 20, 60)
    columns = [
        ["spades_13", "hearts_12", "clubs_11", "diamonds_10", "spades_9", "hearts_8", "clubs_7"],
        ["diamonds_13", "clubs_12", "hearts_11", "spades_10", "diamonds_9", "clubs_8"],
        ["hearts_13", "spades_12", "diamonds_11", "clubs_10", "hearts_9", "spades_8", "diamonds_6"],
        ["clubs_13", "diamonds_12", "spades_11", "hearts_10", "clubs_9", "diamonds_8"],
        ["clubs_1", "diamonds_2", "hearts_3", "spades_4", "clubs_5", "hearts_6", "spades_7"],
        ["diamonds_1", "clubs_2", "spades_3", "hearts_4", "diamonds_5", "spades_6"],
        ["spades_1", "hearts_2", "clubs_3", "diamonds_4", "spades_5", "clubs_6"],
        ["back01", "back01", "hearts_5", "diamonds_3", "clubs_4", "hearts_7"],
    ]
    for c, col in enumerate(columns):
        x = 20 + c * 40
        put("slot_tableau", x, 140)
        for r, name in enumerate(col):
            put(name, x, 140 + r * 17)
    img.save(out)


def contact_sheet(resources, out, suffix="-ipad"):
    frames = load_sheet(resources, "assets/ScreenGame", "Cards-sheet", suffix)
    backs = load_sheet(resources, "assets/ScreenGame", "CardBacks-sheet", suffix)
    names = sorted(frames)
    cell_w, cell_h = frames["back01"].width + 12, frames["back01"].height + 26
    items = [(n, frames[n]) for n in names] + [("cb/" + n, backs[n]) for n in sorted(backs)]
    cols = 13
    rows = (len(items) + cols - 1) // cols
    hl = frames["highlight_tip"]
    cell_w = max(cell_w, hl.width + 8)
    cell_h = max(cell_h, hl.height + 22)
    img = Image.new("RGBA", (cols * cell_w, rows * cell_h), (30, 100, 60, 255))
    d = ImageDraw.Draw(img)
    f = font("sans", 11)
    for i, (n, fr) in enumerate(items):
        x, y = (i % cols) * cell_w, (i // cols) * cell_h
        img.alpha_composite(fr, (x + (cell_w - fr.width) // 2, y + 4))
        d.text((x + 3, y + cell_h - 16), n, font=f, fill=(255, 255, 255, 255))
    img.save(out)


def sheet_on_felt(resources, folder, name, out, suffix="-ipad"):
    sheet = Image.open(os.path.join(resources, folder, name + suffix + ".png")).convert("RGBA")
    bg = Image.new("RGBA", sheet.size, (40, 90, 60, 255))
    # A checker pattern shows where the sheet is transparent.
    d = ImageDraw.Draw(bg)
    for y in range(0, sheet.height, 16):
        for x in range(0, sheet.width, 16):
            if (x // 16 + y // 16) % 2:
                d.rectangle([x, y, x + 15, y + 15], fill=(50, 110, 72, 255))
    bg.alpha_composite(sheet)
    bg.save(out)


def run(resources, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    game_table(resources, os.path.join(out_dir, "table-1x.png"), "", 1, zoom=1.0)
    game_table(resources, os.path.join(out_dir, "table-2x.png"), "-ipad", 2)
    contact_sheet(resources, os.path.join(out_dir, "cards-contact.png"))
    sheets = [("assets/ScreenGame", "Cards-sheet"), ("assets/ScreenGame", "CardBacks-sheet"), ("assets/ScreenGame", "Hud-sheet"),
              ("assets/General", "General-sheet"), ("assets/ScreenGameOver", "GameOver-sheet"),
              ("assets/ScreenTutorial", "Tutorial-sheet"), ("assets/Particles", "Emitters-sheet")]
    lib = "qklibrary/QKAssets/"
    sheets += [(lib + "QKContentFeedback", "QKContentFeedback-sheet"), (lib + "QKContentLoading", "QKContentLoading-sheet"),
               (lib + "QKContentParentalGate", "QKContentParentalGate-sheet"), (lib + "QKContentParentalGate", "QKContentParentalGateTiles-sheet"),
               (lib + "QKContentRating", "QKContentRatingTiles-sheet"), (lib + "QKContentRating", "QKContentRating-sheet"),
               (lib + "QKContentYearPicker", "QKContentYearPicker-sheet"), (lib + "QKContentYearPicker", "QKContentYearPickerTiles-sheet")]
    for folder, name in sheets:
        sheet_on_felt(resources, folder, name, os.path.join(out_dir, name + ".png"))
    popup_box(resources, os.path.join(out_dir, "popup.png"))
    hud_on_tables(resources, os.path.join(out_dir, "hud-tables.png"))
    hud_on_tables(resources, os.path.join(out_dir, "hud-buttons-zoom.png"), factor=2, crop=(0, 480 - 125, 320, 480 - 30))
    animation_strip(resources, os.path.join(out_dir, "card-animations.png"))


def popup_box(resources, out, suffix="-ipad", factor=2):
    """The game's box style 1 (250 x 153) with two "default" buttons on its lower edge, as the no-more-moves popup."""
    g = load_sheet(resources, "assets/General", "General-sheet", suffix)
    go = load_sheet(resources, "assets/ScreenGameOver", "GameOver-sheet", suffix)
    W, H = 320 * factor, 480 * factor
    img = table_background(resources, (W, H), 1, suffix)
    dim = Image.new("RGBA", (W, H), (0, 0, 0, int(255 * 0.78)))
    img.alpha_composite(dim)
    bw, bh = 250, 153
    cx, cy = 160, 240
    d = ImageDraw.Draw(img)
    d.rectangle([(cx - bw / 2 + 46) * factor, (cy - bh / 2 + 46) * factor, (cx + bw / 2 - 46) * factor, (cy + bh / 2 - 46) * factor], fill=(50, 30, 12, 255))

    def put(im, x, y):
        img.alpha_composite(im, (int(x * factor - im.width / 2), int(y * factor - im.height / 2)))

    def edge(name, length, horizontal):
        im = g[name]
        if horizontal:
            im = im.resize((int(length * factor), im.height), Image.BILINEAR)
        else:
            im = im.resize((im.width, int(length * factor)), Image.BILINEAR)
        return im
    top, bottom = edge("box_border_top", bw - 92, True), edge("box_border_bottom", bw - 92, True)
    left, right = edge("box_border_left", bh - 92, False), edge("box_border_right", bh - 92, False)
    put(top, cx, cy - bh / 2 + top.height / factor / 2)
    put(bottom, cx, cy + bh / 2 - bottom.height / factor / 2)
    put(left, cx - bw / 2 + left.width / factor / 2, cy)
    put(right, cx + bw / 2 - right.width / factor / 2, cy)
    for name, sx, sy in (("box_corner_topleft", -1, -1), ("box_corner_topright", 1, -1), ("box_corner_botright", 1, 1), ("box_corner_botleft", -1, 1)):
        im = g[name]
        put(im, cx + sx * (bw / 2 - im.width / factor / 2), cy + sy * (bh / 2 - im.height / factor / 2))
    t = go["title_nomoremoves"]
    put(t, cx, cy - bh / 2 + t.height / factor / 2)
    f = font("gothic-bold", 15 * factor)  # "gothcd", the game's text font
    d = ImageDraw.Draw(img)
    d.text((cx * factor, cy * factor), "No more moves left.", font=f, fill=(255, 255, 255, 255), anchor="mm")
    for x, text in ((cx - bw / 4, "Undo"), (cx + bw / 4, "Give Up")):
        b = g["bt_style1_notpressed"]
        put(b, x, cy + bh / 2)
        d.text((x * factor, (cy + bh / 2 - 9) * factor), text, font=f, fill=(55, 20, 10, 217), anchor="mm")
    img.save(out)


def hud_on_tables(resources, out, factor=1, crop=None):
    """The HUD on each of the nine tables: the counters at the top, the button row with white labels in
    the system font (TeX Gyre Heros 18), the Auto button, and "Congratulations!" at its resting size."""
    suffix = "-ipad" if factor > 1 else ""
    rest = Image.open(os.path.join(resources, "assets/ScreenGame/bt_notpressed%s.png" % suffix)).convert("RGBA")
    down = Image.open(os.path.join(resources, "assets/ScreenGame/bt_pressed%s.png" % suffix)).convert("RGBA")
    x0, y0, x1, y1 = crop or (0, 0, 320, 480)
    tiles = []
    for n in range(1, 10):
        W, H = 320 * factor, 480 * factor
        img = table_background(resources, (W, H), n, suffix)
        d = ImageDraw.Draw(img)

        def put(im, x, y):
            img.alpha_composite(im, (int(x * factor - im.width / 2), int(y * factor - im.height / 2)))

        def say(x, y, text, face, size, fill=(255, 255, 255, 255)):
            d.text((x * factor, y * factor), text, font=font(face, size * factor), fill=fill, anchor="mm")

        for x, title, value in ((50, "Moves", "0"), (160, "Score", "100"), (275, "Time", "100:00")):
            say(x, 9, title, "gothic-bold", 20)
            say(x, 29, value, "gothic-bold", 15)
        row = 480 - 77.5
        for k, (label, im) in enumerate((("Undo", rest), ("Hint", down), ("New", rest))):
            x = (k + 0.5) * 60 + (k + 1) * 10
            put(im, x, row)
            say(x, row, label, "heros", 18)
        put(rest, 250, row)
        say(250, row, "Auto", "heros", 18)
        say(160, 240, "Congratulations!", "heros-bold", 30)
        tiles.append(img.crop((x0 * factor, y0 * factor, x1 * factor, y1 * factor)))
    tw, th = tiles[0].size
    sheet = Image.new("RGBA", (tw * 3 + 8, th * 3 + 8), (0, 0, 0, 255))
    for i, t in enumerate(tiles):
        sheet.alpha_composite(t, ((i % 3) * (tw + 4), (i // 3) * (th + 4)))
    sheet.save(out)


# Card animations ------------------------------------------------------------------------------

def _bezier_y(curve, p):
    cx1, cy1, cx2, cy2 = curve
    lo, hi = 0.0, 1.0
    for _ in range(40):
        t = (lo + hi) / 2
        x = 3 * (1 - t) ** 2 * t * cx1 + 3 * (1 - t) * t * t * cx2 + t ** 3
        if x < p:
            lo = t
        else:
            hi = t
    t = (lo + hi) / 2
    return 3 * (1 - t) ** 2 * t * cy1 + 3 * (1 - t) * t * t * cy2 + t ** 3


def _sample(frames, t, fields):
    if t < frames[0]["time"]:
        return None
    if t >= frames[-1]["time"]:
        return [frames[-1][f] for f in fields]
    for a, b in zip(frames, frames[1:]):
        if a["time"] <= t < b["time"]:
            p = (t - a["time"]) / (b["time"] - a["time"])
            curve = a.get("curve")
            if curve == "stepped":
                p = 0.0
            elif isinstance(curve, list):
                p = _bezier_y(curve, p)
            return [a[f] + (b[f] - a[f]) * p for f in fields]


def _color_alpha(frames, t):
    conv = [dict(f, a=int(f["color"][6:8], 16) / 255.0, g=int(f["color"][2:4], 16) / 255.0) for f in frames]
    return _sample(conv, t, ["g", "a"])


def animation_strip(resources, out, names=("turn_face", "pickup", "hint_start", "nomove", "victory_a1", "victory_a2", "victory_a3"), steps=9):
    with open(os.path.join(resources, "assets/ScreenGame/card.json"), encoding="utf-8") as fh:
        skel = json.load(fh)
    frames = load_sheet(resources, "assets/ScreenGame", "Cards-sheet", "-ipad")
    px = 2 / 4  # output pixels per skeleton unit ("-ipad" images: two pixels per content unit)
    cell_w, cell_h = 150, 190
    img = Image.new("RGBA", (cell_w * steps + 120, cell_h * len(names)), (30, 100, 60, 255))
    d = ImageDraw.Draw(img)
    f = font("sans", 12)
    attachments = {"shadow": "shadow", "highlight": "highlight_tip", "face": "hearts_12", "back": "back01"}
    skin = skel["skins"]["default"]
    for row, name in enumerate(names):
        anim = skel["animations"][name]
        duration = 0.0
        for group in ("slots", "bones"):
            for timelines in anim.get(group, {}).values():
                for fr in timelines.values():
                    duration = max(duration, fr[-1]["time"])
        d.text((4, row * cell_h + 4), "%s %.2fs" % (name, duration), font=f, fill=(255, 255, 255, 255))
        # Poses carry over as a card keeps the last applied value; start every row from "set_face".
        alpha = {"shadow": 0.0, "highlight": 0.0, "face": 1.0, "back": 0.0}
        if name == "turn_face":
            alpha["back"] = 1.0
        for i in range(steps):
            t = duration * i / (steps - 1)
            pose = {}
            for bone in ("card", "shadow"):
                tl = anim.get("bones", {}).get(bone, {})
                tx, ty = _sample(tl["translate"], t, ["x", "y"]) if "translate" in tl else (0, 0)
                rot = _sample(tl["rotate"], t, ["angle"])[0] if "rotate" in tl else 0
                sx, sy = _sample(tl["scale"], t, ["x", "y"]) if "scale" in tl else (1, 1)
                pose[bone] = (tx, ty, rot, sx, sy)
            for slot in alpha:
                tl = anim.get("slots", {}).get(slot, {})
                if "color" in tl:
                    v = _color_alpha(tl["color"], t)
                    if v is not None:
                        alpha[slot] = v[1]
            ox, oy = 120 + i * cell_w + cell_w // 2, row * cell_h + cell_h // 2
            for slot in ("shadow", "highlight", "face", "back"):
                if alpha[slot] <= 0.01:
                    continue
                bone = "shadow" if slot == "shadow" else "card"
                tx, ty, rot, sx, sy = pose[bone]
                key = "cards/" + attachments[slot]
                att = skin[slot][key]
                pic = frames[attachments[slot]]
                pic = pic.resize((max(1, int(abs(pic.width * sx))), max(1, int(abs(pic.height * sy)))), Image.BILINEAR)
                pic = pic.rotate(rot, resample=Image.BICUBIC, expand=True)
                if alpha[slot] < 1:
                    a = pic.getchannel("A").point(lambda v, k=alpha[slot]: int(v * k))
                    pic.putalpha(a)
                x = ox + (tx + att.get("x", 0)) * px - pic.width / 2
                y = oy - (ty + att.get("y", 0)) * px - pic.height / 2
                layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
                layer.paste(pic, (int(x), int(y)))
                img.alpha_composite(layer)
            d.text((120 + i * cell_w + 4, row * cell_h + cell_h - 16), "%.2f" % t, font=f, fill=(255, 255, 255, 200))
    img.save(out)
