#pragma once
// The main scene, built in code: everything the game shows from start-up to the town.
//
//   soundManager                SoundManager: the music, the game play's cross-fade, the buttons'
//                               click and the chat's notification (the SoundManager template)
//   TarvexProducts              the product registry
//   Landing                     menu root (LandingSceneHolder): the menu's own camera, MenuCanvas
//                               with the title, the network panel (room choices), the platform
//                               sign-in button and the username screen
//   CrossRoadsSceneHolder       holds the town root CrossRoads (inactive at start): TownCanvas
//                               with the toast panel, and the town itself (its Main Camera, map,
//                               dashboard) from the town's template
//   LoadingCanvas               LoadingUIManager: the full-screen loading screen and the town's
//                               small indicator, above the roots
//   PopUpCanvas                 popUpManager and every pop-up, above the loading screen (a
//                               notice such as the outdated version shows over it)
//   getMoreDiamondsCanvas       the ruby store window with the Purchaser (RubyStoreWindow), over
//                               the roots and under the loading screen
//   Managers                    ToastNotificationManager
//   QuitCanvas                  the back key and the quit confirmation (QuitOnEscapeOrBack), on top
//   AccountLink                 UserInformationManager and SavePlayerData, made last: the
//                               account life cycle starts when they wake
//
// Each root has a builder of its own below; a later part adds what it needs to the root it
// belongs to (the landing menu's room buttons go into MainScene::networkPanel, the town into
// MainScene::townRoot) from a builder of its own called by build().
#include <string>

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace scenes {

class MainScene {
 public:
  static constexpr const char* kName = "Main";

  // Registers the scene under kName with the device's scene manager.
  static void registerScene(engine::Device& device);
  // Builds the whole scene now.
  static void build(engine::Device& device);

  // The roots and places of the built scene (null before it is built).
  static engine::GameObject* menuRoot(engine::Device& device);
  static engine::GameObject* townRoot(engine::Device& device);
  static engine::GameObject* networkPanel(engine::Device& device);

  // The builders, one per root; each makes its root inactive and answers it.
  static engine::GameObject* buildCamera(engine::Device& device);
  static engine::GameObject* buildSound(engine::Device& device);
  static engine::GameObject* buildProducts(engine::Device& device);
  static engine::GameObject* buildMenuRoot(engine::Device& device);
  static engine::GameObject* buildTownRoot(engine::Device& device);
  // The town's own canvas below the town root: TownCanvas with the toast panel.
  static engine::GameObject* buildTownCanvas(engine::Device& device, engine::GameObject* town);
  static engine::GameObject* buildPopUps(engine::Device& device);
  static engine::GameObject* buildLoadingScreen(engine::Device& device);
  static engine::GameObject* buildManagers(engine::Device& device);
  static engine::GameObject* buildAccountLink(engine::Device& device);
};

}  // namespace scenes
