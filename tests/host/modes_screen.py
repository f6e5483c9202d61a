#!/usr/bin/python3
# modes_screen.py -- how much of the game's client area changed between two screenshots of the
# whole screen.
# Usage: modes_screen.py diff SHOT_A SHOT_B X Y W H    prints "changed P% mean M": the share of
#                                                      pixels off by more than 24 in a channel, and
#                                                      the mean channel difference
#        modes_screen.py buttons SHOT X Y W H          the stand-in menu's buttons, top to bottom: "x y"
#                                                      of each centre (exit 1 when there are none)
#        modes_screen.py errorbar SHOT X Y W H         whether the error bar's red band is at the
#                                                      top of the client area (exit 1 when not)
import sys
from PIL import Image, ImageChops, ImageStat

def client(shot, x, y, w, h):
    return Image.open(shot).convert('RGB').crop((x, y, x + w, y + h))

BUTTON = (0x24, 0x34, 0x4F)  # the stand-in menus' button fill, neither hovered nor pressed

def near(p, c, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(p, c))

# The menu is a panel in the middle, its buttons 0.4 of the height wide: rows with button fill
# on both sides of the labels and the panel, not fill, just beyond the buttons' ends, grouped
# into bands (land and water never show that).
def buttons(img):
    w, h = img.size
    px = img.load()
    cx, inner, outer = w // 2, int(0.145 * h), int(0.21 * h)
    rows = [y for y in range(h)
            if near(px[cx - inner, y], BUTTON) and near(px[cx + inner, y], BUTTON)
            and not near(px[cx - outer, y], BUTTON, 12) and not near(px[cx + outer, y], BUTTON, 12)]
    bands = []
    for y in rows:
        if bands and y == bands[-1][-1] + 1:
            bands[-1].append(y)
        else:
            bands.append([y])
    return [(cx, (b[0] + b[-1]) // 2) for b in bands if len(b) >= 10]

# The bar is dark red (0x660000 at 80% over the picture) across the whole width.
def errorbar(img):
    w, _ = img.size
    band = img.crop((0, 4, w, 40)).resize((64, 4))
    red = sum(1 for r, g, b in band.getdata() if r > g + 40 and r > b + 40)
    print('error bar red share %.2f' % (red / 256.0))
    return red > 200

def main(argv):
    if argv[1] == 'buttons':
        x, y, w, h = (int(v) for v in argv[3:7])
        found = buttons(client(argv[2], x, y, w, h))
        for b in found:
            print(*b)
        return 0 if found else 1
    if argv[1] == 'errorbar':
        x, y, w, h = (int(v) for v in argv[3:7])
        return 0 if errorbar(client(argv[2], x, y, w, h)) else 1
    if argv[1] != 'diff':
        raise SystemExit('unknown check ' + argv[1])
    x, y, w, h = (int(v) for v in argv[4:8])
    diff = ImageChops.difference(client(argv[2], x, y, w, h), client(argv[3], x, y, w, h))
    off = sum(1 for p in diff.getdata() if max(p) > 24)
    mean = sum(ImageStat.Stat(diff).mean) / 3
    print('changed %.3f%% mean %.3f' % (100.0 * off / (w * h), mean))
    return 0

sys.exit(main(sys.argv))
