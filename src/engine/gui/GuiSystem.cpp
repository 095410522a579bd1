/*
 * Runs both GUIs of a device once per frame inside one ImGui frame. Input is fed to ImGui first;
 * then the retained tree is flattened into a list of entries in drawing order, touches are sent to
 * handlers by searching that list from the top, and a fresh list is drawn. After that the onGUI
 * code runs in a full-screen window above it. Both passes record their controls, and the finished
 * list replaces the previous frame's at the end, so lookups and taps work on a complete frame.
 * Without a window the same steps run on a shared font atlas and no pixels are produced.
 */
#include "engine/gui/GuiSystem.h"

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <mutex>
#include <optional>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/Gui.h"
#include "engine/gui/Image.h"
#include "engine/gui/InputField.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiPainter.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {

// Set only while render() runs on this thread, which is how the static GUI functions find their
// system and know that a pass is under way.
thread_local GuiSystem* currentGui = nullptr;

constexpr float kBakedSize = 28;  // pixels of one em in the font atlas
// Latin, general punctuation and currency, Arabic, and both Arabic presentation-form blocks:
// shaped Arabic text arrives as presentation forms.
const ImWchar kGlyphRanges[] = {0x0020, 0x024F, 0x0600, 0x06FF, 0x2000, 0x206F, 0x20A0, 0x20CF,
                                0xFB50, 0xFDFF, 0xFE70, 0xFEFF, 0};
// Kana and the CJK punctuation, from the fallback font, for names typed in a field.
const ImWchar kKanaRanges[] = {0x3000, 0x30FF, 0xFF00, 0xFFEF, 0};
const char* kFallbackFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// A font in the game's content takes precedence over the system's copy of the same name.
std::optional<std::filesystem::path> fontFile(const Device& device, const char* name) {
  if (auto f = device.resources().contentFile(std::string("fonts/") + name)) return f;
  const std::filesystem::path system = std::filesystem::path("/usr/share/fonts/truetype/dejavu") / name;
  if (std::filesystem::exists(system)) return system;
  return std::nullopt;
}

// The fonts of headless devices: built once for the process and shared (read-only) by their
// contexts, since nothing uploads them anywhere.
ImFontAtlas* sharedHeadlessAtlas(GuiSystem& gui, void (*build)(GuiSystem&, ImFontAtlas&)) {
  // The lock covers both the check and the build, so devices created on several threads get one
  // finished atlas. The first device decides which font files go into it.
  static std::mutex m;
  static ImFontAtlas* atlas = nullptr;
  std::lock_guard lock(m);
  if (!atlas) {
    atlas = new ImFontAtlas();  // lives for the process
    build(gui, *atlas);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels makes ImGui build the atlas now. No renderer does so for headless
    // contexts, and ImGui::NewFrame requires a built atlas.
    atlas->GetTexDataAsAlpha8(&pixels, &w, &h);
  }
  return atlas;
}

// Layout and touches measure y from the bottom, drawing from the top. On a screen 720 high, a
// rectangle at y 100 with height 50 has its top edge at 150 and so moves to y 570.
Rect toTopLeft(const Rect& bottomLeft, float screenHeight) {
  return {bottomLeft.x, screenHeight - bottomLeft.yMax(), bottomLeft.width, bottomLeft.height};
}

// No value means unclipped, so rectangles that do not meet give one of zero width or height
// instead of no value: x from 0 to 10 and from 20 to 30 give a width of 0.
std::optional<Rect> intersect(const std::optional<Rect>& a, const Rect& b) {
  if (!a) return b;
  const float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
  const float x1 = std::min(a->xMax(), b.xMax()), y1 = std::min(a->yMax(), b.yMax());
  return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Gives names from the root down, such as Canvas/Menu/Play. Siblings of the same name share a
// path, so it is not a unique id.
std::string pathOf(const GameObject& go) {
  std::string path = go.name();
  for (const GameObject* p = go.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

// The first object at or above `from` with a component of type H, and that component list.
template <class H>
GameObject* handlerObject(GameObject* from) {
  // A disabled component still counts here and ends the search; it is skipped later, when the
  // event is sent.
  for (GameObject* go = from; go; go = go->parent())
    for (const auto& c : go->components())
      if (!c->destroyed() && dynamic_cast<H*>(c.get())) return go;
  return nullptr;
}

}  // namespace

// One graphic to draw or hit, with everything inherited from above already worked out. The
// references are checked before each use because event handlers may destroy objects after the list
// was made. Entries are filled by position, so a changed field order must be matched in
// collectEntries.
struct GuiSystem::Entry {
  Ref<Graphic> graphic;
  Ref<GameObject> object;
  Rect screen;   // bottom-left pixels
  float scale;   // pixels per canvas unit
  float alpha;   // product of the groups' alpha
  bool blocks;   // every group above lets touches through to it
  std::optional<Rect> clip;  // bottom-left pixels
  Color tint{1, 1, 1, 1};
};

// What is remembered about a touch from its beginning to its end. The targets are fixed when it
// begins, so up and drag events reach the same objects wherever the finger goes.
struct GuiSystem::FingerState {
  int fingerId;
  Vec2 pressPosition;
  Vec2 lastPosition;
  Ref<GameObject> pressed, downTarget, clickTarget, dragTarget;
  bool dragging = false;
  bool eligibleForClick = true;
  bool overUi = false;
};

GuiSystem::GuiSystem(Device& device)
    : device_(device), input_(Input::of(device)), render_(RenderSystem::of(device)), skin_(std::make_shared<GuiSkin>()) {
  IMGUI_CHECKVERSION();
  const bool windowed = render_.hasWindow();
  // ImGui's current context is global state that another device may be using, so it is saved here
  // and put back at the end.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  auto build = [](GuiSystem& gui, ImFontAtlas& atlas) { gui.buildFonts(atlas); };
  // A null atlas makes ImGui create one that the context owns, which a windowed device needs for
  // its own texture.
  context_ = ImGui::CreateContext(windowed ? nullptr : sharedHeadlessAtlas(*this, build));
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // Keeps ImGui from writing its settings and log files.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  if (windowed) {
    buildFonts(*io.Fonts);
  } else {
    // Relies on the order in buildFonts, regular first and bold second. Merged glyphs do not add
    // fonts of their own, so they do not shift these positions.
    regular_ = io.Fonts->Fonts.Size > 0 ? io.Fonts->Fonts[0] : nullptr;
    bold_ = io.Fonts->Fonts.Size > 1 ? io.Fonts->Fonts[1] : regular_;
    io.BackendPlatformName = "brakora-null";
  }
  ImGui::StyleColorsDark();
  if (windowed) {
    sdlBackend_ = ImGui_ImplSDL2_InitForOpenGL(render_.window(), render_.glContext());
    glBackend_ = ImGui_ImplOpenGL3_Init("#version 330 core");
    // Only wheel and focus go to the SDL backend; touches, keys and text reach ImGui through
    // Input, the same path injected ones take.
    eventListener_ = input_.addEventListener([this](const SDL_Event& e) {
      if (e.type != SDL_MOUSEWHEEL && e.type != SDL_WINDOWEVENT) return;
      // The event can arrive while another device's context is current, so the switch is undone
      // afterwards.
      ImGuiContext* prev = ImGui::GetCurrentContext();
      ImGui::SetCurrentContext(context_);
      ImGui_ImplSDL2_ProcessEvent(&e);
      ImGui::SetCurrentContext(prev);
    });
    // The backends must close while the window and its GL context still exist, which may be before
    // this object is destroyed.
    shutdownListener_ = render_.onShutdown.addListener([this] { closeBackends(); });
  }
  // Keys by our own numbering.
  io.KeyMap[ImGuiKey_Tab] = static_cast<int>(Key::Tab);
  io.KeyMap[ImGuiKey_LeftArrow] = static_cast<int>(Key::Left);
  io.KeyMap[ImGuiKey_RightArrow] = static_cast<int>(Key::Right);
  io.KeyMap[ImGuiKey_UpArrow] = static_cast<int>(Key::Up);
  io.KeyMap[ImGuiKey_DownArrow] = static_cast<int>(Key::Down);
  io.KeyMap[ImGuiKey_Home] = static_cast<int>(Key::Home);
  io.KeyMap[ImGuiKey_End] = static_cast<int>(Key::End);
  io.KeyMap[ImGuiKey_Delete] = static_cast<int>(Key::Delete);
  io.KeyMap[ImGuiKey_Backspace] = static_cast<int>(Key::Backspace);
  io.KeyMap[ImGuiKey_Space] = static_cast<int>(Key::Space);
  io.KeyMap[ImGuiKey_Enter] = static_cast<int>(Key::Return);
  io.KeyMap[ImGuiKey_Escape] = static_cast<int>(Key::Escape);
  io.KeyMap[ImGuiKey_A] = static_cast<int>(Key::A);
  io.KeyMap[ImGuiKey_C] = static_cast<int>(Key::C);
  io.KeyMap[ImGuiKey_V] = static_cast<int>(Key::V);
  io.KeyMap[ImGuiKey_X] = static_cast<int>(Key::X);
  io.KeyMap[ImGuiKey_Y] = static_cast<int>(Key::Y);
  io.KeyMap[ImGuiKey_Z] = static_cast<int>(Key::Z);
  // If no context was current before, this one stays current.
  ImGui::SetCurrentContext(previous ? previous : context_);
}

GuiSystem::~GuiSystem() {
  // The backends keep their data with the context, so they have to close before it is destroyed. A
  // shared headless atlas survives, as ImGui frees only an atlas its context owns.
  closeBackends();
  if (context_) {
    ImGui::DestroyContext(context_);
  }
  context_ = nullptr;
}

GuiSystem& GuiSystem::of(Device& device) {
  if (auto* g = device.subsystem<GuiSystem>()) return *g;
  // Creates the two subsystems that the constructor takes references to, if they are not there
  // yet.
  Input::of(device);
  RenderSystem::of(device);
  return device.addSubsystem(std::make_unique<GuiSystem>(device));
}

GuiSystem* GuiSystem::current() { return currentGui; }

// False on a headless device, where layout, events and control records still work.
bool GuiSystem::drawing() const { return glBackend_; }

void GuiSystem::buildFonts(ImFontAtlas& atlas) {
  ImFontConfig config;
  // One sample per pixel keeps the atlas small, which matters with this many glyphs.
  config.OversampleH = 1;
  config.OversampleV = 1;
  auto add = [&](const char* name) -> ImFont* {
    auto file = fontFile(device_, name);
    if (!file) return nullptr;
    return atlas.AddFontFromFileTTF(file->string().c_str(), kBakedSize, &config, kGlyphRanges);
  };
  auto addKana = [&] {
    if (!std::filesystem::exists(kFallbackFont)) return;
    ImFontConfig merge = config;
    // Merging adds the glyphs to the font added last, so addKana has to follow directly after the
    // font it extends, and is skipped when that font was not found.
    merge.MergeMode = true;
    atlas.AddFontFromFileTTF(kFallbackFont, kBakedSize, &merge, kKanaRanges);
  };
  regular_ = add("DejaVuSans.ttf");
  if (regular_) addKana();
  bold_ = add("DejaVuSans-Bold.ttf");
  if (bold_) addKana();
  if (!regular_) {
    device_.log().warn("No DejaVu Sans font found; the GUI uses ImGui's built-in font (Latin only)");
    ImFontConfig fallback;
    fallback.SizePixels = kBakedSize;
    regular_ = atlas.AddFontDefault(&fallback);
  }
  // Without a bold file, bold text uses the regular font, so font() has one to return in both
  // cases.
  if (!bold_) bold_ = regular_;
}

ImFont* GuiSystem::font(bool bold) const { return bold ? bold_ : regular_; }

void GuiSystem::setSkin(std::shared_ptr<GuiSkin> skin) {
  // A null skin is ignored, so skin_ stays usable from the constructor on.
  if (skin) skin_ = std::move(skin);
}

// Searches the last finished frame from its end, so among equal labels the control recorded last
// wins; onGUI controls come after retained ones. Controls that cannot react are passed over. The
// pointer is good until the next render replaces the list.
const GuiControl* GuiSystem::findControl(std::string_view labelOrId) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (it->interactable && (it->label == labelOrId || it->id == labelOrId)) return &*it;
  return nullptr;
}

// True means that a matching control was found and a tap was given to Input. Its handlers run from
// a later pass over the touches, not from here.
bool GuiSystem::tapControl(std::string_view labelOrId, int fingerId) {
  const GuiControl* c = findControl(labelOrId);
  if (!c) return false;
  input_.tap(c->touchPoint, fingerId);
  return true;
}

// Answers where the touch began, not where it is now. Only retained graphics count, not onGUI
// controls, and the answer is false once the touch has ended.
bool GuiSystem::isPointerOverUi(int fingerId) const {
  for (const auto& f : fingers_)
    if (f.fingerId == fingerId) return f.overUi;
  return false;
}

// Valid only during immediatePass, which creates the painter and drops it again.
UiPainter& GuiSystem::painter() { return *painter_; }

void GuiSystem::record(GuiControl control) {
  // Turns the centre into the bottom-left coordinates touches use: a centre 100 from the top of a
  // screen 720 high becomes y 620.
  control.touchPoint = {control.screenRect.center().x,
                        static_cast<float>(device_.screen().height) - control.screenRect.center().y};
  frameControls_.push_back(std::move(control));
}

Vec2 GuiSystem::origin() const { return origins_.empty() ? Vec2(0, 0) : origins_.back().first; }

// The offset replaces the outer one instead of adding to it, so callers pass an absolute origin.
// The clip is intersected with the outer one. Both stacks must grow and shrink together.
void GuiSystem::pushOrigin(Vec2 offset, const Rect& clip) {
  origins_.emplace_back(offset, clip);
  ImGui::PushClipRect({clip.x, clip.y}, {clip.xMax(), clip.yMax()}, true);
}

void GuiSystem::popOrigin() {
  if (origins_.empty()) return;
  origins_.pop_back();
  ImGui::PopClipRect();
}

// Has to run after the backends' new-frame calls and before ImGui::NewFrame, which reads these
// values. The first touch acts as the mouse.
void GuiSystem::feedInput() {
  ImGuiIO& io = ImGui::GetIO();
  const float h = static_cast<float>(device_.screen().height);
  io.MouseDown[0] = io.MouseDown[1] = io.MouseDown[2] = false;
  if (input_.touchCount() > 0) {
    const Touch& t = input_.getTouch(0);
    io.MousePos = {t.position.x, h - t.position.y};
    // On the last frame of a touch the button goes up while the position is still the touch's, so
    // ImGui sees the release on the control.
    io.MouseDown[0] = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled;
  } else if (!sdlBackend_) {
    // ImGui's mark for no mouse. Without it, a headless device would keep hovering where the last
    // touch ended.
    io.MousePos = {-FLT_MAX, -FLT_MAX};
  }
  // The index is our own key number, the same one the constructor put into KeyMap, so the two must
  // stay in step.
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) io.KeysDown[k] = input_.getKey(static_cast<Key>(k));
  io.KeyCtrl = input_.getKey(Key::LeftControl);
  io.KeyShift = input_.getKey(Key::LeftShift);
  if (!input_.textInput().empty()) io.AddInputCharactersUTF8(input_.textInput().c_str());
}

// Flattens the active canvases into drawing order, lowest first. With recordControls it also
// records buttons and input fields for findControl.
std::vector<GuiSystem::Entry> GuiSystem::collectEntries(bool recordControls) {
  std::vector<Entry> entries;
  std::vector<Canvas*> canvases;
  for (Canvas* c : device_.world().findObjectsOfType<Canvas>()) {
    if (!c->enabled()) continue;
    bool nested = false;
    // A canvas below another is reached by the walk from the outer one; starting there as well
    // would list its graphics twice. Its own sortOrder therefore plays no part.
    for (GameObject* p = c->gameObject().parent(); p && !nested; p = p->parent()) nested = p->getComponent<Canvas>();
    if (!nested) canvases.push_back(c);
  }
  // Being stable, the sort keeps canvases of equal sortOrder in the order they were found.
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  const float screenH = static_cast<float>(device_.screen().height);

  // Rectangles are worked out top-down: each element's from its parent's (canvas units).
  auto walk = [&](auto&& self, GameObject* go, const Rect& parentRect, float scale, float alpha, bool blocks,
                  std::optional<Rect> clip) -> void {
    if (!go->activeInHierarchy()) return;
    for (CanvasGroup* g : go->getComponents<CanvasGroup>())
      if (g->enabled()) {
        // Groups on the object itself count for its own graphics too. Alphas multiply, so 0.5
        // inside 0.5 gives 0.25. The values are parameters by copy, so siblings are not affected.
        alpha *= clamp01(g->alpha);
        blocks = blocks && g->blocksRaycasts;
      }
    Rect rect = parentRect;
    if (RectTransform* rt = go->getComponent<RectTransform>()) {
      // A canvas object fills the rectangle it is given and ignores its own layout. An object
      // without a RectTransform passes its parent's rectangle on to its children.
      if (!go->getComponent<Canvas>()) rect = rt->rectIn(parentRect);
      const Rect screen{rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale};
      Button* button = go->getComponent<Button>();
      Color tint{1, 1, 1, 1};
      // The tint goes to graphics on the button's own object; those of its children keep their
      // colours.
      if (button && button->enabled()) tint = button->tint();
      for (Graphic* g : go->getComponents<Graphic>())
        if (g->enabled()) entries.push_back({Ref<Graphic>(g), go->ref(), screen, scale, alpha, blocks && alpha > 0, clip, tint});
      if (recordControls) {
        const bool touchable = blocks && alpha > 0 && (!clip || intersect(clip, screen)->width > 0);
        if (button && button->enabled())
          record({GuiControl::Kind::Button, pathOf(*go), button->label(), toTopLeft(screen, screenH), {},
                  touchable && button->isInteractable()});
        if (auto* field = go->getComponent<InputField>(); field && field->enabled())
          record({GuiControl::Kind::InputField, pathOf(*go), go->name(), toTopLeft(screen, screenH), {},
                  touchable && groupsAllowInteraction(*go)});
      }
      // Set after this object's own graphics were added, so the view clips what lies below the
      // scroll object but not the object's own background.
      if (auto* scroll = go->getComponent<ScrollRect>(); scroll && scroll->enabled())
        if (RectTransform* view = scroll->viewRect()) clip = intersect(clip, view->screenRect());
    }
    for (GameObject* child : go->children()) self(self, child, rect, scale, alpha, blocks, clip);
  };
  for (Canvas* c : canvases) {
    const Vec2 size = c->size();
    walk(walk, &c->gameObject(), Rect{0, 0, size.x, size.y}, c->scaleFactor(), 1.0f, true, std::nullopt);
  }
  return entries;
}

void GuiSystem::dispatch(const std::vector<Entry>& entries) {
  auto raycast = [&](Vec2 p) -> GameObject* {
    // Entries are in drawing order, so going backwards meets the topmost graphic first.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      Graphic* g = it->graphic.get();
      // A graphic that does not take touches is passed over, and the touch can reach what lies
      // beneath it. The null checks cover objects destroyed by a handler earlier in this dispatch.
      if (!g || !g->raycastTarget || !it->blocks || !it->object) continue;
      if (!it->screen.contains(p) || (it->clip && !it->clip->contains(p))) continue;
      return it->object.get();
    }
    return nullptr;
  };
  // Sends an event to every handler of type H on the object.
  auto send = [&]<class H>(GameObject* go, void (H::*fn)(const PointerEventData&), const PointerEventData& e) {
    if (!go) return;
    // The targets are gathered first because a handler may add, remove or destroy components,
    // which would upset a loop over the live list.
    std::vector<Ref<Component>> targets;
    for (const auto& c : go->components())
      if (!c->destroyed() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) targets.emplace_back(c.get());
    for (auto& t : targets) {
      Component* c = t.get();
      if (!c) continue;
      // An exception from one handler is logged, and the remaining handlers still get the event.
      try {
        (dynamic_cast<H*>(c)->*fn)(e);
      } catch (const std::exception& ex) {
        device_.log().error("UI event handler on {} failed: {}", go->name(), ex.what());
      }
    }
  };

  for (const Touch& t : input_.touches()) {
    auto state = std::find_if(fingers_.begin(), fingers_.end(), [&](const FingerState& f) { return f.fingerId == t.fingerId; });
    if (t.phase == TouchPhase::Began) {
      if (state != fingers_.end()) fingers_.erase(state);
      FingerState f;
      f.fingerId = t.fingerId;
      f.pressPosition = f.lastPosition = t.position;
      GameObject* hit = raycast(t.position);
      f.overUi = hit != nullptr;
      if (hit) {
        f.pressed = hit->ref();
        // Each kind of event looks for its own handler upwards from the hit object. A touch on a
        // button in a scroll view can so have the button as its down and click target and the
        // scroll view as its drag target.
        if (GameObject* d = handlerObject<IPointerDownHandler>(hit)) f.downTarget = d->ref();
        if (GameObject* c = handlerObject<IPointerClickHandler>(hit)) f.clickTarget = c->ref();
        if (GameObject* g = handlerObject<IDragHandler>(hit)) f.dragTarget = g->ref();
      }
      // Stored before the event is sent, so a down handler that asks isPointerOverUi already gets
      // the answer for this touch.
      fingers_.push_back(f);
      PointerEventData e{t.fingerId, t.position, {0, 0}, t.position, false};
      send(f.downTarget.get(), &IPointerDownHandler::onPointerDown, e);
      continue;
    }
    // A touch whose beginning was not seen here has no targets and is ignored.
    if (state == fingers_.end()) continue;
    FingerState& f = *state;
    PointerEventData e{t.fingerId, t.position, t.position - f.lastPosition, f.pressPosition, f.dragging};
    if (t.phase == TouchPhase::Moved) {
      // Measured from where the touch began, not from the last event, so slow movement adds up.
      // With a threshold of 10, two moves of 6 in one direction start a drag on the second, with a
      // distance of 12 and a delta of 6.
      if (f.dragTarget && !f.dragging && glm::distance(t.position, f.pressPosition) >= dragThreshold) {
        f.dragging = true;
        e.dragging = true;
        // A drag taken by another object than the one that would be clicked cancels the click.
        if (f.clickTarget.get() != f.dragTarget.get()) f.eligibleForClick = false;
        send(f.dragTarget.get(), &IBeginDragHandler::onBeginDrag, e);
      }
      // The event that starts a drag is followed by a first drag event with the same data.
      if (f.dragging) send(f.dragTarget.get(), &IDragHandler::onDrag, e);
      f.lastPosition = t.position;
    } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) {
      // The state is copied and removed before any handler runs, since the reference f ends with
      // the erase. The handlers follow in the order up, click, end drag.
      FingerState done = f;
      fingers_.erase(state);
      send(done.downTarget.get(), &IPointerUpHandler::onPointerUp, e);
      if (t.phase == TouchPhase::Ended && done.eligibleForClick && done.clickTarget) {
        // Tests again what is under the finger now. Ending on a child of the target, such as a
        // button's text, still counts as a click.
        GameObject* now = raycast(t.position);
        GameObject* target = done.clickTarget.get();
        if (now && target && (now == target || now->isChildOf(target)))
          send(target, &IPointerClickHandler::onPointerClick, e);
      }
      if (done.dragging) send(done.dragTarget.get(), &IEndDragHandler::onEndDrag, e);
    }
  }
}

void GuiSystem::drawRetained(const std::vector<Entry>& entries) {
  // The background list lies beneath all ImGui windows, so onGUI controls cover the retained UI.
  UiPainter painter(*this, ImGui::GetBackgroundDrawList());
  const float screenH = static_cast<float>(device_.screen().height);
  for (const Entry& e : entries) {
    Graphic* g = e.graphic.get();
    if (!g || e.alpha <= 0) continue;
    if (e.clip) painter.pushClip(toTopLeft(*e.clip, screenH));
    // The button tint multiplies the colour of the button's own graphics.
    const Color saved = g->color;
    // draw() reads the graphic's own colour, so the tint is written there for the call and the old
    // colour is put back right after, or it would darken further each frame.
    g->color = {saved.r * e.tint.r, saved.g * e.tint.g, saved.b * e.tint.b, saved.a * e.tint.a};
    g->draw(painter, toTopLeft(e.screen, screenH), e.alpha, e.scale);
    g->color = saved;
    if (e.clip) painter.popClip();
  }
}

void GuiSystem::retainedPass() {
  // The tree is collected twice because handlers may change it, and drawing should show the result
  // in the same frame. Only the second collection records controls, which would otherwise appear
  // twice.
  dispatch(collectEntries(false));
  drawRetained(collectEntries(true));
}

void GuiSystem::immediatePass() {
  ImGuiIO& io = ImGui::GetIO();
  // The window covers the whole screen without padding or border, so controls can be placed at any
  // pixel and are not clipped.
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##onGUI", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(2);
  UiPainter painter(*this, ImGui::GetWindowDrawList());
  painter_ = std::make_unique<UiPainter>(painter);
  // Each pass starts with a white tint, enabled controls and number 0. The restart at 0 gives a
  // control the same id as in the last frame, provided the calls come in the same order.
  immediateColor = {1, 1, 1, 1};
  immediateEnabled = true;
  controlNumber_ = 0;
  device_.world().runGui();
  while (!origins_.empty()) popOrigin();  // a pass that forgot endScrollView
  ImGui::End();
  // The painter draws into this frame's window list and must not be kept beyond it.
  painter_.reset();
}

void GuiSystem::render(Device& device) {
  if (!context_) {
    device.world().runGui();
    return;
  }
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  // Saved and restored like the ImGui context, so a render started within another one leaves the
  // outer one working.
  GuiSystem* previousGui = currentGui;
  currentGui = this;
  ImGuiIO& io = ImGui::GetIO();
  if (glBackend_) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
  } else {
    io.DisplaySize = {static_cast<float>(device.screen().width), static_cast<float>(device.screen().height)};
    const float dt = device.time().unscaledDeltaTime();
    // ImGui needs a time step above zero, so a first or paused frame counts as a sixtieth of a
    // second.
    io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
  }
  feedInput();
  ImGui::NewFrame();
  frameControls_.clear();
  // A failure in the retained pass is logged here so that the ImGui frame that was begun can still
  // be completed.
  try {
    retainedPass();
  } catch (const std::exception& e) {
    device.log().error("retained UI pass failed: {}", e.what());
  }
  immediatePass();
  ImGui::Render();
  if (glBackend_) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  // Swapped in once the frame is complete; until then findControl sees the previous frame's
  // controls.
  controls_ = std::move(frameControls_);
  frameControls_.clear();
  currentGui = previousGui;
  ImGui::SetCurrentContext(previous ? previous : context_);
}

// May be called repeatedly, as the window's shutdown, shutdown() and the destructor all do:
// clearing the flags makes later calls return at once. The backends close in the reverse order of
// their start.
void GuiSystem::closeBackends() {
  if (!context_ || (!glBackend_ && !sdlBackend_)) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  if (glBackend_) ImGui_ImplOpenGL3_Shutdown();
  if (sdlBackend_) ImGui_ImplSDL2_Shutdown();
  glBackend_ = sdlBackend_ = false;
  ImGui::SetCurrentContext(previous == context_ ? context_ : previous);
}

void GuiSystem::shutdown(Device&) {
  closeBackends();
  // Both listeners capture this object, so they must be gone before it is.
  input_.removeEventListener(eventListener_);
  render_.onShutdown.removeListener(shutdownListener_);
  fingers_.clear();
  controls_.clear();
}

// Graphic is left out because it is abstract; Image and Text are the kinds that can be created.
void registerGuiComponents() {
  ComponentTypes::add<Canvas>();
  ComponentTypes::add<CanvasGroup>();
  ComponentTypes::add<RectTransform>();
  ComponentTypes::add<Image>();
  ComponentTypes::add<Text>();
  ComponentTypes::add<Button>();
  ComponentTypes::add<ScrollRect>();
  ComponentTypes::add<InputField>();
  ComponentTypes::add<EventTrigger>();
}

}  // namespace engine
