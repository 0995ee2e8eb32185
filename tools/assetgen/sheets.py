"""Sprite sheets: frames drawn once, written at the three resolutions with their descriptors.

A descriptor is the JSON form of a sprite-sheet descriptor module: {"sheet": {"frames": [...],
"sheetContentWidth", "sheetContentHeight"}, "frameIndex": {name: position}}, frames in ascending
byte order of their names. The "-ipad" and "-ipadhd" files hold the same frames at two and four
times the base coordinates.
"""

import json
import os

from PIL import Image

from .canvas import Canvas, bleed, reduce, save_png

RESOLUTIONS = (("", 1), ("-ipad", 2), ("-ipadhd", 4))
MASTER_UNIT = 8  # master pixels per content unit


class Frame:
    def __init__(self, name, x, y, w, h, render, source=None):
        self.name = name
        self.x, self.y, self.w, self.h = x, y, w, h
        self.render = render
        # source: {"offset": (sx, sy), "sizes": [(w, h) base, "-ipad", "-ipadhd"]} for trimmed frames.
        self.source = source

    def master(self):
        if self.source is None:
            c = Canvas(self.w * MASTER_UNIT, self.h * MASTER_UNIT, MASTER_UNIT)
        else:
            bw, bh = self.source["sizes"][0]
            hw, hh = self.source["sizes"][2]
            c = Canvas(hw * 2, hh * 2, (hw * 2) / bw)
        self.render(c)
        return c.img

    def picture(self, master, factor, res_index):
        """The frame's pixels at one resolution: the rectangle as it stands in the sheet image."""
        rw, rh = self.w * factor, self.h * factor
        if self.source is None:
            return reduce(master, (rw, rh))
        sw, sh = self.source["sizes"][res_index]
        full = reduce(master, (sw, sh))
        ox, oy = self.source["offset"][0] * factor, self.source["offset"][1] * factor
        out = Image.new("RGBA", (rw, rh), (0, 0, 0, 0))
        out.paste(full.crop((ox, oy, min(sw, ox + rw), min(sh, oy + rh))), (0, 0))
        return out

    def record(self, factor, res_index):
        r = {"x": self.x * factor, "y": self.y * factor, "width": self.w * factor, "height": self.h * factor}
        if self.source is not None:
            sw, sh = self.source["sizes"][res_index]
            r["sourceX"] = self.source["offset"][0] * factor
            r["sourceY"] = self.source["offset"][1] * factor
            r["sourceWidth"] = sw
            r["sourceHeight"] = sh
        return r


class Sheet:
    def __init__(self, folder, name, width=None, height=None):
        self.folder = folder  # relative to the resources folder, e.g. "assets/ScreenGame"
        self.name = name      # e.g. "Cards-sheet"
        self.width, self.height = width, height
        self.frames = []

    def add(self, name, x, y, w, h, render, source=None):
        self.frames.append(Frame(name, x, y, w, h, render, source))

    def pack(self, items, max_width, gap=2, start_y=0):
        """Places (name, w, h, render) items in rows, tallest first, and sets the content size."""
        order = sorted(items, key=lambda it: (-it[2], -it[1], it[0]))
        x, y, row_h = 0, start_y, 0
        used_w = 0
        for name, w, h, render in order:
            if x > 0 and x + w > max_width:
                y += row_h + gap
                x, row_h = 0, 0
            self.add(name, x, y, w, h, render)
            used_w = max(used_w, x + w)
            x += w + gap
            row_h = max(row_h, h)
        self.width = used_w + (used_w % 2)
        total_h = y + row_h
        self.height = total_h + (total_h % 2)

    def sorted_frames(self):
        return sorted(self.frames, key=lambda f: f.name.encode("utf-8"))

    def check(self):
        names = [f.name for f in self.frames]
        assert len(set(names)) == len(names), "duplicate frame names in %s" % self.name
        for f in self.frames:
            assert f.x >= 0 and f.y >= 0 and f.x + f.w <= self.width and f.y + f.h <= self.height, \
                "%s/%s lies outside the sheet" % (self.name, f.name)
        for i, a in enumerate(self.frames):
            for b in self.frames[i + 1:]:
                if a.x < b.x + b.w and b.x < a.x + a.w and a.y < b.y + b.h and b.y < a.y + a.h:
                    raise AssertionError("%s: %s overlaps %s" % (self.name, a.name, b.name))

    def write(self, out_dir):
        self.check()
        frames = self.sorted_frames()
        masters = {f.name: f.master() for f in frames}
        for res_index, (suffix, factor) in enumerate(RESOLUTIONS):
            img = Image.new("RGBA", (self.width * factor, self.height * factor), (0, 0, 0, 0))
            for f in frames:
                img.paste(bleed(f.picture(masters[f.name], factor, res_index)), (f.x * factor, f.y * factor))
            base = os.path.join(out_dir, self.folder, self.name + suffix)
            save_png(img, base + ".png")
            descriptor = {
                "sheet": {
                    "frames": [f.record(factor, res_index) for f in frames],
                    "sheetContentWidth": self.width * factor,
                    "sheetContentHeight": self.height * factor,
                },
                "frameIndex": {f.name: i + 1 for i, f in enumerate(frames)},
            }
            write_json(descriptor, base + ".json")
        return masters


def write_json(data, path, indent=1):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as fh:
        json.dump(data, fh, indent=indent, ensure_ascii=False)
        fh.write("\n")


def write_image_variants(out_dir, rel_path, w, h, render, factors=(1, 2, 4)):
    """An image file shown at w x h units, with its "-ipad" and "-ipadhd" variants."""
    c = Canvas(w * MASTER_UNIT, h * MASTER_UNIT, MASTER_UNIT)
    render(c)
    stem, ext = os.path.splitext(rel_path)
    suffixes = {1: "", 2: "-ipad", 4: "-ipadhd"}
    for factor in factors:
        save_png(bleed(reduce(c.img, (w * factor, h * factor))), os.path.join(out_dir, stem + suffixes[factor] + ext))
    return c.img
