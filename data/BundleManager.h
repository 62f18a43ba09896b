#pragma once
// Asset bundles: the bundle manager reads its settings, works out the platform's bundle folder (in
// the assets folder or on a download server), reads the list of bundles shipped with the app, the
// platform manifest and the bundle info, pre-downloads the bundles marked for preloading into the
// version cache, and then answers bundle requests and synchronous loads and gives bundles back by
// reference count (ManagedBundle). Main thread only; downloads are polled once a frame.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/AsyncRequest.h"
#include "engine/Routine.h"
#include "framework/MonoSingleton.h"
#include "platform/Bundle.h"

namespace Tamri {

class AsyncBundleRequest;

struct BundleSettings {
    std::string downloadBaseUrl;
    int preDownloadCapacity = 0;
    bool loadFromStreamingAssets = false;

    static constexpr const char* RESOURCE_NAME = "Tamri.BundleSettings";
    // The built-in resource "Tamri.BundleSettings" (JSON); the run settings
    // "BUNDLE_DOWNLOAD_BASE_URL", "BUNDLE_PREDOWNLOAD_CAPACITY" and "BUNDLE_LOAD_FROM_STREAMING"
    // override it when present. Defaults without the resource; an unreadable resource also gives
    // the defaults.
    static BundleSettings Load();
};

class BundleManager : public MonoSingleton<BundleManager> {
public:
    enum class STATUS {
        NONE = 0,
        INITIALIZE_STARTED,
        LOADING_MANIFEST,
        LOADED_BUNDLEINFO,
        PREDOWNLOADING,
        INITIALIZED,
        ERROR
    };
    enum class PLATFROM { Standalones = 0, WebGL, Android, iOS, NONE };

    class IBundleListInfo {
    public:
        virtual ~IBundleListInfo() = default;
        virtual bool IsStreamingBundle(const std::string& bundleName) const = 0;
        virtual void Clear() = 0;
    };
    class BundleListInfo final : public IBundleListInfo {
    public:
        static constexpr const char* FILE_NAME = "BundleListInfo.txt";
        std::vector<std::string> streamingBundleList;
        bool hasList = false;
        bool IsStreamingBundle(const std::string& bundleName) const override;
        void Clear() override { streamingBundleList.clear(); }
        // None (with `error`) when the text is not such a record.
        static std::shared_ptr<BundleListInfo> FromJson(const std::string& json, std::string* error);
    };
    class StreamingOnlyBundleListInfo final : public IBundleListInfo {
    public:
        bool IsStreamingBundle(const std::string&) const override { return true; }
        void Clear() override {}
    };

    struct BundleInfo {
        static constexpr const char* FILE_NAME = "BundleInfo.txt";
        std::string name;
        bool preload = false;
        int64_t size = 0;
        uint32_t crc = 0;
        // Sets each record's name to its key; false for none.
        static bool PostLoadProcess(std::vector<std::pair<std::string, std::shared_ptr<BundleInfo>>>* table);
        // The records of a "BundleInfo.txt" text in its order, a null record as none; false (with
        // `error`) when the text is not such a table.
        static bool ParseTable(const std::string& text,
                               std::vector<std::pair<std::string, std::shared_ptr<BundleInfo>>>* table,
                               std::string* error);
    };

    class ManagedBundle : public std::enable_shared_from_this<ManagedBundle> {
    public:
        ManagedBundle(std::string bundleName, platform::Hash128 hash, std::string downloadUrl, std::string sha256 = {},
                      int64_t size = -1);

        const std::string& name() const noexcept { return m_bundleName; }
        const platform::Hash128& hash() const noexcept { return m_hash; }
        const std::shared_ptr<platform::BundleArchive>& assetBundle() const noexcept { return m_assetBundle; }
        const std::string& error() const noexcept { return m_error; }
        bool isLoadComplete() const noexcept { return m_isLoadComplete; }
        int referenceCount() const noexcept { return m_referenceCounter; }
        const std::string& downloadUrl() const noexcept { return m_downloadUrl; }
        // Every direct and indirect dependency in manifest order, gathered from the direct ones the
        // first time it is asked for and kept from then on.
        const std::vector<std::shared_ptr<ManagedBundle>>& dependencies() const;
        float downloadProgress() const;
        bool IsVersionCached();
        bool isDownloading() const noexcept { return static_cast<bool>(m_www); }

        bool SetDependencies(const std::vector<std::string>& names);
        void IncReferenceCounter();
        void DecReferenceCounter(int amount);
        void StartDownload();
        void StopDownload();
        void Unload();
        bool UpdateDownload();

        static bool Init(const std::shared_ptr<platform::BundleManifest>& manifest, const IBundleListInfo* listInfo);
        static std::shared_ptr<ManagedBundle> GetManagedBundle(const std::string& name);
        static std::shared_ptr<ManagedBundle> LoadBundleAsync(const std::string& name);
        static std::shared_ptr<ManagedBundle> LoadBundle(const std::string& name);
        static void UnloadBundle(const std::string& name, int counter);
        static void UpdateBundles();
        static void ClearBundles();
        static engine::Routine CoDownloadAllAsync(int capacity);
        static int downloadingCount() { return static_cast<int>(s_listLoadingBundle.size()); }
        static float downloadingProgress() { return s_downloadProgress; }
        static const std::vector<std::shared_ptr<ManagedBundle>>& table() { return s_table; }

    private:
        std::string m_bundleName;
        platform::Hash128 m_hash;
        std::shared_ptr<platform::BundleArchive> m_assetBundle;
        int m_referenceCounter = 0;
        std::string m_error;
        bool m_isLoadComplete = false;
        std::string m_downloadUrl;
        std::shared_ptr<platform::BundleDownload> m_www;
        // Gathered on first use (dependencies()); Init keeps only the direct ones, so that a long
        // chain of bundles costs its length, not its length squared.
        mutable std::vector<std::shared_ptr<ManagedBundle>> m_listDependencies;
        mutable bool m_dependenciesKnown = false;
        std::vector<std::shared_ptr<ManagedBundle>> m_directDependencies;
        size_t m_manifestIndex = 0; // place in the manifest's order
        std::string m_sha256;
        int64_t m_size = -1;

        static inline std::vector<std::shared_ptr<ManagedBundle>> s_table; // manifest order
        static inline std::unordered_map<std::string, std::shared_ptr<ManagedBundle>> s_dictManagedBundle;
        static inline std::vector<std::shared_ptr<ManagedBundle>> s_listLoadingBundle;
        static inline float s_downloadProgress = 0.f;
    };

    BundleManager() = default;

    static void InitManager(bool autoPredownload);
    static void ClearManager();
    void Initialize();
    void Clear();
    void SetError(const std::string& text);

    static STATUS currentStatus() { return s_currentStatus; }
    static const std::string& error() { return s_error; }
    static bool isInitialized() { return s_currentStatus == STATUS::INITIALIZED; }
    static bool isError() { return s_currentStatus == STATUS::ERROR; }
    static bool isReadyPredownload() { return s_currentStatus == STATUS::LOADED_BUNDLEINFO; }

    void StartPredownload() { m_bStartPredownload = true; }
    void DownloadAllBundles();

    static std::shared_ptr<AsyncBundleRequest> LoadBundleAsync(const std::string& bundleName);
    static std::shared_ptr<platform::BundleArchive> LoadBundle(const std::string& bundleName);
    static void UnloadBundle(const std::string& bundleName, int counter);

    static PLATFROM RuntimeBundlePlatform();
    static std::string PlatformName(PLATFROM p);
    static const std::string& customDownloadURL() { return s_customDownloadUrl; }
    static void customDownloadURL(const std::string& url) { s_customDownloadUrl = url; }
    static std::string CombineUrl(const std::string& a, const std::string& b) { return a + "/" + b; }
    static std::string GetDownloadUrl(const std::string& file) { return CombineUrl(s_downloadPlatformUrl, file); }
    static std::string GetStreamingUrl(const std::string& file, PLATFROM platform);
    // The app's streaming-assets folder: the assets folder.
    static std::string StreamingAssetsPath();
    // A bundle name that may become part of a path or an address: letters, digits, '_', '-' and
    // '.', not empty, no "..".
    static bool IsValidBundleName(const std::string& name);

    const BundleSettings& settings() const noexcept { return m_settings; }
    int curPreloadCount() const noexcept { return m_curPreloadCount; }
    int maxPreloadCount() const noexcept { return m_maxPreloadCount; }
    int64_t totalPreloadSize() const noexcept { return m_totalPreloadSize; }
    int64_t totalDownloadSize() const noexcept { return m_totalDownloadSize; }
    const std::vector<std::shared_ptr<AsyncBundleRequest>>* listPreloadRequests() const noexcept {
        return m_hasPreloadRequests ? &m_listPreloadRequests : nullptr;
    }
    const std::vector<std::string>& preloadBundles() const noexcept { return m_listPreloadBundles; }
    // The largest number of pre-download requests pending at once in this run (tests).
    int maxPendingPreloads() const noexcept { return m_maxPending; }

    // The bundle files that the start-up will read, when they are on this machine (the settings
    // resource, the list, the manifest and the bundle info): false with one line naming the file
    // that cannot be read or does not parse. Files on a server are not read here.
    static bool CheckLocalFiles(std::string* error);

    // Forgets the static state (tests, after engine::Engine::Reset()).
    static void ResetStatics();

protected:
    void OnAwake() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnQuit() override;

private:
    engine::Routine CoInitialize();
    engine::Routine CoLoadBundleManifest();
    engine::Routine CoLoadBundleInfo();
    engine::Routine CoPreLoadBundle();
    void RecursiveAddPreloadBundle(const std::string& name);
    void UpdatePreloadRequests();
    int capacity() const { return m_settings.preDownloadCapacity < 1 ? 1 : m_settings.preDownloadCapacity; }

    BundleSettings m_settings;
    PLATFROM m_currentPlatform = PLATFROM::NONE;
    std::shared_ptr<platform::BundleManifest> m_bundleManifest;
    bool m_bStartPredownload = false;
    std::unique_ptr<IBundleListInfo> m_bundleListInfo;
    std::vector<std::string> m_listPreloadBundles;
    bool m_hasPreloadList = false;
    std::unordered_set<std::string> m_listDependCheckedBundles;
    std::map<std::string, std::shared_ptr<BundleInfo>> m_bundleInfos;
    int m_curPreloadCount = 0;
    int m_maxPreloadCount = 0;
    int64_t m_totalPreloadSize = 0;
    int64_t m_totalDownloadSize = 0;
    std::vector<std::shared_ptr<AsyncBundleRequest>> m_listPreloadRequests;
    bool m_hasPreloadRequests = false;
    int m_maxPending = 0;

    static inline std::string s_downloadPlatformUrl;
    static inline std::string s_customDownloadUrl;
    static inline bool s_autoPredownload = true;
    static inline STATUS s_currentStatus = STATUS::NONE;
    static inline std::string s_error;
};

// The request of one bundle together with all its dependencies. The references it takes belong
// to its owner, who gives them back with BundleManager::UnloadBundle(name, 1).
class AsyncBundleRequest final : public AsyncRequest {
public:
    // `withDependencies` false: the bundle alone, for a caller that requests its dependencies
    // itself (the pre-download); it gives its reference back with DecReferenceCounter(1).
    explicit AsyncBundleRequest(const std::string& bundleName, bool withDependencies = true);
    // Makes the request and runs its construction steps (it may be done at once).
    static std::shared_ptr<AsyncBundleRequest> Create(const std::string& bundleName);

    const std::string& name() const noexcept { return m_bundleName; }
    std::shared_ptr<platform::BundleArchive> assetBundle() const;
    // The record this request took its references on; none before its first step or when the
    // name is unknown.
    const std::shared_ptr<BundleManager::ManagedBundle>& managedBundle() const noexcept { return m_managedBundle; }
    void Update();

    static void UpdateRequests();
    static void ClearRequests() { s_listBundleRequests.clear(); }
    static size_t pendingCount() { return s_listBundleRequests.size(); }

private:
    std::string m_bundleName;
    std::shared_ptr<BundleManager::ManagedBundle> m_managedBundle;
    bool m_withDependencies = true;
    static inline std::vector<std::shared_ptr<AsyncBundleRequest>> s_listBundleRequests;
};

} // namespace Tamri
