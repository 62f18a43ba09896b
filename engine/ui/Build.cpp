/*
 * Builds UI objects by creating a GameObject, adding components and filling in their fields, then
 * hands back a raw pointer to the object or its main component. The helpers stack: images and
 * texts start from MakeNode, and a button is an image with a stretched text child. No state is
 * kept between calls, so callers can adjust any field afterwards.
 */
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectUtil.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine::ui {

GameObject* MakeCanvas(const std::string& name, glm::vec2 ref, float match, int sortingOrder) {
    GameObject* go = GameObject::Create(name, true);
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    // The layout pass sizes a root canvas from this scaler, so no rectangle is set here. With
    // match 0 only width counts: a 1080-wide screen over a 720-wide reference gives scale 1.5.
    auto* s = go->AddComponent<CanvasScaler>();
    s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s->referenceResolution = ref;
    s->matchWidthOrHeight = match;
    return go;
}

GameObject* MakeEventSystem() {
    GameObject* go = GameObject::Create("EventSystem");
    go->AddComponent<EventSystem>();
    return go;
}

GameObject* MakeNode(const std::string& name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
    // A null parent is allowed and passes on no parent transform.
    GameObject* go = GameObject::Create(name, parent ? &parent->transform() : nullptr, true);
    if (RectTransform* rt = go->rectTransform()) {
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
    }
    return go;
}

GameObject* MakeStretched(const std::string& name, GameObject* parent, glm::vec4 insets) {
    GameObject* go = GameObject::Create(name, parent ? &parent->transform() : nullptr, true);
    if (RectTransform* rt = go->rectTransform()) Stretch(*rt, insets);
    return go;
}

Image* MakeImage(GameObject* parent, const std::string& name, std::shared_ptr<Sprite> sprite, const Color& color,
                 glm::vec2 pos, glm::vec2 size) {
    GameObject* go = MakeNode(name, parent, pos, size);
    auto* img = go->AddComponent<Image>();
    img->sprite = std::move(sprite);
    img->color = color;
    // Tests the member because the parameter has been moved from; a null sprite keeps the default
    // type.
    if (img->sprite && img->sprite->hasBorder()) img->type = Image::Type::Sliced;
    return img;
}

Text* MakeText(GameObject* parent, const std::string& name, const std::string& text, int fontSize, glm::vec2 pos,
               glm::vec2 size, TextAnchor alignment, const Color& color) {
    GameObject* go = MakeNode(name, parent, pos, size);
    auto* t = go->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->alignment = alignment;
    t->color = color;
    return t;
}

Button* MakeButton(GameObject* parent, const std::string& name, const std::string& label, glm::vec2 pos, glm::vec2 size,
                   std::shared_ptr<Sprite> sprite) {
    Image* img = MakeImage(parent, name, std::move(sprite), Color::White(), pos, size);
    auto* b = img->gameObject().AddComponent<Button>();
    b->targetGraphic = img;
    GameObject* t = MakeStretched("Text", &img->gameObject());
    auto* txt = t->AddComponent<Text>();
    txt->text = label;
    txt->alignment = TextAnchor::MiddleCenter;
    txt->color = Color::Black();
    // Follows the button's height, truncated: 50 high gives 22.
    txt->fontSize = static_cast<int>(size.y * 0.45f);
    // The label draws after the image, so raycasts would otherwise meet it before the button's own
    // graphic.
    txt->raycastTarget = false;
    return b;
}

} // namespace engine::ui
