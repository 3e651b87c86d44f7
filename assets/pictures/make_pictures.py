#!/usr/bin/env python3
"""Writes the game's pictures as SVG files into this folder.

Flat vector art made for this game. Pictures that the game tints (pawns, dice
tiles, buttons) are drawn in white and greys so that the tint gives them their
colour. Run it after changing a picture; the SVG files are committed.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# The four board colours, as the scene tints pawns of positions 0..3.
YELLOW, GREEN, RED, BLUE = "#ffa300", "#08ae1e", "#fa0c0c", "#0056ff"
COLOURS = [YELLOW, GREEN, RED, BLUE]
INK = "#2b2d42"
CELL = 48
GRID = 15


def write(name, body, size=(256, 256), box=None):
    box = box or (0, 0, 100, 100)
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="%g %g %g %g">\n%s\n</svg>\n'
           % (size[0], size[1], box[0], box[1], box[2], box[3], body))
    with open(os.path.join(HERE, name + ".svg"), "w") as f:
        f.write(svg)


# ---- board -------------------------------------------------------------

def turn(col, row, quarters):
    """A place of quarter 0 turned clockwise about the centre (7, 7)."""
    for _ in range(quarters % 4):
        col, row = 14 - row, col
    return col, row


def quarter_zero_track(k):
    if k <= 4:
        return 6, 13 - k
    if k <= 10:
        return 10 - k, 8
    if k == 11:
        return 0, 7
    return 0, 6


def cell_rect(col, row, fill, extra=""):
    return ('<rect x="%g" y="%g" width="%d" height="%d" fill="%s" stroke="#9aa0b4" stroke-width="1.5"%s/>'
            % (col * CELL, row * CELL, CELL, CELL, fill, extra))


def star(cx, cy, r, fill):
    points = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        points.append("%.1f,%.1f" % (cx + rr * math.cos(a), cy - rr * math.sin(a)))
    return '<polygon points="%s" fill="%s"/>' % (" ".join(points), fill)


def board():
    # The picture covers exactly the 15 x 15 cells, so grid places line up with it.
    parts = ['<rect x="0" y="0" width="720" height="720" fill="#fbf8f1"/>']
    for p in range(4):
        colour = COLOURS[p]
        # Yard: the 6 x 6 corner with a white court and four pawn places.
        c0, r0 = turn(0, 9, p)
        c1, r1 = turn(5, 14, p)
        x, y = min(c0, c1) * CELL, min(r0, r1) * CELL
        parts.append('<rect x="%g" y="%g" width="%d" height="%d" fill="%s"/>' % (x, y, 6 * CELL, 6 * CELL, colour))
        parts.append('<rect x="%g" y="%g" width="%d" height="%d" rx="18" fill="#ffffff"/>'
                     % (x + CELL * 0.8, y + CELL * 0.8, CELL * 4.4, CELL * 4.4))
        for i in range(4):
            col, row = turn(1.5 + 2 * (i % 2), 10.5 + 2 * (i // 2), p)
            parts.append('<circle cx="%g" cy="%g" r="%g" fill="%s" opacity="0.35"/>'
                         % ((col + 0.5) * CELL, (row + 0.5) * CELL, CELL * 0.5, colour))
        # Track of this quarter: start square coloured, star square marked.
        for k in range(13):
            col, row = turn(*quarter_zero_track(k), p)
            fill = colour if k == 0 else "#ffffff"
            parts.append(cell_rect(col, row, fill))
            if k == 0:
                parts.append('<polygon points="%s" fill="#ffffff"/>' % arrow_points(col, row, p))
            if k == 8:
                parts.append(star((col + 0.5) * CELL, (row + 0.5) * CELL, CELL * 0.38, "#b9bfd0"))
        # Home column: five squares of the colour leading to the centre.
        for step in range(1, 6):
            col, row = turn(7, 14 - step, p)
            parts.append(cell_rect(col, row, colour))
    # Finish: four triangles meeting in the centre, each on its colour's side.
    c = 7.5 * CELL
    lo, hi = 6 * CELL, 9 * CELL
    corners = [((lo, hi), (hi, hi)), ((lo, lo), (lo, hi)), ((hi, lo), (lo, lo)), ((hi, hi), (hi, lo))]
    for p, (a, b) in enumerate(corners):
        parts.append('<polygon points="%g,%g %g,%g %g,%g" fill="%s" stroke="#ffffff" stroke-width="2"/>'
                     % (a[0], a[1], b[0], b[1], c, c, COLOURS[p]))
    parts.append(star(c, c, CELL * 0.55, "#ffffff"))
    parts.append('<rect x="2" y="2" width="716" height="716" fill="none" stroke="%s" stroke-width="4"/>' % INK)
    write("board", "\n".join(parts), (1024, 1024), (0, 0, 720, 720))


def arrow_points(col, row, p):
    """An arrow on a start square pointing along the track's direction."""
    cx, cy = (col + 0.5) * CELL, (row + 0.5) * CELL
    # Quarter 0 starts going up; each quarter turns the direction clockwise.
    dx, dy = [(0, -1), (1, 0), (0, 1), (-1, 0)][p]
    px, py = -dy, dx
    s = CELL * 0.3
    tip = (cx + dx * s, cy + dy * s)
    left = (cx - dx * s * 0.6 + px * s, cy - dy * s * 0.6 + py * s)
    right = (cx - dx * s * 0.6 - px * s, cy - dy * s * 0.6 - py * s)
    return "%.1f,%.1f %.1f,%.1f %.1f,%.1f" % (tip + left + right)


# ---- pawns ---------------------------------------------------------------

def pawn_shape(dx=0, dy=0, k=1.0):
    def t(x, y):
        return "%.1f,%.1f" % (50 + (x - 50) * k + dx, 50 + (y - 50) * k + dy)
    body = ('<path d="M%s C%s %s %s L%s C%s %s %s Z" fill="#ffffff" stroke="%s" stroke-width="%g"/>'
            % (t(28, 84), t(30, 62), t(40, 52), t(43, 44), t(57, 44), t(60, 52), t(70, 62), t(72, 84), INK, 4 * k))
    base = ('<ellipse cx="%s" cy="%s" rx="%g" ry="%g" fill="#d9d9d9" stroke="%s" stroke-width="%g"/>'
            % (t(50, 84).split(",")[0], t(50, 84).split(",")[1], 26 * k, 9 * k, INK, 4 * k))
    head_c = t(50, 32).split(",")
    head = ('<circle cx="%s" cy="%s" r="%g" fill="#ffffff" stroke="%s" stroke-width="%g"/>'
            % (head_c[0], head_c[1], 15 * k, INK, 4 * k))
    shine_c = t(45, 27).split(",")
    shine = '<circle cx="%s" cy="%s" r="%g" fill="#ffffff" opacity="0.9"/>' % (shine_c[0], shine_c[1], 4 * k)
    shade = ('<path d="M%s C%s %s %s L%s C%s %s %s Z" fill="#000000" opacity="0.12"/>'
             % (t(52, 47), t(58, 54), t(66, 64), t(68, 82), t(56, 82), t(58, 66), t(55, 56), t(52, 47)))
    return base + body + shade + head + shine


def pawns():
    write("pawn", pawn_shape(0, -5, 1.12), (128, 128))
    write("pawn_multiple", pawn_shape(-12, 4, 0.8) + pawn_shape(12, -4, 0.8), (128, 128))
    write("pawn_highlight",
          '<circle cx="50" cy="50" r="44" fill="none" stroke="#fff36b" stroke-width="8"/>'
          '<circle cx="50" cy="50" r="36" fill="none" stroke="#ffffff" stroke-width="3" opacity="0.9"/>'
          '<circle cx="50" cy="50" r="48" fill="none" stroke="%s" stroke-width="2"/>' % INK, (128, 128))


# ---- dice ----------------------------------------------------------------

PIPS = {1: [(0, 0)], 2: [(-1, -1), (1, 1)], 3: [(-1, -1), (0, 0), (1, 1)],
        4: [(-1, -1), (1, -1), (-1, 1), (1, 1)], 5: [(-1, -1), (1, -1), (0, 0), (-1, 1), (1, 1)],
        6: [(-1, -1), (1, -1), (-1, 0), (1, 0), (-1, 1), (1, 1)]}


def die_face(value, angle=0, blur=False):
    parts = ['<g transform="rotate(%g 50 50)">' % angle,
             '<rect x="13" y="13" width="74" height="74" rx="16" fill="#ffffff" stroke="%s" stroke-width="4"/>' % INK]
    for (x, y) in PIPS[value]:
        parts.append('<circle cx="%g" cy="%g" r="7.5" fill="%s"/>' % (50 + x * 20, 50 + y * 20, INK))
    parts.append('</g>')
    if blur:
        for i, r in enumerate((46, 40)):
            parts.append('<path d="M%g 50 A%g %g 0 0 1 50 %g" fill="none" stroke="#ffffff" stroke-width="4" '
                         'stroke-linecap="round" opacity="%g"/>' % (50 - r, r, r, 50 - r, 0.8 - 0.3 * i))
    return "".join(parts)


def dice():
    write("dice_background",
          '<rect x="3" y="3" width="94" height="94" rx="22" fill="#ffffff"/>'
          '<rect x="3" y="3" width="94" height="94" rx="22" fill="none" stroke="#000000" stroke-width="3" opacity="0.35"/>',
          (128, 128))
    for v in range(1, 7):
        write("dice_%d" % v, die_face(v), (128, 128))
    write("dice_rolling", die_face(5, 20, True), (128, 128))
    for frame, (v, angle) in enumerate([(3, 15), (6, 40), (2, -25), (5, 60), (1, -50), (4, 30)], start=1):
        write("dice_rolling_%d" % frame, die_face(v, angle, True), (128, 128))
    write("dice_arrow",
          '<path d="M50 92 L18 52 H36 V10 H64 V52 H82 Z" fill="#ffffff" stroke="%s" stroke-width="5" '
          'stroke-linejoin="round"/>' % INK, (128, 128))
    write("dice_shadow", '<rect x="3" y="3" width="94" height="94" rx="22" fill="#1b1d2a" opacity="0.55"/>',
          (128, 128))


# ---- board extras --------------------------------------------------------

def padlock(cx, cy, s, body="#ffd24a"):
    return ('<path d="M%g %g V%g A%g %g 0 0 1 %g %g V%g" fill="none" stroke="%s" stroke-width="%g"/>'
            '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s" stroke="%s" stroke-width="%g"/>'
            '<circle cx="%g" cy="%g" r="%g" fill="%s"/>'
            % (cx - s * 0.55, cy, cy - s * 0.45, s * 0.55, s * 0.55, cx + s * 0.55, cy - s * 0.45, cy, INK, s * 0.22,
               cx - s, cy - s * 0.1, 2 * s, 1.5 * s, s * 0.25, body, INK, s * 0.12,
               cx, cy + s * 0.6, s * 0.22, INK))


def extras():
    write("square", '<rect x="2" y="2" width="96" height="96" fill="#ffffff" stroke="#9aa0b4" stroke-width="3"/>',
          (64, 64))
    # The board draws the yards; their objects only mark where they are.
    write("yard", "", (256, 256))
    write("home_lock",
          '<rect x="6" y="2" width="88" height="496" rx="16" fill="#1b1d2a" opacity="0.55"/>' + padlock(50, 250, 26),
          (96, 480), (0, 0, 100, 500))
    write("lock", padlock(50, 58, 26), (128, 128))


# ---- people and feelings -------------------------------------------------

SKINS = ["#f6d2b4", "#e0ac84", "#c68857", "#8d5a3b", "#f3c9a0", "#a86b45", "#ffd9c0", "#6e442c"]
HAIRS = ["#3b2a20", "#e2b04a", "#1f1f1f", "#b5532b", "#6d4c3d", "#2b2b2b", "#c9c9c9", "#111111"]
BACKS = ["#6ec6ff", "#ffb74d", "#81c784", "#f06292", "#9575cd", "#4db6ac", "#ffd54f", "#90a4ae"]


def avatar(i):
    skin, hair, back = SKINS[i], HAIRS[i], BACKS[i]
    long_hair = i % 2 == 1
    parts = ['<circle cx="50" cy="50" r="50" fill="%s"/>' % back]
    if long_hair:
        parts.append('<path d="M22 58 C20 26 80 26 78 58 L80 86 H20 Z" fill="%s"/>' % hair)
    parts.append('<path d="M20 90 C22 70 78 70 80 90 A50 50 0 0 1 20 90 Z" fill="%s"/>' % ["#3f51b5", "#e91e63", "#009688",
                                                                           "#ff5722", "#795548", "#673ab7",
                                                                           "#607d8b", "#8bc34a"][i])
    parts.append('<rect x="43" y="60" width="14" height="14" fill="%s"/>' % skin)
    parts.append('<circle cx="50" cy="50" r="48" fill="none" stroke="%s" stroke-width="4"/>' % INK)
    parts.append('<circle cx="50" cy="46" r="22" fill="%s"/>' % skin)
    parts.append('<path d="M28 44 C28 18 72 18 72 44 C64 34 40 32 28 44 Z" fill="%s"/>' % hair)
    parts.append('<circle cx="42" cy="48" r="3" fill="%s"/><circle cx="58" cy="48" r="3" fill="%s"/>' % (INK, INK))
    parts.append('<path d="M42 57 Q50 64 58 57" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>'
                 % INK)
    write("avatar_%d" % i, "".join(parts), (256, 256))


def face(mouth, eyes="dots", extra="", colour="#ffcc33"):
    eye = {"dots": '<circle cx="36" cy="42" r="6" fill="%s"/><circle cx="64" cy="42" r="6" fill="%s"/>' % (INK, INK),
           "wink": '<circle cx="36" cy="42" r="6" fill="%s"/><path d="M56 43 Q64 36 72 43" fill="none" stroke="%s" '
                   'stroke-width="4" stroke-linecap="round"/>' % (INK, INK),
           "happy": '<path d="M28 44 Q36 34 44 44 M56 44 Q64 34 72 44" fill="none" stroke="%s" stroke-width="4" '
                    'stroke-linecap="round"/>' % INK,
           "shades": '<path d="M20 36 H80 V44 Q78 56 64 54 Q54 52 52 42 H48 Q46 52 36 54 Q22 56 20 44 Z" fill="%s"/>'
                     % INK,
           "angry": '<path d="M26 32 L44 40 M74 32 L56 40" stroke="%s" stroke-width="4" stroke-linecap="round"/>'
                    '<circle cx="37" cy="46" r="5" fill="%s"/><circle cx="63" cy="46" r="5" fill="%s"/>'
                    % (INK, INK, INK),
           "hearts": "".join('<path d="M%g 46 C%g 36 %g 36 %g 42 C%g 36 %g 36 %g 46 L%g 54 Z" fill="#e53935"/>'
                             % (x - 10, x - 10, x - 2, x, x + 2, x + 10, x + 10, x) for x in (36, 64)),
           "round": '<circle cx="36" cy="40" r="8" fill="#ffffff" stroke="%s" stroke-width="3"/>'
                    '<circle cx="64" cy="40" r="8" fill="#ffffff" stroke="%s" stroke-width="3"/>'
                    '<circle cx="36" cy="40" r="3" fill="%s"/><circle cx="64" cy="40" r="3" fill="%s"/>'
                    % (INK, INK, INK, INK)}[eyes]
    return ('<circle cx="50" cy="50" r="46" fill="%s" stroke="%s" stroke-width="4"/>%s%s%s'
            % (colour, INK, eye, mouth, extra))


def emoji():
    smile = '<path d="M30 60 Q50 80 70 60" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>' % INK
    grin = '<path d="M28 58 H72 Q68 82 50 82 Q32 82 28 58 Z" fill="%s"/><path d="M34 62 H66" stroke="#ffffff" ' \
           'stroke-width="5"/>' % INK
    frown = '<path d="M32 72 Q50 56 68 72" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>' % INK
    o = '<ellipse cx="50" cy="68" rx="9" ry="11" fill="%s"/>' % INK
    flat = '<path d="M34 66 H66" stroke="%s" stroke-width="5" stroke-linecap="round"/>' % INK
    tear = '<path d="M30 50 Q24 62 30 66 Q36 62 30 50 Z" fill="#4fc3f7"/>'
    faces = [face(smile), face(grin, "happy"), face(smile, "wink"), face(smile, "shades"),
             face(frown, "angry", colour="#ff7043"), face(frown, "dots", tear), face(smile, "hearts"),
             face(o, "round"), face(flat, "dots")]
    for i, body in enumerate(faces):
        write("emoji_%d" % i, body, (128, 128))
    write("emoji_%d" % len(faces),
          '<path d="M20 48 H36 V88 H20 Z" fill="#ffcc33" stroke="%s" stroke-width="4"/>'
          '<path d="M36 50 L50 18 Q60 14 60 28 L56 44 H78 Q88 46 84 58 L76 82 Q72 88 64 88 H36 Z" fill="#ffcc33" '
          'stroke="%s" stroke-width="4" stroke-linejoin="round"/>' % (INK, INK), (128, 128))
    write("emoji_%d" % (len(faces) + 1),
          '<path d="M50 8 Q74 34 70 60 Q82 52 80 40 Q92 60 82 80 Q70 96 50 96 Q28 96 18 78 Q10 58 26 40 Q26 54 34 58 '
          'Q28 32 50 8 Z" fill="#ff7043" stroke="%s" stroke-width="4"/>'
          '<path d="M50 50 Q62 66 58 80 Q54 90 46 88 Q36 84 40 70 Q42 60 50 50 Z" fill="#ffd54f"/>' % INK, (128, 128))
    write("emoji_%d" % (len(faces) + 2),
          '<path d="M50 88 C10 60 8 30 28 20 C40 14 50 24 50 32 C50 24 60 14 72 20 C92 30 90 60 50 88 Z" '
          'fill="#e53935" stroke="%s" stroke-width="4"/>' % INK, (128, 128))


# ---- shop emoji packs ------------------------------------------------------
# The five packs the shop sells, twelve pictures each after the free pack 0:
# emoji_12 .. 23 faces, 24 .. 35 animals, 36 .. 47 signs, 48 .. 59 coloured
# moods, 60 .. 71 the game's own dice, pawns and prizes.

MOUTHS = {
    "smile": '<path d="M30 60 Q50 80 70 60" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>' % INK,
    "tongue": '<path d="M30 60 Q50 80 70 60" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>'
              '<path d="M44 68 Q44 84 52 84 Q60 84 58 68 Z" fill="#ef5350" stroke="%s" stroke-width="3"/>' % (INK, INK),
    "teeth": '<rect x="30" y="58" width="40" height="16" rx="6" fill="#ffffff" stroke="%s" stroke-width="4"/>'
             '<path d="M40 58 V74 M50 58 V74 M60 58 V74" stroke="%s" stroke-width="2"/>' % (INK, INK),
    "zigzag": '<path d="M30 66 L38 60 L46 68 L54 60 L62 68 L70 62" fill="none" stroke="%s" stroke-width="4" '
              'stroke-linejoin="round"/>' % INK,
    "o": '<ellipse cx="50" cy="68" rx="9" ry="11" fill="%s"/>' % INK,
    "frown": '<path d="M32 72 Q50 56 68 72" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>' % INK,
    "flat": '<path d="M34 66 H66" stroke="%s" stroke-width="5" stroke-linecap="round"/>' % INK,
    "kiss": '<path d="M46 60 Q56 64 48 68 Q56 72 46 76" fill="none" stroke="%s" stroke-width="4" '
            'stroke-linecap="round"/>' % INK,
}
EXTRAS = {
    "": "",
    "blush": '<ellipse cx="26" cy="58" rx="7" ry="4" fill="#f48fb1"/><ellipse cx="74" cy="58" rx="7" ry="4" '
             'fill="#f48fb1"/>',
    "sweat": '<path d="M78 22 Q70 34 76 38 Q84 34 78 22 Z" fill="#4fc3f7" stroke="%s" stroke-width="2"/>' % INK,
    "halo": '<ellipse cx="50" cy="8" rx="24" ry="6" fill="none" stroke="#ffd54f" stroke-width="5"/>',
    "horns": '<path d="M22 20 L16 2 L34 12 Z M78 20 L84 2 L66 12 Z" fill="#b71c1c" stroke="%s" stroke-width="3"/>'
             % INK,
    "zzz": '<path d="M70 10 H84 L70 24 H84" fill="none" stroke="%s" stroke-width="4" stroke-linejoin="round"/>' % INK,
}


def shop_faces():
    looks = [("round", "smile", ""), ("happy", "tongue", "blush"), ("dots", "teeth", ""), ("wink", "tongue", ""),
             ("round", "o", "sweat"), ("dots", "zigzag", "sweat"), ("happy", "kiss", "blush"), ("dots", "smile", "halo"),
             ("angry", "teeth", "horns"), ("happy", "flat", "zzz"), ("shades", "teeth", ""), ("hearts", "kiss", "")]
    return [face(MOUTHS[m], e, EXTRAS[x]) for e, m, x in looks]


def animal(colour, ears, snout, inner="#ffffff"):
    ear = {"cat": '<path d="M14 40 L18 4 L44 22 Z M86 40 L82 4 L56 22 Z" fill="%s" stroke="%s" stroke-width="4"/>',
           "bear": '<circle cx="20" cy="20" r="14" fill="%s" stroke="%s" stroke-width="4"/>'
                   '<circle cx="80" cy="20" r="14" fill="%s" stroke="%s" stroke-width="4"/>',
           "bunny": '<ellipse cx="32" cy="14" rx="9" ry="22" fill="%s" stroke="%s" stroke-width="4"/>'
                    '<ellipse cx="68" cy="14" rx="9" ry="22" fill="%s" stroke="%s" stroke-width="4"/>',
           "none": ""}[ears]
    ear = ear.replace("%s", "{c}", 1).replace("%s", "{i}", 1).replace("%s", "{c}", 1).replace("%s", "{i}", 1)
    ear = ear.format(c=colour, i=INK)
    head = '<circle cx="50" cy="54" r="42" fill="%s" stroke="%s" stroke-width="4"/>' % (colour, INK)
    eyes = '<circle cx="36" cy="46" r="6" fill="%s"/><circle cx="64" cy="46" r="6" fill="%s"/>' % (INK, INK)
    nose = {"dot": '<ellipse cx="50" cy="66" rx="8" ry="6" fill="%s"/>' % INK,
            "muzzle": '<ellipse cx="50" cy="70" rx="18" ry="13" fill="%s" stroke="%s" stroke-width="3"/>'
                      '<ellipse cx="50" cy="65" rx="7" ry="5" fill="%s"/>' % (inner, INK, INK),
            "pig": '<ellipse cx="50" cy="68" rx="16" ry="11" fill="#f8bbd0" stroke="%s" stroke-width="3"/>'
                   '<circle cx="44" cy="68" r="3" fill="%s"/><circle cx="56" cy="68" r="3" fill="%s"/>' % (INK, INK, INK),
            "beak": '<path d="M40 62 L60 62 L50 78 Z" fill="#ffa000" stroke="%s" stroke-width="3"/>' % INK,
            "frog": '<path d="M30 70 Q50 84 70 70" fill="none" stroke="%s" stroke-width="4"/>' % INK}[snout]
    whiskers = ('<path d="M20 66 H36 M20 74 L36 70 M80 66 H64 M80 74 L64 70" stroke="%s" stroke-width="2"/>' % INK
                if ears == "cat" else "")
    return ear + head + eyes + nose + whiskers


def shop_animals():
    return [animal("#ffb74d", "cat", "dot"), animal("#8d6e63", "bear", "muzzle", "#d7ccc8"),
            animal("#eeeeee", "bunny", "dot"), animal("#f48fb1", "none", "pig"),
            animal("#9e9e9e", "bear", "dot"), animal("#66bb6a", "none", "frog"),
            animal("#a1887f", "cat", "beak"), animal("#ff7043", "cat", "muzzle"),
            animal("#424242", "cat", "dot"), animal("#fff176", "none", "beak"),
            animal("#bcaaa4", "bunny", "muzzle", "#efebe9"), animal("#90a4ae", "bear", "muzzle")]


def shop_signs():
    star_sign = star(50, 52, 42, "#ffd54f").replace("/>", ' stroke="%s" stroke-width="4"/>' % INK)
    return [
        star_sign,
        '<path d="M62 8 A42 42 0 1 0 92 64 A34 34 0 1 1 62 8 Z" fill="#fff59d" stroke="%s" stroke-width="4"/>' % INK,
        '<circle cx="50" cy="50" r="22" fill="#ffb300" stroke="%s" stroke-width="4"/>' % INK
        + "".join('<path d="M%.1f %.1f L%.1f %.1f" stroke="#ffb300" stroke-width="6" stroke-linecap="round"/>'
                  % (50 + 30 * math.cos(a), 50 + 30 * math.sin(a), 50 + 44 * math.cos(a), 50 + 44 * math.sin(a))
                  for a in [i * math.pi / 4 for i in range(8)]),
        '<path d="M58 4 L22 56 H46 L38 96 L78 40 H54 Z" fill="#ffeb3b" stroke="%s" stroke-width="4" '
        'stroke-linejoin="round"/>' % INK,
        '<path d="M50 90 C10 62 8 32 28 22 C40 16 50 26 50 34 C50 26 60 16 72 22 C92 32 90 62 50 90 Z" '
        'fill="#ab47bc" stroke="%s" stroke-width="4"/>' % INK,
        "".join('<circle cx="%d" cy="%d" r="17" fill="#43a047" stroke="%s" stroke-width="3"/>' % (x, y, INK)
                for x, y in ((50, 28), (30, 50), (70, 50), (50, 70)))
        + '<path d="M50 56 Q54 80 64 94" fill="none" stroke="#2e7d32" stroke-width="5"/>',
        '<path d="M50 6 L86 40 L50 94 L14 40 Z" fill="#4fc3f7" stroke="%s" stroke-width="4" stroke-linejoin="round"/>'
        '<path d="M14 40 H86 M34 40 L50 94 L66 40 M32 22 L34 40 M68 22 L66 40" fill="none" stroke="%s" '
        'stroke-width="2"/>' % (INK, INK),
        '<path d="M50 6 Q80 46 80 64 Q80 94 50 94 Q20 94 20 64 Q20 46 50 6 Z" fill="#29b6f6" stroke="%s" '
        'stroke-width="4"/>' % INK,
        '<path d="M40 78 V18 L80 10 V70" fill="none" stroke="%s" stroke-width="6"/>'
        '<ellipse cx="30" cy="78" rx="13" ry="10" fill="%s"/><ellipse cx="70" cy="70" rx="13" ry="10" fill="%s"/>'
        % (INK, INK, INK),
        '<circle cx="50" cy="50" r="44" fill="#43a047" stroke="%s" stroke-width="4"/>'
        '<path d="M28 52 L44 68 L74 34" fill="none" stroke="#ffffff" stroke-width="10" stroke-linecap="round" '
        'stroke-linejoin="round"/>' % INK,
        '<circle cx="50" cy="50" r="44" fill="#e53935" stroke="%s" stroke-width="4"/>'
        '<path d="M32 32 L68 68 M68 32 L32 68" stroke="#ffffff" stroke-width="10" stroke-linecap="round"/>' % INK,
        '<circle cx="50" cy="50" r="44" fill="#1e88e5" stroke="%s" stroke-width="4"/>'
        '<path d="M36 38 Q36 22 50 22 Q64 22 64 36 Q64 46 50 52 V62" fill="none" stroke="#ffffff" '
        'stroke-width="9" stroke-linecap="round"/><circle cx="50" cy="78" r="6" fill="#ffffff"/>' % INK,
    ]


def shop_moods():
    looks = [("#64b5f6", "round", "o", ""), ("#81c784", "dots", "zigzag", "sweat"), ("#ef5350", "angry", "frown", ""),
             ("#ba68c8", "angry", "smile", "horns"), ("#f5f5f5", "round", "o", ""), ("#ffb74d", "happy", "teeth", ""),
             ("#4dd0e1", "dots", "flat", "zzz"), ("#f06292", "hearts", "smile", "blush"),
             ("#aed581", "wink", "tongue", ""), ("#90a4ae", "dots", "frown", "sweat"),
             ("#ffd54f", "shades", "smile", "halo"), ("#ff8a65", "happy", "kiss", "blush")]
    return [face(MOUTHS[m], e, EXTRAS[x], colour=c) for c, e, m, x in looks]


def shop_game():
    pictures = [die_face(v) for v in range(1, 7)]
    pictures += [pawn_shape_at(50, 50, 0.9).replace("#ffffff", colour) for colour in COLOURS]
    pictures.append('<path d="M12 78 L6 30 L32 52 L50 18 L68 52 L94 30 L88 78 Z" fill="#ffd24a" stroke="%s" '
                    'stroke-width="5" stroke-linejoin="round"/>' % INK)
    pictures.append('<path d="M28 10 H72 V38 Q72 62 50 62 Q28 62 28 38 Z" fill="#ffc107" stroke="%s" stroke-width="4"/>'
                    '<path d="M28 18 H12 Q12 40 30 42 M72 18 H88 Q88 40 70 42" fill="none" stroke="%s" '
                    'stroke-width="4"/><path d="M44 62 H56 V78 H44 Z M30 78 H70 V92 H30 Z" fill="#ffc107" '
                    'stroke="%s" stroke-width="4"/>' % (INK, INK, INK))
    return pictures


def shop_emoji():
    packs = [shop_faces(), shop_animals(), shop_signs(), shop_moods(), shop_game()]
    first = 12
    for pack in packs:
        assert len(pack) == 12
        for k, body in enumerate(pack):
            write("emoji_%d" % (first + k), body, (128, 128))
        first += 12
    write("sparkle", '<path d="M50 4 Q56 44 96 50 Q56 56 50 96 Q44 56 4 50 Q44 44 50 4 Z" fill="#fff8c4" '
                     'stroke="#ffd54f" stroke-width="3"/>', (128, 128))


# ---- interface -----------------------------------------------------------

# Digits 1..4 as strokes, centred on (50, 62).
DIGITS = {1: "M44 52 L53 46 V78", 2: "M39 54 Q50 40 61 52 Q63 60 41 78 H62",
          3: "M40 50 Q50 40 60 50 Q62 60 50 61 Q64 63 60 74 Q50 84 39 74", 4: "M57 78 V46 L38 68 H64"}


def interface():
    # Buttons: white pills the scene tints; named colours for scenes that do not tint.
    pill = ('<rect x="4" y="8" width="392" height="88" rx="44" fill="#000000" opacity="0.25"/>'
            '<rect x="4" y="2" width="392" height="88" rx="44" fill="%s" stroke="%s" stroke-width="4"/>'
            '<rect x="24" y="10" width="352" height="30" rx="15" fill="#ffffff" opacity="0.25"/>')
    # The plain button is coloured already (scenes use it untinted, with white labels).
    write("button", pill % ("#4f6bed", INK), (400, 100), (0, 0, 400, 100))
    for name, colour in [("green", "#2fbf4a"), ("blue", "#2f7df6"), ("red", "#ef4444"), ("yellow", "#ffb300"),
                         ("grey", "#8a90a6")]:
        write("button_" + name, pill % (colour, INK), (400, 100), (0, 0, 400, 100))
    write("button_round", '<circle cx="50" cy="52" r="46" fill="#000000" opacity="0.25"/>'
          '<circle cx="50" cy="48" r="46" fill="#ffffff" stroke="%s" stroke-width="4"/>' % INK, (128, 128))
    write("panel", '<rect x="2" y="2" width="396" height="596" rx="36" fill="#ffffff" stroke="%s" stroke-width="4"/>'
          % INK, (400, 600), (0, 0, 400, 600))
    write("window_frame",
          '<rect x="4" y="4" width="392" height="592" rx="40" fill="#2c3354" stroke="#ffd24a" stroke-width="8"/>'
          '<rect x="24" y="24" width="352" height="552" rx="28" fill="#39416b"/>', (400, 600), (0, 0, 400, 600))
    write("top_bar", '<rect width="1080" height="200" fill="#1b1d2a" opacity="0.92"/>'
          '<rect y="192" width="1080" height="8" fill="#ffd24a"/>', (1080, 200), (0, 0, 1080, 200))
    write("dim", '<rect width="100" height="100" fill="#0b0d18" opacity="0.7"/>', (16, 16))
    write("avatar_frame", '<circle cx="50" cy="50" r="45" fill="none" stroke="#ffffff" stroke-width="8"/>'
          '<circle cx="50" cy="50" r="49" fill="none" stroke="%s" stroke-width="2"/>' % INK, (256, 256))
    write("timer_ring", '<circle cx="50" cy="50" r="45" fill="none" stroke="#ffc83d" stroke-width="10"/>', (256, 256))
    write("bar", '<rect x="1" y="1" width="398" height="38" rx="19" fill="#1b1d2a" stroke="#ffffff" stroke-width="2"/>',
          (400, 40), (0, 0, 400, 40))
    write("bar_fill", '<rect x="0" y="0" width="400" height="40" rx="20" fill="#ffffff"/>', (400, 40), (0, 0, 400, 40))
    write("input_field", '<rect x="2" y="2" width="396" height="76" rx="16" fill="#ffffff" stroke="#8a90a6" '
          'stroke-width="4"/>', (400, 80), (0, 0, 400, 80))
    write("chat_bubble", '<path d="M10 6 H90 Q96 6 96 12 V62 Q96 68 90 68 H36 L20 90 L24 68 H10 Q4 68 4 62 V12 '
          'Q4 6 10 6 Z" fill="#ffffff" stroke="%s" stroke-width="4" stroke-linejoin="round"/>' % INK, (200, 200))
    write("coin", '<circle cx="50" cy="50" r="44" fill="#ffc107" stroke="#b7791f" stroke-width="6"/>'
          '<circle cx="50" cy="50" r="30" fill="none" stroke="#ffe082" stroke-width="5"/>'
          '<path d="M50 30 V70 M40 40 H56 Q62 40 62 46 Q62 50 50 50 Q38 50 38 56 Q38 60 44 60 H60" fill="none" '
          'stroke="#b7791f" stroke-width="6" stroke-linecap="round"/>', (128, 128))
    write("crown", '<path d="M12 78 L6 30 L32 52 L50 18 L68 52 L94 30 L88 78 Z" fill="#ffd24a" stroke="%s" '
          'stroke-width="5" stroke-linejoin="round"/><rect x="12" y="78" width="76" height="12" rx="4" '
          'fill="#f5b400" stroke="%s" stroke-width="5"/><circle cx="50" cy="60" r="7" fill="#e53935"/>' % (INK, INK),
          (128, 128))
    medals = [("#ffd24a", "#b8860b"), ("#d9dee8", "#8a90a6"), ("#e3a36b", "#9c5a2b"), ("#8fa3c7", "#4d5b7a")]
    for place, (fill, edge) in enumerate(medals, start=1):
        write("place_%d" % place,
              '<path d="M30 4 H46 L54 38 H38 Z M70 4 H54 L46 38 H62 Z" fill="#e53935" stroke="%s" stroke-width="3"/>'
              '<circle cx="50" cy="62" r="34" fill="%s" stroke="%s" stroke-width="6"/>'
              '<path d="%s" fill="none" stroke="%s" stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/>'
              % (INK, fill, edge, DIGITS[place], edge), (128, 128))
    icons = {
        "icon_close": '<path d="M28 28 L72 72 M72 28 L28 72" stroke="%s" stroke-width="12" stroke-linecap="round"/>',
        "icon_back": '<path d="M62 20 L32 50 L62 80" fill="none" stroke="%s" stroke-width="12" stroke-linecap="round" '
                     'stroke-linejoin="round"/>',
        "icon_chat": '<path d="M14 20 H86 V66 H44 L26 84 V66 H14 Z" fill="none" stroke="%s" stroke-width="8" '
                     'stroke-linejoin="round"/>',
        "icon_settings": '<circle cx="50" cy="50" r="16" fill="none" stroke="%s" stroke-width="10"/>'
                         + "".join('<rect x="45" y="8" width="10" height="18" rx="3" fill="%%s" '
                                   'transform="rotate(%d 50 50)"/>' % a for a in range(0, 360, 45)),
        "icon_share": '<circle cx="72" cy="24" r="10" fill="%s"/><circle cx="28" cy="50" r="10" fill="%s"/>'
                      '<circle cx="72" cy="76" r="10" fill="%s"/><path d="M72 24 L28 50 L72 76" fill="none" '
                      'stroke="%s" stroke-width="6"/>',
        "icon_friends": '<circle cx="36" cy="36" r="14" fill="%s"/><circle cx="66" cy="40" r="12" fill="%s"/>'
                        '<path d="M10 84 Q12 56 36 56 Q60 56 62 84 Z M56 84 Q58 60 66 58 Q90 58 92 84 Z" fill="%s"/>',
        "icon_sound": '<path d="M14 38 H32 L54 18 V82 L32 62 H14 Z" fill="%s"/><path d="M66 34 Q76 50 66 66 M76 24 '
                      'Q92 50 76 76" fill="none" stroke="%s" stroke-width="7" stroke-linecap="round"/>',
        "icon_play": '<path d="M32 18 L82 50 L32 82 Z" fill="%s"/>',
    }
    for name, body in icons.items():
        write(name, body.replace("%s", "#ffffff"), (128, 128))
    # Close and back sit on light panels as often as on dark screens: a disc of their own.
    for name, colour in [("icon_close", "#ef4444"), ("icon_back", "#2f7df6")]:
        write(name, '<circle cx="50" cy="50" r="46" fill="%s" stroke="%s" stroke-width="4"/>' % (colour, INK)
              + '<g transform="translate(50 50) scale(0.7) translate(-50 -50)">%s</g>'
              % icons[name].replace("%s", "#ffffff"), (128, 128))
    # A choice among several: grey when off; "<id>_on" is drawn while its toggle is on.
    write("toggle", '<rect x="4" y="4" width="272" height="102" rx="30" fill="#5b6178" stroke="%s" stroke-width="5"/>'
          % INK, (280, 110), (0, 0, 280, 110))
    write("toggle_on", '<rect x="4" y="4" width="272" height="102" rx="30" fill="#2fbf4a" stroke="#fff36b" '
          'stroke-width="8"/><path d="M22 56 L36 72 L60 40" fill="none" stroke="#ffffff" stroke-width="9" '
          'stroke-linecap="round" stroke-linejoin="round"/>', (280, 110), (0, 0, 280, 110))
    write("searching", '<circle cx="50" cy="50" r="40" fill="#1b1d2a" opacity="0.6"/>'
          '<path d="M50 14 A36 36 0 1 1 14 50" fill="none" stroke="#ffffff" stroke-width="8" stroke-linecap="round"/>'
          '<circle cx="50" cy="14" r="6" fill="#fff36b"/>', (256, 256))
    write("message_bubble", '<path d="M20 4 H580 Q596 4 596 20 V84 Q596 100 580 100 H330 L300 118 L280 100 H20 '
          'Q4 100 4 84 V20 Q4 4 20 4 Z" fill="#ffffff" stroke="%s" stroke-width="5" stroke-linejoin="round"/>' % INK,
          (600, 120), (0, 0, 600, 120))
    write("logo", logo(), (800, 400), (0, 0, 400, 200))
    match_screen()
    write("fortune_wheel", fortune_wheel(), (1024, 1024))
    dots = "".join('<circle cx="%d" cy="%d" r="4" fill="#2f3a63"/>' % (x, y)
                   for x in range(30, 540, 60) for y in range(30, 960, 60))
    write("background", '<rect width="540" height="960" fill="#232b4a"/>' + dots, (540, 960), (0, 0, 540, 960))


def match_screen():
    write("player_left", '<circle cx="50" cy="50" r="48" fill="#1b1d2a" opacity="0.75"/>'
          '<path d="M34 34 L66 66 M66 34 L34 66" stroke="#ef4444" stroke-width="10" stroke-linecap="round"/>',
          (256, 256))
    for place, (fill, edge) in enumerate([("#ffd24a", "#b8860b"), ("#d9dee8", "#8a90a6")], start=1):
        write("prize_badge_%d" % place,
              '<rect x="4" y="6" width="252" height="68" rx="34" fill="#1b1d2a" stroke="%s" stroke-width="5"/>'
              '<circle cx="40" cy="40" r="28" fill="%s" stroke="%s" stroke-width="5"/>'
              '<path d="%s" transform="translate(-10 -22)" fill="none" stroke="%s" stroke-width="6" '
              'stroke-linecap="round" stroke-linejoin="round"/>'
              % (fill, fill, edge, DIGITS[place], edge), (520, 160), (0, 0, 260, 80))
    write("button_leave", '<circle cx="50" cy="52" r="46" fill="#000000" opacity="0.25"/>'
          '<circle cx="50" cy="48" r="46" fill="#ef4444" stroke="%s" stroke-width="4"/>'
          '<path d="M58 26 L34 48 L58 70" fill="none" stroke="#ffffff" stroke-width="10" stroke-linecap="round" '
          'stroke-linejoin="round"/>' % INK, (128, 128))
    write("button_tip", '<circle cx="50" cy="52" r="46" fill="#000000" opacity="0.25"/>'
          '<circle cx="50" cy="48" r="46" fill="#ffb300" stroke="%s" stroke-width="4"/>' % INK, (128, 128))
    write("button_chat", '<rect x="4" y="10" width="132" height="86" rx="30" fill="#000000" opacity="0.25"/>'
          '<rect x="4" y="4" width="132" height="86" rx="30" fill="#2f7df6" stroke="%s" stroke-width="4"/>' % INK,
          (280, 200), (0, 0, 140, 100))
    write("chat_window", '<rect x="3" y="3" width="994" height="594" rx="40" fill="#1b1d2a" opacity="0.92" '
          'stroke="#ffffff" stroke-width="5"/>', (1000, 600), (0, 0, 1000, 600))
    write("results_window",
          '<rect x="6" y="6" width="988" height="1488" rx="60" fill="#2c3354" stroke="#ffd24a" stroke-width="12"/>'
          '<rect x="36" y="36" width="928" height="1428" rx="44" fill="#39416b"/>'
          '<rect x="200" y="40" width="600" height="130" rx="40" fill="#ffd24a" opacity="0.25"/>',
          (1000, 1500), (0, 0, 1000, 1500))
    write("row_highlight", '<rect x="4" y="4" width="892" height="162" rx="30" fill="#ffd24a" opacity="0.35" '
          'stroke="#ffd24a" stroke-width="5"/>', (900, 170), (0, 0, 900, 170))


def fortune_wheel():
    """Eight wedges centred on every eighth of a turn from three o'clock, where the wheel's labels sit."""
    parts = ['<circle cx="50" cy="50" r="49" fill="%s"/>' % INK]
    for k in range(8):
        a0 = math.radians(22.5 + 45 * k - 45)
        a1 = math.radians(22.5 + 45 * k)
        p0 = (50 + 45 * math.cos(a0), 50 - 45 * math.sin(a0))
        p1 = (50 + 45 * math.cos(a1), 50 - 45 * math.sin(a1))
        parts.append('<path d="M50 50 L%.2f %.2f A45 45 0 0 0 %.2f %.2f Z" fill="%s" stroke="#ffffff" '
                     'stroke-width="0.8"/>' % (p0[0], p0[1], p1[0], p1[1], COLOURS[k % 4]))
    parts.append('<circle cx="50" cy="50" r="45" fill="none" stroke="#ffd24a" stroke-width="2.5"/>')
    for k in range(16):
        a = math.radians(22.5 * k)
        parts.append('<circle cx="%.2f" cy="%.2f" r="1.2" fill="#ffffff"/>' % (50 + 47 * math.cos(a), 50 - 47 * math.sin(a)))
    parts.append('<circle cx="50" cy="50" r="9" fill="#ffd24a" stroke="%s" stroke-width="2"/>' % INK)
    return "".join(parts)


def logo():
    parts = []
    for i, colour in enumerate(COLOURS):
        parts.append('<rect x="%d" y="30" width="70" height="70" rx="18" fill="%s" stroke="%s" stroke-width="5" '
                     'transform="rotate(%d %d 65)"/>' % (40 + i * 84, colour, INK, (-8, 6, -4, 8)[i], 75 + i * 84))
        parts.append('<circle cx="%d" cy="65" r="14" fill="#ffffff" stroke="%s" stroke-width="4"/>' % (75 + i * 84, INK))
    parts.append(pawn_shape_at(200, 150, 0.9))
    return "".join(parts)


def pawn_shape_at(x, y, k):
    return '<g transform="translate(%g %g) scale(%g)">%s</g>' % (x - 50 * k, y - 50 * k, k, pawn_shape())


if __name__ == "__main__":
    board()
    pawns()
    dice()
    extras()
    for i in range(8):
        avatar(i)
    emoji()
    shop_emoji()
    interface()
