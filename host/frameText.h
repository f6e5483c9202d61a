// frameText.h -- the texts every frame draws over the scene: the help of the current mode with
// the statistics on (F1), else the hint "F1: help/stats"; in the developer mode, while the right
// button is held, the sun's angle from the zenith.
//
// In the debug font's coordinates (from the bottom-left, y up) the help hangs from one line below
// the top edge and the sun's angle from the top-left corner: placed as written, with their bottoms
// at those points, they would stand above the screen.
#pragma once
#include "host/stats.h"

extern const char play_help_text[];
extern const char dev_help_text[];

struct FrameTextState
{
  bool showFps;    // the help text instead of the hint
  bool devMode;    // the developer's help text and the sun's angle
  bool sunReadout; // the right button is held
  float sunY;      // the sun direction's y
};

// The texts for a back buffer height pixels high and a line of lineHeight pixels.
void layout_frame_texts(DynArray<OverlayItem> &out, const FrameTextState &s, int height, int lineHeight);
// The sun's angle from the zenith in whole degrees; y outside -1..1 counts as its end.
int sun_angle_degrees(float y);
// Inside an open text block (Windows tree): the texts of this frame, with the statistics under F1.
void draw_frame_texts();
