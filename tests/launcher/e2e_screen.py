#!/usr/bin/python3
# e2e_screen.py -- where the launcher's screen puts things in a window of a given client size,
# and checks of a screenshot against the colours there.
# Usage: e2e_screen.py point NAME W H               prints "x y" (client pixels)
#        e2e_screen.py check SHOT X Y W H STATE...  STATE: defaults | fullscreen-hovered | low-quality
import os
import sys
from PIL import Image

# The font's cell height: the launcher's root is 40 by 30 of its units.
CELL = Image.open(os.environ['E2E_FONT']).height // 16
FONT_PIXEL = 1.0 / CELL  # one font pixel, in units: the width of every border

def layout(w, h):
    scale = max(1, min(h // (30 * CELL), w // (40 * CELL)))
    u = float(CELL * scale)
    left, top = (w - 40 * u) / 2, (h - 30 * u) / 2
    return u, left, top

# Top-left corner and size (units) of the launcher's boxes within the 40 by 30 unit root.
ROWS = {'fullscreen': 6.5, 'vsync': 9, 'quality': 11.5, 'aa': 14, 'land': 16.5, 'objshadows': 19}
# Faces are 2 by 2, 11 by 5 and 13 by 5 units inside borders of one font pixel.
B = 2 * FONT_PIXEL
def option_box(row, i):
    return (27.5 - (2 + B) + 2.5 * i, ROWS[row] + 0.375, 2 + B, 2 + B)
BUTTONS = {'start': (40 - 1 - (11 + B), 30 - 2 - (5 + B), 11 + B, 5 + B), 'quit': (1, 30 - 2 - (5 + B), 11 + B, 5 + B),
           'site': ((40 - (13 + B)) / 2, 30 - 2 - (5 + B), 13 + B, 5 + B)}
BOXES = {'fullscreen': option_box('fullscreen', 0), 'vsync': option_box('vsync', 0),
         'quality-low': option_box('quality', 0), 'quality-high': option_box('quality', 1),
         'aa': option_box('aa', 0), 'land0': option_box('land', 0), 'land1': option_box('land', 1),
         'land2': option_box('land', 2), 'objshadows': option_box('objshadows', 0)}
BOXES.update(BUTTONS)

def at(w, h, bx, by):
    u, left, top = layout(w, h)
    return int(left + bx * u), int(top + by * u)

def centre(w, h, name):
    x, y, bw, bh = BOXES[name]
    return at(w, h, x + bw / 2, y + bh / 2)

ON, OFF = 0xAA4411, 0x000000

def expectations(w, h, state):
    """(label, client x, client y, colour) to find in the picture."""
    e = [('root background', *at(w, h, 0.5, 0.5), 0x222222)]
    u, left, top = layout(w, h)
    if left >= 4:
        e.append(('outside the root', int(left) - 2, h // 2, 0x000000))
    for name, fill in (('start', 0x323232), ('quit', 0x323232), ('site', 0x323232)):
        x, y, bw, bh = BOXES[name]
        e.append((name + ' face', *at(w, h, x + 0.5, y + 0.5), fill))
        e.append((name + ' top border', *at(w, h, x + 2, y + FONT_PIXEL / 2), 0x505050))
        e.append((name + ' right border', *at(w, h, x + bw - FONT_PIXEL / 2, y + 2), 0x1E1E1E))
    boxes = {'fullscreen': OFF, 'vsync': ON, 'quality-low': OFF, 'quality-high': ON, 'aa': OFF,
             'land0': OFF, 'land1': OFF, 'land2': ON, 'objshadows': ON}
    borders = dict.fromkeys(boxes, 0x221100)
    if state == 'fullscreen-hovered':  # switched on, the mouse over it: the over face
        boxes['fullscreen'], borders['fullscreen'] = 0xEE8822, 0x884411
    if state == 'low-quality':  # then "low" clicked: selected and hovered; shadow rows gone
        boxes['fullscreen'] = ON
        boxes['quality-low'], borders['quality-low'] = 0xEE8822, 0x884411
        boxes['quality-high'] = OFF
        for name in ('land0', 'land1', 'land2', 'objshadows'):
            boxes[name] = borders[name] = 0x222222
    for name, fill in boxes.items():
        x, y, bw, bh = BOXES[name]
        e.append((name + ' box', *centre(w, h, name), fill))
        e.append((name + ' box border', *at(w, h, x + FONT_PIXEL / 2, y + 1), borders[name]))
    return e

def main():
    if sys.argv[1] == 'point':
        name, w, h = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
        x, y = at(w, h, 0.5, 0.5) if name == 'background' else centre(w, h, name)
        print(x, y)
        return 0
    shot, X, Y, w, h, state = sys.argv[2], *map(int, sys.argv[3:7]), sys.argv[7]
    img = Image.open(shot).convert('RGB')
    bad = 0
    for label, x, y, want in expectations(w, h, state):
        r, g, b = img.getpixel((X + x, Y + y))
        got = (r << 16) | (g << 8) | b
        if got != want:
            print('%s at (%d, %d): %06X, want %06X' % (label, x, y, got, want))
            bad += 1
    return 1 if bad else 0

sys.exit(main())
