#!/usr/bin/python3
# menu_screen.py -- the stand-in library's menus in screenshots of the whole screen.
# Usage: menu_screen.py buttons SHOT X Y W H     the buttons in the client area, top to bottom: their
#                                                 centre, a point of their fill beside the text and
#                                                 the centre of a checkbox's or radio button's mark,
#                                                 "x y fx fy mx my" a line (exit 1 when there are none)
#        menu_screen.py colour SHOT X Y W H PX PY  the mean colour around a client point: "r g b"
#        menu_screen.py gold SHOT X Y W H PX PY    whether the point is a checked mark's gold
#        menu_screen.py tooltip SHOT X Y W H PX PY whether a tooltip box lies below and right of the point
import sys
from PIL import Image, ImageStat

BUTTON = (0x24, 0x34, 0x4F)  # a button's fill, neither hovered nor pressed
TOOLTIP = (0x10, 0x10, 0x10)


def client(shot, x, y, w, h):
    return Image.open(shot).convert('RGB').crop((x, y, x + w, y + h))


def near(p, c, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(p, c))


def mean(img, x, y, r=3):
    return [round(v) for v in ImageStat.Stat(img.crop((x - r, y - r, x + r + 1, y + r + 1))).mean]


# Rows holding a long unbroken run of button fill (the land and water never do), grouped into
# bands; each band's centre lies in the middle of its runs.
def buttons(img):
    w, h = img.size
    px = img.load()
    rows = []
    for y in range(h):
        best, start = (0, 0, 0), None
        for x in range(0, w, 2):
            if near(px[x, y], BUTTON):
                start = x if start is None else start
                if x - start > best[0]:
                    best = (x - start, start, x)
            else:
                start = None
        if best[0] >= 100:
            rows.append((y, best[1], best[2]))
    bands, centres = [], []
    for row in rows:
        if bands and row[0] == bands[-1][-1][0] + 1:
            bands[-1].append(row)
        else:
            bands.append([row])
    for band in bands:
        if len(band) < 10:
            continue
        y = (band[0][0] + band[-1][0]) // 2
        x0 = min(r[1] for r in band)
        x1 = max(r[2] for r in band)
        # The fill's full height in a column beside the text.
        top = bottom = y
        while top > 0 and near(px[x0 + 6, top - 1], BUTTON, 10):
            top -= 1
        while bottom < h - 1 and near(px[x0 + 6, bottom + 1], BUTTON, 10):
            bottom += 1
        y = (top + bottom) // 2
        # A label cuts a button's runs in two bands above and below it: one button.
        if centres and abs(centres[-1][1] - y) <= 2:
            continue
        centres.append(((x0 + x1) // 2, y, x0 + 12, y, x0 + round(0.575 * (bottom - top + 1)), y))
    return centres


def tooltip(img, x, y):
    w, h = img.size
    px = img.load()
    dark = sum(1 for dy in range(0, 80, 2) for dx in range(0, 200, 2)
               if x + dx < w and y + dy < h and near(px[x + dx, y + dy], TOOLTIP, 10))
    print('tooltip pixels', dark)
    return dark > 100


def main(argv):
    what, shot = argv[1], argv[2]
    x, y, w, h = (int(v) for v in argv[3:7])
    img = client(shot, x, y, w, h)
    if what == 'buttons':
        found = buttons(img)
        for b in found:
            print(*b)
        return bool(found)
    if what == 'colour':
        print(*mean(img, int(argv[7]), int(argv[8])))
        return True
    if what == 'gold':
        r, g, b = mean(img, int(argv[7]), int(argv[8]), 2)
        return r > 200 and g > 170 and b < 170
    if what == 'tooltip':
        return tooltip(img, int(argv[7]), int(argv[8]))
    raise SystemExit('unknown check ' + what)


sys.exit(0 if main(sys.argv) else 1)
