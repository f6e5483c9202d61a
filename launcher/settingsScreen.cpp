// settingsScreen.cpp -- the launcher's settings screen: 40 by 30 units centred in the window,
// six option rows, three buttons; commands edit the settings, save them and start the game.
#include "launcher/settingsScreen.h"
#include "libs/inc/misc/config.h"
#include "libs/inc/misc/debug.h"
#include <stdlib.h>

// Keeps the settings in globals, shows them as a tree of nodes and turns clicks into commands that
// change them. start_launcher_ui loads the settings, builds the tree and puts launcher_handler on
// its root; from then on a command event reaches run_launcher_command, which changes a global and
// has refresh_option_states recolour the boxes. The boxes hold no setting themselves, so a change
// shows only after that refresh. Start and Quit write the settings out before they leave.
bool opt_fullscreen = false, opt_antialiasing = false, opt_vsync = true, opt_object_shadows = true;
int opt_land_shadows = 2;
int opt_gfx_quality = 1;

// start_launcher_ui replaces this with the font's height before it builds the screen, because the
// faces divide by it to get their border width.
int gui_unit_pixels = 8;
float launcher_fps = 30;
DynArray<uint32_t> screen_buffer;
// Both stay 0 until the first paint sizes the buffer, so the layout made at start-up is
// provisional and that paint redoes it.
int screen_width = 0, screen_height = 0;
SoftwareGuiRenderer gui_renderer;
GuiScreen *gui_screen = nullptr;
LauncherHandler launcher_handler;
GuiNode *land_shadows_row = nullptr, *object_shadows_row = nullptr;

// Serves both directions: the values to save, and the starting values that a read overwrites where
// it finds something.
static ConfigSettings current_settings()
{
  ConfigSettings s;
  s.fullscreen = opt_fullscreen;
  s.antialiasing = opt_antialiasing;
  s.vsync = opt_vsync;
  s.object_shadows = opt_object_shadows;
  s.land_shadows = opt_land_shadows;
  s.gfx_quality = opt_gfx_quality;
  return s;
}

// The reading rules are the game's: a missing or unreadable value keeps what is shown.
void load_launcher_settings()
{
  ConfigSettings s = current_settings();
  read_config_settings(s);
  opt_fullscreen = s.fullscreen;
  opt_antialiasing = s.antialiasing;
  opt_vsync = s.vsync;
  opt_object_shadows = s.object_shadows;
  opt_land_shadows = s.land_shadows;
  opt_gfx_quality = s.gfx_quality;
}

// "flags" (fullscreen, anti-aliasing, vsync, object shadows in bits 0..3), "land_shadows" and
// "gfx_quality" by name.
void save_launcher_settings() { write_config_settings(current_settings()); }

static GuiLen u(float v) { return GuiLen::units(v); }
// As a margin or inset it takes an equal share of the free space on its axis; as a width or height
// it takes the size of the content.
static const GuiLen AUTO;

// With a null parent the node stands alone, which is how the root is made.
static GuiNode *add_node(GuiNode *parent)
{
  GuiNode *n = new GuiNode;
  if (parent)
    parent->addChild(n, -1);
  return n;
}

// With width and height left out the label is as big as its text, and auto margins then centre it.
static GuiNode *make_label(GuiNode *parent, const char *text, uint32_t color, int scale, int alignX,
                           int alignY, const GuiLenQuad &margins, const GuiLenQuad &insets,
                           GuiLen width = GuiLen(), GuiLen height = GuiLen())
{
  GuiNode *n = add_node(parent);
  n->text = text;
  n->textColor = color;
  n->textScale = (unsigned char)scale;
  n->alignX = (signed char)alignX;
  n->alignY = (signed char)alignY;
  n->margin = margins;
  n->inset = insets;
  n->width = width;
  n->height = height;
  return n;
}

// A face of a button or an option box: border of one font pixel on every side.
static GuiNode *make_face(GuiNode *parent, const char *name, GuiLen w, GuiLen h, uint32_t bg,
                          uint32_t topLeft, uint32_t bottomRight)
{
  GuiNode *f = add_node(parent);
  f->setName(name);
  f->width = w;
  f->height = h;
  f->margin = f->inset = u(0);
  // Needs the font height in gui_unit_pixels: with 8 the border is 0.125 units, one pixel at scale
  // 1 and two at scale 2.
  f->border = u(1.0f / float(gui_unit_pixels));
  f->bgColor = bg;
  // Sides run top, left, right, bottom. A light first pair and a dark second pair make a face look
  // raised.
  f->borderColors[0] = f->borderColors[1] = topLeft;
  f->borderColors[2] = f->borderColors[3] = bottomRight;
  return f;
}

static GuiNode *make_clickable(GuiNode *parent, int command, const GuiLenQuad &margins, const GuiLenQuad &insets)
{
  GuiNode *n = add_node(parent);
  n->commandId = command;
  n->margin = margins;
  n->inset = insets;
  return n;
}

// Faces go in first: the button behaviour finds them when it attaches.
static void make_behave_as_button(GuiNode *n)
{
  n->applyBehaviour("solidBox");
  n->applyBehaviour("button");
}

// The three faces have the same size and lie on top of each other, one for each state of the
// button. Their sizes give the clickable node its own, as it sets no width or height.
static GuiNode *make_text_button(GuiNode *parent, int command, const char *text, int scale, float faceW,
                                 float faceH, const GuiLenQuad &margins, const GuiLenQuad &insets)
{
  GuiNode *n = make_clickable(parent, command, margins, insets);
  GuiNode *normal = make_face(n, ".normal", u(faceW), u(faceH), 0xFF323232, 0xFF505050, 0xFF1E1E1E);
  GuiNode *over = make_face(n, ".over", u(faceW), u(faceH), 0xFF646464, 0xFF828282, 0xFF464646);
  GuiNode *pressed = make_face(n, ".pressed", u(faceW), u(faceH), 0xFF646464, 0xFF828282, 0xFF464646);
  // Moves the pressed face one font pixel right and down. The measuring ignores offsets, so the
  // button does not grow by it.
  pressed->offsetX = pressed->offsetY = u(1.0f / float(gui_unit_pixels));
  GuiNode *faces[3] = {normal, over, pressed};
  for (GuiNode *f : faces)
  {
    f->text = text;
    f->textColor = f == normal ? 0xFFC8C8C8 : 0xFFFFFFFF;
    f->textScale = (unsigned char)scale;
  }
  make_behave_as_button(n);
  return n;
}

static GuiNode *make_option_box(GuiNode *parent, int command, float faceW, float faceH,
                                const GuiLenQuad &margins, const GuiLenQuad &insets)
{
  GuiNode *n = make_clickable(parent, command, margins, insets);
  make_face(n, ".normal", u(faceW), u(faceH), 0xFFAA4411, 0xFF221100, 0xFF221100);
  make_face(n, ".over", u(faceW), u(faceH), 0xFFEE8822, 0xFF884411, 0xFF884411);
  make_face(n, ".pressed", u(faceW), u(faceH), 0xFF221100, 0xFFEE8822, 0xFFEE8822);
  make_behave_as_button(n);
  return n;
}

GuiNode *build_launcher_screen()
{
  GuiNode *root = add_node(nullptr);
  root->setName("root");
  root->width = u(40);
  root->height = u(30);
  // Auto on all four sides centres the 40 by 30 block in the window.
  root->margin = AUTO;
  root->bgColor = 0xFF222222;

  make_label(root, "Velmora", 0xFFFFFFFF, 4, 0, 0, GuiLenQuad(u(1), AUTO, AUTO), u(0));
  make_label(root, "Version 0.16 DEMO", 0xFFFFFFFF, 1, 0, 0, GuiLenQuad(u(5), AUTO, AUTO), u(0));

  struct Row
  {
    const char *label;
    float top;
    int firstCommand, boxes;
  };
  // Tops are in units. Rows are 3 high but 2.5 apart, so they overlap by half a unit; the boxes, 2
  // high and centred, do not: the first row's spans about 7 to 9, the next 9.5 to 11.5. A row with
  // several boxes needs consecutive command numbers from firstCommand on.
  static const Row rows[] = {
      {"Fullscreen", 6.5f, CMD_FULLSCREEN, 1},        {"VSync", 9, CMD_VSYNC, 1},
      {"Graphics quality", 11.5f, CMD_QUALITY_LOW, 2}, {"Anti-aliasing", 14, CMD_ANTIALIASING, 1},
      {"Land shadows", 16.5f, CMD_LAND_SHADOWS_0, 3},  {"Object shadows", 19, CMD_OBJECT_SHADOWS, 1},
  };
  for (const Row &r : rows)
  {
    GuiNode *row = add_node(root);
    row->width = u(15);
    row->height = u(3);
    row->margin = GuiLenQuad(u(r.top), AUTO, AUTO);
    make_label(row, r.label, 0xFFCCCCCC, 1, -1, 0, GuiLenQuad(AUTO, GuiLen::pixels(0)), u(0));
    // Choices stand 2.5 units apart, the first at the row's right edge.
    for (int i = 0; i < r.boxes; i++)
      make_option_box(row, r.firstCommand + i, 2, 2, GuiLenQuad(AUTO, AUTO, u(-2.5f * float(i)), AUTO), u(0));
    // refresh_option_states uses both row pointers unchecked, so the table must keep these two
    // rows.
    if (r.firstCommand == CMD_LAND_SHADOWS_0)
      land_shadows_row = row;
    if (r.firstCommand == CMD_OBJECT_SHADOWS)
      object_shadows_row = row;
  }

  make_label(root, "A game by Korvath Games", 0xFF808080, 1, 0, 0, GuiLenQuad(AUTO, AUTO, u(0.5f)), u(0));
  // The lengths are top, left, right, bottom. A fixed right margin puts Start in the bottom right
  // corner, a fixed left one puts Quit in the bottom left, and Visit site is centred between them.
  make_text_button(root, CMD_START, "Start", 3, 11, 5, GuiLenQuad(AUTO, AUTO, u(1), u(2)), u(0));
  make_text_button(root, CMD_QUIT, "Quit", 3, 11, 5, GuiLenQuad(AUTO, u(1), AUTO, u(2)), u(0));
  make_text_button(root, CMD_VISIT_SITE, "Visit site", 2, 13, 5, GuiLenQuad(AUTO, AUTO, u(2)), u(0));
  return root;
}

// Finds the box by its command and its faces by name; an absent one is skipped. Borders keep the
// colours they were built with.
static void set_box_colors(int command, uint32_t normal, uint32_t over, uint32_t pressed)
{
  GuiNode *box = gui_screen->root->findById(command);
  if (!box)
    return;
  const char *names[3] = {".normal", ".over", ".pressed"};
  uint32_t colors[3] = {normal, over, pressed};
  for (int i = 0; i < 3; i++)
    if (GuiNode *face = box->findByName(names[i]))
      face->bgColor = colors[i];
}

// The pressed colour previews the result of the click: a lit switch goes dark, a dark one lights
// up.
static void show_switch(int command, bool on)
{
  if (on)
    set_box_colors(command, 0xFFAA4411, 0xFFEE8822, 0xFF221100);
  else
    set_box_colors(command, 0xFF000000, 0xFF221100, 0xFFEE8822);
}

// Differs from a switch in the pressed colour: clicking the selected choice leaves it selected, so
// it stays lit.
static void show_choice(int command, bool selected)
{
  if (selected)
    set_box_colors(command, 0xFFAA4411, 0xFFEE8822, 0xFFEE8822);
  else
    set_box_colors(command, 0xFF000000, 0xFF221100, 0xFFEE8822);
}

// Needs gui_screen and both row pointers, so it runs only after the tree is built.
void refresh_option_states()
{
  show_switch(CMD_FULLSCREEN, opt_fullscreen);
  show_switch(CMD_ANTIALIASING, opt_antialiasing);
  show_switch(CMD_VSYNC, opt_vsync);
  show_switch(CMD_OBJECT_SHADOWS, opt_object_shadows);
  // One box at most is lit; a value outside 0..2 would light none.
  for (int i = 0; i < 3; i++)
    show_choice(CMD_LAND_SHADOWS_0 + i, opt_land_shadows == i);
  for (int i = 0; i < 2; i++)
    show_choice(CMD_QUALITY_LOW + i, opt_gfx_quality == i);
  // Hiding the rows leaves the shadow settings as they are, so they are still saved and come back
  // with high quality.
  land_shadows_row->setHidden(opt_gfx_quality == 0);
  object_shadows_row->setHidden(opt_gfx_quality == 0);
}

void run_launcher_command(int id)
{
  switch (id)
  {
  case CMD_START:
    // Saved before the game starts, so that it reads the values just chosen.
    save_launcher_settings();
    start_game_program();
    launcher_shutdown();
    // The command runs inside the event handling of the screen that launcher_shutdown has just
    // deleted, so control must not return there.
    exit(0);
  case CMD_QUIT:
    save_launcher_settings();
    launcher_shutdown();
    exit(0);
  case CMD_VISIT_SITE: open_maker_site(); return;
  case CMD_FULLSCREEN: opt_fullscreen = !opt_fullscreen; break;
  case CMD_ANTIALIASING: opt_antialiasing = !opt_antialiasing; break;
  case CMD_VSYNC: opt_vsync = !opt_vsync; break;
  case CMD_OBJECT_SHADOWS: opt_object_shadows = !opt_object_shadows; break;
  case CMD_LAND_SHADOWS_0:
  case CMD_LAND_SHADOWS_1:
  // The distance from the first command is the value: CMD_LAND_SHADOWS_2 is 10 and
  // CMD_LAND_SHADOWS_0 is 8, giving 2.
  case CMD_LAND_SHADOWS_2: opt_land_shadows = id - CMD_LAND_SHADOWS_0; break;
  case CMD_QUALITY_LOW:
  case CMD_QUALITY_HIGH: opt_gfx_quality = id - CMD_QUALITY_LOW; break;
  // An unknown id changes nothing, so the refresh is skipped too.
  default: return;
  }
  refresh_option_states();
}

int LauncherHandler::handle(GuiEvent *event, GuiNode *, int)
{
  if (GuiCommandEvent *cmd = dynamic_cast<GuiCommandEvent *>(event))
    run_launcher_command(cmd->id);
  return GUI_HANDLED;
}

// The order matters: the font gives the unit the faces are built with, the behaviours are
// registered before the builder applies them by name, and the refresh needs gui_screen to be set.
void start_launcher_ui()
{
  load_launcher_settings();
  gui_renderer.setFont(gui_renderer.loadFont("font.tga"));
  gui_unit_pixels = gui_renderer.fontHeight();
  register_std_behaviours();
  gui_screen = new GuiScreen(&gui_renderer, build_launcher_screen(), 40, 30);
  refresh_option_states();
  gui_screen->root->addHandler(&launcher_handler, gui_screen->root->handlers.size());
}

// May run more than once: deleting a null gui_screen does nothing. The pointers are cleared
// because the rows belong to the deleted tree and paint tests gui_screen. The zeroed size makes a
// later resize allocate again.
void launcher_shutdown()
{
  debug("closing...");
  delete gui_screen;
  gui_screen = nullptr;
  land_shadows_row = object_shadows_row = nullptr;
  screen_buffer.release();
  screen_width = screen_height = 0;
  clear_input();
  debug("closed all systems");
}

// A client area of 0 by 0 still gets one pixel. An unchanged size returns early, keeping the
// pixels and the log as they are; after a real change paint clears the buffer before drawing.
void resize_screen_buffer(int w, int h)
{
  if (w < 1)
    w = 1;
  if (h < 1)
    h = 1;
  if (w == screen_width && h == screen_height)
    return;
  screen_buffer.resize(w * h);
  screen_width = w;
  screen_height = h;
  debug("resized screen buffer to %dx%d", w, h);
}
