#pragma once
// Memory scopes: loaded content tied to the scene that loaded it. A scope object records itself in
// the current scope when it is loaded; while a scene switch is pending, reading it marks it as
// reused; ending the switch unloads what the new scene did not reuse and moves the rest into the
// new scope. Without a current scope (the card game's whole run) recording, marking and closing do
// nothing and content is released only by explicit unloads. Main thread only.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/res/Resources.h"

namespace Tamri {

class IScopeObject {
public:
    virtual ~IScopeObject() = default;
    virtual int scopeIndex() const = 0;
    virtual void scopeIndex(int value) = 0;
    virtual bool scopeUsed() const = 0;
    virtual void scopeUsed(bool value) = 0;
    virtual int objectInstanceID() const = 0;
    virtual void Unload() = 0;
};

// Abstract holder of one loaded asset.
class MemObject : public IScopeObject {
public:
    // A holder that goes away without an unload still leaves the scope tables.
    ~MemObject() override;

    virtual std::string ToString() const;
    int scopeIndex() const override { return m_scopeIndex; }
    void scopeIndex(int value) override { m_scopeIndex = value; }
    bool scopeUsed() const override { return m_scopeUsed; }
    void scopeUsed(bool value) override { m_scopeUsed = value; }
    int objectInstanceID() const override;
    void Unload() override;

    // The held asset; reading it during a pending switch marks the holder as reused.
    std::shared_ptr<engine::Asset> memoryObject();
    // Ignored for none or a dead asset, or when a live one is held already.
    void SetMemoryObject(std::shared_ptr<engine::Asset> newObject);
    // True while a live asset is held (no scope marking).
    bool hasMemoryObject() const;

protected:
    MemObject() = default;
    // Frees the held asset in the subclass's own way.
    virtual void Release() = 0;
    const std::shared_ptr<engine::Asset>& heldObject() const noexcept { return m_memoryObject; }

private:
    std::shared_ptr<engine::Asset> m_memoryObject;
    int m_scopeIndex = 0;
    bool m_scopeUsed = false;
};

class MemoryScope {
public:
    MemoryScope(std::string name, int index);

    const std::string& name() const noexcept { return m_name; }
    int index() const noexcept { return m_index; }
    const std::vector<int>& loadedObjectIDs() const noexcept { return m_listLoadedObjectIDs; }

    void AddLoadedObject(int instanceID) { m_listLoadedObjectIDs.push_back(instanceID); }
    void AddLoadedObjects(const std::vector<int>& listInstanceIDs);
    void Clear();
    std::vector<int> Clear(const std::vector<int>& listException);

    static void BeginScope(const std::string& scopeName);
    static void EndScope();
    static void BeginNextScope(const std::string& scopeName);
    static void EndPrevScope();
    static void LoadedObject(IScopeObject* loadedObject);
    static void UnloadedObject(IScopeObject* unloadedObject);
    static void SetUsedToScope(IScopeObject* usedObject);
    static void UnloadObject(int instanceID);
    // Drops every reference the scope tables hold to the object (an object that goes away).
    static void ForgetObject(IScopeObject* object);

    static MemoryScope* currentScope() { return s_currentScope.get(); }
    static MemoryScope* previousScope() { return s_previousScope.get(); }
    // How many times a switch asked the engine to unload unused assets (tests).
    static int engineUnloadCount() { return s_engineUnloads; }
    // The room a new scope makes in its list up front: the number of loaded holders there can be
    // (the asset manager gives its count of managed names). None or a count below 1: no room.
    static void SetCapacitySource(int (*source)()) { s_capacitySource = source; }
    // Forgets every scope (Tamri::ResetAll).
    static void ResetStatics();

private:
    std::string m_name;
    int m_index = 0;
    std::vector<int> m_listLoadedObjectIDs;

    static inline std::shared_ptr<MemoryScope> s_currentScope;
    static inline std::shared_ptr<MemoryScope> s_previousScope;
    static inline std::vector<std::shared_ptr<MemoryScope>> s_stackMemoryScope;
    static inline std::vector<IScopeObject*> s_listUsedObjects;
    static inline std::unordered_map<int, IScopeObject*> s_dictScopeObjects;
    static inline int s_engineUnloads = 0;
    static inline int (*s_capacitySource)() = nullptr;
};

// A component with nothing to do; nothing creates it.
class MemoryManager : public engine::Component {};

} // namespace Tamri
