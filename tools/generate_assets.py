#!/usr/bin/python3
"""Makes every generated asset of the game and of the library.

    /usr/bin/python3 tools/generate_assets.py [OUT_DIR]

OUT_DIR defaults to the project's resources/ folder. The output is the same, byte for byte, on every
run with the same Debian packages (see tools/README.md). Files under resources/ that other tools own
(fonts/fonts.json and the DejaVu fonts) are never written.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from assetgen import bmfont, cards, data, misc, skeleton, sounds, tables, ui  # noqa: E402


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Makes the generated assets.")
    parser.add_argument("out", nargs="?", default=os.path.join(here, "..", "resources"), help="output folder (default: resources/)")
    parser.add_argument("--quiet", action="store_true", help="print nothing")
    parser.add_argument("--only", default="", help="comma-separated step names, for working on one part")
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    steps = [
        ("card sheet", lambda: cards.card_sheet().write(out)),
        ("card backs", lambda: cards.card_backs_sheet().write(out)),
        ("card skeleton", lambda: skeleton.write(out)),
        ("general sheet", lambda: ui.general_sheet(tables.table_icon).write(out)),
        ("game-over sheet", lambda: ui.gameover_sheet().write(out)),
        ("hud sheet", lambda: ui.hud_sheet().write(out)),
        ("tutorial sheet", lambda: ui.tutorial_sheet().write(out)),
        ("emitter sheet", lambda: ui.emitters_sheet().write(out)),
        ("hud buttons", lambda: ui.write_hud_buttons(out)),
        ("library sheets", lambda: [s.write(out) for s in ui.library_sheets()]),
        ("library images", lambda: ui.write_library_images(out)),
        ("masks", lambda: misc.write_masks(out)),
        ("bitmap font", lambda: bmfont.write_font(out)),
        ("tables", lambda: tables.write_tables(out)),
        ("launch images", lambda: misc.write_launch(out)),
        ("sounds", lambda: sounds.write_sounds(out)),
        ("data", lambda: data.write_data(out)),
        ("fonts", lambda: data.copy_fonts(out)),
    ]
    only = [n for n in args.only.split(",") if n]
    for name, step in steps:
        if only and name not in only:
            continue
        start = time.time()
        step()
        if not args.quiet:
            print("%-16s %5.1f s" % (name, time.time() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main())
