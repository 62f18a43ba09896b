/*
 * Keeps the shared key table in step with component lifetimes: the creation step adds an entry,
 * the destroy step removes it, and m_inTable tells the second whether the first succeeded.
 */
#include "framework/RegisteredMonoBehaviour.h"

#include "framework/Debug.h"

namespace Tamri {

std::unordered_map<std::string, engine::Ref<RegisteredMonoBehaviour>>& RegisteredMonoBehaviour::Table() {
    // Built on first use, so it exists whatever the order of static initialisation.
    static std::unordered_map<std::string, engine::Ref<RegisteredMonoBehaviour>> s_dicCachedBehaviours;
    return s_dicCachedBehaviours;
}

void RegisteredMonoBehaviour::OnCreate() {
    if (!m_isRegistered || m_inTable) return;
    const std::string key = BehaviourKey();
    if (key.empty()) {
        Debug::LogErrorFormat("RegisteredMonoBehaviour - failed to register '{0}': the key is empty", name());
        return;
    }
    auto& table = Table();
    auto it = table.find(key);
    if (it != table.end() && it->second) {
        Debug::LogErrorFormat("RegisteredMonoBehaviour - failed to register '{0}': the key is already present", key);
        return;
    }
    table[key] = this; // a destroyed entry counts as absent
    m_inTable = true;
    // The key is kept because BehaviourKey() is virtual and could answer differently by the time
    // of removal.
    m_registeredKey = key;
}

void RegisteredMonoBehaviour::OnDestroyed() {
    if (!m_inTable) return;
    m_inTable = false;
    auto& table = Table();
    auto it = table.find(m_registeredKey);
    if (it != table.end() && it->second.get() == this) table.erase(it);
}

} // namespace Tamri
