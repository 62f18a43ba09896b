/*
 * Resolves a name to one shared record and loads the content through it, either in the calling
 * frame or through a polled request. The record's subclass decides the source: a bundle load waits
 * first for the bundle and then for the asset, a resource load has a single step. An AssetRequest
 * holds its record and ends when the record reports an error or holds an object. While the manager
 * is neither INITIALIZED nor in ERROR, new requests wait in a static list, and UpdateRequests has
 * to be called for them to advance.
 */
#pragma once
// Content by managed name. A name listed in the asset-info table ("AssetInfo.txt" in the bundle
// "tamri_assetinfo") stands for an asset inside a named bundle; every other name, once the table
// is loaded, stands for a built-in resource (the name without its extension). A listed name never
// falls back to the resources. Loads are synchronous (LoadAsset, CreateInstance) or by request
// (LoadAssetAsync); Unload gives the content back. Each name is held by one record, a memory-scope
// holder. Asset types: engine::TextAsset, engine::ImageAsset, engine::AudioClip, engine::FontAsset
// and engine::Prefab (object templates). Main thread only; nothing raises.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/AsyncRequest.h"
#include "data/BundleManager.h"
#include "engine/GameObject.h"
#include "engine/res/Resources.h"
#include "framework/MemoryScope.h"
#include "framework/MonoSingleton.h"

namespace Tamri {

// Declared ahead because LoadAssetAsync names it in its return type, while the full template needs
// AssetManager's status calls and its nested ManagedAsset.
template<class T> class AssetRequest;

class AssetManager : public MonoSingleton<AssetManager> {
public:
    // INITIALIZED and ERROR are the two values that let AssetRequest::Create act at once; under
    // the others a request is only enlisted.
    enum class STATUS { NONE = 0, INITIALIZE_STARTED, DOWNLOAD_ASSET_INFO, LOAD_ASSET_INFO, INITIALIZED, ERROR };

    struct AssetInfo {
        static constexpr const char* FILE_NAME = "AssetInfo.txt";
        static constexpr const char* BUNDLE_NAME = "tamri_assetinfo";
        std::string bundleName;
        std::string assetPath;
        std::string managedName;
    };

    class ManagedAsset : public MemObject, public std::enable_shared_from_this<ManagedAsset> {
    public:
        enum class TYPE { RESOURCE = 0, BUNDLE = 1 };

        TYPE type() const noexcept { return m_type; }
        const std::string& name() const noexcept { return m_name; }
        const std::string& error() const noexcept { return m_error; }
        float progress() const noexcept { return m_progress; }
        std::shared_ptr<engine::Asset> asset() { return memoryObject(); }
        std::string ToString() const override;

        // Starts an asynchronous load as `kind` (nothing when an object is held or a load pends).
        virtual void LoadAsync(engine::AssetKind kind) = 0;
        // A synchronous load as `kind`.
        virtual void Caching(engine::AssetKind kind) = 0;
        // Caching runs only when nothing is held, so the first load fixes the kind. A name already
        // held as engine::TextAsset and then asked for as engine::ImageAsset is not read again:
        // the cast fails and the result is null.
        template<class T> std::shared_ptr<T> Load() {
            if (!hasMemoryObject()) Caching(T::Kind);
            return std::dynamic_pointer_cast<T>(memoryObject());
        }
        // A load is waiting in one of the step tables.
        virtual bool isLoading() const = 0;

        static int Count() { return static_cast<int>(s_dicManagedAsset.size()); }
        // Both LoadAsset and AssetRequest::Update test the result for null and treat it as an
        // unknown asset.
        static std::shared_ptr<ManagedAsset> GetManagedAsset(const std::string& name);
        static std::string FindBundleName(const std::string& keyword);
        static void ClearManagedAssets();
        static void UpdateManagedAssets();
        static const std::vector<std::string>& names() { return s_order; }

    protected:
        ManagedAsset(TYPE type, std::string name) : m_type(type), m_name(std::move(name)) {}
        static void Store(const std::string& name, std::shared_ptr<ManagedAsset> record);

        TYPE m_type;
        std::string m_name;
        std::string m_error;
        float m_progress = 0.f;

        // One table serves both subclasses, so a name can stand for a bundle asset or a resource,
        // but not for both at once.
        static inline std::unordered_map<std::string, std::shared_ptr<ManagedAsset>> s_dicManagedAsset;
        // Kept beside the map because an unordered_map has no dependable iteration order.
        static inline std::vector<std::string> s_order; // registration order of the names
    };

    class ManagedAssetFromBundle final : public ManagedAsset {
    public:
        ManagedAssetFromBundle(std::string name, std::string bundleName, std::string assetPath);
        const std::string& bundleName() const noexcept { return m_bundleName; }
        const std::string& assetPath() const noexcept { return m_assetPath; }

        void LoadAsync(engine::AssetKind kind) override;
        void Caching(engine::AssetKind kind) override;
        bool isLoading() const override;

        // True when the step has finished.
        bool UpdateBundleRequest(const std::shared_ptr<AsyncBundleRequest>& request);
        bool UpdateAssetRequest();

        // Reads the asset-info table; false (with `error`) when the text is not such a table.
        static bool LoadFromJson(const std::string& json, std::string* error = nullptr);
        static void UpdateRequests();
        static void ClearRequests();

    protected:
        void Release() override;

    private:
        std::shared_ptr<engine::Asset> LoadFrom(const std::shared_ptr<platform::BundleArchive>& bundle,
                                                engine::AssetKind kind) const;
        std::string m_bundleName;
        std::string m_assetPath;
        engine::AssetKind m_assetType = engine::AssetKind::Any;
        // The asset step's pending load: the bundle it reads from.
        std::shared_ptr<platform::BundleArchive> m_pendingBundle;

        // Keyed by the record's address, so a record has at most one entry. The value shares
        // ownership of a record and its bundle request, which keeps both alive while the step
        // waits, even if the name table is emptied.
        static inline std::map<ManagedAssetFromBundle*,
                               std::pair<std::shared_ptr<ManagedAssetFromBundle>, std::shared_ptr<AsyncBundleRequest>>>
            s_dictBundleRequests;
        static inline std::map<ManagedAssetFromBundle*, std::shared_ptr<ManagedAssetFromBundle>> s_dictAssetRequests;
    };

    // Needs one step table only, since there is no bundle to wait for before the asset can be
    // requested.
    class ManagedAssetFromResource final : public ManagedAsset {
    public:
        ManagedAssetFromResource(std::string name, std::string resourceName);
        const std::string& resourceName() const noexcept { return m_resourceName; }

        void LoadAsync(engine::AssetKind kind) override;
        void Caching(engine::AssetKind kind) override;
        bool isLoading() const override;

        static std::shared_ptr<ManagedAssetFromResource> AddManagedResource(const std::string& resourceName,
                                                                            const std::string& managedName);
        static void UpdateRequests();
        static void ClearRequests();

    protected:
        void Release() override;

    private:
        std::string m_resourceName;
        static inline std::map<ManagedAssetFromResource*, std::pair<std::shared_ptr<ManagedAssetFromResource>,
                                                                    std::shared_ptr<engine::Resources::Request>>>
            s_dictResourceRequests;
    };

    AssetManager() = default;

    static void InitManager();
    static void ClearManager();
    void Initialize();
    void Clear();

    static STATUS currentStatus() { return s_currentStatus; }
    static const std::string& error() { return s_error; }
    static float downloadingAssetInfoProgress() { return s_downloadingAssetInfoProgress; }
    static bool isInitialized() { return s_currentStatus == STATUS::INITIALIZED; }
    static bool isError() { return s_currentStatus == STATUS::ERROR; }
    static const char* StatusName(STATUS s);

    template<class T> static std::shared_ptr<T> LoadAsset(const std::string& name);
    // Defined at the end of the header, where AssetRequest is complete.
    template<class T> static std::shared_ptr<AssetRequest<T>> LoadAssetAsync(const std::string& name);
    static engine::GameObject* CreateInstance(const std::string& name);
    template<class T> static T* CreateInstance(const std::string& name) {
        engine::GameObject* go = CreateInstance(name);
        return go ? go->GetComponent<T>() : nullptr;
    }
    static void Unload(const std::string& name);

    // Forgets the static state (tests, after engine::Engine::Reset()).
    static void ResetStatics();

protected:
    void OnAwake() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    engine::Routine CoInitialize();

    // Static, like the error text, so that requests can read the outcome of the start-up without
    // an instance of the manager.
    static inline STATUS s_currentStatus = STATUS::NONE;
    static inline std::string s_error;
    static inline float s_downloadingAssetInfoProgress = 0.f;
};

// ---------------------------------------------------------------- requests

class AsyncAssetRequest : public AsyncRequest {
public:
    // Fails and finishes at once, so a request type that does not override it leaves the list on
    // its first step instead of staying there.
    virtual void Update() {
        m_error = "Update() is failed. no asset";
        SetDone();
    }
    // The pass goes by index and reads the list size anew each time, so a request enlisted while
    // another one steps is itself stepped in the same pass.
    static void UpdateRequests() {
        UpdateLiveList(s_listAssetRequests, [](AsyncAssetRequest& r) { r.Update(); });
    }
    // Drops the list's references without finishing the requests: one still held by a caller keeps
    // its isDone() value and is no longer stepped from here.
    static void ClearRequests() { s_listAssetRequests.clear(); }
    static size_t pendingCount() { return s_listAssetRequests.size(); }

protected:
    static void Enlist(std::shared_ptr<AsyncAssetRequest> r) { s_listAssetRequests.push_back(std::move(r)); }

private:
    static inline std::vector<std::shared_ptr<AsyncAssetRequest>> s_listAssetRequests;
};

template<class T> class AssetRequest final : public AsyncAssetRequest {
public:
    explicit AssetRequest(std::string assetName) : m_reqAssetName(std::move(assetName)) {}

    // After a successful start-up the first Update runs here. If the record already holds its
    // object, that call finishes the request, so it is never enlisted and the caller can read
    // asset() in the same frame. After a failed start-up it comes back done, with the manager's
    // error in its text.
    static std::shared_ptr<AssetRequest> Create(const std::string& assetName) {
        auto r = std::make_shared<AssetRequest>(assetName);
        if (AssetManager::isInitialized()) {
            r->Update();
        } else if (AssetManager::isError()) {
            r->m_error = "new AssetRequest() is failed. reqAssetName = '" + assetName + "', " + AssetManager::error();
            r->SetDone();
        }
        if (!r->isDone()) Enlist(r);
        return r;
    }

    const std::string& reqAssetName() const noexcept { return m_reqAssetName; }
    const std::shared_ptr<AssetManager::ManagedAsset>& managedAsset() const noexcept { return m_managedAsset; }

    // Read from the record on each call, not kept in the request, so the result follows what the
    // record holds at that moment. It is null before the record is bound and when the held object
    // is not a T.
    std::shared_ptr<T> asset() const {
        if (!m_managedAsset) return nullptr;
        return std::dynamic_pointer_cast<T>(m_managedAsset->asset());
    }
    // Comes from the record, so a value stored with the setter does not show here. The
    // using-declaration below is needed because this override would otherwise hide that setter.
    float progress() const override { return m_managedAsset ? m_managedAsset->progress() : 0.f; }
    using AsyncRequest::progress;

    // The first effective call binds the record and starts its load; later calls only poll it.
    void Update() override {
        if (m_isDone) return;
        if (!m_managedAsset) {
            // The manager's error matters only until a record is bound; after that the record's
            // own error decides.
            if (AssetManager::isError()) {
                m_error = "first Update() is failed. reqAssetName = '" + m_reqAssetName + "', " + AssetManager::error();
                SetDone();
                return;
            }
            m_managedAsset = AssetManager::ManagedAsset::GetManagedAsset(m_reqAssetName);
            if (!m_managedAsset) {
                m_error = "first Update() is failed. reqAssetName = '" + m_reqAssetName + "'";
                SetDone();
                return;
            }
            // No return follows, so content that is already held ends the request in this same
            // call.
            m_managedAsset->LoadAsync(T::Kind);
        }
        // Tested before the held object, so a record with an error fails the request even if it
        // also holds something.
        if (!m_managedAsset->error().empty()) {
            m_error = "Update() is failed. reqAssetName = '" + m_reqAssetName + "', " + m_managedAsset->error();
            SetDone();
            return;
        }
        // The type is not checked here: an object held under another kind ends the request without
        // an error, and asset() then gives null.
        if (m_managedAsset->hasMemoryObject()) SetDone();
    }

private:
    std::string m_reqAssetName;
    std::shared_ptr<AssetManager::ManagedAsset> m_managedAsset;
};

// An empty name gives null silently, while a name without a record is logged. A failed load also
// gives null, so callers must test the result.
template<class T> std::shared_ptr<T> AssetManager::LoadAsset(const std::string& name) {
    if (name.empty()) return nullptr;
    auto record = ManagedAsset::GetManagedAsset(name);
    if (!record) {
        Debug::LogErrorFormat(
            "AssetManager.LoadAsset<{0}>( <color=#ff0000ff>'{1}'</color> ) - failed. not exist is asset!",
            TypeName<T>(), name);
        return nullptr;
    }
    return record->template Load<T>();
}

template<class T> std::shared_ptr<AssetRequest<T>> AssetManager::LoadAssetAsync(const std::string& name) {
    return AssetRequest<T>::Create(name);
}

} // namespace Tamri
