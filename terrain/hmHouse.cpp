// hmHouse.cpp -- house placement: stamped platforms, house marks and building tiles on the surface.
#include "terrain/hmGen.h"
#include "terrain/hmMarks.h"

namespace HeightmapData
{
namespace
{
// Text rows run from the highest z down. Heights: (w + 1) * (h + 1) grid points, a digit k is
// k * scale / 9 above the base. Tiles: w * h cells, 'a'.. a building tile, '.' none.
// Variants: the low three bits of each character are the tile variant.
struct HousePattern
{
  int w, h;
  float scale;
  const char *heights, *tiles, *variants;
};

constexpr HousePattern house_patterns[5] = {
  {18, 18, 6.75f,
    "0000000000000000000"
    "0888000000000008880"
    "0898664466644668980"
    "0888664466644668880"
    "0066444444444446600"
    "0066444444444446600"
    "0044440000000444400"
    "0044440000000444400"
    "0066440088800446600"
    "0066440089800446600"
    "0066440088800446600"
    "0044440000000444400"
    "0044440000000444400"
    "0066444444444446600"
    "0066444444444446600"
    "0888664466644668880"
    "0898664466644668980"
    "0888000000000008880"
    "0000000000000000000",
    "bdcb..........bdcb"
    "caarkomnkjqlpjraad"
    "daaifheiffheifhaac"
    "brhsigeghigeghsirb"
    ".jfheeeeeeeeeeifk."
    ".pigebcdcdcdbegho."
    ".leeed......ceeem."
    ".qhgec.bdcb.degin."
    ".jfied.caad.cehfk."
    ".kfhec.daac.deifj."
    ".niged.bcdb.ceghq."
    ".meeec......deeel."
    ".ohgebdcdcdcbegip."
    ".kfieeeeeeeeeehfj."
    "brishgegihgegishrb"
    "caahfiehffiehfiaad"
    "daarjplqjknmokraac"
    "bcdb..........bcdb",
    "566600000000005666"
    "556766666666665563"
    "503363056630565033"
    "000303000030000043"
    "055300000000005330"
    "050305000000600030"
    "050003000000500030"
    "056603056660505630"
    "055303055630505330"
    "055303050330505330"
    "050303000030500030"
    "050003000000500030"
    "056600666666305630"
    "055300000000005330"
    "526666056660565666"
    "556303050030505563"
    "503300000000001033"
    "000300000000000003"},
  {4, 4, 6.75f,
    "00000"
    "08880"
    "08980"
    "08880"
    "00000",
    "bdcb"
    "caad"
    "daac"
    "bcdb",
    "5666"
    "5563"
    "5033"
    "0003"},
  {4, 4, 6.75f,
    "00000"
    "08880"
    "08980"
    "08880"
    "00000",
    "bdcb"
    "caad"
    "daac"
    "bcdb",
    "5666"
    "5563"
    "5033"
    "0003"},
  {4, 10, 6.75f,
    "00000"
    "05550"
    "05650"
    "05550"
    "05550"
    "05750"
    "05550"
    "05550"
    "05650"
    "05550"
    "00000",
    "bdcb"
    "caad"
    "daac"
    "ceed"
    "daac"
    "caad"
    "deec"
    "caad"
    "daac"
    "bcdb",
    "5666"
    "5563"
    "5033"
    "5003"
    "5563"
    "5033"
    "5003"
    "5563"
    "5033"
    "0003"},
  {10, 4, 6.75f,
    "00000000000"
    "05555555550"
    "05655755650"
    "05555555550"
    "00000000000",
    "bdcdcdcdcb"
    "caaeaaeaad"
    "daaeaaeaac"
    "bcdcdcdcdb",
    "5666666666"
    "5560560563"
    "5030030033"
    "0000000003"},
};

constexpr int textLength(const char *s) { return *s ? 1 + textLength(s + 1) : 0; }
constexpr bool wellFormed(const HousePattern &p)
{
  return textLength(p.heights) == (p.w + 1) * (p.h + 1) && textLength(p.tiles) == p.w * p.h &&
         textLength(p.variants) == p.w * p.h;
}
static_assert(wellFormed(house_patterns[0]) && wellFormed(house_patterns[1]) && wellFormed(house_patterns[2]) &&
                wellFormed(house_patterns[3]) && wellFormed(house_patterns[4]),
  "a house pattern's texts do not match its size");

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
}

void placeHouse(int x, int z, int type, float heights[HMAP_CELLS], bool keep_mean)
{
  const HousePattern &p = house_patterns[type == -1 ? 0 : type == -2 ? 1 : 2 + unsigned(type) % 3];
  int x0 = (x - p.w / 2) & (HMAP_SIZE - 1), z0 = (z - p.h / 2) & (HMAP_SIZE - 1);
  if (type >= 0 && !test_rect_mark(x0, z0, x0 + p.w, z0 + p.h, 15, 0))
    return;
  mark_rect(x0, z0, x0 + p.w, z0 + p.h, MARK_HOUSE, 0);

  // Grid point of column c (from 0) on heights row L (from 0) is (x0 + c, z0 + h - L).
  int points = (p.w + 1) * (p.h + 1);
  double sum = 0;
  for (int i = 0; i < points; i++)
  {
    int c = i % (p.w + 1), L = i / (p.w + 1);
    sum += heightAt(heights, x0 + c, z0 + p.h - L);
    if (keep_mean)
      sum -= isDigit(p.heights[i]) ? (p.heights[i] - '0') * p.scale / 9 : -1000.0f;
  }
  double mean = sum / points;
  for (int i = 0; i < points; i++)
    if (isDigit(p.heights[i]))
    {
      int c = i % (p.w + 1), L = i / (p.w + 1);
      heightAt(heights, x0 + c, z0 + p.h - L) = float((p.heights[i] - '0') * p.scale / 9 + mean);
    }

  // Cell of column c on tiles row L is (x0 + c, z0 + h - 1 - L). Ground and surface type become
  // 0 (a house), the marks stay, tile index and variant are replaced.
  for (int i = 0; i < p.w * p.h; i++)
  {
    char t = p.tiles[i];
    if (t < 'a' || t > 'z')
      continue;
    int c = i % p.w, L = i / p.w;
    Surface &cell = surfaceAt(x0 + c, z0 + p.h - 1 - L);
    cell.topColor = 0;
    cell.flags = (unsigned(t - 'a') << SURF_TILE_SHIFT) | (cell.flags & 0xff000000u) |
                 ((unsigned(p.variants[i]) & 7) << SURF_VARIANT_SHIFT);
  }
}
}
