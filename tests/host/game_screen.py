#!/usr/bin/python3
# game_screen.py -- checks of the game's window in screenshots of the whole screen.
# Usage: game_screen.py world SHOT X Y W H        the main menu's world: sky above, land or water below
#        game_screen.py same SHOT X Y W H PNG     the game's own screenshot PNG shows the window
#        game_screen.py splash SHOT X Y W H       the loading screen: dark blue, a light text
#        game_screen.py overlay SHOT X Y W H SHOT2  SHOT has the hint "F1: help/stats", SHOT2 the
#                                                    help text and the statistics box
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

def splash(img):
    pixels = list(img.resize((160, 90)).getdata())
    dark_blue = sum(1 for p in pixels if max(p) < 70 and p[2] > p[0] + 20)
    light = sum(1 for p in img.getdata() if min(p) > 150)
    return dark_blue > len(pixels) * 9 // 10 and light > 20

# The debug font's cells are 12 pixels high, drawn at height / 360 times (at least 1), and the
# statistics at height / 480 times.
def overlay(hint, stats):
    w, h = hint.size
    L, S = 12 * max(1, h // 360), 12 * max(1, h // 480)
    def count(img, box, test):
        return sum(1 for p in img.crop(box).getdata() if test(p))
    white = lambda p: min(p) > 200
    # The hint, 40% white, stands three lines below the top edge, left: brighter than the sky
    # beside it.
    hint_box, beside = (0, 2 * L, 11 * L, 3 * L), (12 * L, 2 * L, 23 * L, 3 * L)
    # The help text hangs from one line below the top; the box of numbers is 12 by 14 of the
    # statistics' lines at the top right, its shade darker than what lies beside its left edge
    # in the same frame (the main menu's camera flies between the two pictures) and its texts
    # white.
    help_box, stats_box = (L, L, 16 * L, 16 * L), (w - 12 * S, 0, w, 14 * S)
    inside, outside = (w - 12 * S, 0, w - 11 * S, 14 * S), (w - 13 * S, 0, w - 12 * S, 14 * S)
    m0, m1 = ImageStat.Stat(stats.crop(outside)).mean, ImageStat.Stat(stats.crop(inside)).mean
    sky = sum(ImageStat.Stat(hint.crop(beside)).mean)
    lighter = lambda p: sum(p) > sky + 120
    found = {'hint': count(hint, hint_box, lighter), 'beside': count(hint, beside, lighter),
             'help before': count(hint, help_box, white), 'help': count(stats, help_box, white),
             'box white': count(stats, stats_box, white), 'box shade': round(sum(m1) / sum(m0), 2)}
    print(found)
    return found['hint'] > 100 and found['beside'] < found['hint'] // 4 and found['help'] > 5000 \
        and found['help before'] < 1000 and found['box white'] > 300 and found['box shade'] < 0.9

def main(argv):
    what, shot = argv[1], argv[2]
    x, y, w, h = (int(v) for v in argv[3:7])
    img = client(shot, x, y, w, h)
    if what == 'world':
        return world(img)
    if what == 'same':
        return same(img, argv[7])
    if what == 'splash':
        return splash(img)
    if what == 'overlay':
        return overlay(img, client(argv[7], x, y, w, h))
    raise SystemExit('unknown check ' + what)

sys.exit(0 if main(sys.argv) else 1)
