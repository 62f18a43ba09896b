#pragma once
// Small scene components that make, show or start template content without the pools:
// ChildMaker (copies of a child template under itself), ObjectToggle (one of two objects shown),
// RandomAniPlayer (an animation switched on after a random delay) and GameObjectInstantiater
// (copies of two template lists, one at creation and one at start). Main thread only.
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/res/Resources.h"
#include "engine/ui/Animator.h"
#include "framework/CachedMonoBehaviour.h"

namespace Tamri {

class ChildMaker : public CachedMonoBehaviour {
public:
    std::shared_ptr<engine::Prefab> m_prefabChild;

    // Adds a maker with the template to the object; none when either is missing.
    static ChildMaker* CreateChildMaker(engine::GameObject* object, std::shared_ptr<engine::Prefab> prefab);

    // A copy of the child template under the maker (its local placement applies); its T, or none.
    template<class T = engine::Transform> T* CreateChild() { return Typed<T>(MakeChild(m_prefabChild)); }
    template<class T = engine::Transform> T* CreateChild(const std::shared_ptr<engine::Prefab>& prefab) {
        return Typed<T>(MakeChild(prefab));
    }
    template<class T = engine::Transform> T* GetChild(int index) const {
        if (index < 0 || index >= childCount()) return nullptr;
        return Typed<T>(&transform().GetChild(index)->gameObject());
    }
    int childCount() const { return transform().childCount(); }
    void ClearChildren();
    void BackupPosition() { m_posBackup = transform().localPosition(); }
    void RestorePosition() { transform().SetLocalPosition(m_posBackup); }
    const glm::vec3& backupPosition() const noexcept { return m_posBackup; }

private:
    engine::GameObject* MakeChild(const std::shared_ptr<engine::Prefab>& prefab);
    template<class T> static T* Typed(engine::GameObject* go) {
        if (!go) return nullptr;
        if constexpr (std::is_same_v<T, engine::Transform>) return &go->transform();
        else if constexpr (std::is_same_v<T, engine::GameObject>) return go;
        else return go->GetComponent<T>();
    }
    glm::vec3 m_posBackup{0.f};
};

struct ObjectToggle {
    engine::Ref<engine::GameObject> m_objOn;
    engine::Ref<engine::GameObject> m_objOff;
    void SetToggle(bool on) {
        if (m_objOn) m_objOn->SetActive(on);
        if (m_objOff) m_objOff->SetActive(!on);
    }
};

class RandomAniPlayer : public engine::Component {
public:
    float m_delayMin = 0.f;
    float m_delayMax = 0.f;
    bool m_unscaledTime = false;

    void ActivateAnimation();
    engine::ui::Animator* animator() const { return m_animator.get(); }

protected:
    void OnStart() override;

private:
    engine::Routine CoDelayPlay(float delay);
    engine::Ref<engine::ui::Animator> m_animator;
};

class GameObjectInstantiater : public CachedMonoBehaviour {
public:
    std::vector<std::shared_ptr<engine::Prefab>> m_objAwakes;
    std::vector<std::shared_ptr<engine::Prefab>> m_objStarts;

protected:
    void OnCreate() override;
    void OnStart() override;
};

} // namespace Tamri
