#!/usr/bin/python3
# game_screen.py -- checks of the game's window in screenshots of the whole screen.
# Usage: game_screen.py world SHOT X Y W H        the main menu's world: sky above, land or water below
#        game_screen.py same SHOT X Y W H PNG     the game's own screenshot PNG shows the window
# Prints what it measured; exits 1 when the check fails.
import sys
from PIL import Image, ImageChops, ImageStat

def client(shot, x, y, w, h):
    return Image.open(shot).convert('RGB').crop((x, y, x + w, y + h))

def mean(img, box):
    return [round(v) for v in ImageStat.Stat(img.crop(box)).mean]

def world(img):
    w, h = img.size
    sky = mean(img, (0, 0, w, h // 8))
    ground = mean(img, (0, h * 3 // 4, w, h))
    small = img.resize((64, 36))
    colours = len(set(small.getdata()))
    black = sum(1 for p in small.getdata() if max(p) < 8)
    print('sky', sky, 'ground', ground, 'colours', colours, 'black', black)
    # A blue sky, something else under it, a picture rather than a cleared screen, and all of the
    # client area drawn.
    return sky[2] > sky[0] + 30 and sky[2] > 120 and abs(ground[2] - sky[2]) + abs(ground[1] - sky[1]) > 40 \
        and colours > 200 and black == 0

def same(img, png):
    own = Image.open(png).convert('RGB')
    if own.size != img.size:
        print('sizes', own.size, img.size)
        return False
    diff = ImageChops.difference(own, img)
    off = sum(1 for p in diff.getdata() if max(p) > 24)
    mean = ImageStat.Stat(diff).mean
    print('pixels off', off, 'of', img.size[0] * img.size[1], 'mean difference', [round(v, 2) for v in mean])
    # The water moves between the two pictures; a wrong or black picture differs everywhere.
    return off < img.size[0] * img.size[1] // 10 and max(mean) < 8

def main(argv):
    what, shot = argv[1], argv[2]
    x, y, w, h = (int(v) for v in argv[3:7])
    img = client(shot, x, y, w, h)
    if what == 'world':
        return world(img)
    if what == 'same':
        return same(img, argv[7])
    raise SystemExit('unknown check ' + what)

sys.exit(0 if main(sys.argv) else 1)
