#pragma once
// Small helpers for scene builders: the usual objects with their components in one call.
// Everything here can also be done by hand with GameObject::Create(name, parent, true) and
// AddComponent.
#include "engine/GameObject.h"
#include "engine/ui/Color.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/Texture.h"
#include <glm/glm.hpp>
#include <memory>
#include <string>

namespace engine::ui {

class Image;
class Text;
class Button;

// A root canvas with a scale-with-screen-size scaler (and a RectTransform), at the scene root.
GameObject* MakeCanvas(const std::string& name, glm::vec2 referenceResolution = {720.f, 1280.f}, float match = 0.f,
                       int sortingOrder = 0);
// An object with the EventSystem component.
GameObject* MakeEventSystem();
// A UI object under `parent`, centred on its parent's centre (anchors 0.5) unless moved.
GameObject* MakeNode(const std::string& name, GameObject* parent, glm::vec2 anchoredPosition = glm::vec2(0.f),
                     glm::vec2 size = glm::vec2(100.f));
// A UI object stretched over its parent with insets (left, bottom, right, top).
GameObject* MakeStretched(const std::string& name, GameObject* parent, glm::vec4 insets = glm::vec4(0.f));
Image* MakeImage(GameObject* parent, const std::string& name, std::shared_ptr<Sprite> sprite, const Color& color,
                 glm::vec2 anchoredPosition, glm::vec2 size);
Text* MakeText(GameObject* parent, const std::string& name, const std::string& text, int fontSize,
               glm::vec2 anchoredPosition, glm::vec2 size, TextAnchor alignment = TextAnchor::MiddleCenter,
               const Color& color = Color::White());
// An image with a Button and a stretched label child named "Text".
Button* MakeButton(GameObject* parent, const std::string& name, const std::string& label, glm::vec2 anchoredPosition,
                   glm::vec2 size, std::shared_ptr<Sprite> sprite = nullptr);

} // namespace engine::ui
