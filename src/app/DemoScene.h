#pragma once
// A small scene the client shows while it has nothing else to show: a lit ground with a few
// coloured shapes, a camera, and a GUI panel with an English and an Arabic line.
namespace engine {
class Device;
}

namespace app {

void buildDemoScene(engine::Device& device);

}  // namespace app
