// gui_test.cpp -- the GUI library: tree order, event routing, hit tests, button faces and
// commands through the real input queue, and what a screen draws.
#include "tests/launcher/fakes.h"
#include <gtest/gtest.h>
#include <string>

namespace
{

GuiLen px(float v) { return GuiLen::pixels(v); }

GuiNode *named(const char *name)
{
  GuiNode *n = new GuiNode;
  n->setName(name);
  return n;
}

std::string child_names(GuiNode &n)
{
  std::string s;
  for (int i = 0; i < n.children.size(); i++)
    s += n.children[i]->name;
  return s;
}

TEST(GuiTree, AddChildIndexRules)
{
  GuiNode p;
  p.addChild(named("A"), -1);
  p.addChild(named("B"), -1);
  p.addChild(named("C"), -1);
  EXPECT_EQ(child_names(p), "BCA"); // -1 inserts before the last: the first stays last
  p.addChild(named("D"), p.children.size());
  p.addChild(named("E"), 0);
  p.addChild(named("F"), 100);
  p.addChild(named("G"), -100);
  EXPECT_EQ(child_names(p), "GEBCADF");
  GuiNode q;
  q.addChild(p.findByName("B"), -1); // moves it out of its old parent
  EXPECT_EQ(child_names(p), "GECADF");
  EXPECT_EQ(q.children[0]->parent, &q);
}

TEST(GuiTree, FindDepthFirst)
{
  GuiNode root;
  GuiNode *a = named("x"), *a1 = named("x"), *b = named("y");
  root.addChild(a, 0);
  root.addChild(b, 1);
  a->addChild(a1, 0);
  a1->commandId = 7;
  b->commandId = 7;
  EXPECT_EQ(root.findByName("x"), a);
  EXPECT_EQ(root.findByName("X"), nullptr); // case-sensitive
  EXPECT_EQ(root.findByName(""), nullptr);
  EXPECT_EQ(root.findByName(nullptr), nullptr);
  EXPECT_EQ(root.findById(7), a1);
  EXPECT_EQ(root.findById(0), nullptr);
}

// Answers a fixed result and writes its name to a shared log.
class LogHandler final : public GuiEventHandler
{
public:
  std::string *log;
  std::string tag;
  int answer;
  LogHandler(std::string *l, const char *t, int a, int mask = ~0) : GuiEventHandler(mask), log(l), tag(t), answer(a) {}
  int handle(GuiEvent *, GuiNode *, int) override
  {
    *log += tag;
    return answer;
  }
  void attach(GuiNode *) override {}
  void detach(GuiNode *) override {}
};

// root(r) -> a -> a1, root -> b: each with a logging handler.
struct Routing : ::testing::Test
{
  std::string log;
  LogHandler hr{&log, "r", 0}, ha{&log, "a", 0}, ha1{&log, "1", 0}, hb{&log, "b", 0}; // outlive the nodes
  GuiNode root;
  GuiNode *a = named("a"), *a1 = named("a1"), *b = named("b");
  void SetUp() override
  {
    root.addChild(a, 0);
    root.addChild(b, 1);
    a->addChild(a1, 0);
    root.addHandler(&hr, 0);
    a->addHandler(&ha, 0);
    a1->addHandler(&ha1, 0);
    b->addHandler(&hb, 0);
  }
  std::string send(GuiNode *n, int mode, GuiNode *stop = nullptr)
  {
    log.clear();
    GuiEvent e(GUIEV_KEY);
    send_gui_event(&e, n, mode, stop);
    return log;
  }
};

TEST_F(Routing, Modes)
{
  EXPECT_EQ(send(a1, GUISEND_ANCESTORS_FIRST), "ra1");
  EXPECT_EQ(send(a1, GUISEND_ANCESTORS_FIRST, a), "a1");
  EXPECT_EQ(send(a1, GUISEND_BUBBLE), "1ar");
  EXPECT_EQ(send(a1, GUISEND_BUBBLE, a), "1a");
  EXPECT_EQ(send(a1, GUISEND_NODE), "1");
  EXPECT_EQ(send(&root, GUISEND_DEPTH_FIRST), "ra1b");
  ha.answer = GUI_HANDLED_NO_DESCENT;
  EXPECT_EQ(send(&root, GUISEND_DEPTH_FIRST), "rab"); // a's subtree skipped, the walk goes on
  ha.answer = GUI_HANDLED;
  EXPECT_EQ(send(&root, GUISEND_DEPTH_FIRST), "ra");
  EXPECT_EQ(send(a1, GUISEND_BUBBLE), "1a");
}

TEST_F(Routing, MasksAndHandlerRemoval)
{
  LogHandler other(&log, "o", 0, GUIEV_COMMAND);
  a->addHandler(&other, 0);
  EXPECT_EQ(a->eventMask, ~0);
  EXPECT_EQ(send(a, GUISEND_NODE), "a"); // the command-only handler is skipped
  a->removeHandler(&ha);
  EXPECT_EQ(a->eventMask, GUIEV_COMMAND);
  EXPECT_EQ(send(a, GUISEND_NODE), "");
  a->removeHandler(&other);
}

// Three solid boxes: p (hidden later) holding c; q beside it.
struct HitTest : ::testing::Test
{
  GuiNode root;
  GuiNode *p = named("p"), *c = named("c"), *q = named("q");
  void SetUp() override
  {
    register_std_behaviours();
    root.addChild(p, 0);
    root.addChild(q, 1);
    p->addChild(c, 0);
    for (GuiNode *n : {p, c, q})
      n->applyBehaviour("SOLIDBOX"); // names match without regard to case
    p->boxRect = GuiRect(0, 0, 100, 100);
    p->borderWidths[0] = p->borderWidths[1] = p->borderWidths[2] = p->borderWidths[3] = 2;
    c->boxRect = GuiRect(10, 10, 20, 20);
    q->boxRect = GuiRect(0, 200, 300, 100);
  }
};

TEST_F(HitTest, PreOrderBordersAndHidden)
{
  struct Case
  {
    float x, y;
    GuiNode *want;
  } cases[] = {{15, 15, p}, {-2, -2, p}, {101.9f, 50, p}, {102, 50, nullptr}, {250, 50, q}, {300, 50, nullptr}};
  for (const Case &k : cases)
    EXPECT_EQ(gui_hit_test(&root, k.x, k.y), k.want) << k.x << "," << k.y;
  p->setHidden(true); // its child is still hit, itself not
  EXPECT_EQ(gui_hit_test(&root, 15, 15), c);
  EXPECT_EQ(gui_hit_test(&root, 50, 50), nullptr);
  EXPECT_FALSE(c->isVisible());
  EXPECT_EQ(find_behaviour("nothing"), nullptr);
}

// A screen of one button: faces given, command recorded by a handler on the root.
struct ButtonScreen : ::testing::Test
{
  RecordingRenderer r;
  GuiScreen *s = nullptr;
  GuiNode *button = nullptr, *normal = nullptr, *over = nullptr, *pressed = nullptr;
  std::vector<std::pair<int, int>> commands; // id, value

  class CommandLog final : public GuiEventHandler
  {
  public:
    ButtonScreen *t;
    explicit CommandLog(ButtonScreen *owner) : GuiEventHandler(GUIEV_COMMAND), t(owner) {}
    int handle(GuiEvent *e, GuiNode *, int) override
    {
      GuiCommandEvent *c = dynamic_cast<GuiCommandEvent *>(e);
      t->commands.push_back({c->id, c->value});
      return GUI_HANDLED;
    }
    void attach(GuiNode *) override {}
    void detach(GuiNode *) override {}
  } log{this};

  void SetUp() override
  {
    register_std_behaviours();
    clear_input();
    for (bool &h : fake_input.held)
      h = false;
    GuiNode *root = new GuiNode;
    root->width = px(640), root->height = px(480);
    GuiNode *holder = new GuiNode; // a parent to hide
    holder->width = px(640), holder->height = px(480);
    root->addChild(holder, -1);
    button = new GuiNode;
    button->commandId = 42;
    button->margin = GuiLenQuad(px(100), px(100), GuiLen(), GuiLen());
    holder->addChild(button, -1);
    for (const char *name : {".normal", ".over", ".pressed"})
    {
      GuiNode *f = named(name);
      f->width = px(50), f->height = px(20);
      button->addChild(f, -1);
    }
    button->applyBehaviour("solidBox");
    button->applyBehaviour("button");
    root->addHandler(&log, 0);
    s = new GuiScreen(&r, root, 40, 30);
    normal = button->findByName(".normal");
    over = button->findByName(".over");
    pressed = button->findByName(".pressed");
  }
  void TearDown() override
  {
    delete s; // deletes the button's handler: the sanitizer tree sees any leak
    clear_input();
  }
  std::string face()
  {
    std::string f;
    if (!normal->isHidden())
      f += "normal";
    if (!over->isHidden())
      f += "over";
    if (!pressed->isHidden())
      f += "pressed";
    return f;
  }
};

TEST_F(ButtonScreen, PressDragRelease)
{
  EXPECT_EQ(face(), "normal");
  mouse_move(*s, 120, 110);
  EXPECT_EQ(s->hovered, button);
  EXPECT_EQ(face(), "over");
  mouse_down(*s, 1);
  EXPECT_EQ(s->captured, button);
  EXPECT_EQ(face(), "pressed");
  mouse_move(*s, 300, 300); // dragged off with the button held
  EXPECT_EQ(face(), "normal");
  EXPECT_EQ(s->hovered, nullptr);
  mouse_move(*s, 130, 110); // back on
  EXPECT_EQ(face(), "pressed");
  mouse_move(*s, 400, 110);
  mouse_up(*s, 1); // released off the node
  EXPECT_EQ(face(), "normal");
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(s->captured, nullptr);

  click(*s, 140, 115);
  EXPECT_EQ(face(), "over");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], std::make_pair(42, 1));
}

TEST_F(ButtonScreen, RightAndMiddleClicksSendToo)
{
  click(*s, 120, 110, 2);
  click(*s, 120, 110, 4);
  ASSERT_EQ(commands.size(), 2u); // any release over the node without left or right held
  EXPECT_EQ(commands[0], std::make_pair(42, 2));
  EXPECT_EQ(commands[1], std::make_pair(42, 4));
}

TEST_F(ButtonScreen, HiddenParentIgnoresInput)
{
  button->parent->setHidden(true);
  click(*s, 120, 110);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(s->hovered, button); // still hit: the button itself is not hidden
  button->parent->setHidden(false);
  EXPECT_EQ(face(), "normal"); // the notification reset the faces
  click(*s, 121, 110);
  EXPECT_EQ(commands.size(), 1u);
}

TEST_F(ButtonScreen, UnknownInputTypeAsserts)
{
  InputEvent e = {};
  e.type = 9;
  EXPECT_EXIT(s->processInputEvent(e, button), ::testing::ExitedWithCode(100),
              "failed ASSERT\\(!\"unknown input event type\"\\)");
}

TEST(GuiDraw, BackgroundBordersTextAndHidden)
{
  RecordingRenderer r;
  GuiNode *root = new GuiNode;
  root->width = px(200), root->height = px(100), root->margin = px(0);
  root->bgColor = 0xFF102030;
  root->border = GuiLenQuad(px(1), px(2), px(3), px(4));
  root->borderColors[1] = 0; // left side not drawn
  root->inset = px(10);
  root->text = "hi";
  root->alignX = 1, root->alignY = -1, root->textScale = 2;
  GuiNode *hidden = new GuiNode;
  hidden->text = "never";
  hidden->setHidden(true);
  hidden->addChild(named("inner"), -1);
  hidden->children[0]->bgColor = 0xFFFFFFFF;
  root->addChild(hidden, -1);
  GuiScreen s(&r, root, 40, 30); // scale 2
  r.calls.clear();
  s.draw();
  // Box (2, 1) .. (222, 121): the content 200 by 100 and the insets.
  ASSERT_EQ(r.calls.size(), 5u);
  auto expect = [&](size_t i, float x0, float y0, float x1, float y1, uint32_t c) {
    EXPECT_EQ(r.calls[i].what, "fill") << i;
    EXPECT_FLOAT_EQ(r.calls[i].x0, x0) << i;
    EXPECT_FLOAT_EQ(r.calls[i].y0, y0) << i;
    EXPECT_FLOAT_EQ(r.calls[i].x1, x1) << i;
    EXPECT_FLOAT_EQ(r.calls[i].y1, y1) << i;
    EXPECT_EQ(r.calls[i].color, c) << i;
  };
  expect(0, 2, 1, 222, 121, 0xFF102030);
  expect(1, 0, 0, 222, 1, 0xFF808080);     // top, over the left border's corner
  expect(2, 222, 0, 225, 121, 0xFF808080); // right, over the top one
  expect(3, 2, 121, 225, 125, 0xFF808080); // bottom, under the right one
  EXPECT_EQ(r.calls[4].what, "text");
  EXPECT_EQ(r.calls[4].text, "hi");
  EXPECT_FLOAT_EQ(r.calls[4].x0, 212); // content right
  EXPECT_FLOAT_EQ(r.calls[4].y0, 11);  // content top
  EXPECT_EQ(r.calls[4].alignX, 1);
  EXPECT_EQ(r.calls[4].scale, 4);
}

} // namespace
