/*
 * Implements the immediate-mode controls on top of ImGui. A call finds the GuiSystem that is
 * rendering on this thread, moves its rectangle by the innermost scroll view's origin, and draws
 * through that system's painter with the current tint and enabled state. Interactive controls also
 * take the next control number, which serves as their ImGui id, and record themselves so that they
 * can be found by label or id. The caller owns every value: a control gets the old one and returns
 * the new one, and outside a pass it hands its input back.
 */
#include "engine/gui/Gui.h"

#include <algorithm>
#include <vector>

#include <imgui.h>

#include "engine/base/Utf8.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/UiPainter.h"

namespace engine {

namespace {

// Gives GUI::skin() something to refer to outside a pass. It is separate from the skin each
// GuiSystem creates, so changes made to it do not reach a device's controls.
GuiSkin& fallbackSkin() {
  static GuiSkin skin;
  return skin;
}

// Multiplies a colour by the tint and halves the alpha of disabled controls: a background alpha of
// 0.95 under a white tint becomes 0.475.
Color scaled(Color c, Color tint, bool enabled) {
  return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a * (enabled ? 1.0f : 0.5f)};
}

// A control's rectangle on screen (top-left pixels), inside the innermost scroll view.
Rect place(GuiSystem& gui, const Rect& r) {
  // The origin is already absolute, including outer scroll views, so one addition is enough at any
  // nesting depth.
  const Vec2 o = gui.origin();
  return {r.x + o.x, r.y + o.y, r.width, r.height};
}

void background(GuiSystem& gui, const Rect& r, const GuiStyle& style, bool hovered, bool held) {
  Color bg = style.background;
  // Held wins over hovered, and a state colour with zero alpha falls back to the normal
  // background.
  if (held && style.activeBackground.a > 0) bg = style.activeBackground;
  else if (hovered && style.hoverBackground.a > 0) bg = style.hoverBackground;
  bg = scaled(bg, gui.immediateColor, gui.immediateEnabled);
  // A texture replaces the colour fill altogether, so hover and held colours do not show on a
  // style that has one.
  if (style.backgroundTexture) gui.painter().image(r, style.backgroundTexture.get(), scaled({1, 1, 1, 1}, gui.immediateColor, gui.immediateEnabled));
  else gui.painter().fill(r, bg);
}

void content(GuiSystem& gui, const Rect& r, std::string_view text, const GuiStyle& style) {
  if (text.empty()) return;
  TextStyle ts;
  ts.size = gui.skin().fontSizeOf(style);
  ts.bold = style.bold;
  ts.color = scaled(style.textColor, gui.immediateColor, gui.immediateEnabled);
  ts.anchor = style.alignment;
  ts.wrap = style.wordWrap;
  // The size is kept from going negative: a width of 6 with a padding of 4 would otherwise give
  // -2.
  const Rect inner{r.x + style.padding, r.y + style.padding, std::max(0.0f, r.width - 2 * style.padding),
                   std::max(0.0f, r.height - 2 * style.padding)};
  gui.painter().text(inner, text, ts);
}

// An invisible ImGui button over the rectangle: answers whether it was clicked (pressed and
// released on it), and its hover and held state.
bool behaviour(GuiSystem& gui, int number, const Rect& r, bool& hovered, bool& held) {
  // Every button here has the same ImGui name, so the pushed number is what tells them apart. It
  // has to be the same from frame to frame, or a press would lose its control before the release.
  ImGui::PushID(number);
  ImGui::SetCursorScreenPos({r.x, r.y});
  bool clicked = false;
  // ImGui asserts on an invisible button of zero size, so an empty rectangle gets none and cannot
  // be clicked.
  if (r.width > 0 && r.height > 0) {
    if (!gui.immediateEnabled) ImGui::BeginDisabled();
    clicked = ImGui::InvisibleButton("##c", {r.width, r.height});
    if (!gui.immediateEnabled) ImGui::EndDisabled();
  }
  hovered = ImGui::IsItemHovered();
  held = ImGui::IsItemActive();
  ImGui::PopID();
  return clicked;
}

// A box or label: background and text, no behaviour.
void plain(GuiSystem& gui, const Rect& rect, std::string_view text, const GuiStyle& style) {
  const Rect r = place(gui, rect);
  background(gui, r, style, false, false);
  content(gui, r, text, style);
}

void picture(GuiSystem& gui, const Rect& r, const std::shared_ptr<Texture>& image) {
  if (image) gui.painter().image(r, image.get(), scaled({1, 1, 1, 1}, gui.immediateColor, gui.immediateEnabled));
}

// A control pressed like a button (buttons, toggles): draws its background and content, records
// it, and answers whether it was clicked while enabled.
template <class Draw>
bool pressable(GuiSystem& gui, GuiControl::Kind kind, const Rect& rect, const GuiStyle& style, std::string label,
               Draw&& drawContent) {
  // The number is taken before anything is drawn, and the input is handled before the background,
  // because the background depends on this frame's hover and held state.
  const Rect r = place(gui, rect);
  const int number = gui.nextControlNumber();
  bool hovered = false, held = false;
  const bool clicked = behaviour(gui, number, r, hovered, held);
  background(gui, r, style, hovered, held);
  drawContent(r);
  // The empty braces stand for the touch point, which GuiSystem::record works out from the
  // rectangle.
  gui.record({kind, "gui#" + std::to_string(number), std::move(label), r, {}, gui.immediateEnabled});
  return clicked && gui.immediateEnabled;
}

}  // namespace

// Sets just what differs from GuiStyle's defaults. Only buttons get hover and held colours; the
// other kinds keep their normal background in every state.
GuiSkin::GuiSkin() {
  box.background = {0.08f, 0.09f, 0.12f, 0.85f};
  box.alignment = TextAnchor::UpperCenter;
  label.alignment = TextAnchor::UpperLeft;
  label.wordWrap = true;
  label.padding = 0;
  button.background = {0.22f, 0.25f, 0.32f, 0.95f};
  button.hoverBackground = {0.30f, 0.34f, 0.44f, 0.95f};
  button.activeBackground = {0.15f, 0.17f, 0.22f, 0.95f};
  button.alignment = TextAnchor::MiddleCenter;
  textField.background = {0.05f, 0.05f, 0.07f, 0.95f};
  toggle.alignment = TextAnchor::MiddleLeft;
  horizontalSlider.background = {0.15f, 0.16f, 0.2f, 0.95f};
  horizontalSliderThumb.background = {0.8f, 0.8f, 0.85f, 1};
}

// The first style with the name wins. The pointer refers into customStyles, so adding or removing
// styles can invalidate it. A null result can be passed straight to a control, which then uses the
// skin's style for its kind.
const GuiStyle* GuiSkin::findStyle(std::string_view name) const {
  for (const auto& s : customStyles)
    if (s.name == name) return &s;
  return nullptr;
}

GuiSkin& GUI::skin() {
  GuiSystem* gui = GuiSystem::current();
  return gui ? gui->skin() : fallbackSkin();
}

// The skin stays on the device's GuiSystem from frame to frame, unlike the colour and the enabled
// flag, which each pass resets.
void GUI::setSkin(std::shared_ptr<GuiSkin> skin) {
  if (GuiSystem* gui = GuiSystem::current()) gui->setSkin(std::move(skin));
}

Color GUI::color() {
  GuiSystem* gui = GuiSystem::current();
  return gui ? gui->immediateColor : Color{};
}
// Applies to the controls drawn after it, until changed again or until the next pass starts with
// white.
void GUI::setColor(Color c) {
  if (GuiSystem* gui = GuiSystem::current()) gui->immediateColor = c;
}
bool GUI::enabled() {
  GuiSystem* gui = GuiSystem::current();
  return gui ? gui->immediateEnabled : true;
}
void GUI::setEnabled(bool e) {
  if (GuiSystem* gui = GuiSystem::current()) gui->immediateEnabled = e;
}

void GUI::box(const Rect& rect, std::string_view text, const GuiStyle* style) {
  if (GuiSystem* gui = GuiSystem::current()) plain(*gui, rect, text, style ? *style : gui->skin().box);
}

void GUI::label(const Rect& rect, std::string_view text, const GuiStyle* style) {
  if (GuiSystem* gui = GuiSystem::current()) plain(*gui, rect, text, style ? *style : gui->skin().label);
}

bool GUI::button(const Rect& rect, std::string_view text, const GuiStyle* style) {
  GuiSystem* gui = GuiSystem::current();
  if (!gui) return false;
  const GuiStyle& s = style ? *style : gui->skin().button;
  return pressable(*gui, GuiControl::Kind::Button, rect, s, std::string(text),
                   [&](const Rect& r) { content(*gui, r, text, s); });
}

// The control is recorded under the texture's name, or under an empty label when there is no
// image; its id still finds it then.
bool GUI::button(const Rect& rect, const std::shared_ptr<Texture>& image, const GuiStyle* style) {
  GuiSystem* gui = GuiSystem::current();
  if (!gui) return false;
  return pressable(*gui, GuiControl::Kind::Button, rect, style ? *style : gui->skin().button,
                   image ? image->name() : std::string(), [&](const Rect& r) { picture(*gui, r, image); });
}

std::string GUI::textField(const Rect& rect, const std::string& text, int maxLength, const GuiStyle* style) {
  GuiSystem* gui = GuiSystem::current();
  if (!gui) return text;
  const GuiStyle& s = style ? *style : gui->skin().textField;
  const Rect r = place(*gui, rect);
  // Taken even when the rectangle is empty, so that the controls after this one keep their
  // numbers.
  const int number = gui->nextControlNumber();
  background(*gui, r, s, false, false);
  std::string result = text;
  if (r.width > 0 && r.height > 0) {
    const float size = gui->skin().fontSizeOf(s);
    ImFont* font = gui->font(s.bold);
    // A UTF-8 character takes up to 4 bytes, plus one byte for the terminator: a limit of 20 gives
    // 81. Without a limit there is room to grow: 300 bytes of text give 601, and short texts get
    // 257.
    const size_t capacity = (maxLength >= 0 ? static_cast<size_t>(maxLength) * 4 : std::max<size_t>(256, text.size() * 2)) + 1;
    // Text already longer than the limit must still fit for the copy below. The zero fill supplies
    // the terminator.
    std::vector<char> buffer(std::max(capacity, text.size() + 1), '\0');
    std::copy(text.begin(), text.end(), buffer.begin());
    ImGui::PushID(number);
    ImGui::SetCursorScreenPos({r.x, r.y});
    ImGui::PushFont(font);
    // The atlas holds one baked size, so other sizes are reached by scaling: 14 pixels from a font
    // baked at 28 is a scale of 0.5. The scale belongs to the window and is set back to 1 below,
    // or later controls would inherit it.
    ImGui::SetWindowFontScale(size / font->FontSize);
    // Centres the line vertically, since ImGui makes the frame as high as the font plus twice this
    // padding: for a height of 30 and a size of 16 the padding is 7.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {s.padding, std::max(0.0f, (r.height - size) * 0.5f)});
    // The style's background is already drawn, so ImGui's own frame is made transparent.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    const Color tc = scaled(s.textColor, gui->immediateColor, gui->immediateEnabled);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(tc.r, tc.g, tc.b, tc.a));
    ImGui::SetNextItemWidth(r.width);
    if (!gui->immediateEnabled) ImGui::BeginDisabled();
    ImGui::InputText("##t", buffer.data(), buffer.size());
    if (!gui->immediateEnabled) ImGui::EndDisabled();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
    ImGui::SetWindowFontScale(1);
    ImGui::PopFont();
    ImGui::PopID();
    result = buffer.data();
    // The buffer is measured in bytes, so with a limit of 20 it could hold 80 one-byte letters.
    // The limit in characters is applied here.
    if (maxLength >= 0) result = utf8::truncate(result, static_cast<size_t>(maxLength));
  }
  gui->record({GuiControl::Kind::TextField, "gui#" + std::to_string(number), result, r, {}, gui->immediateEnabled});
  return result;
}

float GUI::horizontalSlider(const Rect& rect, float value, float leftValue, float rightValue) {
  GuiSystem* gui = GuiSystem::current();
  if (!gui) return value;
  const GuiStyle& track = gui->skin().horizontalSlider;
  const GuiStyle& thumb = gui->skin().horizontalSliderThumb;
  const Rect r = place(*gui, rect);
  const int number = gui->nextControlNumber();
  float v = value;
  if (r.width > 0 && r.height > 0) {
    ImGui::PushID(number);
    ImGui::SetCursorScreenPos({r.x, r.y});
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, std::max(0.0f, (r.height - ImGui::GetFontSize()) * 0.5f)});
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, std::max(10.0f, r.height * 0.6f));
    const Color tb = scaled(track.background, gui->immediateColor, gui->immediateEnabled);
    const Color th = scaled(thumb.background, gui->immediateColor, gui->immediateEnabled);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(tb.r, tb.g, tb.b, tb.a));
    // Hover and active get the same colours as the normal state, so ImGui's theme colours do not
    // show through.
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(tb.r, tb.g, tb.b, tb.a));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(tb.r, tb.g, tb.b, tb.a));
    ImGui::PushStyleColor(ImGuiCol_SliderGrab, ImVec4(th.r, th.g, th.b, th.a));
    ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, ImVec4(th.r, th.g, th.b, th.a));
    ImGui::SetNextItemWidth(r.width);
    // A slider may run from a larger left value to a smaller right one. It is then mirrored for
    // ImGui: from 100 to 0 a value of 30 is shown as 70, and dragging it to 80 gives back 20.
    const bool reversed = leftValue > rightValue;
    float lo = reversed ? rightValue : leftValue, hi = reversed ? leftValue : rightValue;
    float shown = reversed ? lo + hi - v : v;  // ImGui wants the smaller end on the left
    if (!gui->immediateEnabled) ImGui::BeginDisabled();
    // Without a change the caller's value is returned as it came, even if it lies outside the
    // range.
    if (ImGui::SliderFloat("##s", &shown, lo, hi, "")) v = reversed ? lo + hi - shown : shown;
    if (!gui->immediateEnabled) ImGui::EndDisabled();
    ImGui::PopStyleColor(5);
    ImGui::PopStyleVar(2);
    ImGui::PopID();
  }
  // Sliders have no label, so look them up by id.
  gui->record({GuiControl::Kind::Slider, "gui#" + std::to_string(number), {}, r, {}, gui->immediateEnabled});
  return v;
}

bool GUI::toggle(const Rect& rect, bool value, std::string_view text, const GuiStyle* style) {
  GuiSystem* gui = GuiSystem::current();
  if (!gui) return value;
  const GuiStyle& s = style ? *style : gui->skin().toggle;
  const bool clicked = pressable(*gui, GuiControl::Kind::Toggle, rect, s, std::string(text), [&](const Rect& r) {
    // A check box as tall as the font, then the text beside it.
    const float box = std::min(r.height, gui->skin().fontSizeOf(s));
    // In a row 30 high with a 16 pixel font the box is 16 square and sits 7 below the top; its
    // mark is 8 square, inset by 4.
    const Rect check{r.x + s.padding, r.y + (r.height - box) * 0.5f, box, box};
    const Color mark = scaled(s.textColor, gui->immediateColor, gui->immediateEnabled);
    gui->painter().frame(check, mark, 2);
    // Draws the value passed in, so a click shows once the caller passes the flipped value in a
    // later frame.
    if (value) gui->painter().fill({check.x + box * 0.25f, check.y + box * 0.25f, box * 0.5f, box * 0.5f}, mark);
    content(*gui, {r.x + box + s.padding, r.y, std::max(0.0f, r.width - box - s.padding), r.height}, text, s);
  });
  return clicked ? !value : value;
}

bool GUI::toggle(const Rect& rect, bool value, const std::shared_ptr<Texture>& image, const GuiStyle* style) {
  GuiSystem* gui = GuiSystem::current();
  if (!gui) return value;
  const bool clicked = pressable(*gui, GuiControl::Kind::Toggle, rect, style ? *style : gui->skin().toggle,
                                 image ? image->name() : std::string(), [&](const Rect& r) { picture(*gui, r, image); });
  return clicked ? !value : value;
}

void GUI::drawTexture(const Rect& rect, const std::shared_ptr<Texture>& image) {
  GuiSystem* gui = GuiSystem::current();
  if (!gui || !image) return;
  // Passing true keeps pictures at full strength while controls are disabled; the tint still
  // applies. A picture takes no control number and is not recorded.
  gui->painter().image(place(*gui, rect), image.get(), scaled({1, 1, 1, 1}, gui->immediateColor, true));
}

Vec2 GUI::beginScrollView(const Rect& position, Vec2 scrollPosition, const Rect& viewRect) {
  GuiSystem* gui = GuiSystem::current();
  if (!gui) return scrollPosition;
  const Rect r = place(*gui, position);
  Vec2 scroll = scrollPosition;
  // One wheel step moves the content by 40 pixels, and turning the wheel up lowers the scroll
  // position. ImGui also tests the current clip rectangle, so a nested view that is scrolled out
  // of sight does not react.
  if (ImGui::IsMouseHoveringRect({r.x, r.y}, {r.xMax(), r.yMax()})) scroll.y -= ImGui::GetIO().MouseWheel * 40;
  // Content 500 high in a view of 200 scrolls from 0 to 300; content smaller than the view stays
  // at 0.
  scroll.x = std::clamp(scroll.x, 0.0f, std::max(0.0f, viewRect.width - r.width));
  scroll.y = std::clamp(scroll.y, 0.0f, std::max(0.0f, viewRect.height - r.height));
  // Maps content coordinates to the screen: for a view at y 50 scrolled by 30, with viewRect
  // starting at 0, content y 100 lands at 120.
  gui->pushOrigin({r.x - scroll.x - viewRect.x, r.y - scroll.y - viewRect.y}, r);
  return scroll;
}

// Ends the innermost view. A surplus call does nothing, and views still open at the end of a pass
// are closed by GuiSystem::immediatePass.
void GUI::endScrollView() {
  if (GuiSystem* gui = GuiSystem::current()) gui->popOrigin();
}

}  // namespace engine
