/*
 * Takes the promotion from component start to store click. OnStart subscribes to the static
 * onInitialize event and raises it; the day rule then decides whether a popup follows, and
 * LoadConfig fills the shared list s_info. The popup path goes from this app's entry to the
 * promoted app's entry and loads its picture from the disk cache or the network before opening.
 * Loads are routines spread over frames, so code that runs after a wait checks a Ref to the
 * component first. Two static strings mark a load in progress and turn away a repeat for the same
 * address or app, so each must be cleared when its load ends.
 */
#include "services/CrossPromotion.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "framework/Debug.h"
#include "framework/GameObjectExtensions.h"
#include "framework/StaticReset.h"
#include "platform/Files.h"
#include "platform/PictureDecoder.h"
#include "platform/Settings.h"
#include "platform/UrlOpener.h"
#include "platform/WebRequest.h"
#include "services/FirebaseManager.h"
#include "services/FirebaseRecordJson.h"
#include "services/ServiceUtil.h"

namespace Tamri {

namespace {
// The constant exists for its constructor, which hands ResetStatics to the reset mechanism under
// the Services stage.
const StaticReset kResetCrossPromotion("CrossPromotion", &CrossPromotion::ResetStatics, StaticReset::Stage::Services);
} // namespace

// ---------------------------------------------------------------- configuration records

namespace {

// An app name from the downloaded configuration becomes part of a file name and a preference
// key: nothing that could leave the picture folder or break the name is accepted.
bool IsSafeFileNamePart(const std::string& name) {
    // Two dots in a row are refused anywhere in the name, so "Go..Up" fails while "Go.Up" passes.
    if (name.find("..") != std::string::npos) return false;
    // The bytes are read as unsigned so that UTF-8 names pass: 0xC3 is 195 here, but as a signed
    // char it would be -61, fall below 0x20 and be refused as a control character.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

} // namespace

// The strings given to ReadMember are the keys of the downloaded JSON, so renaming one silently
// leaves its field at the default.
void from_json(const nlohmann::json& j, CrossPromotionInfo::Item& i) {
    FirebaseRecord::ReadMember(j, "name", i.name);
    FirebaseRecord::ReadMember(j, "version", i.version);
    FirebaseRecord::ReadMember(j, "imageUrl", i.imageUrl);
    FirebaseRecord::ReadMember(j, "imageUrlBanner", i.imageUrlBanner);
    FirebaseRecord::ReadMember(j, "urlAppStore", i.urlAppStore);
    FirebaseRecord::ReadMember(j, "urlGooglePlay", i.urlGooglePlay);
    FirebaseRecord::ReadMember(j, "urlOneStore", i.urlOneStore);
    FirebaseRecord::ReadMember(j, "enable_GooglePlay", i.enable_GooglePlay);
    FirebaseRecord::ReadMember(j, "targetProductName_GooglePlay", i.targetProductName_GooglePlay);
    FirebaseRecord::ReadMember(j, "enable_AppStore", i.enable_AppStore);
    FirebaseRecord::ReadMember(j, "targetProductName_AppStore", i.targetProductName_AppStore);
    FirebaseRecord::ReadMember(j, "enable_OneStore", i.enable_OneStore);
    FirebaseRecord::ReadMember(j, "targetProductName_OneStore", i.targetProductName_OneStore);
}

void from_json(const nlohmann::json& j, CrossPromotionInfo& info) { FirebaseRecord::ReadItems(j, info.items); }

std::string CrossPromotionInfo::Item::targetProductName() const {
    return enable_GooglePlay ? targetProductName_GooglePlay : std::string();
}

std::string CrossPromotionInfo::Item::GetReferrerUrl(const std::string& source, const std::string& medium,
                                                     const std::string& content) const {
    return GenerateReferrerUrl(urlGooglePlay, source, medium, content);
}

// Appends to the store link, which must already hold a query because the added text begins with
// "&". The inner "=" and "&" are written as %3D and %26 so that the store receives one referrer
// value: source "CrossPromotion" and medium "popup" give
// "&referrer=utm_source%3DCrossPromotion%26utm_medium%3Dpopup%26utm_campaign%3D" and then the
// content.
std::string CrossPromotionInfo::GenerateReferrerUrl(const std::string& storeUrl, const std::string& source,
                                                    const std::string& medium, const std::string& content) {
    return storeUrl + ServiceUtil::FormatArgs(REFERRER_URL, {source, medium, content});
}

// Returns a copy, so the caller's item stays valid when a later download replaces the list. With
// duplicate names the first entry wins.
CrossPromotionInfo::Item CrossPromotionInfo::GetItem(const std::string& itemName) const {
    if (items)
        for (const Item& i : *items)
            if (i.name == itemName) return i;
    return Item(itemName);
}

// The candidates are pointers into the list, which is not changed before the chosen item is copied
// out. The draw relies on the range leaving out its upper bound: three candidates need an index
// from 0 to 2.
CrossPromotionInfo::Item CrossPromotionInfo::GetItem_RandomBanner() const {
    std::vector<const Item*> candidates;
    if (items) {
        const std::string self = ServiceUtil::ProductName();
        for (const Item& i : *items)
            if (!i.imageUrlBanner.empty() && i.name != self) candidates.push_back(&i);
    }
    if (candidates.empty()) return Item(std::string());
    if (candidates.size() == 1) return *candidates.front();
    return *candidates[engine::Random::Range(0, static_cast<int>(candidates.size()))];
}

// ---------------------------------------------------------------- stored values

std::string CrossPromotion::CONFIG_URL() { return platform::Settings::GetString("CROSS_PROMOTION_CONFIG_URL", ""); }

// The default 0 equals no day of the month, so the very first start takes the new-day path.
int CrossPromotion::CrossPromotionDay() { return engine::PlayerPrefs::GetInt(PlayerPrefKey_CrossPromotion, 0); }
void CrossPromotion::CrossPromotionDay(int day) { engine::PlayerPrefs::SetInt(PlayerPrefKey_CrossPromotion, day); }

// ---------------------------------------------------------------- lifecycle

void CrossPromotion::OnStart() {
    // The popup stays hidden until its picture is ready. The handler must be added before
    // Initialize, which does nothing but log and raise the event.
    Tamri::GameObjectExtensions::SafeSetActive(m_objPopup, false);
    onInitialize.Add(
        EventEx::Bind<static_cast<void (CrossPromotion::*)(std::string)>(&CrossPromotion::ShowCrossPromotion)>(this));
    Initialize();
}

void CrossPromotion::OnDestroyed() {
    // The event is static and outlives the component, so the handler is removed with the same
    // binding that added it; otherwise a later Initialize would call into a destroyed object.
    onInitialize.Delete(
        EventEx::Bind<static_cast<void (CrossPromotion::*)(std::string)>(&CrossPromotion::ShowCrossPromotion)>(this));
    // Routines cut short by the destruction never run their finish step: free what they hold, so
    // the next scene's component can download and prepare again.
    if (m_bLoadingConfig) s_szLoadingConfigUrl.clear();
    // The flag tells whether this component started the load, so a name held by another instance
    // is left alone.
    if (m_bLoadingImage) s_szLoadingCrossName.clear();
    StaticMonoBehaviour::OnDestroyed();
}

// Being static, this can be called without a component at hand; with no handler subscribed, the
// event starts no download.
void CrossPromotion::Initialize() {
    Debug::LogFormat("CrossPromotion.Initialize({0}) - started", ServiceUtil::LastSegment(CONFIG_URL()));
    onInitialize.Call(CONFIG_URL());
}

// ---------------------------------------------------------------- day rule and download

void CrossPromotion::ShowCrossPromotion(std::string link) {
    Debug::LogFormat("CrossPromotion.ShowCrossPromotion({0}) - started", ServiceUtil::LastSegment(link));
    const int day = ServiceUtil::UtcDayOfMonth();
    // On a day already recorded the configuration is still downloaded, and only the popup is left
    // to chance: a ShowRate of 0.3 opens it for draws up to 0.3. The list is filled either way for
    // others that read it.
    if (day == CrossPromotionDay()) {
        if (engine::Random::value() <= ShowRate)
            LoadConfig(
                link,
                EventEx::Bind<static_cast<void (CrossPromotion::*)()>(&CrossPromotion::ShowCrossPromotion)>(this));
        else LoadConfig(link, nullptr);
        return;
    }
    // The day is recorded before the download starts, so later starts on that day go by ShowRate
    // whether or not this one ends in a popup.
    CrossPromotionDay(day);
    LoadConfig(link, EventEx::Bind<static_cast<void (CrossPromotion::*)()>(&CrossPromotion::ShowCrossPromotion)>(this));
}

void CrossPromotion::LoadConfig(std::string link, EventEx::On<> onLoaded) {
    // A repeat for the address being loaded is dropped together with its onLoaded callback. When
    // nothing is loading the stored address is empty, so an empty link also returns here.
    if (s_szLoadingConfigUrl == link) return;
    s_szLoadingConfigUrl = link;
    // A different address replaces the running download: the old routine is stopped before the new
    // one takes over m_coConfig.
    MonoCoroutineExtension::SafeStopCo(this, m_coConfig, false);
    m_bLoadingConfig = true;
    engine::Ref<CrossPromotion> self(this);
    MonoCoroutineExtension::SafeStartCo(this, m_coConfig, CoGetRequest(link, std::move(onLoaded), nullptr),
                                        EventEx::On<>([self] {
                                            // The static marker is cleared even if the component
                                            // is gone, since otherwise the same address could not
                                            // be loaded again; the member flag needs a live
                                            // component.
                                            s_szLoadingConfigUrl.clear();
                                            if (CrossPromotion* c = self.get()) c->m_bLoadingConfig = false;
                                        }));
}

// The link and callbacks are taken by value because the routine outlives the call that created it;
// references to the caller's arguments could dangle after the first wait.
engine::Routine CrossPromotion::CoGetRequest(std::string link, EventEx::On<> onSuccess,
                                             EventEx::On<std::string> onFailed) {
    auto fail = [&](const std::string& error) {
        if (onFailed) onFailed.Invoke(error);
        else Debug::LogErrorFormat("CrossPromotion.CoGetRequest({0}) - {1}", ServiceUtil::LastSegment(link), error);
    };
    // Set as the last step of the parse callback, so it stays false if the conversion throws.
    // onSuccess is invoked after the routine has ended, when s_info already holds the new list.
    bool loaded = false;
    auto get = ServiceUtil::CoGetJson(
        link,
        [&](const nlohmann::json& j) {
        // An unreadable configuration leaves the last one in place.
        s_info.items = j.get<CrossPromotionInfo>().items;
        loaded = true;
        },
        [&](ServiceUtil::JsonGetFailure why, const std::string& error) {
        // Each kind of failure reaches onFailed if there is one. Without one, as when called from
        // LoadConfig, the kinds other than Transfer are logged by fail.
        switch (why) {
        case ServiceUtil::JsonGetFailure::Transfer:
            // Logged already.
            if (onFailed) onFailed.Invoke(error);
            break;
        case ServiceUtil::JsonGetFailure::Unreadable: fail("json is unreadable: " + error); break;
        default: fail(error); break;
        }
    });
    while (get.MoveNext()) co_yield nullptr;
    if (loaded && onSuccess) onSuccess.Invoke();
}

// ---------------------------------------------------------------- popup

void CrossPromotion::ShowCrossPromotion() {
    // Two lookups lead to the popup: if this app is "A" and its entry targets "B", the texts, link
    // and picture come from the entry named "B". No entry for "A", or no target in it, ends here
    // without a popup.
    const CrossPromotionInfo::Item self = s_info.GetItem(ServiceUtil::ProductName());
    const std::string target = self.targetProductName();
    if (target.empty()) return;
    m_currentCrossItem = self;
    // The target's picture is already being prepared, and that load will open the popup.
    if (s_szLoadingCrossName == target) return;
    s_szLoadingCrossName = target;

    // A target missing from the list yields an item with only a name. Its empty picture address
    // makes CoLoadImage fail, so the popup stays closed.
    m_currentCrossItem = s_info.GetItem(target);
    // The campaign part carries this app's identifier, which tells the promoted app's store page
    // where the visitor came from.
    m_szReferrerUrl = CrossPromotionInfo::GenerateReferrerUrl(m_currentCrossItem.urlGooglePlay, m_szCampaignSource,
                                                              m_szCampaignMedium, ServiceUtil::AppIdentifier());
    if (engine::ui::Text* t = m_txtCrossGame.get()) t->text = m_currentCrossItem.name;
    if (engine::ui::Button* b = m_btnCrossLink.get()) {
        // The popup can be prepared more than once, so old listeners go first; otherwise one click
        // would open the link several times.
        b->onClick.RemoveAllListeners();
        engine::Ref<CrossPromotion> ref(this);
        b->onClick.AddListener([ref] {
            if (CrossPromotion* c = ref.get()) c->OnClickCrossLink();
        });
    }

    MonoCoroutineExtension::SafeStopCo(this, m_coImage, false);
    m_bLoadingImage = true;
    engine::Ref<CrossPromotion> ref(this);
    MonoCoroutineExtension::SafeStartCo(this, m_coImage,
                                        CoLoadImage(m_currentCrossItem, ImageKind::Standard,
                                                    EventEx::Bind<&CrossPromotion::OnImageLoaded>(this), nullptr),
                                        EventEx::On<>([ref] {
                                            // Runs after a failed load too, which frees the name
                                            // so that a later showing can try again.
                                            s_szLoadingCrossName.clear();
                                            if (CrossPromotion* c = ref.get()) c->m_bLoadingImage = false;
                                        }));
}

void CrossPromotion::OnImageLoaded(ImageKind kind) {
    if (engine::ui::RawImage* img = ImgCrossGame.get()) {
        std::shared_ptr<engine::ui::Texture> tex = GetTexture(kind);
        // The test must come before the move on the next line, which leaves tex null.
        img->enabled(tex != nullptr);
        img->texture = std::move(tex);
    }
    // The popup opens only after the picture is in place, and listeners are told once it is
    // active.
    Tamri::GameObjectExtensions::SafeSetActive(m_objPopup, true);
    onOpenedCrossPromotion.Call();
}

void CrossPromotion::OnClickCrossLink() {
    platform::UrlOpener::Open(m_szReferrerUrl);
    LogClickCross(m_currentCrossItem);
}

void CrossPromotion::OnClickClose() { Tamri::GameObjectExtensions::SafeSetActive(m_objPopup, false); }

// Logs the plain store link, without the referrer that was added for opening it.
void CrossPromotion::LogClickCross(const CrossPromotionInfo::Item& item) {
    FirebaseManager::Analytics::LogEvent(
        EventClickCross, {FirebaseManager::Analytics::Parameter(ParameterCrossName, item.name),
                          FirebaseManager::Analytics::Parameter(ParameterCrossUrl, item.urlGooglePlay)});
}

// ---------------------------------------------------------------- pictures

std::string CrossPromotion::GetImageSavePath() { return platform::Files::DataDir() + "/" + CROSS_IMAGE_PATH; }
std::string CrossPromotion::GetImageSavePath(const std::string& fileName) {
    return GetImageSavePath() + "/" + fileName;
}

// The result serves both as the file name and as the preference key holding the cached version, so
// changing a suffix orphans pictures already stored. An empty result makes the callers skip the
// cache.
std::string CrossPromotion::GetSavedImageFileName(const CrossPromotionInfo::Item& item, ImageKind kind) {
    if (!IsSafeFileNamePart(item.name)) return {};
    switch (kind) {
    case ImageKind::Standard: return item.name + "_Standard";
    case ImageKind::Banner: return item.name + "_Banner";
    }
    return {};
}

std::shared_ptr<engine::ui::Texture> CrossPromotion::GetTexture(ImageKind kind) const {
    switch (kind) {
    case ImageKind::Standard: return m_texCrossItem;
    case ImageKind::Banner: return m_texCrossItem_Banner;
    }
    return nullptr;
}

// Replaces only this component's share of the texture; an image still showing the old one keeps it
// alive through its own pointer.
void CrossPromotion::SetTexture(ImageKind kind, std::shared_ptr<engine::ui::Texture> texture) {
    switch (kind) {
    case ImageKind::Standard: m_texCrossItem = std::move(texture); break;
    case ImageKind::Banner: m_texCrossItem_Banner = std::move(texture); break;
    }
}

// Tries the cache, then the network, and leaves the picture in the slot for its kind before
// calling onSuccess. The item is a copy because m_currentCrossItem may change while the routine
// waits.
engine::Routine CrossPromotion::CoLoadImage(CrossPromotionInfo::Item item, ImageKind kind,
                                            EventEx::On<ImageKind> onSuccess, EventEx::On<std::string> onFailed) {
    // The other-game button runs this on its own runner: stop quietly once this component is gone.
    const engine::Ref<CrossPromotion> self(this);
    SetTexture(kind, nullptr);
    const std::string link = kind == ImageKind::Banner     ? item.imageUrlBanner
                             : kind == ImageKind::Standard ? item.imageUrl
                                                           : std::string();
    // Checked before the cache, so an entry whose address was removed no longer shows a picture
    // cached earlier.
    if (link.empty()) {
        if (onFailed) onFailed.Invoke("url is empty");
        co_return;
    }
    {
        auto saved = CoLoadSavedImage(item, kind);
        while (saved.MoveNext()) {
            co_yield nullptr;
            // The check sits between the wait and the next MoveNext because CoLoadSavedImage
            // writes to this component and must not be resumed once it is gone.
            if (!self) co_return;
        }
    }
    // The slot was emptied at the start, so a texture here means the cache had the right version
    // and no download is needed.
    if (GetTexture(kind)) {
        if (onSuccess) onSuccess.Invoke(kind);
        co_return;
    }
    auto req = platform::WebRequest::SendGet(link);
    while (!req->isDone()) {
        co_yield nullptr;
        if (!self) co_return;
    }
    // This refers to data owned by req, and r.text is still needed for SaveImage below, so it must
    // not be moved into the decoder.
    const platform::WebResult& r = req->result();
    std::string error = ServiceUtil::DownloadError(r);
    std::shared_ptr<engine::ui::Texture> texture;
    if (error.empty()) {
        auto decode = ServiceUtil::CoDecodePicture(r.text, &texture, &error);
        while (decode.MoveNext()) {
            co_yield nullptr;
            if (!self) co_return;
        }
    }
    // Covers a failed download and a failed decode alike; error holds the text of whichever came
    // first.
    if (!texture) {
        Debug::LogErrorFormat("CrossPromotion.CoLoadImage({0}) is failed! - {1}", item.name, error);
        if (onFailed) onFailed.Invoke(error);
        co_return;
    }
    Debug::LogFormat("CrossPromotion.CoLoadImage({0}) is success", item.name);
    // The received bytes are stored, not the texture, and only after they decoded, so an
    // unreadable download never enters the cache. A failed save does not keep the picture from
    // showing.
    SaveImage(r.text, item, kind);
    SetTexture(kind, std::move(texture));
    if (onSuccess) onSuccess.Invoke(kind);
}

// Reports through the texture slot: filled on a hit, empty on a miss, with no callback.
engine::Routine CrossPromotion::CoLoadSavedImage(CrossPromotionInfo::Item item, ImageKind kind) {
    SetTexture(kind, nullptr);
    const std::string fileName = GetSavedImageFileName(item, kind);
    // A missing key reads as -1, which differs from any version of 0 or more. With 2 stored and 3
    // in the configuration the routine ends here, and the download that follows overwrites the
    // file and stores 3.
    if (fileName.empty() || engine::PlayerPrefs::GetInt(fileName, -1) != item.version) co_return;
    const std::string dir = GetImageSavePath();
    const std::string path = GetImageSavePath(fileName);
    // A cached copy that is gone or no longer reads as a picture is forgotten, so that the download
    // that follows writes it anew instead of being repeated at every showing.
    auto forget = [&fileName] { engine::PlayerPrefs::DeleteKey(fileName); };
    if (!platform::Files::Exists(dir)) {
        Debug::LogErrorFormat("CrossPromotion.CoLoadSavedImage({0}) is failed! path({1}) is not exist", fileName, dir);
        forget();
        co_return;
    }
    if (!platform::Files::Exists(path)) {
        Debug::LogErrorFormat("CrossPromotion.CoLoadSavedImage({0}) is failed! file({1}) is not exist", fileName, path);
        forget();
        co_return;
    }
    // The cached file is read as a local fetch would be: its result is taken a frame later.
    co_yield nullptr;
    // No picture it may show is larger; a larger file is not read.
    std::optional<std::string> bytes = platform::Files::ReadAll(path, platform::PictureLimits{}.maxBytes);
    std::shared_ptr<engine::ui::Texture> texture;
    // Stands as the reason when the file could not be read and the decoder never ran.
    std::string error = "unreadable file";
    if (bytes) {
        auto decode = ServiceUtil::CoDecodePicture(std::move(*bytes), &texture, &error);
        while (decode.MoveNext()) co_yield nullptr;
    }
    if (!texture) {
        Debug::LogErrorFormat("CrossPromotion.CoLoadSavedImage({0}) is failed! - {1}", fileName, error);
        forget();
        co_return;
    }
    SetTexture(kind, std::move(texture));
}

void CrossPromotion::SaveImage(const std::string& bytes, const CrossPromotionInfo::Item& item, ImageKind kind) {
    if (bytes.empty()) return;
    const std::string fileName = GetSavedImageFileName(item, kind);
    // A matching version means the file is already stored. CoLoadSavedImage deletes the key of a
    // missing or damaged copy, which is what lets the fresh download past this check.
    if (fileName.empty() || engine::PlayerPrefs::GetInt(fileName, -1) == item.version) return;
    const std::string path = GetImageSavePath(fileName);
    std::string error;
    bool written = false;
    if (!platform::Files::MakeDirs(GetImageSavePath())) error = "the folder cannot be made";
    else written = platform::Files::WriteAtomic(path, bytes, &error);
    // The stored version is left as it was, so it still differs from the item's and the next
    // showing downloads again.
    if (!written) {
        Debug::LogErrorFormat("CrossPromotion.SaveImage({0}) is failed! path = {1}, error = {2}", fileName, path,
                              error);
        // Only a copy of what the server gives: it is fetched again later.
        engine::Engine::ReportError("CrossPromotion", "cannot keep the promotion picture " + path + ": " + error);
        return;
    }
    // The version is noted only after the file is written; the other way round, a failed write
    // would leave a key vouching for a picture that is not there.
    engine::PlayerPrefs::SetInt(fileName, item.version);
    Debug::LogFormat("CrossPromotion.SaveImage({0}) is success.", fileName);
}

// Clears only what is in memory: the recorded day, the cached pictures and their stored versions
// remain. Listeners are dropped as well, so a component must subscribe again to react to
// Initialize.
void CrossPromotion::ResetStatics() {
    onInitialize.DeleteAll();
    onOpenedCrossPromotion.DeleteAll();
    s_szLoadingConfigUrl.clear();
    s_szLoadingCrossName.clear();
    s_info = CrossPromotionInfo{};
}

} // namespace Tamri
