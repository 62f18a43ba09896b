#pragma once
// A screen's turntable preview of one actor's model: the model comes asynchronously from the
// object pools, sits under the model root on a named rendering layer, is scaled for the screen's
// aspect ratio and turns about the vertical axis while the pointer drags over the preview. A click
// reports the character's id. T is the type of that id.
//
// The screen object binds the pointer handlers (OnPointerDown, OnPointerUp, OnClick) to the
// preview's pointer events.
#include <cmath>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "actors/ActorInterfaces.h"
#include "actors/ActorObject.h"
#include "actors/RenderLayers.h"
#include "data/ObjectPoolManager.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"
#include "framework/Debug.h"
#include "framework/EventEx.h"
#include "framework/TransformExtension.h"

namespace Tamri {

template<class T> class UICharacterModel : public engine::Component {
public:
    UICharacterModel() = default;

    // Scene set-up: the parent of the shown model (turned and scaled; empty: this object's own
    // transform at creation) and the name of the rendering layer the model is put on.
    engine::Ref<engine::GameObject> m_tranModelRoot;
    std::string m_layer;
    float modelScale = 1.f;
    glm::vec3 modelRotation{0.f}; // the root's rest angles; x and z stay while turning
    float rotationSpeed = 0.4f; // degrees per pixel of horizontal drag

    bool isLoaded() const { return static_cast<bool>(m_actorObject); }
    bool isLoading() const { return static_cast<bool>(m_reqModel); }
    ActorObject* actorObject() const { return m_actorObject.get(); }
    const T& charID() const noexcept { return m_charID; }
    float applyScale() const noexcept { return m_fApplyScale; }

    void InitCharacter(T charID, const std::shared_ptr<IActorData>& charData, int /*iLevel*/, bool bIdleAnimation,
                       EventEx::On<T> funcClick = nullptr) {
        m_charID = std::move(charID);
        m_onClick = std::move(funcClick);
        InitActor(charData, bIdleAnimation);
    }

    void InitActor(const std::shared_ptr<IActorData>& charData, bool /*bIdleAnimation*/) {
        if (!charData) {
            ClearModel();
            return;
        }
        SetModel(charData->modelPath(), charData->modelScale(), -1);
    }

    void SetModel(const std::string& szModelPath, float fScale, int /*iIdleAnimation*/ = -1) {
        m_fApplyScale = modelScale * fScale * GetScaleByAspectRatio();
        LoadModel(szModelPath);
    }

    // 1 on a 16:9 landscape screen; larger on relatively taller screens.
    static float GetScaleByAspectRatio() {
        return GetScaleByAspectRatio(static_cast<float>(engine::ui::Screen::width()),
                                     static_cast<float>(engine::ui::Screen::height()));
    }
    // The same for a given screen size; a size without area (a zero width, say) gives 1 rather
    // than an infinite or zero scale.
    static float GetScaleByAspectRatio(float width, float height) {
        if (!(width > 0.f) || !(height > 0.f)) return 1.f;
        return (height / width) / 0.5625f;
    }

    void LoadModel(const std::string& szPath) {
        ClearModel();
        m_reqModel = ObjectRequest::PopInstanceAsync(szPath); // none without such a pool
    }

    void ClearModel() {
        if (m_reqModel) {
            m_reqModel->Cancel();
            m_reqModel.reset();
        }
        if (ActorObject* obj = m_actorObject.get()) {
            ObjectPoolManager::PushInstance(obj);
            m_actorObject = nullptr;
        }
    }

    void ShowModel(bool bShow) {
        if (engine::GameObject* root = m_tranModelRoot.get()) root->SetActive(bShow);
    }

    // Puts the model in place once its request has delivered it.
    void UpdateModel() {
        if (!m_reqModel || !m_reqModel->isDone()) return;
        if (ActorObject* shown = m_actorObject.get()) ObjectPoolManager::PushInstance(shown);
        std::shared_ptr<ObjectRequest> req = std::move(m_reqModel);
        m_reqModel.reset();
        ManagedObject* instance = req->instance();
        auto* obj = dynamic_cast<ActorObject*>(instance);
        if (instance && !obj) ObjectPoolManager::PushInstance(instance); // not a model: back it goes
        m_actorObject = obj;
        if (!obj) {
            Debug::LogError("UICharacterModel.UpdateModel() is failed. model is not exist.");
            return;
        }
        const int layer = RenderLayers::NameToLayer(m_layer);
        if (layer >= 0) {
            obj->gameObject().layer = layer;
            TransformExtension::SetChildLayer(&obj->transform(), layer);
        } else {
            Debug::LogWarningFormat("UICharacterModel.UpdateModel() - unknown layer '{0}'.", m_layer);
        }
        engine::GameObject* root = m_tranModelRoot.get();
        obj->transform().SetParent(root ? &root->transform() : nullptr, false);
        obj->transform().SetLocalPosition(glm::vec3(0.f));
        if (root) {
            root->transform().SetLocalEulerAngles(modelRotation);
            root->transform().localScale = glm::vec3(m_fApplyScale);
        }
    }

    void OnClick() {
        Debug::LogFormat("OnClick(). UID = {0}", m_charID);
        if (m_onClick) m_onClick.Invoke(m_charID);
    }

    void OnPointerDown() {
        m_bIsPressed = true;
        m_vecStartPoint = PointerScreenPosition();
    }

    void OnPointerUp() {
        m_bIsPressed = false;
        m_vecStartPoint = glm::vec3(0.f);
    }

    // Turns the root by this frame's horizontal drag: towards larger y angles for a drag to
    // smaller x, towards smaller ones for a drag to larger x.
    void UpdateRotation() {
        engine::GameObject* root = m_tranModelRoot.get();
        if (!m_bIsPressed || !root || m_vecStartPoint == glm::vec3(0.f)) return;
        const glm::vec3 current = PointerScreenPosition();
        const float d = m_vecStartPoint.x - current.x;
        if (d != 0.f) {
            engine::Transform& t = root->transform();
            const float turn = std::abs(d) * rotationSpeed * (d > 0.f ? 1.f : -1.f);
            t.SetLocalEulerAngles({modelRotation.x, t.localEulerAngles().y + turn, modelRotation.z});
        }
        m_vecStartPoint = current;
    }

protected:
    void OnDestroyed() override { ClearModel(); }
    void OnCreate() override {
        if (!m_tranModelRoot) m_tranModelRoot = &gameObject();
    }
    void OnStart() override { ShowModel(true); }
    void OnUpdate() override { UpdateModel(); }
    void OnLateUpdate() override { UpdateRotation(); }

private:
    // The pointer in screen pixels, origin bottom-left, y up (the UI's screen space).
    static glm::vec3 PointerScreenPosition() {
        const glm::vec2 window = engine::Input::pointerPosition();
        return {window.x, engine::ui::UISystem::screenSize().y - window.y, 0.f};
    }

    T m_charID{};
    engine::Ref<ActorObject> m_actorObject;
    std::shared_ptr<ObjectRequest> m_reqModel;
    float m_fApplyScale = 1.f;
    EventEx::On<T> m_onClick;
    glm::vec3 m_vecStartPoint{0.f};
    bool m_bIsPressed = false;
};

} // namespace Tamri
