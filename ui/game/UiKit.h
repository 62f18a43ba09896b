#pragma once
// Small builders shared by the game's screens: pictures painted by the art layer turned into
// sprites (cached per size), panels, labels and buttons with their click handler, and a few
// plain pictures painted here (frames, the felt, a soft glow).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include <glm/glm.hpp>

#include "engine/GameObject.h"
#include "engine/ui/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Texture.h"
#include "ui/game/art/PaintedImage.h"
#include "ui/game/art/UiArt.h"

namespace Pelmora::UiKit {

using engine::GameObject;
using engine::ui::Color;
using SpritePtr = std::shared_ptr<engine::ui::Sprite>;

// A painted picture as a sprite (none for an empty picture).
SpritePtr ToSprite(const PaintedImage& image, glm::vec4 border = glm::vec4(0.f));
// The same, taking the picture's pixels over.
SpritePtr ToSprite(PaintedImage&& image, glm::vec4 border = glm::vec4(0.f));

// Card pictures at the size the screens paint them (cached): the face of a card id (bonus cards
// by their pee value, the bomb placeholder by its number), and the back.
SpritePtr CardFace(int cardId, int peeScore);
SpritePtr CardBack(bool seeThrough = false);
constexpr int kCardPaintWidth = 120;

// A panel of the art layer, nine-sliced.
SpritePtr Panel(UiArt::PanelStyle style, int w = 96, int h = 96);
// A button face, stretched sideways only.
SpritePtr ButtonFace(UiArt::ButtonColor color, int height, UiArt::ButtonState state = UiArt::ButtonState::Normal);
SpritePtr Icon(UiArt::Icon icon, int size, uint32_t argb = 0xffffffff);
SpritePtr Badge(int diameter, uint32_t argb = 0xffe53935);
// A rounded frame of `thickness` pixels in one colour (nine-sliced).
SpritePtr Frame(uint32_t argb, int thickness = 5);
// The green felt of the table.
SpritePtr Felt();
// A round soft glow, white (tinted by the image colour).
SpritePtr Glow();

GameObject* Node(GameObject* parent, const std::string& name, glm::vec2 pos = glm::vec2(0.f),
                 glm::vec2 size = glm::vec2(100.f));
GameObject* Stretched(GameObject* parent, const std::string& name, glm::vec4 insets = glm::vec4(0.f));
engine::ui::Image* Image(GameObject* parent, const std::string& name, SpritePtr sprite, glm::vec2 pos, glm::vec2 size,
                         Color color = Color::White(), bool raycast = false);
engine::ui::Image* PanelImage(GameObject* parent, const std::string& name, UiArt::PanelStyle style, glm::vec2 pos,
                              glm::vec2 size, bool raycast = true);
engine::ui::Text* Label(GameObject* parent, const std::string& name, const std::string& text, int fontSize,
                        glm::vec2 pos, glm::vec2 size,
                        engine::ui::TextAnchor align = engine::ui::TextAnchor::MiddleCenter,
                        Color color = Color::White(), bool bold = false, float outline = 0.f);
// A button of the art layer with a label; the handler is part of the scene's wiring.
engine::ui::Button* Button(GameObject* parent, const std::string& name, const std::string& label, glm::vec2 pos,
                           glm::vec2 size, UiArt::ButtonColor color, std::function<void()> onClick, int fontSize = 0);
// Drawing order of the game's canvases, lowest first: the table, the hint overlays of the hand
// cards (one order more per card place), the screen effects, options and records, the popups,
// the consent question.
namespace Layer {
constexpr int kTable = 0, kCardHints = 1, kEffects = 40, kOptions = 60, kPopups = 100, kConsent = 400;
} // namespace Layer

// A root canvas of the game's design size (1280 x 720) drawn at `sortingOrder`, scaled so the
// whole design area fits any screen (it follows the height on screens wider than 16:9, else the
// width).
GameObject* Canvas(const std::string& name, int sortingOrder);
// Makes `root` take the back key while it shows (the panel opened last first): `onBack` closes it.
void BackKeyCloses(GameObject* root, std::function<void()> onBack);
// A full-screen dim layer that takes every pointer below a popup. A dim that shows while another
// is already up darkens more, so the popup underneath does not show its frame around this one.
engine::ui::Image* Dim(GameObject* parent, float alpha = 0.55f);
// A ring of `thickness` pixels in one colour around the rectangle (the frame drawn nine-sliced, so
// the ring keeps its thickness at any size and covers nothing inside it).
engine::ui::Image* Outline(GameObject* parent, const std::string& name, uint32_t argb, int thickness, glm::vec2 pos,
                           glm::vec2 size);

// Shows one of two looks of a switch: `m_objOn` exactly while `m_objOff` is hidden. The switch's
// component shows and hides `m_objOff`; this keeps the other look in step every frame.
class UISwitchLook : public engine::Component {
public:
    engine::Ref<GameObject> m_objOn;
    engine::Ref<GameObject> m_objOff;

protected:
    void OnLateUpdate() override;
};

} // namespace Pelmora::UiKit
