/*
 * Tracks which loaded holders belong to which scope through two records: a scope lists instance
 * ids, and one shared table maps an id to its holder by a non-owning pointer. With a current
 * scope, SetMemoryObject enters the holder in both; Unload takes it out of the table, while its id
 * may stay in the list and is skipped later. A switch runs as BeginNextScope, then reads that mark
 * holders as used, then EndPrevScope; until that last call, beginning or ending other scopes is
 * refused.
 */
#include "framework/MemoryScope.h"

#include <algorithm>

#include "framework/Debug.h"
#include "framework/StaticReset.h"

namespace Tamri {

namespace {
const StaticReset kResetMemoryScope("MemoryScope", &MemoryScope::ResetStatics, StaticReset::Stage::Framework);
} // namespace

// ---------------------------------------------------------------- MemObject

MemObject::~MemObject() { MemoryScope::ForgetObject(this); }

std::string MemObject::ToString() const {
    const std::string base = "MemObject";
    if (!hasMemoryObject()) return base;
    return base + "('" + m_memoryObject->name() + "')";
}

bool MemObject::hasMemoryObject() const { return m_memoryObject && m_memoryObject->alive(); }

int MemObject::objectInstanceID() const { return hasMemoryObject() ? m_memoryObject->instanceId() : 0; }

std::shared_ptr<engine::Asset> MemObject::memoryObject() {
    // The flag limits marking to one entry per switch. Outside a switch SetUsedToScope leaves it
    // false, so a later read during one still marks the holder.
    if (hasMemoryObject() && !m_scopeUsed) MemoryScope::SetUsedToScope(this);
    return m_memoryObject;
}

void MemObject::SetMemoryObject(std::shared_ptr<engine::Asset> newObject) {
    if (!newObject || !newObject->alive()) return;
    if (hasMemoryObject()) return;
    m_memoryObject = std::move(newObject);
    MemoryScope::LoadedObject(this);
}

void MemObject::Unload() {
    if (!hasMemoryObject()) {
        m_memoryObject.reset();
        return;
    }
    // Must come before Release and the reset: the table entry is looked up by instance id, which
    // reads 0 once no live asset is held.
    MemoryScope::UnloadedObject(this);
    Release();
    m_memoryObject.reset();
}

// ---------------------------------------------------------------- MemoryScope

MemoryScope::MemoryScope(std::string name, int index) : m_name(std::move(name)), m_index(index) {
    if (const int room = s_capacitySource ? s_capacitySource() : 0; room > 0)
        m_listLoadedObjectIDs.reserve(static_cast<size_t>(room));
}

void MemoryScope::AddLoadedObjects(const std::vector<int>& listInstanceIDs) {
    for (int id : listInstanceIDs)
        if (std::find(m_listLoadedObjectIDs.begin(), m_listLoadedObjectIDs.end(), id) == m_listLoadedObjectIDs.end())
            m_listLoadedObjectIDs.push_back(id);
}

void MemoryScope::Clear() {
    // The list is taken out first, so ids recorded while holders unload go into the emptied list
    // and not into the one being walked.
    const std::vector<int> ids = std::move(m_listLoadedObjectIDs);
    m_listLoadedObjectIDs.clear();
    for (int id : ids) UnloadObject(id);
}

// Unloads the ids not in listException and returns the others in their old order: ids 4, 7, 9 with
// exception 7 unload 4 and 9 and return 7. The caller must hand the result to another scope to
// keep it tracked.
std::vector<int> MemoryScope::Clear(const std::vector<int>& listException) {
    const std::vector<int> ids = std::move(m_listLoadedObjectIDs);
    m_listLoadedObjectIDs.clear();
    std::vector<int> kept;
    for (int id : ids) {
        if (std::find(listException.begin(), listException.end(), id) != listException.end()) kept.push_back(id);
        else UnloadObject(id);
    }
    return kept;
}

void MemoryScope::BeginScope(const std::string& scopeName) {
    if (s_previousScope) {
        Debug::LogErrorFormat("BeginScope('{0}') is failed. call EndPrevScope() first.", scopeName);
        return;
    }
    if (s_currentScope) s_stackMemoryScope.push_back(s_currentScope);
    // Indexes start at 1, as 0 marks a holder that no scope has recorded: the first scope gets 1,
    // and one begun on top of it gets 2.
    s_currentScope = std::make_shared<MemoryScope>(scopeName, static_cast<int>(s_stackMemoryScope.size()) + 1);
}

void MemoryScope::EndScope() {
    if (s_previousScope) {
        Debug::LogError("EndScope() is failed. call EndPrevScope() first.");
        return;
    }
    if (s_currentScope) s_currentScope->Clear();
}

void MemoryScope::BeginNextScope(const std::string& scopeName) {
    if (s_previousScope) {
        Debug::LogErrorFormat("BeginNextScope('{0}') is failed. call EndPrevScope() first.", scopeName);
        return;
    }
    if (!s_currentScope) {
        BeginScope(scopeName);
        return;
    }
    s_listUsedObjects.clear();
    s_previousScope = s_currentScope;
    // The new scope takes over the index, so holders kept through the switch already match it and
    // need no new number when their ids move across.
    s_currentScope = std::make_shared<MemoryScope>(scopeName, s_previousScope->index());
}

void MemoryScope::EndPrevScope() {
    if (!s_previousScope) {
        Debug::LogError("MemoryScope.EndPrevScope() : not exist previous scope.");
        return;
    }
    std::shared_ptr<MemoryScope> prev = s_previousScope;
    if (s_listUsedObjects.empty()) {
        prev->Clear();
    } else {
        std::vector<int> exceptions;
        for (IScopeObject* o : s_listUsedObjects) {
            exceptions.push_back(o->objectInstanceID());
            o->scopeUsed(false);
        }
        s_listUsedObjects.clear();
        std::vector<int> kept = prev->Clear(exceptions);
        if (s_currentScope) s_currentScope->AddLoadedObjects(kept);
    }
    s_previousScope.reset();
    engine::Resources::UnloadUnusedAssets();
    ++s_engineUnloads;
}

void MemoryScope::LoadedObject(IScopeObject* loadedObject) {
    if (!s_currentScope || !loadedObject) return;
    if (loadedObject->scopeIndex() == s_currentScope->index()) return;
    const int id = loadedObject->objectInstanceID();
    s_dictScopeObjects[id] = loadedObject;
    s_currentScope->AddLoadedObject(id);
    loadedObject->scopeIndex(s_currentScope->index());
}

void MemoryScope::UnloadedObject(IScopeObject* unloadedObject) {
    if (!unloadedObject) return;
    auto it = s_dictScopeObjects.find(unloadedObject->objectInstanceID());
    // Two holders of one asset share an id, and the later one owns the table entry; unloading the
    // earlier must not erase it.
    if (it != s_dictScopeObjects.end() && it->second == unloadedObject) s_dictScopeObjects.erase(it);
    unloadedObject->scopeIndex(0);
    unloadedObject->scopeUsed(false);
    // A holder that goes away must not stay in the used list of a pending switch.
    s_listUsedObjects.erase(std::remove(s_listUsedObjects.begin(), s_listUsedObjects.end(), unloadedObject),
                            s_listUsedObjects.end());
}

void MemoryScope::SetUsedToScope(IScopeObject* usedObject) {
    if (!s_previousScope || !usedObject) return;
    s_listUsedObjects.push_back(usedObject);
    usedObject->scopeUsed(true);
}

void MemoryScope::UnloadObject(int instanceID) {
    auto it = s_dictScopeObjects.find(instanceID);
    // Expected for a holder that was unloaded on its own earlier: its id is still in the scope's
    // list but no longer in the table.
    if (it == s_dictScopeObjects.end()) return;
    it->second->Unload();
}

void MemoryScope::ForgetObject(IScopeObject* object) {
    if (!object) return;
    // By identity: the object's id may no longer be known (its asset can be gone already).
    std::erase_if(s_dictScopeObjects, [object](const auto& entry) { return entry.second == object; });
    std::erase(s_listUsedObjects, object);
}

// Drops the records without unloading any holder, and keeps the capacity source.
void MemoryScope::ResetStatics() {
    s_currentScope.reset();
    s_previousScope.reset();
    s_stackMemoryScope.clear();
    s_listUsedObjects.clear();
    s_dictScopeObjects.clear();
    s_engineUnloads = 0;
}

} // namespace Tamri
