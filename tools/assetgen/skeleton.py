"""The card skeleton "assets/ScreenGame/card.json" in the editor format 2.1.

Lengths are in skeleton units, four per content unit (files are read at scale 0.25), with y up.
Bones: "root", and under it "card" (which carries the highlight, the face and the back) and
"shadow" (the drop shadow, which can slide away from a lifted card). Slots in draw order: shadow,
highlight, face, back; the back covers the face while it is shown.

The face and back slots start empty: each card fills them with `setAttachment`, "cards/" plus its
suit and value for the face and "cards/backNN" for the back. The default skin lists every such name.
"cards/back01" is the back of the card sheet; backs 02 to 15 are listed under their "cards/backNN"
names too but name their images "cardBacks/backNN", the frames of the sheet "CardBacks-sheet", since
the card sheet holds a single back.

No animation keys an attachment: face and back are shown and hidden through their slot colours, so an
animation never replaces the images a card has chosen.
"""

import base64
import hashlib
import json

from .cards import SUITS
from .sheets import write_json

U = 4  # skeleton units per content unit

EASE_OUT = [0.25, 0.46, 0.45, 0.94]
EASE_IN = [0.55, 0.06, 0.68, 0.19]
EASE_IN_OUT = [0.45, 0.0, 0.55, 1.0]

SHOW = "ffffffff"
HIDE = "ffffff00"
DIM = "8c8c8cff"


def key(t, curve=None, **values):
    k = {"time": round(t, 4)}
    k.update(values)
    if curve is not None:
        k["curve"] = curve
    return k


def colors(*frames):
    """frames: (time, colour) or (time, colour, curve)."""
    return [key(f[0], f[2] if len(f) > 2 else None, color=f[1]) for f in frames]


def scales(*frames):
    return [key(f[0], f[3] if len(f) > 3 else None, x=f[1], y=f[2]) for f in frames]


def moves(*frames):
    return [key(f[0], f[3] if len(f) > 3 else None, x=f[1], y=f[2]) for f in frames]


def turns(*frames):
    return [key(f[0], f[2] if len(f) > 2 else None, angle=f[1]) for f in frames]


def animation(slots=None, bones=None):
    a = {}
    if slots:
        a["slots"] = {name: {"color": frames} for name, frames in slots.items()}
    if bones:
        a["bones"] = bones
    return a


def turn(to_face):
    """A card turning over: it narrows to its edge, the other side comes up, it widens again."""
    half, full = 0.11, 0.22
    before, after = (SHOW, HIDE) if to_face else (HIDE, SHOW)
    return animation(
        slots={
            "back": colors((0, before, "stepped"), (half, after)),
            "face": colors((0, SHOW)),
            "shadow": colors((0, HIDE), (half, "ffffff55"), (full, HIDE)),
        },
        bones={
            "card": {"scale": scales((0, 1, 1, EASE_IN), (half, 0.02, 1.07, EASE_OUT), (full, 1, 1)),
                     "translate": moves((0, 0, 0), (half, 0, 6), (full, 0, 0))},
            # The shadow turns with the card, so an edge-on card casts a thin shadow, not a card-sized one.
            "shadow": {"translate": moves((0, 0, 0), (half, 6, -10), (full, 0, 0)),
                       "scale": scales((0, 1, 1, EASE_IN), (half, 0.02, 1.07, EASE_OUT), (full, 1, 1))},
        })


def victory(direction, variant):
    """Leaving the foundations at the end: d is 1 for the "a" set and -1 for the mirrored "b" set."""
    d = direction
    face = colors((0, SHOW))
    if variant == 1:
        # A hop to the side, then a spinning fall off the bottom of the screen.
        bones = {"card": {
            "translate": moves((0, 0, 0, EASE_OUT), (0.3, -80 * d, 260, EASE_IN), (1.0, -340 * d, -2200)),
            "rotate": turns((0, 0), (1.0, 250 * d)),
        }}
    elif variant == 2:
        # A whirl: two turns while it shrinks and drops away.
        bones = {"card": {
            "translate": moves((0, 0, 0, EASE_IN), (1.0, 70 * d, -2000)),
            "rotate": turns((0, 0), (0.5, 360 * d), (1.0, 719 * d)),
            "scale": scales((0, 1, 1), (1.0, 0.45, 0.45)),
        }}
    else:
        # Towards the player: it grows, tilts and fades.
        face = colors((0, SHOW), (0.45, SHOW), (0.9, HIDE))
        bones = {"card": {
            "translate": moves((0, 0, 0, EASE_OUT), (1.0, 120 * d, -360)),
            "rotate": turns((0, 0), (1.0, -45 * d)),
            "scale": scales((0, 1, 1, EASE_OUT), (0.4, 1.5, 1.5), (1.0, 1.8, 1.8)),
        }}
    return animation(slots={"face": face, "back": colors((0, HIDE)), "highlight": colors((0, HIDE))}, bones=bones)


def animations():
    a = {}
    a["nomove"] = animation(bones={"card": {"translate": moves(
        (0, 0, 0), (0.05, -14, 0), (0.1, 14, 0), (0.15, -10, 0), (0.2, 10, 0), (0.25, -4, 0), (0.3, 0, 0))}})
    a["turn_face"] = turn(True)
    a["set_face"] = animation(slots={"face": colors((0, SHOW)), "back": colors((0, HIDE))},
                              bones={"card": {"scale": scales((0, 1, 1))}})
    a["turn_back"] = turn(False)
    a["set_back"] = animation(slots={"face": colors((0, SHOW)), "back": colors((0, SHOW))},
                              bones={"card": {"scale": scales((0, 1, 1))}})
    a["fade_in"] = animation(slots={"face": colors((0, HIDE), (0.25, SHOW)), "back": colors((0, HIDE), (0.25, HIDE))},
                             bones={"card": {"scale": scales((0, 0.92, 0.92, EASE_OUT), (0.25, 1, 1))}})
    a["fade_out"] = animation(slots={"face": colors((0, SHOW), (0.25, HIDE)), "back": colors((0, HIDE), (0.25, HIDE))},
                              bones={"card": {"scale": scales((0, 1, 1, EASE_IN), (0.25, 0.92, 0.92))}})
    a["pickup"] = animation(
        slots={"shadow": colors((0, HIDE, EASE_OUT), (0.07, "ffffff99", EASE_IN_OUT), (0.22, HIDE))},
        bones={
            "card": {"scale": scales((0, 1, 1, EASE_OUT), (0.07, 1.1, 1.1, EASE_IN_OUT), (0.22, 1, 1))},
            "shadow": {"translate": moves((0, 0, 0, EASE_OUT), (0.07, 8, -12, EASE_IN_OUT), (0.22, 0, 0)),
                       "scale": scales((0, 1, 1, EASE_OUT), (0.07, 1.1, 1.1, EASE_IN_OUT), (0.22, 1, 1))},
        })
    a["select"] = animation(slots={"highlight": colors((0, HIDE, EASE_OUT), (0.15, SHOW))})
    a["desselect"] = animation(slots={"highlight": colors((0, SHOW, EASE_IN), (0.15, HIDE))})
    a["disabled_start"] = animation(slots={"face": colors((0, SHOW), (0.2, DIM))})
    a["disabled_idle"] = animation(slots={"face": colors((0, DIM), (0.5, DIM))})
    a["disabled_end"] = animation(slots={"face": colors((0, DIM), (0.2, SHOW))})
    a["hint_start"] = animation(
        slots={"highlight": colors((0, HIDE, EASE_OUT), (0.15, SHOW))},
        bones={"card": {"scale": scales((0, 1, 1, EASE_OUT), (0.12, 1.08, 1.08, EASE_IN_OUT), (0.3, 1, 1))}})
    a["hint_idle"] = animation(slots={"highlight": colors((0, SHOW, EASE_IN_OUT), (0.45, "ffffff59", EASE_IN_OUT), (0.9, SHOW))})
    a["hint_end"] = animation(slots={"highlight": colors((0, SHOW, EASE_IN), (0.2, HIDE))},
                              bones={"card": {"scale": scales((0, 1, 1))}})
    for letter, d in (("a", 1), ("b", -1)):
        for n in (1, 2, 3):
            a["victory_%s%d" % (letter, n)] = victory(d, n)
    return a


ANIMATION_NAMES = ["nomove", "turn_face", "set_face", "turn_back", "set_back", "fade_in", "fade_out", "pickup", "select",
                   "desselect", "disabled_start", "disabled_idle", "disabled_end", "hint_start", "hint_idle", "hint_end",
                   "victory_a1", "victory_a2", "victory_a3", "victory_b1", "victory_b2", "victory_b3"]


def region(w, h, name=None, x=0, y=0):
    r = {}
    if name is not None:
        r["name"] = name
    if x:
        r["x"] = x
    if y:
        r["y"] = y
    r["width"] = w * U
    r["height"] = h * U
    return r


def card_skeleton():
    face = {}
    for suit in SUITS:
        for value in range(1, 14):
            face["cards/%s_%d" % (suit, value)] = region(43, 60)
    back = {"cards/back01": region(43, 60)}
    for n in range(2, 16):
        back["cards/back%02d" % n] = region(43, 60, name="cardBacks/back%02d" % n)
    # Frame pictures sit at the top left of their rectangles; the offsets line the highlight's and
    # the shadow's centres up with the card's (all in skeleton units).
    skins = {"default": {
        "shadow": {"cards/shadow": region(49, 68, y=-2)},
        "highlight": {"cards/highlight_tip": region(56, 75, x=2, y=-2)},
        "face": face,
        "back": back,
    }}
    anims = animations()
    body = {
        "bones": [{"name": "root"}, {"name": "shadow", "parent": "root"}, {"name": "card", "parent": "root"}],
        "slots": [
            {"name": "shadow", "bone": "shadow", "color": HIDE, "attachment": "cards/shadow"},
            {"name": "highlight", "bone": "card", "color": HIDE, "attachment": "cards/highlight_tip"},
            {"name": "face", "bone": "card"},
            {"name": "back", "bone": "card"},
        ],
        "skins": skins,
        "animations": {name: anims[name] for name in ANIMATION_NAMES},
    }
    digest = hashlib.sha1(json.dumps(body, sort_keys=True).encode()).digest()
    header = {"hash": base64.b64encode(digest).decode()[:27], "spine": "2.1.27", "version": "2.1.27",
              "width": 43 * U, "height": 60 * U, "images": ""}
    out = {"skeleton": header}
    out.update(body)
    return out


def write(out_dir):
    write_json(card_skeleton(), out_dir + "/assets/ScreenGame/card.json")
