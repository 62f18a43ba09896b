/*
 * Serves assets by name from one table whose records load either from a bundle entry or from the
 * resources. At start a routine loads the info bundle and fills the table from its list; after
 * that, an unknown name is added as a resource. A record loads at once through Caching, or through
 * LoadAsync, which keeps unfinished work in static request maps that OnUpdate moves on. A bundle
 * record keeps its bundle references for as long as it holds the asset, and its failure and
 * clearing paths give them back.
 */
#include "data/AssetManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "data/ResourceText.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "platform/Bundle.h"
#include "platform/Files.h"

namespace Tamri {

namespace {
const StaticReset kResetAssetManager("AssetManager", &AssetManager::ResetStatics, StaticReset::Stage::Framework);
// A new memory scope makes room for every managed name.
const bool kScopeCapacity = (MemoryScope::SetCapacitySource(&AssetManager::ManagedAsset::Count), true);
} // namespace

namespace {

const char* KindName(engine::AssetKind k) {
    switch (k) {
    case engine::AssetKind::Text: return "engine::TextAsset";
    case engine::AssetKind::Image: return "engine::ImageAsset";
    case engine::AssetKind::Audio: return "engine::AudioClip";
    case engine::AssetKind::Font: return "engine::FontAsset";
    case engine::AssetKind::Template: return "engine::Prefab";
    case engine::AssetKind::Any: return "engine::Asset";
    }
    // Reached only by a value outside the listed kinds.
    return "engine::Asset";
}

// The name without its last extension (a '.' after the last '/').
std::string RemoveExtension(const std::string& name) {
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    // A dot in a folder name is not an extension: "v1.2/card" has its dot at 2 and its slash at 4
    // and stays whole, while "ui/card.png" becomes "ui/card".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    // A name like ".png" becomes empty here, and AddManagedResource then refuses it.
    return name.substr(0, dot);
}

// A null asset matches no kind, not even Any.
bool HasKind(const std::shared_ptr<engine::Asset>& a, engine::AssetKind kind) {
    return a && (kind == engine::AssetKind::Any || a->kind() == kind);
}

} // namespace

// ---------------------------------------------------------------- ManagedAsset

std::string AssetManager::ManagedAsset::ToString() const {
    return "ManagedAsset('" + m_name + "')" + (hasMemoryObject() ? "('" + heldObject()->name() + "')" : "");
}

// s_order holds each name once, at the place where it was first stored; replacing a record does
// not move it. FindBundleName and ClearManagedAssets walk in that order.
void AssetManager::ManagedAsset::Store(const std::string& name, std::shared_ptr<ManagedAsset> record) {
    if (!s_dicManagedAsset.count(name)) s_order.push_back(name);
    s_dicManagedAsset[name] = std::move(record);
}

// Known names are found in any state, but a new one is added only after initialization, when the
// names from the info list are already in the table. The result can be null, so callers must test
// it.
std::shared_ptr<AssetManager::ManagedAsset> AssetManager::ManagedAsset::GetManagedAsset(const std::string& name) {
    auto it = s_dicManagedAsset.find(name);
    if (it != s_dicManagedAsset.end()) return it->second;
    if (!AssetManager::isInitialized()) {
        Debug::LogErrorFormat("AssetManager is not initialized : current status is {0}.", StatusName(s_currentStatus));
        return nullptr;
    }
    // The full name stays the key and only the resource path loses its extension: "ui/card.png" is
    // stored under that name and loads "ui/card".
    return ManagedAssetFromResource::AddManagedResource(RemoveExtension(name), name);
}

// Matches the keyword against managed names, not bundle names, and returns the bundle of the first
// match in stored order. An empty keyword matches the first bundle record; no match gives an empty
// string.
std::string AssetManager::ManagedAsset::FindBundleName(const std::string& keyword) {
    for (const std::string& n : s_order) {
        auto it = s_dicManagedAsset.find(n);
        if (it == s_dicManagedAsset.end() || it->second->type() != TYPE::BUNDLE) continue;
        if (n.find(keyword) != std::string::npos)
            return static_cast<ManagedAssetFromBundle*>(it->second.get())->bundleName();
    }
    return {};
}

// Pending loads are dropped first, so they give back their bundle references before the records
// themselves are unloaded.
void AssetManager::ManagedAsset::ClearManagedAssets() {
    ManagedAssetFromBundle::ClearRequests();
    ManagedAssetFromResource::ClearRequests();
    // The tables are emptied before any Unload runs, so code reached from there finds no
    // half-cleared table.
    auto table = std::move(s_dicManagedAsset);
    auto order = std::move(s_order);
    s_dicManagedAsset.clear();
    s_order.clear();
    for (const std::string& n : order)
        if (auto it = table.find(n); it != table.end()) it->second->Unload();
}

void AssetManager::ManagedAsset::UpdateManagedAssets() {
    ManagedAssetFromBundle::UpdateRequests();
    ManagedAssetFromResource::UpdateRequests();
}

// ---------------------------------------------------------------- from a bundle

AssetManager::ManagedAssetFromBundle::ManagedAssetFromBundle(std::string name, std::string bundleName,
                                                             std::string assetPath)
    : ManagedAsset(TYPE::BUNDLE, std::move(name)),
      m_bundleName(std::move(bundleName)),
      m_assetPath(std::move(assetPath)) {}

bool AssetManager::ManagedAssetFromBundle::isLoading() const {
    // The cast only fits the key type of the request maps; nothing is changed through it.
    auto* self = const_cast<ManagedAssetFromBundle*>(this);
    return s_dictBundleRequests.count(self) || s_dictAssetRequests.count(self);
}

std::shared_ptr<engine::Asset> AssetManager::ManagedAssetFromBundle::LoadFrom(
    const std::shared_ptr<platform::BundleArchive>& bundle, engine::AssetKind kind) const {
    // A missing bundle, a missing entry and an asset of the wrong kind all give null, and the
    // callers word the error.
    if (!bundle) return nullptr;
    const std::string* bytes = bundle->Find(m_assetPath);
    if (!bytes) return nullptr;
    // A template entry holds the name of a template built in code.
    engine::AssetKind k = kind;
    // The suffix is 7 characters long, so a path that is nothing but ".prefab" does not count as a
    // template.
    if (k == engine::AssetKind::Any && m_assetPath.size() > 7 && m_assetPath.ends_with(".prefab"))
        k = engine::AssetKind::Template;
    auto asset = engine::Resources::Decode(m_assetPath, *bytes, k);
    // Checked against the kind that was asked for, not the one derived above, so Any still accepts
    // whatever was decoded.
    return HasKind(asset, kind) ? asset : nullptr;
}

// Loads in the calling thread and returns nothing: callers learn of a failure from the record
// holding no object. On success the bundle references stay taken until Release.
void AssetManager::ManagedAssetFromBundle::Caching(engine::AssetKind kind) {
    auto record = BundleManager::ManagedBundle::LoadBundle(m_bundleName);
    auto bundle = record ? record->assetBundle() : nullptr;
    std::shared_ptr<engine::Asset> asset = LoadFrom(bundle, kind);
    if (!asset) {
        Debug::LogErrorFormat(
            "ManagedAssetFromBundle.Caching<{0}>() is failed. name = '{1}', assetPath = '{2}', bundleName = '{3}'",
            KindName(kind), m_name, m_assetPath, m_bundleName);
        // Nothing is held, so nothing would ever give back the references this load took.
        if (record) BundleManager::UnloadBundle(m_bundleName, 1);
        return;
    }
    SetMemoryObject(asset);
}

void AssetManager::ManagedAssetFromBundle::LoadAsync(engine::AssetKind kind) {
    // While a load is under way a second call does nothing, so the kind asked for first stays in
    // force.
    if (hasMemoryObject() || isLoading()) return;
    m_error.clear();
    m_assetType = kind;
    m_progress = 0.f;
    auto request = BundleManager::LoadBundleAsync(m_bundleName);
    // The request map holds this pointer, which keeps the record alive until its load ends. It
    // requires the record to be owned by a shared_ptr, as Store's callers see to.
    auto self = std::static_pointer_cast<ManagedAssetFromBundle>(shared_from_this());
    // Stepped once right away, so a bundle that is already available yields its asset within this
    // call instead of waiting for the next update.
    if (!UpdateBundleRequest(request)) {
        s_dictBundleRequests[this] = {self, request};
        return;
    }
    // UpdateBundleRequest has already given back the references on this path.
    if (!m_error.empty()) return;
    m_pendingBundle = request->assetBundle();
    if (!UpdateAssetRequest()) s_dictAssetRequests[this] = self;
}

// Returns true when the bundle step is over, whether it worked or not, so callers must look at
// m_error before using the bundle. This step fills the first 0.7 of the progress: a request that
// is half done shows 0.35.
bool AssetManager::ManagedAssetFromBundle::UpdateBundleRequest(const std::shared_ptr<AsyncBundleRequest>& request) {
    m_progress = request->progress() * 0.7f;
    if (!request->isDone()) return false;
    if (!request->error().empty()) m_error = request->error();
    else if (!request->assetBundle())
        m_error = "UpdateBundleRequest() - assetBundle is null. bundleName = '" + m_bundleName + "', assetPath = '" +
                  m_assetPath + "'";
    // A failed bundle step gives back the references its request took.
    if (!m_error.empty() && request->managedBundle()) BundleManager::UnloadBundle(m_bundleName, 1);
    return true;
}

// Always finishes in one call. On success the bundle references stay with the record until
// Release; on failure they go back here.
bool AssetManager::ManagedAssetFromBundle::UpdateAssetRequest() {
    // The asset step decodes the entry at once.
    m_progress = 1.f * 0.3f + 0.7f;
    auto asset = LoadFrom(m_pendingBundle, m_assetType);
    // Dropped before the result is looked at, so neither outcome leaves the archive held by the
    // record.
    m_pendingBundle.reset();
    if (!asset) {
        m_error = "UpdateBundleRequest() - asset is null. bundleName = '" + m_bundleName + "', assetPath = '" +
                  m_assetPath + "'";
        BundleManager::UnloadBundle(m_bundleName, 1);
    } else {
        SetMemoryObject(asset);
    }
    return true;
}

// Balances the references that a successful Caching or LoadAsync left taken; the failure paths
// have already given theirs back and must not come through here as well.
void AssetManager::ManagedAssetFromBundle::Release() {
    BundleManager::UnloadBundle(m_bundleName, 1);
    m_progress = 0.f;
}

// Works in two passes. The first reads every entry and stores nothing, so a malformed list fails
// with the table unchanged; the second stores the entries one by one.
bool AssetManager::ManagedAssetFromBundle::LoadFromJson(const std::string& json, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Debug::LogError(why);
        return false;
    };
    std::vector<std::string> order;
    // The keys are kept in a list of their own because the parsed object need not keep the order
    // of the text, and s_order is to follow the list.
    const auto j = platform::ParseRecordsInOrder(json, "", order);
    if (j.is_discarded() || !j.is_object()) return fail("AssetInfo.txt is not a JSON object");
    std::vector<AssetInfo> infos;
    infos.reserve(order.size());
    for (const std::string& key : order) {
        // Relies on every key in the order list being a member of j.
        const nlohmann::json& v = *j.find(key);
        if (!v.is_object()) return fail("AssetInfo.txt: member '" + key + "' is not a record");
        AssetInfo info;
        for (auto [field, target] : {std::pair{"bundleName", &info.bundleName}, std::pair{"assetPath", &info.assetPath},
                                     std::pair{"managedName", &info.managedName}}) {
            // An absent or null field leaves its text empty; an entry without a managed name is
            // then skipped in the second pass.
            if (!v.contains(field) || v[field].is_null()) continue;
            if (!v[field].is_string()) return fail("AssetInfo.txt: member '" + key + "' has a bad " + field);
            *target = v[field].get<std::string>();
        }
        infos.push_back(std::move(info));
    }
    for (AssetInfo& info : infos) {
        // Unlike a malformed record, a bad name or path costs only its own entry: it is logged,
        // the rest are stored and the call still succeeds.
        if (info.managedName.empty() || !BundleManager::IsValidBundleName(info.bundleName) ||
            !engine::Resources::IsSafePath(info.assetPath)) {
            Debug::LogErrorFormat("AssetInfo '{0}' is skipped: bad bundle name or asset path.", info.managedName);
            continue;
        }
        // A repeated name is logged but not refused: the later entry replaces the earlier one and
        // keeps its place in the order.
        if (s_dicManagedAsset.count(info.managedName))
            Debug::LogErrorFormat("{0} is already exist asset name.", info.managedName);
        Store(info.managedName,
              std::make_shared<ManagedAssetFromBundle>(info.managedName, info.bundleName, info.assetPath));
    }
    return true;
}

void AssetManager::ManagedAssetFromBundle::UpdateRequests() {
    std::vector<ManagedAssetFromBundle*> finished;
    // Loops over a copy, so the map may change during the steps and the records stay alive until
    // the loop ends.
    auto bundleSteps = s_dictBundleRequests;
    for (auto& [key, entry] : bundleSteps) {
        auto& [record, request] = entry;
        if (record->UpdateBundleRequest(request)) {
            finished.push_back(key);
            if (record->m_error.empty()) {
                record->m_pendingBundle = request->assetBundle();
                // Queued before the asset map is copied below, so a bundle that finishes in this
                // update has its asset decoded in the same update.
                s_dictAssetRequests[key] = record;
            }
        }
    }
    // Failed steps are erased too; they were not passed on to the asset map, and their error stays
    // in the record.
    for (auto* k : finished) s_dictBundleRequests.erase(k);
    finished.clear();
    auto assetSteps = s_dictAssetRequests;
    for (auto& [key, record] : assetSteps)
        if (record->UpdateAssetRequest()) finished.push_back(key);
    for (auto* k : finished) s_dictAssetRequests.erase(k);
}

void AssetManager::ManagedAssetFromBundle::ClearRequests() {
    // Dropped loads give back the references their bundle requests took.
    auto pending = std::move(s_dictBundleRequests);
    s_dictBundleRequests.clear();
    for (auto& [key, entry] : pending)
        if (entry.second && entry.second->managedBundle()) BundleManager::UnloadBundle(entry.first->m_bundleName, 1);
    // These records are past their bundle step and hold its references for certain, so there is no
    // request to ask as there is above.
    auto assets = std::move(s_dictAssetRequests);
    s_dictAssetRequests.clear();
    for (auto& [key, record] : assets) {
        record->m_pendingBundle.reset();
        BundleManager::UnloadBundle(record->m_bundleName, 1);
    }
}

// ---------------------------------------------------------------- from the resources

AssetManager::ManagedAssetFromResource::ManagedAssetFromResource(std::string name, std::string resourceName)
    : ManagedAsset(TYPE::RESOURCE, std::move(name)), m_resourceName(std::move(resourceName)) {}

bool AssetManager::ManagedAssetFromResource::isLoading() const {
    return s_dictResourceRequests.count(const_cast<ManagedAssetFromResource*>(this)) != 0;
}

// Returns null for an empty name, an unusable path or a key already in the table. Unlike
// LoadFromJson, it never replaces an existing record.
std::shared_ptr<AssetManager::ManagedAssetFromResource> AssetManager::ManagedAssetFromResource::AddManagedResource(
    const std::string& resourceName, const std::string& managedName) {
    if (resourceName.empty()) return nullptr;
    if (!engine::Resources::IsSafePath(resourceName)) {
        Debug::LogErrorFormat("ManagedAssetFromResource.AddManagedResource('{0}') is failed. not a resource path.",
                              resourceName);
        return nullptr;
    }
    // Without a managed name the resource name itself becomes the key.
    const std::string key = managedName.empty() ? resourceName : managedName;
    if (s_dicManagedAsset.count(key)) {
        Debug::LogErrorFormat(
            "ManagedAssetFromResource.AddManagedResource('{0}') is failed. the key '{1}' is already exist.",
            resourceName, key);
        return nullptr;
    }
    auto record = std::make_shared<ManagedAssetFromResource>(key, resourceName);
    Store(key, record);
    return record;
}

// Reports a failure only through m_error, with no log entry, unlike the bundle version.
void AssetManager::ManagedAssetFromResource::Caching(engine::AssetKind kind) {
    UseAssetsFolderForResources();
    auto asset = engine::Resources::Load(m_resourceName, kind);
    if (asset) SetMemoryObject(asset);
    // Tests what the record holds, not what was just loaded: an object held from before still
    // counts as success when this load finds nothing.
    if (!hasMemoryObject())
        m_error =
            std::string("Caching<") + KindName(kind) + ">() is failed. '" + m_resourceName + "' is not exist resource.";
    else m_error.clear(); // a later success clears an earlier failure
}

void AssetManager::ManagedAssetFromResource::LoadAsync(engine::AssetKind kind) {
    if (hasMemoryObject() || isLoading()) return;
    UseAssetsFolderForResources();
    m_progress = 0.f;
    // A new load starts clean: an earlier failure must not fail this name for ever.
    m_error.clear();
    auto self = std::static_pointer_cast<ManagedAssetFromResource>(shared_from_this());
    // Not stepped here, so even a load that ends at once reaches the record only in the next
    // UpdateRequests.
    s_dictResourceRequests[this] = {self, engine::Resources::LoadAsync(m_resourceName, kind)};
}

void AssetManager::ManagedAssetFromResource::UpdateRequests() {
    std::vector<ManagedAssetFromResource*> finished;
    // The copy lets the map change during the loop and keeps each record and its operation alive
    // until the loop ends.
    auto steps = s_dictResourceRequests;
    for (auto& [key, entry] : steps) {
        auto& [record, op] = entry;
        const bool done = op->isDone();
        record->m_progress = op->progress();
        if (!done) continue;
        if (op->asset()) record->SetMemoryObject(op->asset());
        // An operation that ends without an asset is a failure only if the record holds nothing
        // from elsewhere, for example from a Caching call made in the meantime.
        if (!record->hasMemoryObject())
            record->m_error = "UpdateRequests() is failed. '" + record->m_resourceName + "' is not exist resource.";
        finished.push_back(key);
    }
    for (auto* k : finished) s_dictResourceRequests.erase(k);
}

// Resource loads take no bundle references, so dropping the entries is all there is to give back.
void AssetManager::ManagedAssetFromResource::ClearRequests() { s_dictResourceRequests.clear(); }

void AssetManager::ManagedAssetFromResource::Release() {
    // The object is read from the record here, so it must still be held when Release runs.
    engine::Resources::UnloadAsset(heldObject());
    m_progress = 0.f;
}

// ---------------------------------------------------------------- manager

const char* AssetManager::StatusName(STATUS s) {
    switch (s) {
    case STATUS::NONE: return "NONE";
    case STATUS::INITIALIZE_STARTED: return "INITIALIZE_STARTED";
    case STATUS::DOWNLOAD_ASSET_INFO: return "DOWNLOAD_ASSET_INFO";
    case STATUS::LOAD_ASSET_INFO: return "LOAD_ASSET_INFO";
    case STATUS::INITIALIZED: return "INITIALIZED";
    case STATUS::ERROR: return "ERROR";
    }
    return "?";
}

void AssetManager::InitManager() {
    if (auto* m = Instance()) m->Initialize();
}

void AssetManager::ClearManager() {
    // Asked first, so clearing never goes to Instance() when there is no manager.
    if (IsInstantiated())
        if (auto* m = Instance()) m->Clear();
}

void AssetManager::Initialize() {
    // InitManager and OnStart may both call this; only the first one starts the routine. After
    // ERROR it does nothing either, until Clear or ResetStatics puts the status back to NONE.
    if (s_currentStatus != STATUS::NONE) return;
    s_currentStatus = STATUS::INITIALIZE_STARTED;
    StartRoutine(CoInitialize());
}

void AssetManager::Clear() {
    // Stopped first, so a half-finished CoInitialize cannot go on to change the status or fill the
    // table after the reset below.
    StopAllRoutines();
    s_currentStatus = STATUS::NONE;
    s_error.clear();
    ManagedAsset::ClearManagedAssets();
    AsyncAssetRequest::ClearRequests();
}

// The caller gets null when the name has no prefab.
engine::GameObject* AssetManager::CreateInstance(const std::string& name) {
    auto prefab = LoadAsset<engine::Prefab>(name);
    if (!prefab) return nullptr;
    return prefab->Instantiate();
}

void AssetManager::Unload(const std::string& name) {
    auto record = ManagedAsset::GetManagedAsset(name);
    // After initialization GetManagedAsset adds an unknown name as a resource record, so this
    // branch is reached only when adding was refused.
    if (!record) {
        Debug::LogErrorFormat("AssetManager.Unload( <color=#ff0000ff>'{0}'</color> ) - failed. not exist is asset!",
                              name);
        return;
    }
    record->Unload();
}

void AssetManager::OnAwake() { UseAssetsFolderForResources(); }

void AssetManager::OnStart() { Initialize(); }

void AssetManager::OnUpdate() {
    // Records move on first, so the asset requests stepped next see what was loaded in this frame.
    ManagedAsset::UpdateManagedAssets();
    // Asset requests wait until the info list has been read or has failed. ERROR counts as well,
    // so that they are not left unstepped after a failed start.
    if (s_currentStatus == STATUS::INITIALIZED || s_currentStatus == STATUS::ERROR) AsyncAssetRequest::UpdateRequests();
}

// Runs through the statuses in order and ends in INITIALIZED or ERROR. It gives way once per pass
// while the info bundle loads; the rest runs without a pause.
engine::Routine AssetManager::CoInitialize() {
    s_downloadingAssetInfoProgress = 0.f;
    s_currentStatus = STATUS::DOWNLOAD_ASSET_INFO;
    auto request = BundleManager::LoadBundleAsync(AssetInfo::BUNDLE_NAME);
    while (!request->isDone()) {
        s_downloadingAssetInfoProgress = request->progress();
        co_yield nullptr;
    }
    // A request without a managed bundle took no references, so there is nothing to give back.
    auto giveBack = [&request] {
        if (request->managedBundle()) BundleManager::UnloadBundle(AssetInfo::BUNDLE_NAME, 1);
    };
    auto bundle = request->assetBundle();
    if (!bundle || !request->error().empty()) {
        s_error = request->error();
        s_currentStatus = STATUS::ERROR;
        giveBack();
        co_return;
    }
    s_downloadingAssetInfoProgress = 1.f;
    s_currentStatus = STATUS::LOAD_ASSET_INFO;
    const std::string* text = bundle->Find(AssetInfo::FILE_NAME);
    if (!text) {
        Debug::LogErrorFormat("AssetManager - '{0}' is not in the bundle '{1}'.", AssetInfo::FILE_NAME,
                              AssetInfo::BUNDLE_NAME);
        s_currentStatus = STATUS::ERROR;
        giveBack();
        co_return;
    }
    std::string why;
    if (!ManagedAssetFromBundle::LoadFromJson(std::string(engine::TextAsset("", *text).text()), &why)) {
        s_error = "failed read " + std::string(AssetInfo::FILE_NAME) + " - " + why;
        s_currentStatus = STATUS::ERROR;
        giveBack();
        co_return;
    }
    // The text points into the bundle, so closing comes only after the list has been read from it.
    bundle->Close();
    // Set last, so that GetManagedAsset starts adding resource records only once the listed names
    // are in the table.
    s_currentStatus = STATUS::INITIALIZED;
}

// Needs no manager instance and, unlike Clear, stops no routines; it also puts the download
// progress back to zero.
void AssetManager::ResetStatics() {
    ManagedAsset::ClearManagedAssets();
    AsyncAssetRequest::ClearRequests();
    s_currentStatus = STATUS::NONE;
    s_error.clear();
    s_downloadingAssetInfoProgress = 0.f;
}

} // namespace Tamri
