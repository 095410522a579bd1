// Touches, keys and the back key of a headless device, injected as a test or a bot does, and
// the mapping of SDL's events onto the same paths.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "support/DeviceFixture.h"
#include "support/TestSupport.h"

using namespace engine;

// Feeds touches, keys, text and SDL events to the Input of a headless device and checks what each
// frame then reads. A test injects its changes, calls device->step with an explicit length and
// reads the touches and keys after that step, so which changes share a step decides the result.
// The fixture owns a temporary directory and a device built on it, and `input` points at the Input
// belonging to that device. The last test sends SDL events through handleSdlEvent and expects the
// same touch phases and back key as direct injection gives.
class InputTest : public ::testing::Test {
 protected:
  InputTest() {
    device = std::make_unique<Device>(testsupport::manualOptions(dir.path()));
    input = &Input::of(*device);
  }
  // Fetches the touch afresh at each call, so the checks after a step don't read through a
  // reference taken before it.
  const Touch& only() {
    EXPECT_EQ(input->touchCount(), 1);
    return input->getTouch(0);
  }

  // Declared before the device because members are destroyed in reverse order: the device goes
  // first, while its data directory still exists.
  testsupport::TempDir dir;
  std::unique_ptr<Device> device;
  Input* input = nullptr;
};

TEST_F(InputTest, ATouchGoesThroughItsPhasesWithItsOwnDeltas) {
  // Frames of different lengths: a touch's time delta is the time since it last moved, not the
  // frame's length.
  input->touchDown(1, {100, 200});
  device->step(0.02f);
  EXPECT_EQ(only().phase, TouchPhase::Began);
  EXPECT_EQ(only().position, Vec2(100, 200));
  EXPECT_EQ(only().deltaPosition, Vec2(0, 0));

  // The delta is new minus old position: 130 - 100 = 30 and 190 - 200 = -10.
  input->touchMove(1, {130, 190});
  device->step(0.05f);
  EXPECT_EQ(only().phase, TouchPhase::Moved);
  EXPECT_EQ(only().deltaPosition, Vec2(30, -10));
  EXPECT_NEAR(only().deltaTime, 0.05f, 1e-4);

  device->step(0.03f);  // held still
  EXPECT_EQ(only().phase, TouchPhase::Stationary);
  EXPECT_EQ(only().deltaPosition, Vec2(0, 0));

  input->touchMove(1, {140, 190});
  device->step(0.02f);
  EXPECT_EQ(only().phase, TouchPhase::Moved);
  EXPECT_NEAR(only().deltaTime, 0.05f, 1e-4) << "time since the last move: 0.03 s still plus 0.02 s";

  // touchUp takes no position, so the Ended touch keeps the one from the last move, (140, 190).
  input->touchUp(1);
  device->step(0.02f);
  EXPECT_EQ(only().phase, TouchPhase::Ended);
  EXPECT_EQ(only().position, Vec2(140, 190));

  // An ended touch is listed for one frame and is gone after the next step.
  device->step(0.02f);
  EXPECT_EQ(input->touchCount(), 0);
}

TEST_F(InputTest, ChangesInjectedTogetherSpreadOverFrames) {
  // A tap reads Began in one frame and Ended in the next; a move right after the down waits a
  // frame so Began keeps the position the finger went down at.
  input->tap({50, 60});
  // The tap above goes by finger id 1, as the findTouch(1) checks show, so this finger takes 2 to
  // stay a separate touch.
  input->touchDown(2, {10, 10});
  input->touchMove(2, {20, 10});
  // This step takes one change per finger. The tap's up and finger 2's move stay waiting for the
  // step after it.
  device->step(0.02f);
  ASSERT_EQ(input->touchCount(), 2);
  EXPECT_EQ(input->findTouch(1)->phase, TouchPhase::Began);
  EXPECT_EQ(input->findTouch(2)->phase, TouchPhase::Began);
  EXPECT_EQ(input->findTouch(2)->position, Vec2(10, 10));

  device->step(0.02f);
  EXPECT_EQ(input->findTouch(1)->phase, TouchPhase::Ended);
  EXPECT_EQ(input->findTouch(2)->phase, TouchPhase::Moved);
  EXPECT_EQ(input->findTouch(2)->deltaPosition, Vec2(10, 0));

  device->step(0.02f);
  EXPECT_EQ(input->findTouch(1), nullptr);
  EXPECT_EQ(input->findTouch(2)->phase, TouchPhase::Stationary);
}

TEST_F(InputTest, ACancelledTouchEndsAsCancelledAndLaterMovesAreIgnored) {
  input->touchDown(3, {5, 5});
  device->step(0.02f);
  input->touchCancel(3);
  // Comes after the cancel within the same frame. If it counted, the position would read (50, 50)
  // or the touch would live for another frame.
  input->touchMove(3, {50, 50});
  device->step(0.02f);
  EXPECT_EQ(only().phase, TouchPhase::Cancelled);
  EXPECT_EQ(only().position, Vec2(5, 5));
  device->step(0.02f);
  EXPECT_EQ(input->touchCount(), 0);
}

TEST_F(InputTest, KeysReadHeldDownAndUpAndTheBackKeyFiresOnce) {
  int backs = 0;
  // The returned id is what removeBackListener needs further down.
  const size_t listener = input->addBackListener([&] { ++backs; });
  input->keyDown(Key::Left);
  // pressKey is a down and an up in one call. Like a tap it spreads over two frames: the back key
  // fires in the first and getKeyUp(Escape) holds in the second.
  input->pressKey(Key::Escape);
  device->step(0.02f);
  EXPECT_TRUE(input->getKey(Key::Left));
  EXPECT_TRUE(input->getKeyDown(Key::Left));
  EXPECT_TRUE(input->backPressed());
  EXPECT_EQ(backs, 1);

  device->step(0.02f);
  EXPECT_TRUE(input->getKey(Key::Left));
  EXPECT_FALSE(input->getKeyDown(Key::Left));
  EXPECT_FALSE(input->backPressed());
  EXPECT_TRUE(input->getKeyUp(Key::Escape));

  input->keyUp(Key::Left);
  // Removed before the second Escape is injected, so the count must stay at 1 although the key is
  // pressed again.
  input->removeBackListener(listener);
  input->pressKey(Key::Escape);
  device->step(0.02f);
  EXPECT_FALSE(input->getKey(Key::Left));
  EXPECT_TRUE(input->getKeyUp(Key::Left));
  EXPECT_EQ(backs, 1) << "a removed listener hears nothing";
}

TEST_F(InputTest, TypedTextIsOnlyInTheFrameItArrives) {
  input->typeText("ab");
  // Both calls come before the step, so the frame's text is the two pieces joined in call order.
  input->typeText("\xD8\xB3");  // Arabic seen
  device->step(0.02f);
  EXPECT_EQ(input->textInput(), "ab\xD8\xB3");
  device->step(0.02f);
  EXPECT_EQ(input->textInput(), "");
}

TEST_F(InputTest, SdlMouseAndFingerEventsBecomeTouchesFromTheBottomLeft) {
  ScreenSize screen;
  screen.width = 800;
  screen.height = 600;
  // The positions expected below rest on this size: the mouse's y flips to 600 - 150 = 450, and
  // the finger's fractions scale by 800 and 600.
  device->setScreen(screen);

  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 100;
  down.button.y = 150;  // from the top
  input->handleSdlEvent(down);
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 7;
  // SDL gives finger positions as fractions of the window with y from the top, so this is x = 0.5
  // * 800 = 400 and y = (1 - 0.25) * 600 = 450.
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.25f;
  input->handleSdlEvent(finger);
  SDL_Event escape{};
  escape.type = SDL_KEYDOWN;
  escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  input->handleSdlEvent(escape);
  device->step(0.02f);

  const Touch* mouse = input->findTouch(Input::kMouseFinger);
  ASSERT_NE(mouse, nullptr);
  EXPECT_EQ(mouse->position, Vec2(100, 450));
  ASSERT_EQ(input->touchCount(), 2);
  // Looked up by index because the test doesn't assume which id SDL's finger 7 gets, just that it
  // differs from the mouse's.
  const Touch& f = input->getTouch(1);
  EXPECT_NE(f.fingerId, Input::kMouseFinger);
  EXPECT_EQ(f.position, Vec2(400, 450));
  EXPECT_TRUE(input->backPressed());

  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 120;
  motion.motion.y = 150;
  input->handleSdlEvent(motion);
  SDL_Event up{};
  up.type = SDL_MOUSEBUTTONUP;
  up.button.button = SDL_BUTTON_LEFT;
  // The motion and the release arrive before the same step, so they spread over two frames as
  // injected changes do: Moved first, then Ended.
  input->handleSdlEvent(up);
  device->step(0.02f);
  EXPECT_EQ(input->findTouch(Input::kMouseFinger)->phase, TouchPhase::Moved);
  device->step(0.02f);
  EXPECT_EQ(input->findTouch(Input::kMouseFinger)->phase, TouchPhase::Ended);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  input->handleSdlEvent(quit);
  // Read straight after the event, with no step in between.
  EXPECT_TRUE(device->quitRequested());
}
