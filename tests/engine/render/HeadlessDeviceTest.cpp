// A headless device with every media subsystem runs its frames, GUI and sound without touching
// the display or an audio device: SDL's video and audio are never started.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiSystem.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextMesh.h"
#include "support/DeviceFixture.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {
// Counts clicks, not frames: the button call returns true only when a press is completed, so one
// tap must add exactly one.
struct Menu : Component {
  ENGINE_COMPONENT(Menu)
  int presses = 0;
  void onGUI() override {
    if (GUI::button({10, 10, 200, 60}, "Play")) ++presses;
  }
};
}  // namespace

TEST(HeadlessDeviceTest, RunsFramesGuiAndSoundWithoutDisplayOrAudioDevice) {
  // Declared before the device so that it is destroyed after it; the folder outlives everything
  // that may use it.
  testsupport::TempDir dir;
  Device device(testsupport::manualOptions(dir.path()));
  Input& input = Input::of(device);
  RenderSystem& render = RenderSystem::of(device);
  AudioSystem& audio = AudioSystem::of(device);
  GuiSystem& gui = GuiSystem::of(device);

  auto* cam = device.world().createObject("Main Camera");
  cam->addComponent<Camera>();
  // The 0.2 s tone is shorter than the 0.3 s the device runs in total, so it must have ended by
  // the time isPlaying() is checked.
  cam->addComponent<AudioSource>()->clip = AudioClip::tone("beep", 440, 0.2f);
  cam->getComponent<AudioSource>()->play();
  device.world().createObject("box")->addComponent<MeshRenderer>()->mesh = Mesh::box();
  auto* label = device.world().createObject("label")->addComponent<TextMesh>();
  label->text = "Brakora";
  auto* menu = device.world().createObject("menu")->addComponent<Menu>();
  // The button is known to the GUI only after onGUI has run, so some frames must pass before
  // findControl can return it and its touch point.
  device.run(0.1f);
  const GuiControl* play = gui.findControl("Play");
  ASSERT_NE(play, nullptr);
  input.tap(play->touchPoint);
  // Gives the tap frames in which to reach the button.
  device.run(0.2f);

  EXPECT_EQ(menu->presses, 1) << "onGUI and its buttons run headless";
  EXPECT_FALSE(render.hasWindow());
  EXPECT_FALSE(audio.hasOutput());
  EXPECT_EQ(render.framesDrawn(), 0);
  EXPECT_GT(label->size().x, 0) << "3-D text is laid out headless too";
  EXPECT_FALSE(cam->getComponent<AudioSource>()->isPlaying()) << "the silent output kept time";
  // SDL_WasInit returns those of the asked subsystems that are running, so zero means none of the
  // three.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS), 0u);
  std::string error;
  // No frame was ever drawn, so saving must fail and give a reason.
  EXPECT_FALSE(render.saveLastFrame(dir / "shot.png", &error));
  EXPECT_FALSE(error.empty());
  device.shutdown();
  // Asked again for all subsystems, since shutdown must leave none running either.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}
