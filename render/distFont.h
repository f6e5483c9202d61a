// distFont.h -- distance-field fonts and icon sets: a text descriptor plus one DDS page each,
// placed in screen pixels (origin top-left, y downward), scaled freely and written as quads into
// a render batch with a state the font or icon set owns. Every vertex carries its colours and
// four effect parameters packed into a colour, which distfont.sh and disticon.sh interpret.
#pragma once
#include "render/renderBatch.h"
#include "libs/inc/misc/gameApi.h"
#include <stdio.h>

// The state of a font or icon set: the standard one, allocated by its owner.
class GAME_API DistFontBatchState : public StdRenderBatchState
{
public:
  DistFontBatchState(Shader *s, IDirect3DVertexDeclaration9 *decl, int stride, Texture *tex)
      : StdRenderBatchState(s, decl, stride, tex) {}
};

class GAME_API DistFont
{
public:
  struct Glyph
  {
    float u, v;           // texture coordinates of the glyph's corner
    float width, height;  // atlas pixels, as the rest
    float xoffset, yoffset, xadvance;
  };
  struct CharRange
  {
    int first, end, index; // codes first..end-1 are glyphs index..
  };
  struct KerningPair
  {
    int second;
    float amount;
  };
  struct KerningGroup
  {
    int first, index, count; // the pairs of the previous code first
  };

  int size;       // design size in pixels
  int spread;     // of the distance field, atlas pixels
  int lineHeight; // atlas pixels
  float invScaleW, invScaleH;
  Texture *texture; // one reference of the texture cache
  DistFontBatchState *state; // owned, null without the shader
  DynArray<Glyph> glyphs;
  DynArray<CharRange> ranges;
  DynArray<KerningPair> kerningPairs;
  DynArray<KerningGroup> kerningGroups;

  DistFont();
  ~DistFont();
  DistFont(const DistFont &) = delete;
  DistFont &operator=(const DistFont &) = delete;

  // Drops the state, the texture reference and every table.
  void clear();
  // The descriptor name (and its page) from the data folder; false when anything fails.
  bool load(const char *name);
  // The descriptor's lines from f: the tables and the page's name (of DIST_NAME_MAX at most).
  bool read(FILE *f, const char *name, char *page);
  // The text's box in atlas pixels (min x, min y, max x, max y) around its glyphs less the
  // spread; glyphCount (may be null) gets the glyphs drawn.
  vec4f calcTextBox(const char *text, int len, int *glyphCount) const;
  // The text in rect (screen pixels) at size pixels: align & 3 is 1 left, 2 right, else
  // centred; align & 12 is 4 top, 8 bottom, else centred. A null state is the font's own.
  void renderText(RenderBatch &batch, vec4f rect, int align, D3dColor color, float size, const char *text, int len,
                  float p1, float p2, float p3, float p4, D3dColor color2, BaseRenderBatchState *state);

  const Glyph *findGlyph(int code) const;
  float kerning(int prev, int code) const;
};

class GAME_API DistIcons
{
public:
  struct GAME_API Icon
  {
    char *name; // owned, on the second heap
    float u, v;
    float width, height, xoffset, yoffset; // atlas pixels
    float orgW, orgH;

    Icon() : name(nullptr) {}
    Icon(const Icon &other); // with a copy of the name
    ~Icon();
    Icon &operator=(const Icon &) = delete;
  };

  int spread;
  float invScaleW, invScaleH;
  Texture *texture;
  DistFontBatchState *state;
  DynArray<Icon> icons;

  DistIcons();
  ~DistIcons();
  DistIcons(const DistIcons &) = delete;
  DistIcons &operator=(const DistIcons &) = delete;

  void clear();
  bool load(const char *name);
  bool read(FILE *f, const char *name, char *page);
  // The first icon of exactly that name, -1 when none.
  int getIconId(const char *name) const;
  // 0 for an id out of range.
  float getOrgW(int id) const;
  float getOrgH(int id) const;
  // place is (x, y, c, s): the icon's origin at (x, y), turned by the vector (c, s); size
  // scales atlas pixels to screen pixels. A null state is the set's own.
  void renderIcon(RenderBatch &batch, vec4f place, float size, int id, float p1, float p2, float p3, float p4,
                  D3dColor c1, D3dColor c2, D3dColor c3, D3dColor c4, D3dColor c5, BaseRenderBatchState *state);
};

extern GAME_API DistFont default_font;
extern GAME_API DistIcons ui_icons;
extern GAME_API int dot_icon, dot_arrow_icon, portal_icon; // ids the game-logic library keeps

// The load of a font or an icon set (DistFont, DistIcons): the descriptor name from the data folder
// into its tables, then the page (the descriptor's page name with ".dds" appended, through the
// texture cache) and, with the kind's shader, the batch state that draws it. False when anything
// fails; a missing page is logged instead of the loader's fatal error.
template <class Set>
bool load_dist_set(Set &set, const char *name, Shader *shader, IDirect3DVertexDeclaration9 *decl, int stride);
// Drops the state and the page's texture reference of a font or an icon set.
void free_dist_page(Texture *&texture, DistFontBatchState *&state);

// The shared declaration and shader of each kind ("distfont.sh", "disticon.sh").
GAME_API void init_dist_fonts();
GAME_API void init_dist_icons();
// Around drawing a batch of distance-field text, icons and UI primitives: the pixel mapping
// (y downward), no culling or depth, premultiplied blending, wrap addressing on stage 0.
GAME_API void start_dist_font_render();
GAME_API void end_dist_font_render();
