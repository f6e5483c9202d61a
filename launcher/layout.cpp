// layout.cpp -- the box layout: each node's three rectangles from its lengths. Children sit in
// their parent's content box by their own margins and offsets (no flow; they may overlap);
// free space along an axis goes in equal shares to the auto margins and insets.
#include "launcher/gui.h"

static float unit_of(GuiScreen *screen) { return screen ? screen->unitSize() : 8.0f; }

// Lays one axis out: m1, size, p1, p2, m2 are lengths, b1 and b2 border pixels. Writes the
// margins and insets as used for this pass (auto ones resolved) to out (m1, p1, p2, m2) and
// returns the extent.
static float distribute(const GuiLen &m1, const GuiLen &size, float b1, const GuiLen &p1,
                        const GuiLen &p2, float b2, const GuiLen &m2, float start, float end,
                        float unit, float pw, float ph, float out[4])
{
  float avail = end - start;
  if (avail < 0)
    avail = 0;
  const GuiLen *lens[4] = {&m1, &p1, &p2, &m2};
  float total = size.eval(unit, pw, ph, 0) + b1 + b2;
  int n = 0;
  for (int i = 0; i < 4; i++)
  {
    out[i] = lens[i]->eval(unit, pw, ph, 0);
    total += out[i];
    n += lens[i]->isAuto();
  }
  if (total >= avail || n == 0)
    return total;
  float share = (avail - total) / float(n);
  for (int i = 0; i < 4; i++)
    if (lens[i]->isAuto())
      out[i] = share;
  return avail;
}

void GuiNode::place(GuiScreen *screen)
{
  GuiRect area = parent ? parent->contentRect : screen ? screen->rootRect() : GuiRect(0, 0, 640, 480);
  float pw = area.width(), ph = area.height(), unit = unit_of(screen);
  GuiLen w = width, h = height;
  if (w.isAuto() || h.isAuto())
  {
    float cw, ch;
    measureContent(screen, cw, ch);
    if (w.isAuto())
      w = GuiLen::pixels(cw);
    if (h.isAuto())
      h = GuiLen::pixels(ch);
  }
  float *bw = borderWidths;
  bw[0] = border.top.eval(unit, pw, ph, 0);
  bw[1] = border.left.eval(unit, pw, ph, 0);
  bw[2] = border.right.eval(unit, pw, ph, 0);
  bw[3] = border.bottom.eval(unit, pw, ph, 0);
  float hx[4], vy[4]; // margin, inset, inset, margin
  float hext = distribute(margin.left, w, bw[1], inset.left, inset.right, bw[2], margin.right,
                          area.left, area.right, unit, pw, ph, hx);
  float vext = distribute(margin.top, h, bw[0], inset.top, inset.bottom, bw[3], margin.bottom,
                          area.top, area.bottom, unit, pw, ph, vy);
  outerRect.top = area.top + offsetY.eval(unit, pw, ph, 0);
  outerRect.left = area.left + offsetX.eval(unit, pw, ph, 0);
  outerRect.right = outerRect.left + hext;
  outerRect.bottom = outerRect.top + vext;
  boxRect = outerRect;
  boxRect.shrink(vy[0], hx[0], hx[3], vy[3]);
  boxRect.shrink(bw[0], bw[1], bw[2], bw[3]);
  contentRect = boxRect;
  contentRect.shrink(vy[1], hx[1], hx[2], vy[2]);
  for (int i = 0; i < children.size(); i++)
    children[i]->place(screen);
}

// The node's own size, then each child's outer size; children overlap, so the maxima.
void GuiNode::measureContent(GuiScreen *screen, float &w, float &h)
{
  w = h = 0;
  if (screen)
    screen->measureNode(this, w, h);
  for (int i = 0; i < children.size(); i++)
  {
    float cw, ch;
    children[i]->measure(screen, cw, ch);
    if (cw > w)
      w = cw;
    if (ch > h)
      h = ch;
  }
}

// Sums of one axis: pixels, units and the axis's own percent of the parent.
struct AxisSum
{
  float px = 0, units = 0, percent = 0;
  int percentMode;

  explicit AxisSum(int mode) : percentMode(mode) {}
  void add(const GuiLen &len)
  {
    switch (len.mode)
    {
    case GUILEN_AUTO: break;
    case GUILEN_PIXELS: px += len.value; break;
    case GUILEN_UNITS: units += len.value; break;
    case GUILEN_PERCENT_W:
    case GUILEN_PERCENT_H:
      if (len.mode == percentMode)
        percent += len.value;
      break;
    default: G_ASSERT(!"unknown GuiLen mode");
    }
  }
  // A parent that gives percent p of itself to this axis must be total / (1 - p) big.
  float total(float unit) const
  {
    float fixed = px + units * unit, fraction = percent * 0.01f;
    return fraction < 1 ? fixed / (1 - fraction) : fixed;
  }
};

void GuiNode::measure(GuiScreen *screen, float &w, float &h)
{
  float cw = 0, ch = 0;
  if (width.isAuto() || height.isAuto())
    measureContent(screen, cw, ch);
  AxisSum x(GUILEN_PERCENT_W), y(GUILEN_PERCENT_H);
  x.add(margin.left), x.add(margin.right), x.add(border.left), x.add(border.right);
  x.add(inset.left), x.add(inset.right), x.add(width.isAuto() ? GuiLen::pixels(cw) : width);
  y.add(margin.top), y.add(margin.bottom), y.add(border.top), y.add(border.bottom);
  y.add(inset.top), y.add(inset.bottom), y.add(height.isAuto() ? GuiLen::pixels(ch) : height);
  float unit = unit_of(screen);
  w = x.total(unit);
  h = y.total(unit);
}

void GuiScreen::measureNode(GuiNode *node, float &w, float &h)
{
  float unit = unitSize();
  w = node->width.eval(unit, 0, 0, 0);
  h = node->height.eval(unit, 0, 0, 0);
  if (node->text[0] && (node->width.isAuto() || node->height.isAuto()))
  {
    float tw, th;
    renderer->measureText(node->text, -1, tw, th, node->textScale * scale);
    if (node->width.isAuto())
      w = tw;
    if (node->height.isAuto())
      h = th;
  }
}

void GuiScreen::relayout()
{
  int fh = renderer->fontHeight();
  int byRows = renderer->height() / (fh * rows), byCols = renderer->width() / (fh * cols);
  scale = byRows < byCols ? byRows : byCols;
  if (scale < 1)
    scale = 1;
  if (root)
    root->place(this);
}
