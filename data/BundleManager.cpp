/*
 * Starts the bundle system from its manifest and then opens and closes bundles by reference count.
 * A start-up routine reads the bundle list, the manifest and the info table in that order,
 * predownloads what is marked for it, and ends in INITIALIZED or ERROR. The manifest fills a
 * static table of ManagedBundle records, on which requests and direct loads take references: the
 * first reference opens or downloads a bundle, the last one given back closes it. Each frame steps
 * the downloads first and then the waiting requests, which read their result from the records.
 * References taken by a load are returned through UnloadBundle with a matching count.
 */
#include "data/BundleManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "data/ResourceText.h"
#include "engine/Json.h"
#include "engine/res/Resources.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "platform/Files.h"
#include "platform/Settings.h"

namespace Tamri {

namespace {
const StaticReset kResetBundleManager("BundleManager", &BundleManager::ResetStatics, StaticReset::Stage::Framework);
} // namespace

namespace {

// Steps a fetch once a frame until it ends.
engine::Routine WaitFetch(std::shared_ptr<platform::Fetch> f) {
    while (!f->Poll()) co_yield nullptr;
}

} // namespace

// ---------------------------------------------------------------- settings

BundleSettings BundleSettings::Load() {
    UseAssetsFolderForResources();
    // Values are layered: the member defaults, then the JSON resource, then the platform settings,
    // and a later layer wins. With preDownloadCapacity 4 in the resource and
    // BUNDLE_PREDOWNLOAD_CAPACITY set to 8, the result is 8.
    BundleSettings s;
    if (auto text = engine::Resources::Load<engine::TextAsset>(RESOURCE_NAME)) {
        auto j = engine::json::Parse(text->text());
        if (j.is_object()) {
            // Each member is taken only if it has the expected type; otherwise the value from the
            // layer before stays, with no error.
            if (j.contains("downloadBaseUrl") && j["downloadBaseUrl"].is_string())
                s.downloadBaseUrl = j["downloadBaseUrl"].get<std::string>();
            if (j.contains("preDownloadCapacity") && j["preDownloadCapacity"].is_number_integer())
                s.preDownloadCapacity = j["preDownloadCapacity"].get<int>();
            if (j.contains("loadFromStreamingAssets") && j["loadFromStreamingAssets"].is_boolean())
                s.loadFromStreamingAssets = j["loadFromStreamingAssets"].get<bool>();
        } else {
            Debug::LogError("BundleSettings.Load() - the settings resource is not a JSON object.");
        }
    }
    // Has() is asked first so that an absent setting does not replace the value read from the
    // resource.
    if (platform::Settings::Has("BUNDLE_DOWNLOAD_BASE_URL"))
        s.downloadBaseUrl = platform::Settings::GetString("BUNDLE_DOWNLOAD_BASE_URL");
    if (platform::Settings::Has("BUNDLE_PREDOWNLOAD_CAPACITY"))
        s.preDownloadCapacity = static_cast<int>(platform::Settings::GetInt("BUNDLE_PREDOWNLOAD_CAPACITY"));
    if (platform::Settings::Has("BUNDLE_LOAD_FROM_STREAMING"))
        s.loadFromStreamingAssets = platform::Settings::GetBool("BUNDLE_LOAD_FROM_STREAMING");
    return s;
}

// ---------------------------------------------------------------- list and info records

bool BundleManager::BundleListInfo::IsStreamingBundle(const std::string& bundleName) const {
    // Without a list no bundle counts as a streaming one. The match is on the whole name and is
    // case-sensitive.
    return hasList &&
           std::find(streamingBundleList.begin(), streamingBundleList.end(), bundleName) != streamingBundleList.end();
}

// A missing or null list is accepted and leaves hasList false, so an empty object is valid. A
// wrong type anywhere rejects the whole text: a list holding "a" and 1 gives null with an error,
// not a list of one.
std::shared_ptr<BundleManager::BundleListInfo> BundleManager::BundleListInfo::FromJson(const std::string& json,
                                                                                       std::string* error) {
    auto j = engine::json::Parse(json);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = "not a JSON object";
        return nullptr;
    }
    auto info = std::make_shared<BundleListInfo>();
    if (j.contains("streamingBundleList") && !j["streamingBundleList"].is_null()) {
        if (!j["streamingBundleList"].is_array()) {
            if (error) *error = "streamingBundleList is not a list";
            return nullptr;
        }
        info->hasList = true;
        for (auto& n : j["streamingBundleList"]) {
            if (!n.is_string()) {
                if (error) *error = "streamingBundleList holds a non-text entry";
                return nullptr;
            }
            info->streamingBundleList.push_back(n.get<std::string>());
        }
    }
    return info;
}

// The key replaces whatever name the record carried. Null records are legal in the table and are
// passed over.
bool BundleManager::BundleInfo::PostLoadProcess(
    std::vector<std::pair<std::string, std::shared_ptr<BundleInfo>>>* table) {
    if (!table) return false;
    for (auto& [k, v] : *table)
        if (v) v->name = k;
    return true;
}

// The table is cleared first and filled row by row, so after a failure it may hold the rows before
// the bad one. Use it only when the result is true.
bool BundleManager::BundleInfo::ParseTable(const std::string& text,
                                           std::vector<std::pair<std::string, std::shared_ptr<BundleInfo>>>* table,
                                           std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    table->clear();
    std::vector<std::string> order;
    // The keys come back separately in text order, because a nlohmann::json object iterates them
    // sorted. The order matters later: the preload list is built by following it.
    const auto j = platform::ParseRecordsInOrder(text, "", order);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    table->reserve(order.size());
    for (const std::string& key : order) {
        const nlohmann::json& v = *j.find(key);
        if (v.is_null()) {
            // A null value is kept as a row without a record; it is not a failure.
            table->emplace_back(key, nullptr);
            continue;
        }
        auto info = std::make_shared<BundleInfo>();
        // Every member is type-checked before it is read, because get() throws on a mismatch. A
        // size of 1.5 is therefore a bad record, while an absent member just keeps its default.
        const bool ok = v.is_object() && (!v.contains("preload") || v["preload"].is_boolean()) &&
                        (!v.contains("size") || v["size"].is_number_integer()) &&
                        (!v.contains("crc") || v["crc"].is_number_unsigned() || v["crc"].is_number_integer()) &&
                        (!v.contains("name") || v["name"].is_string() || v["name"].is_null());
        if (!ok) return fail("bad record '" + key + "'");
        if (v.contains("preload")) info->preload = v["preload"].get<bool>();
        if (v.contains("size")) info->size = v["size"].get<int64_t>();
        // Read as a signed 64-bit number and cut to 32 bits, so a checksum written as a signed
        // value is accepted too: -1 becomes 4294967295.
        if (v.contains("crc")) info->crc = static_cast<uint32_t>(v["crc"].get<int64_t>());
        if (v.contains("name") && v["name"].is_string()) info->name = v["name"].get<std::string>();
        table->emplace_back(key, info);
    }
    return true;
}

// ---------------------------------------------------------------- managed bundle

BundleManager::ManagedBundle::ManagedBundle(std::string bundleName, platform::Hash128 hash, std::string downloadUrl,
                                            std::string sha256, int64_t size)
    : m_bundleName(std::move(bundleName)),
      m_hash(hash),
      m_downloadUrl(std::move(downloadUrl)),
      m_sha256(std::move(sha256)),
      m_size(size) {}

// An open archive counts as 1 and a running download gives its own figure. A record that is closed
// reports 0, even if its download once completed.
float BundleManager::ManagedBundle::downloadProgress() const {
    if (m_assetBundle) return 1.f;
    if (m_www) return m_www->progress();
    return 0.f;
}

// More than a query: finding the version in the cache also sets m_isLoadComplete, which is what
// lets LoadBundle open the bundle without an earlier download in this run. The flag is not cleared
// here when the version is absent.
bool BundleManager::ManagedBundle::IsVersionCached() {
    if (platform::BundleCache::IsCached(m_downloadUrl, m_hash)) {
        m_isLoadComplete = true;
        return true;
    }
    return false;
}

// Fixes the list from outside: once m_dependenciesKnown is set, dependencies() returns these
// records and does not walk the direct ones.
bool BundleManager::ManagedBundle::SetDependencies(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        auto it = s_dictManagedBundle.find(n);
        if (it == s_dictManagedBundle.end()) {
            Debug::LogErrorFormat("SetDependencies of '{0}' is failed. '{1}' is not exist", m_bundleName, n);
            return false;
        }
        m_listDependencies.push_back(it->second);
    }
    m_dependenciesKnown = true;
    return true;
}

// Gives the direct and indirect dependencies without the bundle itself, worked out on the first
// call and then reused. If A needs B and B needs C, the walk from A collects B and then C; with
// manifest positions C 0, B 1 and A 2, the sort turns that into C, B. The returned reference is to
// the stored list, which ClearBundles empties.
const std::vector<std::shared_ptr<BundleManager::ManagedBundle>>& BundleManager::ManagedBundle::dependencies() const {
    if (m_dependenciesKnown) return m_listDependencies;
    m_dependenciesKnown = true;
    // A walk over the direct dependencies with a list still to visit (a chain may be long, and a
    // cycle is cut at the first record seen twice), then put in manifest order.
    std::unordered_set<const ManagedBundle*> seen{this};
    std::vector<const ManagedBundle*> pending{this};
    std::vector<std::shared_ptr<ManagedBundle>>& all = m_listDependencies;
    while (!pending.empty()) {
        const ManagedBundle* b = pending.back();
        pending.pop_back();
        for (const auto& d : b->m_directDependencies)
            if (seen.insert(d.get()).second) {
                all.push_back(d);
                pending.push_back(d.get());
            }
    }
    std::sort(all.begin(), all.end(),
              [](const auto& x, const auto& y) { return x->m_manifestIndex < y->m_manifestIndex; });
    return m_listDependencies;
}

// Only the step up from zero starts a download; further references share the archive or the
// download already under way.
void BundleManager::ManagedBundle::IncReferenceCounter() {
    const int before = m_referenceCounter;
    ++m_referenceCounter;
    if (before <= 0) StartDownload();
}

// Giving back at zero does nothing, and the count never stays below zero. With 2 references, an
// amount of 1 leaves the bundle open, while an amount of 5 gives -3, which is set to 0 and closes
// it. A running download is dropped as well, since nobody waits for it any more.
void BundleManager::ManagedBundle::DecReferenceCounter(int amount) {
    if (m_referenceCounter == 0) return;
    m_referenceCounter -= amount;
    if (m_referenceCounter > 0) return;
    m_referenceCounter = 0;
    StopDownload();
    Unload();
}

void BundleManager::ManagedBundle::StartDownload() {
    // A record that failed earlier starts afresh; otherwise the next request would read the old
    // error and end at once.
    m_error.clear();
    const bool cached = platform::BundleCache::IsCached(m_downloadUrl, m_hash);
    if (cached) m_isLoadComplete = true;
    platform::BundleDownload::Expect expect{m_hash, m_sha256, m_size};
    m_www = platform::BundleDownload::Start(m_downloadUrl, expect, m_bundleName);
    if (!cached || !m_www->isDone()) {
        // Not cached, or the cached copy turned out damaged and is fetched again.
        m_isLoadComplete = false;
        // The list shares ownership of the record until the download ends or is stopped.
        // shared_from_this() throws on a record that no shared_ptr owns, so records must be
        // created with make_shared, as Init does.
        s_listLoadingBundle.push_back(shared_from_this());
        return;
    }
    // A cached copy is opened within this call, so the archive is available as soon as the first
    // reference is taken. If it fails to open, m_error is set while m_isLoadComplete stays true,
    // so readers must look at the error first.
    m_assetBundle = m_www->assetBundle();
    if (!m_assetBundle) m_error = m_www->error();
    m_www->Dispose();
    m_www.reset();
}

// True only in the call in which the download ends; false both while it runs and when there is
// none. m_isLoadComplete then means "ended", not "succeeded": it is set after a failure too.
bool BundleManager::ManagedBundle::UpdateDownload() {
    if (!m_www || !m_www->Poll()) return false;
    if (!m_www->error().empty()) {
        m_error = m_www->error();
    } else {
        m_assetBundle = m_www->assetBundle();
        // Covers a download that ended without an error but also without an archive, so the record
        // never ends with neither of the two.
        if (!m_assetBundle)
            m_error = "Unknown error : url = '" + m_downloadUrl + "', hash = '" + m_hash.ToString() + "'";
    }
    m_www->Dispose();
    m_www.reset();
    m_isLoadComplete = true;
    return true;
}

// Can be called when nothing is loading. ClearBundles depends on the removal from the list: its
// loop stops the front record until the list is empty.
void BundleManager::ManagedBundle::StopDownload() {
    auto& list = s_listLoadingBundle;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& b) { return b.get() == this; }), list.end());
    if (m_www) {
        m_www->Dispose();
        m_www.reset();
    }
}

// Closes the archive whatever the count was. m_isLoadComplete is left alone, so a bundle that was
// downloaded once can be opened again through LoadBundle.
void BundleManager::ManagedBundle::Unload() {
    m_referenceCounter = 0;
    if (m_assetBundle) {
        m_assetBundle->Close();
        m_assetBundle.reset();
    }
}

// Works in two passes: all records are made first, so that a dependency can be found even when the
// manifest lists it after the bundle that needs it. On false the tables may be partly filled;
// CoLoadBundleManifest then puts the manager into ERROR.
bool BundleManager::ManagedBundle::Init(const std::shared_ptr<platform::BundleManifest>& manifest,
                                        const IBundleListInfo* listInfo) {
    ClearBundles();
    if (!manifest) return false;
    for (const std::string& name : manifest->GetAllAssetBundles()) {
        // The name becomes the last part of a path or URL just below, so it must not contain
        // separators or a step to a parent folder.
        if (!IsValidBundleName(name)) {
            Debug::LogErrorFormat("ManagedBundle.Init() is failed. '{0}' is not a valid bundle name.", name);
            return false;
        }
        // Bundles on the streaming list are read from the local assets folder, the others from the
        // download address. That is why the bundle list has to be known before the manifest is
        // processed.
        const std::string url = (listInfo && listInfo->IsStreamingBundle(name))
                                    ? GetStreamingUrl(name, RuntimeBundlePlatform())
                                    : GetDownloadUrl(name);
        const auto* info = manifest->Get(name);
        auto record = std::make_shared<ManagedBundle>(name, manifest->GetAssetBundleHash(name), url,
                                                      info ? info->sha256 : std::string(), info ? info->size : -1);
        auto known = s_dictManagedBundle.find(name);
        if (known == s_dictManagedBundle.end()) {
            // The position in s_table: the first new name gets 0, the next 1. dependencies() sorts
            // by this number.
            record->m_manifestIndex = s_table.size();
            s_table.push_back(record);
        } else {
            record->m_manifestIndex = known->second->m_manifestIndex;
        }
        s_dictManagedBundle[name] = record;
    }
    // Only the direct dependencies are looked up here: the indirect ones are direct dependencies of
    // other records, so a name missing anywhere in a bundle's dependencies is found all the same.
    for (auto& record : s_table) {
        const auto* info = manifest->Get(record->m_bundleName);
        if (!info) continue;
        for (const std::string& n : info->dependencies) {
            // A bundle that names itself is tolerated, and the entry is left out.
            if (n == record->m_bundleName) continue;
            auto it = s_dictManagedBundle.find(n);
            // One unknown name fails the whole set-up, so the walk in dependencies() can follow
            // its pointers without testing them.
            if (it == s_dictManagedBundle.end()) {
                Debug::LogErrorFormat("SetDependencies of '{0}' is failed. '{1}' is not exist", record->m_bundleName,
                                      n);
                return false;
            }
            record->m_directDependencies.push_back(it->second);
        }
    }
    return true;
}

std::shared_ptr<BundleManager::ManagedBundle> BundleManager::ManagedBundle::GetManagedBundle(const std::string& name) {
    auto it = s_dictManagedBundle.find(name);
    return it == s_dictManagedBundle.end() ? nullptr : it->second;
}

// Takes one reference on the bundle and one on each of its dependencies, direct or indirect. With
// dependencies C and B, loading A raises three counters, and UnloadBundle lowers the same three.
// An unknown name changes no counter.
std::shared_ptr<BundleManager::ManagedBundle> BundleManager::ManagedBundle::LoadBundleAsync(const std::string& name) {
    auto record = GetManagedBundle(name);
    if (!record) {
        Debug::LogErrorFormat("LoadBundleAsync() is failed. '{0}' is not exist bundle.", name);
        return nullptr;
    }
    for (auto& d : record->dependencies()) d->IncReferenceCounter();
    record->IncReferenceCounter();
    return record;
}

// Never waits for a download: the bundle and all its dependencies must have completed one, or have
// been found in the cache. Everything is checked before the first counter is raised, so a refused
// call leaves the counts as they were.
std::shared_ptr<BundleManager::ManagedBundle> BundleManager::ManagedBundle::LoadBundle(const std::string& name) {
    auto record = GetManagedBundle(name);
    if (!record) {
        Debug::LogErrorFormat("LoadBundle() is failed. '{0}' is not exist bundle.", name);
        return nullptr;
    }
    bool complete = record->m_isLoadComplete;
    for (auto& d : record->dependencies()) complete = complete && d->m_isLoadComplete;
    if (!complete) {
        Debug::LogErrorFormat("LoadBundle() is failed. '{0}' is not loaded yet.", name);
        return nullptr;
    }
    for (auto& d : record->dependencies()) d->IncReferenceCounter();
    record->IncReferenceCounter();
    return record;
}

// The counterpart of both loads. The counter gives back several loads in one call: after two loads
// of a bundle, a counter of 2 releases it and its dependencies completely. Unknown names are
// ignored.
void BundleManager::ManagedBundle::UnloadBundle(const std::string& name, int counter) {
    auto record = GetManagedBundle(name);
    if (!record) return;
    for (auto& d : record->dependencies()) d->DecReferenceCounter(counter);
    record->DecReferenceCounter(counter);
}

void BundleManager::ManagedBundle::UpdateBundles() {
    float sum = 0.f;
    size_t i = 0;
    while (i < s_listLoadingBundle.size()) {
        auto record = s_listLoadingBundle[i];
        if (record->UpdateDownload()) {
            // The entry is compared again before it is erased, so that only the record just
            // stepped can be removed, even if the list changed meanwhile. The index stays, because
            // the next entry has moved into its place.
            if (i < s_listLoadingBundle.size() && s_listLoadingBundle[i] == record)
                s_listLoadingBundle.erase(s_listLoadingBundle.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            sum += record->m_www ? record->m_www->progress() : 0.f;
            ++i;
        }
    }
    s_downloadProgress = s_listLoadingBundle.empty() ? 1.f : sum / static_cast<float>(s_listLoadingBundle.size());
}

// Stops the downloads first, then closes the archives, then forgets the records. A record still
// held by a request survives, but closed and without references.
void BundleManager::ManagedBundle::ClearBundles() {
    while (!s_listLoadingBundle.empty()) s_listLoadingBundle.front()->StopDownload();
    for (auto& record : s_table) {
        record->Unload();
        // Records hold shared pointers to each other, so a dependency cycle would keep them alive
        // for good if these lists were not emptied.
        record->m_listDependencies.clear();
        record->m_directDependencies.clear();
        record->m_dependenciesKnown = false;
    }
    s_table.clear();
    s_dictManagedBundle.clear();
    s_downloadProgress = 0.f;
}

// Fetches into the cache every bundle that is not there yet, with at most `capacity` references
// held at a time. With capacity 2 and three missing bundles, two start at once and the third waits
// until one of them has ended.
engine::Routine BundleManager::ManagedBundle::CoDownloadAllAsync(int capacity) {
    // With 0 the wait below would never end, because an empty list already satisfies the size
    // test.
    if (capacity < 1) capacity = 1;
    std::vector<std::shared_ptr<ManagedBundle>> list;
    list.reserve(static_cast<size_t>(capacity));
    // Runs from the back so that an erase does not shift entries still to be looked at. Failed
    // downloads are released as well, since they are marked complete too; the routine does not
    // report them.
    auto releaseComplete = [&list] {
        for (size_t k = list.size(); k-- > 0;) {
            if (list[k]->m_isLoadComplete) {
                list[k]->DecReferenceCounter(1);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
    };
    // A copy, because the routine is suspended between frames and s_table may be emptied in that
    // time. It also keeps the records alive until the loop is through.
    const auto records = s_table;
    for (auto& record : records) {
        while (static_cast<int>(list.size()) >= capacity) {
            releaseComplete();
            co_yield nullptr;
        }
        // Cached bundles take no reference and no place in the window.
        if (record->IsVersionCached()) continue;
        record->IncReferenceCounter();
        list.push_back(record);
    }
    while (!list.empty()) {
        releaseComplete();
        if (list.empty()) break;
        co_yield nullptr;
    }
}

// ---------------------------------------------------------------- manager

void BundleManager::InitManager(bool autoPredownload) {
    // Stored before Initialize runs, because that copies it into m_bStartPredownload.
    s_autoPredownload = autoPredownload;
    if (auto* m = Instance()) m->Initialize();
}

void BundleManager::ClearManager() {
    if (IsInstantiated())
        if (auto* m = Instance()) m->Clear();
}

// Starts only from NONE, so InitManager and OnStart may both call it and the second call does
// nothing. After an error, Clear() has to set the status back before a new start is possible.
void BundleManager::Initialize() {
    if (s_currentStatus != STATUS::NONE) return;
    s_currentStatus = STATUS::INITIALIZE_STARTED;
    m_bStartPredownload = s_autoPredownload;
    StartRoutine(CoInitialize());
}

// Routines are stopped first, so that no suspended start-up step resumes on emptied state.
// References held by preload requests need no separate return, since ClearBundles sets each record
// in the table to zero. The status is NONE again, so Initialize can run anew.
void BundleManager::Clear() {
    StopAllRoutines();
    s_currentStatus = STATUS::NONE;
    m_bundleManifest.reset();
    if (m_bundleListInfo) m_bundleListInfo->Clear();
    m_bundleListInfo.reset();
    m_listPreloadBundles.clear();
    m_hasPreloadList = false;
    m_listDependCheckedBundles.clear();
    s_error.clear();
    m_bStartPredownload = false;
    m_listPreloadRequests.clear();
    m_hasPreloadRequests = false;
    AsyncBundleRequest::ClearRequests();
    ManagedBundle::ClearBundles();
}

// Stops no routine by itself: the start-up routines read the status after each step and leave when
// it is ERROR.
void BundleManager::SetError(const std::string& text) {
    s_error = text;
    s_currentStatus = STATUS::ERROR;
    Debug::LogError(text);
}

// The routine belongs to this manager, so StopAllRoutines in Clear() ends it as well.
void BundleManager::DownloadAllBundles() { StartRoutine(ManagedBundle::CoDownloadAllAsync(capacity())); }

std::shared_ptr<AsyncBundleRequest> BundleManager::LoadBundleAsync(const std::string& bundleName) {
    return AsyncBundleRequest::Create(bundleName);
}

std::shared_ptr<platform::BundleArchive> BundleManager::LoadBundle(const std::string& bundleName) {
    auto record = ManagedBundle::LoadBundle(bundleName);
    return record ? record->assetBundle() : nullptr;
}

void BundleManager::UnloadBundle(const std::string& bundleName, int counter) {
    ManagedBundle::UnloadBundle(bundleName, counter);
}

BundleManager::PLATFROM BundleManager::RuntimeBundlePlatform() {
    // The desktop player of this program.
    return PLATFROM::Standalones;
}

std::string BundleManager::PlatformName(PLATFROM p) {
    switch (p) {
    case PLATFROM::Standalones: return "Standalones";
    case PLATFROM::WebGL: return "WebGL";
    case PLATFROM::Android: return "Android";
    case PLATFROM::iOS: return "iOS";
    case PLATFROM::NONE: return "NONE";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new platform is not handled.
    return "NONE";
}

std::string BundleManager::StreamingAssetsPath() { return platform::Files::AssetsDir(); }

// For the file "ui" on the desktop this gives the assets folder followed by
// "/Tamri/AssetBundles/Standalones/ui".
std::string BundleManager::GetStreamingUrl(const std::string& file, PLATFROM platform) {
    return StreamingAssetsPath() + "/Tamri/AssetBundles/" + PlatformName(platform) + "/" + file;
}

// Letters, digits, '_', '-' and '.' are allowed, but not two dots in a row. "ui_main-1.2" passes;
// "", ".", "a/b" and "a..b" do not. Init and CheckLocalFiles both apply this test to the
// manifest's names.
bool BundleManager::IsValidBundleName(const std::string& name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

void BundleManager::OnAwake() {
    m_settings = BundleSettings::Load();
    m_currentPlatform = RuntimeBundlePlatform();
    const std::string p = PlatformName(m_currentPlatform);
    // The streaming folder comes first, then the custom address, then the address from the
    // settings. The custom address is used as it stands, while the other two have the platform
    // name added. CheckLocalFiles repeats this choice, so the two must be changed together.
    if (m_settings.loadFromStreamingAssets) s_downloadPlatformUrl = StreamingAssetsPath() + "/Tamri/AssetBundles/" + p;
    else if (!s_customDownloadUrl.empty()) s_downloadPlatformUrl = s_customDownloadUrl;
    else s_downloadPlatformUrl = m_settings.downloadBaseUrl + "/" + p;
}

void BundleManager::OnStart() { Initialize(); }

// Downloads are stepped before requests, so a request sees a finished bundle in the same frame.
// Requests wait during start-up because the records may not exist yet. They are stepped in ERROR
// too, so that they end with an error and release whoever waits for them.
void BundleManager::OnUpdate() {
    ManagedBundle::UpdateBundles();
    if (s_currentStatus == STATUS::INITIALIZED || s_currentStatus == STATUS::ERROR)
        AsyncBundleRequest::UpdateRequests();
}

void BundleManager::OnQuit() {}

// Each nested step reports failure through the status alone, so the status must be tested after
// each one before going on.
engine::Routine BundleManager::CoInitialize() {
    while (!platform::BundleCache::ready()) co_yield nullptr;
    s_currentStatus = STATUS::LOADING_MANIFEST;
    co_yield CoLoadBundleManifest();
    if (s_currentStatus == STATUS::ERROR) co_return;
    co_yield CoLoadBundleInfo();
    if (s_currentStatus == STATUS::ERROR) co_return;
    // With nothing to fetch, the wait for m_bStartPredownload is skipped as well.
    if (!m_hasPreloadList || m_listPreloadBundles.empty()) {
        s_currentStatus = STATUS::INITIALIZED;
        co_return;
    }
    // The routine stays in this status until m_bStartPredownload is true. Initialize sets it from
    // s_autoPredownload, so after InitManager(false) the flag has to be raised separately.
    s_currentStatus = STATUS::LOADED_BUNDLEINFO;
    while (!m_bStartPredownload) co_yield nullptr;
    s_currentStatus = STATUS::PREDOWNLOADING;
    co_yield CoPreLoadBundle();
    // A failed predownload has already set ERROR, which must not be overwritten here.
    if (s_currentStatus != STATUS::ERROR) s_currentStatus = STATUS::INITIALIZED;
}

// The bundle list is settled before the manifest, because ManagedBundle::Init needs it to choose
// each bundle's address.
engine::Routine BundleManager::CoLoadBundleManifest() {
    Debug::LogFormat("BundleManager.CoLoadBundleManifest()  : m_settings.loadFromStreamingAssets = {0}",
                     m_settings.loadFromStreamingAssets ? "True" : "False");
    if (m_settings.loadFromStreamingAssets) {
        m_bundleListInfo = std::make_unique<StreamingOnlyBundleListInfo>();
    } else {
        const std::string url = GetDownloadUrl(BundleListInfo::FILE_NAME);
        auto fetch = platform::Fetch::Start(url);
        co_yield WaitFetch(fetch);
        if (!fetch->error().empty()) {
            SetError(fetch->error());
            co_return;
        }
        // An empty list file is accepted and leaves m_bundleListInfo unset, so all bundles are
        // then taken from the download address.
        if (!fetch->bytes().empty()) {
            std::string why;
            auto info = BundleListInfo::FromJson(fetch->bytes(), &why);
            if (!info) {
                SetError("failed read bundleListInfo - " + url + " : " + why);
                co_return;
            }
            m_bundleListInfo = std::make_unique<BundleListInfo>(std::move(*info));
        }
    }
    const std::string manifestUrl = GetDownloadUrl(PlatformName(m_currentPlatform));
    auto fetch = platform::Fetch::Start(manifestUrl);
    co_yield WaitFetch(fetch);
    if (!fetch->error().empty()) {
        SetError(fetch->error());
        co_return;
    }
    auto archive = platform::BundleArchive::Parse(fetch->bytes());
    if (!archive) {
        SetError("failed download manifest - " + manifestUrl);
        co_return;
    }
    const std::string* manifestText = archive->Find(platform::BundleManifest::ENTRY_NAME);
    std::string why;
    auto manifest = manifestText ? platform::BundleManifest::Parse(*manifestText, &why) : nullptr;
    if (!manifest) {
        SetError("failed load manifest - " + manifestUrl);
    } else if (!ManagedBundle::Init(manifest, m_bundleListInfo.get())) {
        SetError("failed init manifest - " + manifestUrl);
    } else {
        // Published only after Init has succeeded, so a stored manifest has matching records.
        m_bundleManifest = manifest;
    }
    // Closed last, because manifestText points into the archive and is read by the parse above.
    archive->Close();
}

// Needs the records made from the manifest, because rows are matched against them. It adds up the
// download sizes and builds the preload list.
engine::Routine BundleManager::CoLoadBundleInfo() {
    const std::string url = GetDownloadUrl(BundleInfo::FILE_NAME);
    auto fetch = platform::Fetch::Start(url);
    co_yield WaitFetch(fetch);
    if (!fetch->error().empty()) {
        SetError(fetch->error());
        co_return;
    }
    // Unlike the bundle list, an empty info file is an error.
    if (fetch->bytes().empty()) {
        SetError("failed download bundleInfo - " + url);
        co_return;
    }
    // name -> info, in the text's order; a null info is kept as none and skipped below.
    std::vector<std::pair<std::string, std::shared_ptr<BundleInfo>>> table;
    if (std::string why; !BundleInfo::ParseTable(fetch->bytes(), &table, &why)) {
        SetError("failed read bundleInfo - " + url + " : " + why);
        co_return;
    }
    m_bundleInfos.clear();
    m_totalDownloadSize = 0;
    m_listPreloadBundles.clear();
    m_listPreloadBundles.reserve(table.size());
    m_hasPreloadList = true;
    m_listDependCheckedBundles.clear();
    m_listDependCheckedBundles.reserve(table.size());
    for (auto& [name, info] : table) {
        if (!info) continue;
        auto record = ManagedBundle::GetManagedBundle(name);
        // A row for a bundle that the manifest does not list is ignored.
        if (!record) continue;
        m_bundleInfos[name] = info;
        const bool streaming = m_bundleListInfo && m_bundleListInfo->IsStreamingBundle(name);
        if (!streaming) {
            // Only bundles that still have to come over the download address count towards the
            // total; streaming and cached ones do not.
            if (!record->IsVersionCached()) m_totalDownloadSize += info->size;
        }
        if (info->preload) RecursiveAddPreloadBundle(name);
    }
    // The names kept move up in one pass over the list.
    m_totalPreloadSize = 0;
    // With a, b and c in the list and b cached, a stays in slot 0, b is passed over and c moves to
    // slot 1. kept ends at 2, and the resize leaves a, c.
    size_t kept = 0;
    for (size_t i = 0; i < m_listPreloadBundles.size(); ++i) {
        const std::string& name = m_listPreloadBundles[i];
        auto record = ManagedBundle::GetManagedBundle(name);
        if (!record || record->IsVersionCached()) continue;
        const bool streaming = m_bundleListInfo && m_bundleListInfo->IsStreamingBundle(name);
        if (!streaming) {
            auto it = m_bundleInfos.find(name);
            // A dependency can be on the list without a usable row of its own. It is still
            // fetched, but its size is missing from the total.
            if (it == m_bundleInfos.end()) Debug::LogErrorFormat("Can't find '{0}' bundle. wrong bundle info.", name);
            else m_totalPreloadSize += it->second->size;
        }
        // The test avoids moving a string onto itself, which could leave its content unspecified.
        if (kept != i) m_listPreloadBundles[kept] = std::move(m_listPreloadBundles[i]);
        ++kept;
    }
    m_listPreloadBundles.resize(kept);
}

void BundleManager::RecursiveAddPreloadBundle(const std::string& name) {
    // Depth first with a stack of its own (a manifest may chain any number of bundles): each name
    // is visited once, and listed once all its direct dependencies have been, so every dependency
    // comes before the bundles that need it.
    if (!m_listDependCheckedBundles.insert(name).second) return;
    // Holds pointers only: the names and lists belong to the caller and the manifest, and both
    // outlive the walk.
    struct Step {
        const std::string* name;
        const std::vector<std::string>* dependencies; // none when the manifest does not list it
        size_t next = 0;
    };
    auto step = [this](const std::string& n) {
        const auto* info = m_bundleManifest ? m_bundleManifest->Get(n) : nullptr;
        return Step{&n, info ? &info->dependencies : nullptr};
    };
    std::vector<Step> stack{step(name)};
    while (!stack.empty()) {
        Step& top = stack.back();
        if (top.dependencies && top.next < top.dependencies->size()) {
            // The index is advanced before the push, because the push may reallocate the stack and
            // leave `top` dangling. `d` lies in the manifest and is not affected.
            const std::string& d = (*top.dependencies)[top.next++];
            // Marked on entry, not when listed, so a cycle in the manifest ends here instead of
            // going round for ever.
            if (m_listDependCheckedBundles.insert(d).second) stack.push_back(step(d));
            continue;
        }
        // If A needs B and C, and B needs C, the stack grows to A, B, C. C is listed first, then
        // B; A finds C already visited and comes last, giving C, B, A.
        m_listPreloadBundles.push_back(*top.name);
        stack.pop_back();
    }
}

// Keeps a window of at most `cap` requests. These are not on the shared request list, so
// UpdatePreloadRequests has to step them.
engine::Routine BundleManager::CoPreLoadBundle() {
    const int cap = capacity();
    m_curPreloadCount = 0;
    m_maxPreloadCount = static_cast<int>(m_listPreloadBundles.size());
    m_listPreloadRequests.clear();
    m_listPreloadRequests.reserve(static_cast<size_t>(cap));
    m_hasPreloadRequests = true;
    // The list holds every dependency of its bundles, before them: each request fetches its own
    // bundle only, and gives its reference back as soon as the bundle is in the cache
    // (UpdatePreloadRequests). A long chain thus costs its length, and no more than `cap` bundles
    // are open at once. On a failure the references still taken are given back, so that a later
    // request starts a fresh download instead of meeting the old error.
    auto giveBack = [this] {
        // A request that was not stepped before the failure has no record and holds no reference,
        // hence the test.
        for (auto& r : m_listPreloadRequests)
            if (r->managedBundle()) r->managedBundle()->DecReferenceCounter(1);
    };
    const auto names = m_listPreloadBundles;
    for (const std::string& name : names) {
        // false leaves out the dependencies, which stand earlier in the list as names of their
        // own.
        auto r = std::make_shared<AsyncBundleRequest>(name, false);
        m_listPreloadRequests.push_back(r);
        ++m_curPreloadCount;
        m_maxPending = std::max(m_maxPending, static_cast<int>(m_listPreloadRequests.size()));
        // The new request gets its first step here only when the window is full; with fewer, it
        // waits for a later pass. The loop ends once a finished request has made room.
        while (static_cast<int>(m_listPreloadRequests.size()) >= cap) {
            UpdatePreloadRequests();
            if (s_currentStatus == STATUS::ERROR) {
                giveBack();
                m_listPreloadRequests.clear();
                m_hasPreloadRequests = false;
                co_return;
            }
            co_yield nullptr;
        }
    }
    // When the names run out, fewer than `cap` requests may still be running; they are finished
    // here.
    while (!m_listPreloadRequests.empty()) {
        UpdatePreloadRequests();
        if (s_currentStatus == STATUS::ERROR) {
            giveBack();
            m_listPreloadRequests.clear();
            m_hasPreloadRequests = false;
            co_return;
        }
        if (m_listPreloadRequests.empty()) break;
        co_yield nullptr;
    }
    m_listPreloadRequests.clear();
    m_hasPreloadRequests = false;
}

void BundleManager::UpdatePreloadRequests() {
    if (!m_hasPreloadRequests) return;
    size_t i = 0;
    while (i < m_listPreloadRequests.size()) {
        auto r = m_listPreloadRequests[i];
        r->Update();
        if (r->isDone() && !r->error().empty()) {
            // The failed request stays in the list on purpose: giveBack in CoPreLoadBundle returns
            // its reference together with the others. The remaining requests are not stepped any
            // more.
            SetError(r->error());
            return;
        }
        if (r->isDone()) {
            if (r->managedBundle()) r->managedBundle()->DecReferenceCounter(1);
            m_listPreloadRequests.erase(m_listPreloadRequests.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// Reads the same files as the start-up and in the same order, but at once, and stops at the first
// problem. It works on local objects and leaves the status and the bundle records untouched.
bool BundleManager::CheckLocalFiles(std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    const std::string settingsName = std::string(BundleSettings::RESOURCE_NAME) + ".json";
    const std::string settingsFile = platform::Files::AssetsDir() + "/" + settingsName;
    const auto settingsText = ResourceText::Read(settingsName);
    if (!settingsText) return fail("cannot read the bundle settings " + settingsFile);
    const auto j = engine::json::Parse(*settingsText);
    // An absent member passes, since it has a default. A member of the wrong type fails, although
    // BundleSettings::Load would silently pass over it.
    const auto typed = [&j](const char* member, bool (nlohmann::json::*is)() const noexcept) {
        return !j.contains(member) || (j[member].*is)();
    };
    if (!j.is_object() || !typed("downloadBaseUrl", &nlohmann::json::is_string) ||
        !typed("preDownloadCapacity", &nlohmann::json::is_number_integer) ||
        !typed("loadFromStreamingAssets", &nlohmann::json::is_boolean))
        return fail("the bundle settings " + settingsFile + " are damaged (not an object of the bundle settings)");

    const BundleSettings s = BundleSettings::Load();
    const std::string platformName = PlatformName(RuntimeBundlePlatform());
    std::string folder = s.loadFromStreamingAssets      ? StreamingAssetsPath() + "/Tamri/AssetBundles/" + platformName
                         : !s_customDownloadUrl.empty() ? s_customDownloadUrl
                                                        : s.downloadBaseUrl + "/" + platformName;
    // Files on a server are read when the start-up fetches them.
    if (folder.rfind("http://", 0) == 0 || folder.rfind("https://", 0) == 0) return true;
    if (folder.rfind("file://", 0) == 0) folder = folder.substr(7);
    std::string why;
    // `why` is captured by reference, so the message carries what the parse just before the call
    // wrote. It may be empty, and the brackets are then left out.
    const auto damaged = [&](const std::string& what, const std::string& path) {
        return fail("the " + what + " " + path + " is damaged" + (why.empty() ? "" : " (" + why + ")"));
    };
    if (!s.loadFromStreamingAssets) {
        const std::string path = folder + "/" + BundleListInfo::FILE_NAME;
        const auto list = platform::Files::ReadAll(path);
        if (!list) return fail("cannot read the bundle list " + path);
        // An empty list passes, in line with CoLoadBundleManifest.
        if (!list->empty() && !BundleListInfo::FromJson(*list, &why)) return damaged("bundle list", path);
    }
    const std::string manifestPath = folder + "/" + platformName;
    const auto bytes = platform::Files::ReadAll(manifestPath);
    if (!bytes) return fail("cannot read the bundle manifest " + manifestPath);
    const auto archive = platform::BundleArchive::Parse(*bytes, &why);
    const std::string* manifestText = archive ? archive->Find(platform::BundleManifest::ENTRY_NAME) : nullptr;
    const auto manifest = manifestText ? platform::BundleManifest::Parse(*manifestText, &why) : nullptr;
    // One test covers three failures: an unreadable archive, an archive without the manifest
    // entry, and a manifest text that does not parse.
    if (!manifest) return damaged("bundle manifest", manifestPath);
    for (const std::string& name : manifest->GetAllAssetBundles()) {
        if (!IsValidBundleName(name)) return fail("the bundle manifest " + manifestPath + " names an invalid bundle");
        // The same rule as in ManagedBundle::Init: a bundle may name itself, but each other
        // dependency must be listed.
        for (const std::string& d : manifest->Get(name)->dependencies)
            if (d != name && !manifest->Get(d))
                return fail("the bundle manifest " + manifestPath + " names a dependency it does not list");
    }
    const std::string infoPath = folder + "/" + BundleInfo::FILE_NAME;
    const auto info = platform::Files::ReadAll(infoPath);
    if (!info) return fail("cannot read the bundle info " + infoPath);
    std::vector<std::pair<std::string, std::shared_ptr<BundleInfo>>> table;
    if (info->empty()) why = "empty";
    if (info->empty() || !BundleInfo::ParseTable(*info, &table, &why)) return damaged("bundle info", infoPath);
    return true;
}

// Works on static state alone, so it needs no manager instance. Requests go before the records
// they point to.
void BundleManager::ResetStatics() {
    AsyncBundleRequest::ClearRequests();
    ManagedBundle::ClearBundles();
    s_currentStatus = STATUS::NONE;
    s_error.clear();
    s_downloadPlatformUrl.clear();
    s_customDownloadUrl.clear();
    s_autoPredownload = true;
}

// ---------------------------------------------------------------- bundle request

AsyncBundleRequest::AsyncBundleRequest(const std::string& bundleName, bool withDependencies)
    : m_bundleName(bundleName), m_withDependencies(withDependencies) {}

// After a successful start-up the first Update runs here and takes the references at once. A
// request that is already finished, such as one for an open bundle with open dependencies, is
// never put on the list. Before that point it waits on the list without holding any reference.
std::shared_ptr<AsyncBundleRequest> AsyncBundleRequest::Create(const std::string& bundleName) {
    auto r = std::make_shared<AsyncBundleRequest>(bundleName);
    if (BundleManager::isInitialized()) {
        r->Update();
    } else if (BundleManager::isError()) {
        r->m_error =
            "new AsyncBundleRequest() is failed. m_bundleName = '" + bundleName + "', " + BundleManager::error();
        r->SetDone();
    }
    if (!r->isDone()) s_listBundleRequests.push_back(r);
    return r;
}

// Null until a record is bound. The archive is read from the record each time, so it is null again
// once the bundle has been closed.
std::shared_ptr<platform::BundleArchive> AsyncBundleRequest::assetBundle() const {
    return m_managedBundle ? m_managedBundle->assetBundle() : nullptr;
}

// References are taken once, in the call that binds the record; later calls only poll. Update does
// not give them back, not even on an error: that is left to UnloadBundle, or to the preload code
// for its own requests.
void AsyncBundleRequest::Update() {
    if (m_isDone) return;
    if (!m_managedBundle) {
        if (BundleManager::isError()) {
            m_error = "first Update() is failed. m_bundleName = '" + m_bundleName + "', " + BundleManager::error();
            SetDone();
            return;
        }
        if (m_withDependencies) {
            m_managedBundle = BundleManager::ManagedBundle::LoadBundleAsync(m_bundleName);
        } else if ((m_managedBundle = BundleManager::ManagedBundle::GetManagedBundle(m_bundleName))) {
            // Only the bundle's own counter is raised, so the matching return is a single
            // DecReferenceCounter and not UnloadBundle, which would lower the dependencies too.
            m_managedBundle->IncReferenceCounter();
        }
        if (!m_managedBundle) {
            m_error = "first Update() is failed. m_bundleName = '" + m_bundleName + "'";
            SetDone();
            return;
        }
    }
    // Must come before the completion test, because a failed download is marked complete as well.
    if (!m_managedBundle->error().empty()) {
        m_error = m_managedBundle->error();
        SetDone();
        return;
    }
    bool complete = m_managedBundle->isLoadComplete();
    float sum = m_managedBundle->downloadProgress();
    if (!m_withDependencies) {
        m_progress = sum;
        if (complete) SetDone();
        return;
    }
    for (auto& d : m_managedBundle->dependencies()) {
        if (d->error().empty()) {
            sum += d->downloadProgress();
            complete = complete && d->isLoadComplete();
        } else {
            // A failed dependency fails the request even if the bundle itself is fine. The loop
            // goes on, so with several failures the last one gives the error text.
            m_error = d->error();
            SetDone();
            complete = false;
        }
    }
    // The mean over the bundle and its dependencies. A bundle at 0.4 with dependencies at 1.0 and
    // 0.1 gives 1.5 / 3 = 0.5. The added 1 stands for the bundle itself and keeps the divisor
    // above zero when there are no dependencies.
    m_progress = sum / static_cast<float>(m_managedBundle->dependencies().size() + 1);
    if (complete) SetDone();
}

void AsyncBundleRequest::UpdateRequests() {
    UpdateLiveList(s_listBundleRequests, [](AsyncBundleRequest& r) { r.Update(); });
}

} // namespace Tamri
