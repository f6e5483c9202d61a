// guiFakes.cpp -- the GUI runtime tests' fake elements, recorders and input.
#include "tests/host/guiFakes.h"
#include <map>

namespace gui_test
{
// Gives the GUI tests one shared text log that the recording handler, the listeners and the
// tooltip functions append to, so a test can compare the order of events as strings. The handler
// looks up its reply by element pointer, with 0 for an element not in the map. Log and replies are
// globals that outlive a test, so SetUp empties both before it installs the fake input.
std::vector<std::string> gui_log;

namespace
{
std::map<BaseGuiElement *, int> answers;
RecordingHandler recorder;

// The cast is unchecked: an element that is not a FakeElement must not reach the log.
std::string name_of(BaseGuiElement *e) { return e ? static_cast<FakeElement *>(e)->name : "null"; }

template <class... A>
class LogListener : public GuiListener<A...>
{
public:
  std::string what;
  explicit LogListener(std::string what) : what(std::move(what)) {}
  void call(A... args) override
  {
    std::string text = what;
    // The braced list evaluates its calls left to right, so a click with element b and value 1
    // gives "b:click b 1". Naming the string type keeps it valid for listeners without arguments.
    for (const std::string &arg : std::initializer_list<std::string>{to_text(args)...})
      text += " " + arg;
    gui_log.push_back(text);
  }

private:
  static std::string to_text(bool b) { return b ? "1" : "0"; }
  static std::string to_text(int i) { return std::to_string(i); }
  static std::string to_text(BaseGuiElement *e) { return name_of(e); }
};

void log_tooltip(const char *text) { gui_log.push_back(std::string("tooltip:") + text); }
void log_hide_tooltip() { gui_log.push_back("tooltip:hide"); }
} // namespace

FakeElement *element(FakeElement *parent, const char *name, vec4f rect, std::initializer_list<const char *> behaviors)
{
  FakeElement *e = new FakeElement(name, getX(rect), getY(rect), getZ(rect), getW(rect));
  if (parent)
    parent->addChild(e);
  for (const char *b : behaviors)
  {
    if (strcmp(b, "recorder") == 0)
      e->addBehavior(&recorder);
    else
      EXPECT_TRUE(e->addBehavior(b)) << b;
  }
  return e;
}

int RecordingHandler::handle(NewGuiEvent *event, BaseGuiElement *element, int mode)
{
  gui_log.push_back(name_of(element) + ":" + std::to_string(event->mask) + "/" + std::to_string(mode));
  auto it = answers.find(element);
  return it == answers.end() ? 0 : it->second;
}

void answer(BaseGuiElement *element, int value) { answers[element] = value; }

void listen(FakeElement *e)
{
  e->onPress.add(new LogListener<>(e->name + ":press"));
  e->onRelease.add(new LogListener<>(e->name + ":release"));
  e->onClick.add(new LogListener<BaseGuiElement *, int>(e->name + ":click"));
  e->onValue.add(new LogListener<bool>(e->name + ":value"));
  e->onChange.add(new LogListener<bool>(e->name + ":change"));
}

void GuiTest::SetUp()
{
  gui_log.clear();
  answers.clear();
  register_std_behaviors();
  saved_input = input_system;
  // Points into the fixture, so TearDown must restore the saved source before the fixture dies.
  input_system = &input;
  base_hooks.input_area_width = [] { return 1280; };
  base_hooks.input_area_height = [] { return 720; };
  init_input(nullptr);
  clear_input();
  show_tooltip = log_tooltip;
  hide_tooltip = log_hide_tooltip;
}

void GuiTest::TearDown()
{
  clear_input();
  input_system = saved_input;
  base_hooks = base_default_hooks();
  show_tooltip = nullptr;
  hide_tooltip = nullptr;
}
} // namespace gui_test
