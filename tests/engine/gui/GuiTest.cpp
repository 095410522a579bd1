// The GUI on a headless device: retained UI and immediate-mode controls pressed through
// injected touches (the path a player's finger takes), canvas groups gating touches, the layout,
// scroll views and input fields.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Image.h"
#include "engine/gui/InputField.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "engine/input/Input.h"
#include "support/DeviceFixture.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// A settings window drawn with the immediate-mode GUI.
struct Window : Component {
  ENGINE_COMPONENT(Window)
  int joins = 0;
  bool sound = true;
  float grip = 0.5f;
  std::string name = "Zelvan";
  void onGUI() override {
    GUI::box({100, 50, 600, 500}, "Rooms");
    // The control keeps no value of its own here: it gets the current text, returns the possibly
    // edited one, and the component stores it for the next call. The toggle and the slider work
    // the same way. The 8 is the length limit.
    name = GUI::textField({120, 100, 300, 40}, name, 8);
    // True only for the call in which the press completes, so one touch adds one join.
    if (GUI::button({120, 160, 200, 50}, "Create")) ++joins;
    sound = GUI::toggle({120, 230, 200, 40}, sound, "Sound");
    grip = GUI::horizontalSlider({120, 300, 400, 30}, grip, 0.25f, 1.0f);
  }
};

// A list of rows in an immediate-mode scroll view.
struct List : Component {
  ENGINE_COMPONENT(List)
  Vec2 scroll{0, 0};
  // Index of the last row pressed, or -1 while there is none.
  int pressed = -1;
  void onGUI() override {
    // The content is 1000 high in a view of 200, so the offset can go up to 800. The returned
    // offset must be stored, or scrolling and clamping would be lost.
    scroll = GUI::beginScrollView({100, 100, 300, 200}, scroll, {0, 0, 300, 1000});
    // Rows are placed in content coordinates: row i starts at i x 100 and is 90 high, which leaves
    // gaps of 10.
    for (int i = 0; i < 10; ++i)
      if (GUI::button({0, i * 100.0f, 300, 90}, "Row " + std::to_string(i))) pressed = i;
    GUI::endScrollView();
  }
};

}  // namespace

// Each test gets its own device on a manual clock, with a canvas to put elements on. The helpers
// build elements in code and send touches through Input, then run frames, because touches and
// layout changes take effect as frames pass.
class GuiTest : public ::testing::Test {
 protected:
  GuiTest() {
    device = std::make_unique<Device>(testsupport::manualOptions(dir.path()));
    gui = &GuiSystem::of(*device);
    input = &Input::of(*device);
    canvas = device->world().createObject("Canvas");
    canvas->addComponent<RectTransform>();
    canvas->addComponent<Canvas>();
  }

  // An element centred at `center` (canvas units from the bottom left) of the given size.
  GameObject* element(const char* name, GameObject* parent, Vec2 center, Vec2 size) {
    // Without a parent the element goes straight onto the canvas.
    auto* go = device->world().createObject(name, parent ? parent : canvas);
    auto* rt = go->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    // Inside a parent the anchor is the parent's middle, so the centre is then an offset from
    // there: {0, 0} puts the child in the middle of its panel.
    if (parent) rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    rt->anchoredPosition = center;
    rt->sizeDelta = size;
    // The image is what a touch hits. An element that should let touches through has to clear its
    // raycastTarget.
    go->addComponent<Image>();
    return go;
  }
  // Builds an image with a Button and a stretched Text child. The tests find the button again by
  // that label.
  Button* button(const char* label, Vec2 center, GameObject* parent = nullptr) {
    auto* go = element(label, parent, center, {200, 80});
    auto* b = go->addComponent<Button>();
    auto* t = device->world().createObject("Text", go);
    t->addComponent<RectTransform>()->stretch();
    t->addComponent<Text>()->text = label;
    return b;
  }
  // A 400 × 300 vertical scroll view in the middle of the screen, its content this tall from its top.
  ScrollRect* scrollView(float contentHeight) {
    auto* view = element("View", nullptr, {640, 360}, {400, 300});
    auto* scroll = view->addComponent<ScrollRect>();
    auto* crt = device->world().createObject("Content", view)->addComponent<RectTransform>();
    // Anchored along the view's top edge with the pivot at its own top. The width follows the
    // view, sizeDelta.y is the full height, and anchoredPosition.y is 0 at the top and grows as
    // the content moves up.
    crt->anchorMin = {0, 1};
    crt->anchorMax = {1, 1};
    crt->pivot = {0.5f, 1};
    crt->sizeDelta = {0, contentHeight};
    scroll->content = crt;
    return scroll;
  }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) device->step(1.0f / 60);
  }
  // Touches a control's centre and lifts the finger, as a bot does.
  void press(std::string_view label) {
    frames();  // a frame so the control is recorded where it is now
    // A fatal check in a helper leaves only the helper. The calling test goes on, so a missing
    // control is usually followed by further failures there.
    ASSERT_TRUE(gui->tapControl(label)) << "no control " << label;
    frames(2);
  }
  void tapAt(Vec2 p) {
    input->tap(p);
    frames(2);
  }

  // Declared before the device, so the device is destroyed while its directory still exists.
  testsupport::TempDir dir;
  std::unique_ptr<Device> device;
  // The pointers from here on do not own anything; they refer to things that belong to the device
  // or its world.
  GuiSystem* gui = nullptr;
  Input* input = nullptr;
  GameObject* canvas = nullptr;
};

TEST_F(GuiTest, AButtonRunsItsHandlersOnATouchAndNotOnceRemoved) {
  Button* b = button("Join", {640, 360});
  int clicks = 0, others = 0;
  // The id is needed to take this one handler off again while the other stays.
  const auto id = b->onClick.addListener([&] { ++clicks; });
  b->onClick.addListener([&] { ++others; });
  press("Join");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(others, 1);

  b->onClick.removeListener(id);
  press("Join");
  EXPECT_EQ(clicks, 1) << "a removed handler does not run";
  EXPECT_EQ(others, 2);
  b->onClick.removeAllListeners();
  press("Join");
  // Still 2: the press found the button, but no handler was left to run.
  EXPECT_EQ(others, 2);
}

TEST_F(GuiTest, CanvasGroupsGateTouches) {
  auto* panel = element("Panel", nullptr, {640, 360}, {600, 400});
  auto* group = panel->addComponent<CanvasGroup>();
  // Offset {0, 0} in a panel centred at (640, 360), so a tap on the screen's centre lands on the
  // button.
  Button* b = button("Buy", {0, 0}, panel);
  int clicks = 0;
  b->onClick.addListener([&] { ++clicks; });
  const Vec2 centre{640, 360};
  struct Case {
    const char* what;
    float alpha;
    bool interactable, blocks;
    int clicks;
  };
  // The button itself stays the same and only the group above it changes. Any alpha above 0 lets
  // touches through to it, and the group must be both interactable and blocking as well.
  const Case cases[] = {
      {"shown", 1, true, true, 1},
      {"faded out", 0, true, true, 0},
      {"half faded in", 0.5f, true, true, 1},
      {"not interactable", 1, false, true, 0},
      {"not blocking", 1, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    group->alpha = c.alpha;
    group->interactable = c.interactable;
    group->blocksRaycasts = c.blocks;
    // The handler adds to one counter through all cases, so it starts again from 0 here.
    clicks = 0;
    // One frame passes with the new group settings before the finger comes down.
    frames();
    tapAt(centre);
    EXPECT_EQ(clicks, c.clicks);
    const GuiControl* recorded = nullptr;
    for (const auto& control : gui->controls())
      if (control.label == "Buy") recorded = &control;
    // The control is still recorded when its group is faded out or disabled; only its interactable
    // flag changes.
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->interactable, c.clicks == 1) << "bots see what a finger could press";
  }
}

TEST_F(GuiTest, ATouchGoesToTheTopmostElementAndClicksOnlyWhereItBegan) {
  Button* below = button("Below", {640, 360});
  int clicks = 0;
  below->onClick.addListener([&] { ++clicks; });
  auto* cover = element("Cover", nullptr, {640, 360}, {400, 300});  // later sibling: drawn on top
  tapAt({640, 360});
  EXPECT_EQ(clicks, 0) << "the cover takes the touch";
  EXPECT_FALSE(gui->findControl("Below") == nullptr) << "still recorded";

  // An image that is no raycast target is still drawn but lets the touch fall through to the
  // button.
  cover->getComponent<Image>()->raycastTarget = false;
  tapAt({640, 360});
  EXPECT_EQ(clicks, 1);

  // Down on the button, up elsewhere: no click.
  input->touchDown(4, {640, 360});
  frames();
  // The button is 200 x 80 around (640, 360), so (100, 100) is well outside it when the finger
  // lifts.
  input->touchMove(4, {100, 100});
  frames();
  input->touchUp(4);
  frames(2);
  EXPECT_EQ(clicks, 1);
}

TEST_F(GuiTest, PointerHandlersGetDownDragAndUpWithPositions) {
  // The strip covers x from 240 to 1040 and y from 40 to 160.
  auto* strip = element("Steering", nullptr, {640, 100}, {800, 120});
  auto* trigger = strip->addComponent<EventTrigger>();
  std::vector<std::string> seen;
  float lastX = 0;
  trigger->pointerDown.addListener([&](const PointerEventData& e) { seen.push_back("down"), lastX = e.position.x; });
  trigger->beginDrag.addListener([&](const PointerEventData&) { seen.push_back("begin"); });
  trigger->drag.addListener([&](const PointerEventData& e) { seen.push_back("drag"), lastX = e.position.x; });
  trigger->endDrag.addListener([&](const PointerEventData&) { seen.push_back("end"); });
  trigger->pointerUp.addListener([&](const PointerEventData&) { seen.push_back("up"); });
  frames();
  input->touchDown(1, {600, 100});
  frames();
  // A move of 5 pixels adds no entry to the list.
  input->touchMove(1, {605, 100});  // under the drag threshold
  frames();
  // Now 100 pixels from where it began: the drag begins and its first drag event follows in the
  // same frame.
  input->touchMove(1, {700, 100});
  frames();
  input->touchMove(1, {1270, 100});  // beyond the strip: still its drag
  frames();
  input->touchUp(1);
  frames();
  // Two drag entries, for 700 and for 1270. On lifting, pointerUp comes before endDrag.
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "end"}));
  EXPECT_EQ(lastX, 1270);
  EXPECT_TRUE(gui->isPointerOverUi(1) == false) << "the finger is gone";
}

TEST_F(GuiTest, TheLayoutScalesFromTheReferenceScreen) {
  ScreenSize s;
  s.width = 1920;
  s.height = 1080;  // 1.5 × the reference 1280 × 720
  device->setScreen(s);
  auto* go = device->world().createObject("e", canvas);
  auto* rt = go->addComponent<RectTransform>();
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Rect screen;
  };
  // The screen rectangles count y from the bottom. Centred: 200 x 80 becomes 300 x 120, and (1920
  // - 300) / 2 = 810. Top left: the offset of 10 becomes 15, so the upper edge is at 1065 and the
  // lower one at 1065 - 75 = 990. Stretched: a size of -40 means 40 units less than the parent,
  // which is 60 pixels, 30 on each side.
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 80}, {810, 480, 300, 120}},
      {"top left corner", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 50}, {15, 990, 150, 75}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {30, 15, 1860, 1050}},
      {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 100}, {0, 0, 1920, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.position;
    rt->sizeDelta = c.size;
    // Read straight after the fields are set, with no frame in between, so the rectangle has to
    // follow from their current values.
    const Rect r = rt->screenRect();
    EXPECT_NEAR(r.x, c.screen.x, 1e-3);
    EXPECT_NEAR(r.y, c.screen.y, 1e-3);
    EXPECT_NEAR(r.width, c.screen.width, 1e-3);
    EXPECT_NEAR(r.height, c.screen.height, 1e-3);
  }
  EXPECT_FLOAT_EQ(canvas->getComponent<Canvas>()->scaleFactor(), 1.5f);
  // Takes screen pixels and must store canvas units, so reading the position back checks both
  // directions at scale 1.5.
  rt->setScreenPosition({100, 200});
  EXPECT_NEAR(rt->screenPosition().x, 100, 1e-3);
  EXPECT_NEAR(rt->screenPosition().y, 200, 1e-3);
}

TEST_F(GuiTest, ImmediateModeControlsAnswerTouches) {
  auto* w = device->world().createObject("settings")->addComponent<Window>();
  press("Create");
  EXPECT_EQ(w->joins, 1);
  // The toggle starts switched on, so the first press turns it off and the second turns it on
  // again.
  press("Sound");
  EXPECT_FALSE(w->sound);
  press("Sound");
  EXPECT_TRUE(w->sound);

  // Typing into the field stops at its length limit.
  press("Zelvan");
  // The typing is added to the six letters of "Zelvan". Two more characters fit into the limit of
  // 8, a space and the T.
  input->typeText(" Town 42");
  frames(2);
  EXPECT_EQ(w->name, "Zelvan T");

  // Dragging the slider's knob to its right end.
  const GuiControl* slider = nullptr;
  // The slider was given no label, so it is looked up by its kind.
  for (const auto& c : gui->controls())
    if (c.kind == GuiControl::Kind::Slider) slider = &c;
  ASSERT_NE(slider, nullptr);
  // A copy, because frames run from here on and the recorded control should not be relied on after
  // them.
  const Vec2 at = slider->touchPoint;
  input->touchDown(1, at);
  frames();
  // 400 is the slider's whole width. From any point on it the finger ends at or beyond the right
  // end, where the value stops at its maximum of 1.
  input->touchMove(1, {at.x + 400, at.y});
  frames();
  input->touchUp(1);
  frames(2);
  EXPECT_FLOAT_EQ(w->grip, 1.0f);
}

TEST_F(GuiTest, ImmediateScrollViewsOffsetAndClipTheirContent) {
  auto* list = device->world().createObject("list")->addComponent<List>();
  list->scroll = {0, 250};  // rows 2 and 3 are in view
  frames();
  const GuiControl* row3 = gui->findControl("Row 3");
  ASSERT_NE(row3, nullptr);
  // Measured from the top: the view starts at 100, the row lies 300 down in the content, and 250
  // of that is scrolled away, which gives 150.
  EXPECT_EQ(row3->screenRect.y, 100 + 300 - 250);
  press("Row 3");
  EXPECT_EQ(list->pressed, 3);
  list->scroll = {0, 5000};
  frames();
  // 1000 of content less the 200 of the view. The clamped offset came back through the return
  // value that List stores.
  EXPECT_EQ(list->scroll.y, 800) << "clamped to the content";
  // A row scrolled out of view cannot be touched through the view's edge.
  list->scroll = {0, 0};
  list->pressed = -1;
  frames();
  // Touches count y from the bottom and the GUI from the top, hence 720 - 350. Unscrolled, row 2
  // would lie at 300 to 390 from the top, but the view ends at 300.
  input->tap({150, 720 - 350.0f});  // row 2's place, below the view
  frames(2);
  EXPECT_EQ(list->pressed, -1);
}

TEST_F(GuiTest, ScrollViewsFollowTheFingerAndADragIsNoClick) {
  // 900 of content in a view of 300 leaves 600 to scroll.
  ScrollRect* scroll = scrollView(900);
  // Without inertia the content stays where the finger left it, so the positions below are exact.
  scroll->inertia = false;
  RectTransform* crt = scroll->content.get();
  GameObject* content = &crt->gameObject();
  // The content's middle is 450 below its top, so an offset of 340 puts the button 110 below the
  // top. The view's top edge is at 360 + 150 = 510, so the button's centre is at y = 400, right
  // where the finger goes down.
  Button* row = button("Row", {0, 340}, content);  // under the finger, near the content's top
  int clicks = 0;
  row->onClick.addListener([&] { ++clicks; });
  frames();
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1) << "starts at the top";

  input->touchDown(1, {640, 400});
  frames();
  input->touchMove(1, {640, 700});  // finger up by 300: content moves up, towards its bottom
  frames();
  input->touchUp(1);
  frames(2);
  // The touch began and ended with the button involved, but once it became a drag the click was
  // given up.
  EXPECT_EQ(clicks, 0);
  // 300 of the 600 units have been scrolled, and the position counts from 1 at the top to 0 at the
  // bottom.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.5f, 1e-4);

  input->touchDown(1, {640, 400});
  frames();
  input->touchMove(1, {640, 2000});  // far beyond: stops at the bottom
  frames();
  input->touchUp(1);
  frames(2);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4);
  scroll->setVerticalNormalizedPosition(1);
  // Position 1 is the top, where the content's upper edge meets the view's and the offset is 0.
  EXPECT_NEAR(crt->anchoredPosition.y, 0, 1e-3);
}

// A finger that rests before it lifts leaves the list where it is, and one lifted while moving
// throws the list on at the finger's speed, at any frame rate and with frames of uneven length.
TEST_F(GuiTest, AScrollViewGlidesOnAtTheFingersSpeedOnlyWhenLiftedMoving) {
  // Leaves 19700 to scroll, far more than the roughly 400 pixels of each drag, so the end of the
  // content does not cut the movement short.
  ScrollRect* scroll = scrollView(20000);
  RectTransform* crt = scroll->content.get();
  constexpr float kSpeed = 600;  // pixels per second the finger goes up

  struct Case {
    const char* name;
    std::vector<float> frames;  ///< s, frame lengths taken in turn
  };
  for (const Case& c : {Case{"60 fps", {1.0f / 60}}, Case{"12 fps", {1.0f / 12}}, Case{"a third of a second", {1.0f / 3}},
                        Case{"uneven", {1.0f / 60, 0.2f, 1.0f / 30, 1.0f / 60, 0.3f}}})
    for (const bool rest : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (rest ? ", resting before the lift" : ", lifted moving"));
      // All cases use the same scroll view, so each one starts at the top and at rest.
      scroll->setVerticalNormalizedPosition(1);
      scroll->velocity = {0, 0};
      // Counts the frames run so far. The remainder by the list's size picks the next length, so
      // the uneven list repeats.
      size_t next = 0;
      auto frame = [&] {
        const float dt = c.frames[next++ % c.frames.size()];
        device->step(dt);
        return dt;
      };
      frame();
      input->touchDown(1, {640, 250});
      frame();
      for (float t = 0; t < 0.6f;) {
        // Adds the length of the frame about to run without advancing next, which frame() does.
        // The finger is thus placed where it would be at the end of that frame: at 12 fps the
        // first move is 600 / 12 = 50 pixels.
        t += c.frames[next % c.frames.size()];
        input->touchMove(1, {640, 250 + kSpeed * t});
        frame();
      }
      // When the finger is not to rest, the condition fails at once and no frame runs between the
      // last move and the lift. Otherwise it stays still for at least 0.25 s, which is a single
      // frame at a third of a second.
      for (float still = 0; rest && still < 0.25f;) still += frame();
      const float before = crt->anchoredPosition.y;
      input->touchUp(1);
      frame();
      // Taken after the frame that handles the lift, before the later frames slow the list down.
      const float atLift = scroll->velocity.y;
      for (float t = 0; t < 3;) t += frame();
      if (rest) {
        EXPECT_EQ(atLift, 0);
        EXPECT_NEAR(crt->anchoredPosition.y, before, 0.5f);
      } else {
        EXPECT_NEAR(atLift, kSpeed, 0.1f * kSpeed);
        // Slowing by decelerationRate per second, it goes about speed / ln(1 / rate) further.
        const float glide = kSpeed / std::log(1 / scroll->decelerationRate);
        // The band is wide because the glide is summed over frames, some a third of a second long,
        // while the formula describes smooth slowing that goes on for ever. As an example, a rate
        // of 0.135 would give about 600 / 2 = 300.
        EXPECT_NEAR(crt->anchoredPosition.y - before, glide, 0.45f * glide);
      }
    }
}

TEST_F(GuiTest, InputFieldsTakeTypingUntilDoneOrCancel) {
  auto* go = element("Chat", nullptr, {640, 100}, {600, 60});
  auto* field = go->addComponent<InputField>();
  // Counted in characters and not in bytes, as the Arabic text below shows.
  field->characterLimit = 10;
  auto* shown = device->world().createObject("Shown", go);
  shown->addComponent<RectTransform>()->stretch();
  field->textComponent = shown->addComponent<Text>();
  int done = 0, cancelled = 0;
  std::string ended;
  field->onKeyboardDone.addListener([&] { ++done; });
  field->onKeyboardCancel.addListener([&] { ++cancelled; });
  field->onEndEdit.addListener([&](const std::string& t) { ended = t; });

  press("Chat");
  EXPECT_TRUE(field->isFocused());
  input->typeText("hello ");
  frames();
  input->typeText("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 world");  // Arabic letters count as one each
  frames();
  // "hello " takes 6 of the 10 characters and the four Arabic letters the rest, so " world" is
  // dropped.
  EXPECT_EQ(field->text(), "hello \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85");
  // Takes away one whole letter, which is two bytes in UTF-8. Removing a single byte would leave
  // broken text.
  input->pressKey(Key::Backspace);
  frames();
  input->pressKey(Key::Return);
  frames(2);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(field->keyboardStatus(), InputField::KeyboardStatus::Done);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(ended, "hello \xD8\xB3\xD9\x84\xD8\xA7");
  // The Text component shows what the field holds.
  EXPECT_EQ(field->textComponent->text, field->text());

  press("Chat");
  input->typeText("!!!");
  frames();
  // Escape ends the edit as cancelled, so the three marks typed before it must not stay.
  input->pressKey(Key::Escape);
  frames(2);
  EXPECT_EQ(field->keyboardStatus(), InputField::KeyboardStatus::Canceled);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(done, 1) << "cancel is not done";
  EXPECT_EQ(field->text(), "hello \xD8\xB3\xD9\x84\xD8\xA7") << "cancel puts the text back";

  // Read-only: clicks open nothing to type into; a touch elsewhere closes the keyboard.
  field->readOnly = true;
  press("Chat");
  input->typeText("x");
  frames();
  EXPECT_EQ(field->text(), "hello \xD8\xB3\xD9\x84\xD8\xA7");
  // The field covers x from 340 to 940 and y from 70 to 130, so this touch is outside it. The
  // status tells such an ending apart from Done and Canceled.
  tapAt({50, 700});
  EXPECT_EQ(field->keyboardStatus(), InputField::KeyboardStatus::LostFocus);
}

TEST_F(GuiTest, UiBuiltFromADescriptionLaysOutAndTakesTouches) {
  // Makes the component names used in the description known to the builder, so it has to come
  // before build.
  registerGuiComponents();
  const auto description = nlohmann::json::parse(R"({
    "name": "Menu",
    "components": [{"type": "RectTransform"}, {"type": "Canvas", "referenceResolution": [640, 360]}],
    "children": [{
      "name": "Panel",
      "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [0, 60]},
                     {"type": "CanvasGroup", "alpha": 1},
                     {"type": "Image", "color": [0, 0, 0, 0.5]}],
      "children": [{
        "name": "Play",
        "components": [{"type": "RectTransform", "position": [0, 0], "size": [120, 40]},
                       {"type": "Image"}, {"type": "Button"}],
        "children": [{"name": "Caption",
                      "components": [{"type": "RectTransform", "stretch": true},
                                     {"type": "Text", "text": "Play", "fontSize": 20, "bold": true, "alignment": "MiddleCenter"}]}]
      }]
    }]
  })");
  // The menu brings its own canvas with another reference size, so the fixture's canvas does not
  // affect its scale.
  GameObject* menu = device->scenes().build(description);
  ASSERT_NE(menu, nullptr);
  auto* play = menu->find("Panel/Play");
  ASSERT_NE(play, nullptr);
  // Screen 1280 × 720 is twice the reference: the 60-unit strip is 120 pixels at the bottom.
  const Rect strip = menu->find("Panel")->getComponent<RectTransform>()->screenRect();
  EXPECT_EQ(strip, (Rect{0, 0, 1280, 120}));
  // 120 x 40 units are 240 x 80 pixels. Centred in the strip, that gives x = (1280 - 240) / 2 =
  // 520 and y = (120 - 80) / 2 = 20.
  EXPECT_EQ(play->getComponent<RectTransform>()->screenRect(), (Rect{520, 20, 240, 80}));
  Text* caption = menu->find("Panel/Play/Caption")->getComponent<Text>();
  EXPECT_TRUE(caption->bold);
  EXPECT_EQ(caption->alignment, TextAnchor::MiddleCenter);
  int clicks = 0;
  play->getComponent<Button>()->onClick.addListener([&] { ++clicks; });
  press("Play");
  EXPECT_EQ(clicks, 1);
}

TEST_F(GuiTest, ADescriptionWithAWrongValueIsRefused) {
  registerGuiComponents();
  // Each entry has one fault: an alignment name that is not known, a colour of two numbers, a fill
  // method that is not accepted, a picture that does not exist, and a text where a size is
  // expected.
  const char* bad[] = {
      R"({"name": "A", "components": [{"type": "Text", "alignment": "Middle"}]})",
      R"({"name": "B", "components": [{"type": "Image", "color": [1, 0]}]})",
      R"({"name": "C", "components": [{"type": "Image", "fillMethod": "radial"}]})",
      R"({"name": "D", "components": [{"type": "Image", "sprite": "no/such/picture.png"}]})",
      R"({"name": "E", "components": [{"type": "RectTransform", "size": "big"}]})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    const size_t before = device->world().objectCount();
    EXPECT_THROW(device->scenes().build(nlohmann::json::parse(text)), SceneError);
    // No frame runs before this count, so the objects already created must be gone by the time the
    // error reaches the caller.
    EXPECT_EQ(device->world().objectCount(), before) << "nothing half-built is left";
  }
}

TEST_F(GuiTest, HandlersThatThrowAreLoggedAndTheFrameGoesOn) {
  Button* b = button("Broken", {640, 360});
  b->onClick.addListener([] { throw std::runtime_error("boom"); });
  // Far enough from the other button that the two do not overlap.
  Button* fine = button("Fine", {200, 200});
  int clicks = 0;
  fine->onClick.addListener([&] { ++clicks; });
  LogCapture log(device->log());
  press("Broken");
  EXPECT_TRUE(log.contains("boom"));
  // The same device goes on working after the error: a later touch still reaches its handler.
  press("Fine");
  EXPECT_EQ(clicks, 1);
}
