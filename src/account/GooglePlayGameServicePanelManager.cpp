/*
 * Polls the sign-in state on each fixed update while the panel is visible and rewrites the
 * button's caption from it, so a sign-in or sign-out finished elsewhere shows up without a call
 * into this class.
 */
#include "account/GooglePlayGameServicePanelManager.h"

#include "account/SavePlayerData.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "screens/popUpManager.h"
#include "strings/zelvan_strings.h"

namespace account {

void GooglePlayGameServicePanelManager::awake() {
  if (engine::GameObject* panel = googlePlayGameServicePanel.get()) panel->setActive(true);
  if (engine::Button* b = googleLoginButton.get()) b->onClick.addListener([this] { googleLoginButtonGuiEvent(); });
}

void GooglePlayGameServicePanelManager::fixedUpdate() {
  engine::GameObject* panel = googlePlayGameServicePanel.get();
  if (!panel || !panel->activeInHierarchy()) return;
  SavePlayerData* link = SavePlayerData::instance(device());
  const bool signedIn = link && link->AuthenticatedGoogle();
  const strings::zelvan_strings& s = strings::zelvan_strings::of(device());
  if (engine::Text* caption = googleLoginButtonText.get()) caption->text = signedIn ? s.logout : s.login;
  if (engine::Button* b = googleLoginButton.get()) b->interactable = true;
}

// Asks for the state again at the press instead of going by the caption, which is as old as the
// last fixed update. The signed-in branch ends no session itself; it just opens the pop-up.
void GooglePlayGameServicePanelManager::googleLoginButtonGuiEvent() {
  SavePlayerData* link = SavePlayerData::instance(device());
  if (!link) return;
  if (link->AuthenticatedGoogle()) {
    if (screens::popUpManager* p = screens::popUpManager::instance(device())) p->enableGoogleSignOutPopUp();
  } else {
    link->authenticateUserButton();
  }
}

}  // namespace account
