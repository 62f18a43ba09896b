/*
 * Runs a prize event from a downloaded JSON configuration: it shows an event or winner popup and
 * posts entries and winners' answers to web forms. Initialize raises onInitialize, which
 * LoadConfig is bound to; the finished download fills s_PrizeInfo and m_Winners, and IsReady and
 * IsReadyWinner gate what follows on them. Popups open only from the success callback of a picture
 * load, which tries the copy on disk before the network. One in-progress flag covers both popups'
 * picture loads and another covers both form posts, so each kind of work runs one at a time.
 */
#include "services/PrizeManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "framework/Debug.h"
#include "framework/GameObjectExtensions.h"
#include "framework/StaticReset.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/PictureDecoder.h"
#include "platform/Settings.h"
#include "platform/UrlOpener.h"
#include "platform/WebRequest.h"
#include "services/FirebaseConfig.h"
#include "services/FirebaseManager.h"
#include "services/FirebaseRecordJson.h"
#include "services/ServiceUtil.h"
#include "services/UIButtonLink.h"

namespace Tamri {

namespace {
const StaticReset kResetPrizeManager("PrizeManager", &PrizeManager::ResetStatics, StaticReset::Stage::Services);
} // namespace

// ---------------------------------------------------------------- configuration records

namespace {

bool SignedIn() { return platform::GamesService::Instance().isSignedIn(); }
std::string PlayerId() { return platform::GamesService::Instance().playerId(); }

// Cuts white space at both ends and keeps it inside: for " a b\n" the first kept index is 1 and
// the last is 3, so three characters from index 1 give "a b". A text of white space alone gives an
// empty string.
std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n\f\v";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

} // namespace

// Uses ReadMember rather than Read, so an array entry that is not an object gives an item with its
// constructor values instead of raising. A member of the wrong type does raise, and that abandons
// the conversion of the whole list, not just of this item.
void from_json(const nlohmann::json& j, PrizeInfo::Item& i) {
    FirebaseRecord::ReadMember(j, "name", i.name);
    FirebaseRecord::ReadMember(j, "eventName", i.eventName);
    FirebaseRecord::ReadMember(j, "version", i.version);
    FirebaseRecord::ReadMember(j, "imageUrl", i.imageUrl);
    FirebaseRecord::ReadMember(j, "imageVersion", i.imageVersion);
    FirebaseRecord::ReadMember(j, "eventUrl", i.eventUrl);
    FirebaseRecord::ReadMember(j, "urlGoogleForm", i.urlGoogleForm);
    FirebaseRecord::ReadMember(j, "urlUserNumber", i.urlUserNumber);
    FirebaseRecord::ReadMember(j, "urlNickName", i.urlNickName);
    FirebaseRecord::ReadMember(j, "urlProductName", i.urlProductName);
    FirebaseRecord::ReadMember(j, "urlBuildVersion", i.urlBuildVersion);
    FirebaseRecord::ReadMember(j, "urlPrizeVersion", i.urlPrizeVersion);
    FirebaseRecord::ReadMember(j, "urlGoogleForm_Winner", i.urlGoogleForm_Winner);
    FirebaseRecord::ReadMember(j, "urlUserNumber_Winner", i.urlUserNumber_Winner);
    FirebaseRecord::ReadMember(j, "urlNickName_Winner", i.urlNickName_Winner);
    FirebaseRecord::ReadMember(j, "urlProductName_Winner", i.urlProductName_Winner);
    FirebaseRecord::ReadMember(j, "urlBuildVersion_Winner", i.urlBuildVersion_Winner);
    FirebaseRecord::ReadMember(j, "urlPrizeVersion_Winner", i.urlPrizeVersion_Winner);
    FirebaseRecord::ReadMember(j, "urlName_Winner", i.urlName_Winner);
    FirebaseRecord::ReadMember(j, "urlPhoneNumber_Winner", i.urlPhoneNumber_Winner);
    FirebaseRecord::ReadMember(j, "urlEmailAddress_Winner", i.urlEmailAddress_Winner);
    FirebaseRecord::ReadMember(j, "urlRejection_Winner", i.urlRejection_Winner);
    FirebaseRecord::ReadMember(j, "urlAgreementLink", i.urlAgreementLink);
    FirebaseRecord::ReadMember(j, "eventPopupTitle", i.eventPopupTitle);
    FirebaseRecord::ReadMember(j, "eventMessage", i.eventMessage);
    FirebaseRecord::ReadMember(j, "eventExplanation", i.eventExplanation);
    FirebaseRecord::ReadMember(j, "eventButtonText", i.eventButtonText);
    FirebaseRecord::ReadMember(j, "winnerPopupTitle", i.winnerPopupTitle);
    FirebaseRecord::ReadMember(j, "winnerMessage", i.winnerMessage);
    FirebaseRecord::ReadMember(j, "winnerExplanation", i.winnerExplanation);
    FirebaseRecord::ReadMember(j, "enable", i.enable);
    FirebaseRecord::ReadMember(j, "enable_Winner", i.enable_Winner);
    FirebaseRecord::ReadMember(j, "Winners", i.Winners);
}

void from_json(const nlohmann::json& j, PrizeInfo& info) { FirebaseRecord::ReadItems(j, info.items); }

// With duplicate names the first entry wins. When nothing matches, or no list was loaded, the
// result is an item constructed from the name alone. It is returned by value, so the caller's copy
// outlives a later replacement of the list.
PrizeInfo::Item PrizeInfo::GetItem(const std::string& itemName) const {
    if (items)
        for (const Item& i : *items)
            if (i.name == itemName) return i;
    return Item(itemName);
}

// ---------------------------------------------------------------- toast

void PrizeNoti::Show(const std::string& message) {
    // Activating an object that is already active changes nothing, so a toast still on screen is
    // switched off first; a second message then goes through a real activation again.
    if (gameObject().activeSelf()) gameObject().SetActive(false);
    if (engine::ui::Text* t = Message.get()) t->text = message;
    gameObject().SetActive(true);
}

void PrizeNoti::Hide() { gameObject().SetActive(false); }

// ---------------------------------------------------------------- stored values

std::string PrizeManager::CONFIG_URL() { return platform::Settings::GetString("PRIZE_CONFIG_URL", ""); }
std::string PrizeManager::CONFIG_URL_TEST() { return platform::Settings::GetString("PRIZE_CONFIG_URL_TEST", ""); }

int PrizeManager::EntryTryCount() { return engine::PlayerPrefs::GetInt(PlayerPrefKey_EntryTryCount, 0); }
void PrizeManager::EntryTryCount(int v) { engine::PlayerPrefs::SetInt(PlayerPrefKey_EntryTryCount, v); }
int PrizeManager::PrizeNoticeDay() { return engine::PlayerPrefs::GetInt(PlayerPrefKey_PrizeNotice, 0); }
void PrizeManager::PrizeNoticeDay(int v) { engine::PlayerPrefs::SetInt(PlayerPrefKey_PrizeNotice, v); }
// The default is the full allowance, so a player with no stored count can share before the first
// daily refill in CoRequestShowNotice.
int PrizeManager::EntryRemainCount_Share() {
    return engine::PlayerPrefs::GetInt(PlayerPrefKey_EntryRemainCount_Share, EntryRemainCount_Share_Max);
}
void PrizeManager::EntryRemainCount_Share(int v) {
    engine::PlayerPrefs::SetInt(PlayerPrefKey_EntryRemainCount_Share, v);
}

// This and the two counters below are function-local statics: each is built at its first call and
// lives until the program ends. ResetStatics does not touch them.
CloudObEncInt& PrizeManager::WinnerInputVersion() {
    static CloudObEncInt v("WinnerInputVersion", PersistenceType::Latest, 0, -1);
    return v;
}
CloudObEncInt& PrizeManager::EntryEventVersion() {
    static CloudObEncInt v("EntryEventVersion", PersistenceType::Latest, 0, -1);
    return v;
}
CloudObEncInt& PrizeManager::EntryCount() {
    static CloudObEncInt v("EntryCount", PersistenceType::Latest, 0, 0);
    return v;
}

// ---------------------------------------------------------------- lifecycle

void PrizeManager::OnCreate() {
    StaticMonoBehaviour::OnCreate();
    // The cloud counters exist before the first load of the player's values.
    WinnerInputVersion();
    EntryEventVersion();
    EntryCount();
    Tamri::GameObjectExtensions::SafeSetActive(NoticePopupObj, false);
    // The event is shared by all instances and outlives this component, so the binding to this
    // must be removed again in OnDestroyed; otherwise a later Initialize would call into a
    // destroyed object.
    onInitialize.Add(EventEx::Bind<&PrizeManager::LoadConfig>(this));
}

void PrizeManager::OnStart() { Initialize(); }

void PrizeManager::OnDestroyed() {
    onInitialize.Delete(EventEx::Bind<&PrizeManager::LoadConfig>(this));
    // A download cut short by the destruction never runs its finish step: free the link, so the
    // next scene's component can load it again.
    if (m_bLoadingConfig) s_szLoadingConfigUrl.clear();
    StaticMonoBehaviour::OnDestroyed();
}

// Loads through the event rather than by a direct call, so OnCreate must have bound LoadConfig
// before this runs; without a binding nothing is downloaded.
void PrizeManager::Initialize() {
    Debug::LogFormat("Prize.Initialize({0}) - started", ServiceUtil::LastSegment(CONFIG_URL()));
    onInitialize.Call(CONFIG_URL());
}

// ---------------------------------------------------------------- configuration

void PrizeManager::LoadConfig(std::string link) {
    // The static link marks the download in progress, so a second request for the same address is
    // dropped while another address replaces the running one. An empty link equals the cleared
    // mark and therefore starts nothing.
    if (s_szLoadingConfigUrl == link) return;
    s_szLoadingConfigUrl = link;
    MonoCoroutineExtension::SafeStopCo(this, m_coConfig, false);
    m_bLoadingConfig = true;
    engine::Ref<PrizeManager> self(this);
    // The finish step may run after the component is gone. The static link is cleared in either
    // case, since otherwise the address would count as loading for good, but the member flag is
    // touched only through a reference that still resolves.
    MonoCoroutineExtension::SafeStartCo(this, m_coConfig, CoGetRequest(link), EventEx::On<>([self] {
                                            s_szLoadingConfigUrl.clear();
                                            if (PrizeManager* m = self.get()) m->m_bLoadingConfig = false;
                                        }));
}

// Steps the JSON download inside its own frame, so the callbacks may refer to the local flag for
// as long as the download runs. Success is only noted in the callback; the configuration is
// applied after the download routine has ended.
engine::Routine PrizeManager::CoGetRequest(std::string link) {
    bool loaded = false;
    auto get = ServiceUtil::CoGetJson(
        link,
        [&](const nlohmann::json& j) {
        // The conversion builds a temporary first, so when it raises, the list loaded earlier
        // stays in place and the flag stays false.
        s_info.items = j.get<PrizeInfo>().items;
        loaded = true;
        },
        [this](ServiceUtil::JsonGetFailure why, const std::string& error) {
        // An unreadable reply goes to OnFailedLoadConfig and other failures are logged directly,
        // except a failed transfer, which adds no log line here.
        if (why == ServiceUtil::JsonGetFailure::Unreadable) OnFailedLoadConfig(error);
        else if (why != ServiceUtil::JsonGetFailure::Transfer) Debug::LogError(error);
    });
    while (get.MoveNext()) co_yield nullptr;
    if (loaded) OnCompleteLoadConfig();
}

void PrizeManager::OnFailedLoadConfig(const std::string& error) {
    Debug::LogErrorFormat("PrizeManager.OnFailedLoadConfig() - {0}", error);
}

// Accepts ids separated by commas or, when the text has no comma at all, one id per line.
// "a1,\nb2\n" is trimmed, loses its inner line break and splits into "a1" and "b2"; "a1\nb2" gives
// the same two. Spaces next to a comma remain part of the id, and IsWinner compares ids exactly.
std::vector<std::string> PrizeManager::ParseWinners(const std::string& winners) {
    if (winners.find(',') != std::string::npos) {
        std::string s = Trim(winners);
        s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
        return ServiceUtil::SplitKeepEmpty(s, ',');
    }
    return ServiceUtil::SplitKeepEmpty(Trim(winners), '\n');
}

void PrizeManager::OnCompleteLoadConfig() {
    s_PrizeInfo = s_info.GetItem(ServiceUtil::ProductName());
    // An item without a name counts as not loaded, the same test IsReady makes, and leaves the
    // winners as they were.
    if (s_PrizeInfo.name.empty()) return;
    m_Winners = ParseWinners(s_PrizeInfo.Winners);
}

// The event and winner phases have separate switches in the configuration, so either can be open
// without the other. Sign-in is asked for at each call, so the answer can change between two
// calls.
bool PrizeManager::IsReady() const { return SignedIn() && !s_PrizeInfo.name.empty() && s_PrizeInfo.enable; }
bool PrizeManager::IsReadyWinner() const {
    return SignedIn() && !s_PrizeInfo.name.empty() && s_PrizeInfo.enable_Winner;
}
bool PrizeManager::IsWinner() const {
    const std::string id = PlayerId();
    return std::find(m_Winners.begin(), m_Winners.end(), id) != m_Winners.end();
}

// ---------------------------------------------------------------- notice

void PrizeManager::RequestShowNotice() { StartRoutine(CoRequestShowNotice()); }

// Picks at most one popup: the winner popup goes first, then the event notice. ShowWinner is tried
// before the second IsReady test because it depends on enable_Winner, and an event closed to
// entries may still have winners to ask.
engine::Routine PrizeManager::CoRequestShowNotice() {
    if (!m_IsFirstRequestShowNotice) co_return;
    // Cleared before the first wait, so a second request made during the three seconds returns at
    // once instead of showing a popup of its own.
    m_IsFirstRequestShowNotice = false;
    if (!IsReady()) {
        // Gives sign-in and the configuration download one chance to finish. There is no further
        // retry: if the event is still not ready afterwards, the notice is skipped.
        auto wait = MonoCoroutine::CoWaitForSeconds(3.f);
        while (wait.MoveNext()) co_yield nullptr;
    }
    if (ShowWinner()) co_return;
    if (!IsReady()) co_return;
    const int day = ServiceUtil::UtcDayOfMonth();
    // The first request on a new UTC day shows the notice for certain and refills the share
    // entries; later ones on that day depend on a random draw. With 14 stored and today the 15th,
    // 15 is stored and the notice shown; the next run on the 15th draws. The default 0 is no day
    // of a month, so a first run counts as a new day.
    if (PrizeNoticeDay() == day) {
        if (engine::Random::value() <= ShowNoticeRate) ShowNotice();
    } else {
        PrizeNoticeDay(day);
        EntryRemainCount_Share(EntryRemainCount_Share_Max);
        ShowNotice();
    }
}

void PrizeManager::ShowNotice() {
    // The flag is shared with ShowWinner because both loads use m_coImage and m_texEvent; a second
    // load would replace the picture the first popup is waiting for.
    if (!IsReady() || m_IsInProgress_LoadTexture) return;
    m_IsInProgress_LoadTexture = true;
    MonoCoroutineExtension::SafeStopCo(this, m_coImage, false);
    engine::Ref<PrizeManager> self(this);
    // No failure callback is passed, so without a picture the popup does not open. The finish step
    // frees the flag for the next load.
    MonoCoroutineExtension::SafeStartCo(
        this, m_coImage,
        CoLoadImage(0, s_PrizeInfo.imageUrl, EventEx::Bind<&PrizeManager::OnImageLoaded_Notice>(this), {}),
        EventEx::On<>([self] {
            if (PrizeManager* m = self.get()) m->m_IsInProgress_LoadTexture = false;
        }));
}

// True means that the picture load was started, not that the popup is open. The caller then leaves
// out the event notice, even if the picture fails later. A version equal to WinnerInputVersion has
// been answered already and is not asked again.
bool PrizeManager::ShowWinner() {
    if (!IsReadyWinner() || !IsWinner() || WinnerInputVersion().value() == s_PrizeInfo.version ||
        m_IsInProgress_LoadTexture)
        return false;
    m_IsInProgress_LoadTexture = true;
    MonoCoroutineExtension::SafeStopCo(this, m_coImage, false);
    engine::Ref<PrizeManager> self(this);
    MonoCoroutineExtension::SafeStartCo(
        this, m_coImage,
        CoLoadImage(0, s_PrizeInfo.imageUrl, EventEx::Bind<&PrizeManager::OnImageLoaded_Winner>(this), {}),
        EventEx::On<>([self] {
            if (PrizeManager* m = self.get()) m->m_IsInProgress_LoadTexture = false;
        }));
    return true;
}

// A null texture hides the image instead of leaving the previous picture visible.
void PrizeManager::ShowPicture(engine::ui::RawImage* image, const std::shared_ptr<engine::ui::Texture>& texture) {
    if (!image) return;
    image->enabled(texture != nullptr);
    image->texture = texture;
}

void PrizeManager::OnImageLoaded_Notice() {
    ShowPicture(ImgNotice.get(), m_texEvent);
    Tamri::GameObjectExtensions::SafeSetActive(NoticePopupObj, true);
    if (auto* t = NoticeTitleText.get()) t->text = s_PrizeInfo.eventPopupTitle;
    if (auto* t = NoticeMessageText.get()) t->text = s_PrizeInfo.eventMessage;
    if (auto* t = NoticeExplanationText.get()) t->text = s_PrizeInfo.eventExplanation;
    if (auto* t = NoticeButtonText.get()) t->text = s_PrizeInfo.eventButtonText;
}

void PrizeManager::OnImageLoaded_Winner() {
    ShowPicture(ImgWinner.get(), m_texEvent);
    Tamri::GameObjectExtensions::SafeSetActive(WinnerPopupObj, true);
    if (auto* t = WinnerTitleText.get()) t->text = s_PrizeInfo.winnerPopupTitle;
    if (auto* t = WinnerMessageText.get()) t->text = s_PrizeInfo.winnerMessage;
    if (auto* t = WinnerExplanationText.get()) t->text = s_PrizeInfo.winnerExplanation;
    if (UIButtonLink* link = ButtonLink_Agree.get()) link->SetGlobalLink(s_PrizeInfo.urlAgreementLink);
    // Consent is given anew for each opening: the flag and the check box are reset together, so an
    // agreement from an earlier showing cannot pass OnClickConfirmWinner.
    IsAgree = false;
    SetCheckBox_Agree(false);
}

// ---------------------------------------------------------------- pictures

std::string PrizeManager::GetImageSavePath() { return platform::Files::DataDir() + "/" + PRIZE_IMAGE_PATH; }
std::string PrizeManager::GetImageSavePath(const std::string& fileName) { return GetImageSavePath() + "/" + fileName; }

// Exactly one of the two callbacks is due at the end of a completed run, if it was supplied. The
// result travels in m_texEvent, which is set before onSuccess because the popup handlers read it
// from there.
engine::Routine PrizeManager::CoLoadImage(int, std::string link, EventEx::On<> onSuccess,
                                          EventEx::On<std::string> onFailed) {
    m_texEvent = nullptr;
    if (link.empty()) {
        if (onFailed) onFailed.Invoke("url is empty");
        co_return;
    }
    auto saved = CoLoadSavedImage();
    while (saved.MoveNext()) co_yield nullptr;
    // CoLoadSavedImage reports only through m_texEvent: still null means that there is no usable
    // copy of this version and the download has to follow.
    if (m_texEvent) {
        if (onSuccess) onSuccess.Invoke();
        co_return;
    }
    auto req = platform::WebRequest::SendGet(link);
    while (!req->isDone()) co_yield nullptr;
    // The reference points into the request, which this frame keeps alive across the waits below.
    // The reply's original bytes are needed again after decoding, as they are what SaveImage
    // writes.
    const platform::WebResult& r = req->result();
    // Only a reply that is a picture is kept: anything else would stay cached under this version.
    std::string error = ServiceUtil::DownloadError(r);
    std::shared_ptr<engine::ui::Texture> texture;
    if (error.empty()) {
        auto decode = ServiceUtil::CoDecodePicture(r.text, &texture, &error);
        while (decode.MoveNext()) co_yield nullptr;
    }
    // Catches both a failed download and a reply that did not decode; error holds the text of
    // whichever happened.
    if (!texture) {
        Debug::LogErrorFormat("Prize.CoLoadImage({0}) is failed! - {1}", ServiceUtil::LastSegment(link), error);
        if (onFailed) onFailed.Invoke(error);
        co_return;
    }
    SaveImage(r.text);
    m_texEvent = std::move(texture);
    if (onSuccess) onSuccess.Invoke();
}

// SavedTextureName serves as the file name and as the key of the stored version, with -1 for no
// copy. With version 3 stored and 4 configured it returns at once and keeps the old entry, which
// SaveImage overwrites after the download.
engine::Routine PrizeManager::CoLoadSavedImage() {
    m_texEvent = nullptr;
    if (engine::PlayerPrefs::GetInt(SavedTextureName, -1) != s_PrizeInfo.imageVersion) co_return;
    const std::string dir = GetImageSavePath();
    const std::string path = GetImageSavePath(SavedTextureName);
    // A cached copy that is gone or no longer reads as a picture is forgotten, so that the download
    // that follows writes it anew instead of being repeated at every showing.
    auto forget = [] { engine::PlayerPrefs::DeleteKey(SavedTextureName); };
    if (!platform::Files::Exists(dir)) {
        Debug::LogErrorFormat("PrizeManager.CoLoadSavedImage({0}) is failed! path({1}) is not exist", SavedTextureName,
                              dir);
        forget();
        co_return;
    }
    if (!platform::Files::Exists(path)) {
        Debug::LogErrorFormat("PrizeManager.CoLoadSavedImage({0}) is failed! file({1}) is not exist", SavedTextureName,
                              path);
        forget();
        co_return;
    }
    // Lets a frame pass before the file is read, because the read itself runs to its end without
    // yielding.
    co_yield nullptr;
    // No picture it may show is larger; a larger file is not read.
    auto bytes = platform::Files::ReadAll(path, platform::PictureLimits{}.maxBytes);
    std::shared_ptr<engine::ui::Texture> tex;
    // This text is reported when the read gives no bytes; a decoding failure can put its own
    // reason in its place.
    std::string error = "unreadable file";
    if (bytes) {
        auto decode = ServiceUtil::CoDecodePicture(std::move(*bytes), &tex, &error);
        while (decode.MoveNext()) co_yield nullptr;
    }
    if (!tex) {
        Debug::LogErrorFormat("PrizeManager.CoLoadSavedImage({0}) is failed! - {1}", SavedTextureName, error);
        forget();
        co_return;
    }
    m_texEvent = tex;
}

// Writes the file first and the version last, so a stored version stands for a completed write. A
// failure returns before the version is set, and the picture just downloaded is still shown in
// this run.
void PrizeManager::SaveImage(const std::string& bytes) {
    if (bytes.empty()) return;
    if (engine::PlayerPrefs::GetInt(SavedTextureName, -1) == s_PrizeInfo.imageVersion) return;
    const std::string path = GetImageSavePath(SavedTextureName);
    std::string error;
    if (!platform::Files::MakeDirs(GetImageSavePath()) || !platform::Files::WriteAtomic(path, bytes, &error)) {
        Debug::LogErrorFormat("Prize.SaveImage({0}) is failed! path = {1}, error = {2}", SavedTextureName, path, error);
        // Only a copy of what the server gives: it is fetched again at the next start.
        engine::Engine::ReportError("PrizeManager", "cannot keep the prize picture " + path + ": " +
                                                        (error.empty() ? "the folder cannot be made" : error));
        return;
    }
    engine::PlayerPrefs::SetInt(SavedTextureName, s_PrizeInfo.imageVersion);
}

// ---------------------------------------------------------------- entries

void PrizeManager::RequestEntry(bool isShare) {
    if (!SignedIn() || m_IsInProgress_GoogleForm || !IsReady()) return;
    if (isShare) {
        if (EntryRemainCount_Share() <= 0) return;
    } else {
        // The tries up to the maximum only count, and the next one sends: with a maximum of 2, the
        // calls find 0 and 1 and return, the third finds 2, resets the count to 0 and posts. The
        // reset stands even if the post fails.
        if (EntryTryCount() < EntryTryCount_Max) {
            EntryTryCount(EntryTryCount() + 1);
            return;
        }
        EntryTryCount(0);
    }
    StartRoutine(CoRequestEntry(isShare));
}

engine::Routine PrizeManager::CoRequestEntry(bool isShare) {
    m_IsInProgress_GoogleForm = true;
    const PrizeInfo::Item item = s_PrizeInfo;
    // The configuration supplies the form's field names as well as its address, so another form
    // needs no change here. The nickname is sent empty.
    const platform::WebRequest::Fields fields{
        {item.urlUserNumber, PlayerId()},
        {item.urlNickName, ""},
        {item.urlProductName, ServiceUtil::ProductName()},
        {item.urlBuildVersion, FirebaseConfig::applicationVersion()},
        {item.urlPrizeVersion, std::to_string(item.version)},
    };
    auto req = platform::WebRequest::SendPostForm(item.urlGoogleForm, fields);
    while (!req->isDone()) co_yield nullptr;
    if (!req->result().succeeded()) {
        Debug::LogErrorFormat(
            "Prize.CoRequestEntry() is failed! - {0}",
            req->result().isNetworkError() ? req->result().error : "HTTP " + std::to_string(req->result().status));
        // Every way out has to clear this flag, because RequestEntry and RequestWinner both refuse
        // to start while it is set.
        m_IsInProgress_GoogleForm = false;
        co_return;
    }
    // A share is charged only after the form accepted it, and before the toast, which prints what
    // is left: with 3 remaining, 2 is stored and shown.
    if (isShare) EntryRemainCount_Share(EntryRemainCount_Share() - 1);
    ShowEntryNoti(isShare);
    m_IsInProgress_GoogleForm = false;
}

void PrizeManager::ShowEntryNoti(bool fromShare) {
    // The count belongs to one event version. With 7 entries under version 2 and version 3
    // configured, the version becomes 3, the count restarts at 0, and this entry makes it 1.
    if (EntryEventVersion().value() != s_PrizeInfo.version) {
        EntryEventVersion().SetValue(s_PrizeInfo.version);
        EntryCount().SetValue(0);
    }
    EntryCount().SetValue(EntryCount().value() + 1);
    const std::string count = std::to_string(EntryCount().value());
    const std::string message =
        fromShare ? ServiceUtil::FormatArgs(MESSAGE_ENTRY_SHARE,
                                            {s_PrizeInfo.eventName, count, std::to_string(EntryRemainCount_Share())})
                  : ServiceUtil::FormatArgs(MESSAGE_ENTRY, {s_PrizeInfo.eventName, count});
    if (Tamri::PrizeNoti* n = PrizeNoti.get()) n->Show(message);
}

// ---------------------------------------------------------------- winner form

void PrizeManager::SetCheckBox_Agree(bool on) {
    Tamri::GameObjectExtensions::SafeSetActive(AgreeCheckBox_Empty, !on);
    Tamri::GameObjectExtensions::SafeSetActive(AgreeCheckBox_OK, on);
}

void PrizeManager::OnClickCheckBox_Agree() {
    IsAgree = !IsAgree;
    SetCheckBox_Agree(IsAgree);
}

// Consent is checked before the fields, and either refusal leaves the popup open for another try.
// Rejecting needs neither.
void PrizeManager::OnClickConfirmWinner() {
    if (!IsAgree) {
        if (noticeSink) noticeSink(NOTICE_TITLE, NOTICE_AGREE);
        return;
    }
    // A field that is not connected counts as empty and so blocks the confirmation.
    auto empty = [](const engine::Ref<engine::ui::InputField>& f) { return !f || f->text().empty(); };
    if (empty(PhoneNumberInputField) || empty(EmailInputField) || empty(NameInputField)) {
        if (noticeSink) noticeSink(NOTICE_TITLE, NOTICE_FILL_ALL);
        return;
    }
    RequestWinner(false);
    WinnerClose();
}

void PrizeManager::OnClickRejectWinner() {
    RequestWinner(true);
    WinnerClose();
}

// Applies the conditions again at the click, as sign-in, configuration or the answered version may
// have changed since the popup opened.
void PrizeManager::RequestWinner(bool isReject) {
    if (!SignedIn() || m_IsInProgress_GoogleForm || !IsReadyWinner() ||
        WinnerInputVersion().value() == s_PrizeInfo.version)
        return;
    StartRoutine(CoRequestWinner(isReject));
}

namespace {

// Compares only the start of the address, and case counts. The ':' or '/' after a local host is
// part of the match: without it, a longer host name that merely begins the same way would pass
// too.
bool IsSafeAddressForPersonalData(const std::string& url) {
    auto starts = [&](const char* prefix) { return url.rfind(prefix, 0) == 0; };
    return starts("https://") || starts("http://127.0.0.1:") || starts("http://127.0.0.1/") ||
           starts("http://localhost:") || starts("http://localhost/");
}

} // namespace

engine::Routine PrizeManager::CoRequestWinner(bool isReject) {
    m_IsInProgress_GoogleForm = true;
    // A copy, because a configuration load may replace s_PrizeInfo during the post: the version
    // recorded as answered must be the one that was sent.
    const PrizeInfo::Item item = s_PrizeInfo;
    platform::WebRequest::Fields fields{
        {item.urlUserNumber_Winner, PlayerId()},
        {item.urlNickName_Winner, ""},
        {item.urlProductName_Winner, ServiceUtil::ProductName()},
        {item.urlBuildVersion_Winner, FirebaseConfig::applicationVersion()},
        {item.urlPrizeVersion_Winner, std::to_string(item.version)},
    };
    auto text = [](const engine::Ref<engine::ui::InputField>& f) { return f ? f->text() : std::string(); };
    // Both answers go to the same form with the same set of fields. A rejection sends the personal
    // fields empty with "Y" as its mark, and so needs no address check below; a confirmation sends
    // them filled and leaves the mark empty.
    if (isReject) {
        fields.insert(fields.end(), {{item.urlName_Winner, ""},
                                     {item.urlPhoneNumber_Winner, ""},
                                     {item.urlEmailAddress_Winner, ""},
                                     {item.urlRejection_Winner, "Y"}});
    } else {
        fields.insert(fields.end(), {{item.urlName_Winner, text(NameInputField)},
                                     {item.urlPhoneNumber_Winner, text(PhoneNumberInputField)},
                                     {item.urlEmailAddress_Winner, text(EmailInputField)},
                                     {item.urlRejection_Winner, ""}});
    }
    // A winner's name, phone number and e-mail address travel only over an encrypted connection
    // (plain http is allowed to this machine alone, for local testing).
    if (!isReject && !IsSafeAddressForPersonalData(item.urlGoogleForm_Winner)) {
        Debug::LogError("Prize.CoRequestWinner() is refused: the winner form needs an https address");
        m_IsInProgress_GoogleForm = false;
        co_return;
    }
    auto req = platform::WebRequest::SendPostForm(item.urlGoogleForm_Winner, fields);
    while (!req->isDone()) co_yield nullptr;
    // Only an accepted answer counts: otherwise the winner popup comes back in a later run.
    if (req->result().succeeded()) WinnerInputVersion().SetValue(item.version);
    else Debug::LogError("Prize.CoRequestWinner() is failed!");
    m_IsInProgress_GoogleForm = false;
}

// ---------------------------------------------------------------- buttons

void PrizeManager::OnClickEvent() {
    platform::UrlOpener::Open(s_PrizeInfo.eventUrl);
    LogClickPrize(s_PrizeInfo);
}

void PrizeManager::LogClickPrize(const PrizeInfo::Item& item) {
    FirebaseManager::Analytics::LogEvent(EventClickPrize,
                                         {FirebaseManager::Analytics::Parameter(ParameterPrizeName, item.name),
                                          FirebaseManager::Analytics::Parameter(ParameterPrizeUrl, item.eventUrl)});
}

void PrizeManager::OnClickNoticeClose() { NoticeClose(); }
void PrizeManager::NoticeOpen() { Tamri::GameObjectExtensions::SafeSetActive(NoticePopupObj, true); }
void PrizeManager::NoticeClose() { Tamri::GameObjectExtensions::SafeSetActive(NoticePopupObj, false); }
void PrizeManager::WinnerOpen() { Tamri::GameObjectExtensions::SafeSetActive(WinnerPopupObj, true); }
void PrizeManager::WinnerClose() { Tamri::GameObjectExtensions::SafeSetActive(WinnerPopupObj, false); }

std::string PrizeManager::xorIt(const std::string& key, const std::string& input) {
    // Without this return the modulo below would divide by zero.
    if (key.empty()) return input;
    std::string out(input.size(), '\0');
    for (size_t i = 0; i < input.size(); ++i) out[i] = static_cast<char>(input[i] ^ key[i % key.size()]);
    return out;
}

// Clearing the link matters as much as clearing the data: left set, it would make LoadConfig take
// the same address for a running download and return. Dropping the bindings means a component must
// pass through OnCreate before Initialize loads again.
void PrizeManager::ResetStatics() {
    s_szLoadingConfigUrl.clear();
    onInitialize.DeleteAll();
    s_info = PrizeInfo{};
    s_PrizeInfo = PrizeInfo::Item{};
}

} // namespace Tamri
