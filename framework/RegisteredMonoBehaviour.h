#pragma once
// A component kept in one process-wide table under a text key while it lives (sound objects by
// their name, pools by their pool name); the keys are shared by every derived type.
//
// Only components with isRegistered set take part; set it before the creation step runs (in a
// scene builder, or on an inactive object before it is activated). Derived classes that override
// the creation or destroy step call the base step from theirs.
#include <string>
#include <unordered_map>

#include "framework/CachedMonoBehaviour.h"

namespace Tamri {

class RegisteredMonoBehaviour : public CachedMonoBehaviour {
public:
    // The registered behaviour under key when it is a T; none for an empty key, an unknown key,
    // a destroyed entry or an entry of another type.
    template<class T> static T* GetCachedBehaviour(const std::string& key) {
        if (key.empty()) return nullptr;
        auto it = Table().find(key);
        if (it == Table().end()) return nullptr;
        return dynamic_cast<T*>(it->second.get());
    }
    static void ClearAllCachedBehaviour() { Table().clear(); }

    bool isRegistered() const noexcept { return m_isRegistered; }
    void isRegistered(bool on) noexcept { m_isRegistered = on; }

    virtual std::string BehaviourKey() const = 0;

protected:
    RegisteredMonoBehaviour() = default;

    // Adds (BehaviourKey(), this) when isRegistered; a key already held by a live behaviour, or an
    // empty key, leaves this one unregistered (with a diagnostic).
    void OnCreate() override;
    // Removes this behaviour's own entry; an entry that another behaviour holds stays.
    void OnDestroyed() override;

private:
    static std::unordered_map<std::string, engine::Ref<RegisteredMonoBehaviour>>& Table();

    bool m_isRegistered = false;
    bool m_inTable = false;
    std::string m_registeredKey;
};

} // namespace Tamri
