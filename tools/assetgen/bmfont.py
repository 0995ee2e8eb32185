"""The bitmap font "QKkomikatitle" in the AngelCode BMFont text format, with its page image.

Glyphs are white with a dark outline, so that a text colour tints the letter and keeps the
outline readable; they come from TeX Gyre Adventor Bold, a geometric sans with round, friendly
shapes close to the comic title face the library's contents were drawn for.
"""

import os

from PIL import Image, ImageDraw, ImageFont

from .canvas import font_path, save_png

NAME = "QKkomikatitle"
SIZE = 40
OUTLINE = 2
SPACING = 2
PAGE_W = 512


def write_font(out_dir, folder="qklibrary/QKAssets/Fonts"):
    f = ImageFont.truetype(font_path("gothic-bold"), SIZE)
    ascent, descent = f.getmetrics()
    base = ascent + OUTLINE
    line_height = ascent + descent + 2 * OUTLINE
    codes = list(range(32, 127))
    glyphs = []
    for code in codes:
        ch = chr(code)
        # The outline widens each letter; the advance grows with it so outlines do not overlap much.
        advance = int(round(f.getlength(ch))) + OUTLINE
        if ch == " ":
            glyphs.append((code, None, 0, 0, advance))
            continue
        x0, y0, x1, y1 = f.getbbox(ch, anchor="ls", stroke_width=OUTLINE)
        w, h = x1 - x0, y1 - y0
        img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        ImageDraw.Draw(img).text((-x0, -y0), ch, font=f, fill=(255, 255, 255, 255), anchor="ls",
                                 stroke_width=OUTLINE, stroke_fill=(26, 26, 30, 255))
        glyphs.append((code, img, x0, y0, advance))
    # Shelf packing, tallest first.
    placed = {}
    order = sorted((g for g in glyphs if g[1] is not None), key=lambda g: (-g[1].height, g[0]))
    x, y, row = 0, 0, 0
    for code, img, _, _, _ in order:
        if x + img.width > PAGE_W:
            x, y, row = 0, y + row + SPACING, 0
        placed[code] = (x, y)
        x += img.width + SPACING
        row = max(row, img.height)
    page_h = 64
    while page_h < y + row:
        page_h *= 2
    page = Image.new("RGBA", (PAGE_W, page_h), (0, 0, 0, 0))
    for code, img, _, _, _ in glyphs:
        if img is not None:
            page.paste(img, placed[code])
    save_png(page, os.path.join(out_dir, folder, NAME + ".png"))

    lines = [
        'info face="%s" size=%d bold=1 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=%d,%d outline=%d'
        % (NAME, SIZE, SPACING, SPACING, OUTLINE),
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 alphaChnl=0 redChnl=4 greenChnl=4 blueChnl=4"
        % (line_height, base, PAGE_W, page_h),
        'page id=0 file="%s.png"' % NAME,
        "chars count=%d" % len(glyphs),
    ]
    for code, img, x0, y0, advance in glyphs:
        if img is None:
            lines.append("char id=%d x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15" % (code, advance))
            continue
        px, py = placed[code]
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15"
                     % (code, px, py, img.width, img.height, x0, base + y0, advance))
    kernings = []
    letters = [chr(c) for c in codes if chr(c).isalnum() or chr(c) in ".,-"]
    for a in letters:
        for b in letters:
            k = int(round(f.getlength(a + b) - f.getlength(a) - f.getlength(b)))
            if k != 0:
                kernings.append((ord(a), ord(b), k))
    lines.append("kernings count=%d" % len(kernings))
    for a, b, k in kernings:
        lines.append("kerning first=%d second=%d amount=%d" % (a, b, k))
    path = os.path.join(out_dir, folder, NAME + ".fnt")
    with open(path, "w", encoding="utf-8", newline="\n") as fh:
        fh.write("\n".join(lines) + "\n")
