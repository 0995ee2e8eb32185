#!/usr/bin/python3
"""Makes every generated asset of the game and of the library.

    /usr/bin/python3 tools/generate_assets.py [OUT_DIR] [--quiet] [--only=STEP,...] [--jobs=N]

OUT_DIR defaults to the project's resources/ folder. The output is the same, byte for byte, on every
run with the same Debian packages (see tools/README.md). Files under resources/ that other tools own
(fonts/fonts.json and the DejaVu fonts) are never written. The steps write disjoint files, so they run
in parallel processes; the order in which they finish changes nothing.
"""

import argparse
import multiprocessing
import os
import sys
import time

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from assetgen import bmfont, cards, data, misc, skeleton, sounds, tables, ui  # noqa: E402

STEPS = [  # the slowest first, so the parallel run ends sooner
    ("tables", tables.write_tables),
    ("general sheet", lambda out: ui.general_sheet(tables.table_icon).write(out)),
    ("library sheets", lambda out: [s.write(out) for s in ui.library_sheets()]),
    ("card sheet", lambda out: cards.card_sheet().write(out)),
    ("launch images", misc.write_launch),
    ("tutorial sheet", lambda out: ui.tutorial_sheet().write(out)),
    ("hud sheet", lambda out: ui.hud_sheet().write(out)),
    ("card backs", lambda out: cards.card_backs_sheet().write(out)),
    ("game-over sheet", lambda out: ui.gameover_sheet().write(out)),
    ("bitmap font", bmfont.write_font),
    ("sounds", sounds.write_sounds),
    ("emitter sheet", lambda out: ui.emitters_sheet().write(out)),
    ("hud buttons", ui.write_hud_buttons),
    ("library images", ui.write_library_images),
    ("masks", misc.write_masks),
    ("card skeleton", skeleton.write),
    ("data", data.write_data),
    ("fonts", data.copy_fonts),
]


def run_step(task):
    index, out = task
    start = time.time()
    STEPS[index][1](out)
    return STEPS[index][0], time.time() - start


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Makes the generated assets.")
    parser.add_argument("out", nargs="?", default=os.path.join(here, "..", "resources"), help="output folder (default: resources/)")
    parser.add_argument("--quiet", action="store_true", help="print nothing")
    parser.add_argument("--only", default="", help="comma-separated step names, for working on one part")
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1), help="parallel processes (at most 4 by default: the machine is shared)")
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    only = [n for n in args.only.split(",") if n]
    tasks = [(i, out) for i, (name, _) in enumerate(STEPS) if not only or name in only]
    start = time.time()
    if args.jobs > 1:
        with multiprocessing.get_context("fork").Pool(args.jobs) as pool:
            results = pool.map(run_step, tasks, chunksize=1)
    else:
        results = [run_step(t) for t in tasks]
    if not args.quiet:
        for name, seconds in results:
            print("%-16s %5.1f s" % (name, seconds))
        print("%-16s %5.1f s" % ("all", time.time() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main())
