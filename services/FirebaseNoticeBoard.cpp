/*
 * Builds the list of notices in force from the remote configuration and hands them out one at a
 * time. OnConfigFetched refills the list and rewinds the index; PopNextNotice then walks forward
 * from that index. A notice is confirmed only by the following PopNextNotice call, which moves the
 * saved check date up to its start time.
 */
#include "services/FirebaseNoticeBoard.h"

#include <nlohmann/json.hpp>

#include "data/StringLocalizer.h"
#include "framework/CollectionExtensions.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "services/FirebaseRecordJson.h"
#include "services/ServiceUtil.h"

namespace Tamri {

namespace {
const StaticReset kResetFirebaseNoticeBoard("FirebaseNoticeBoard", &FirebaseNoticeBoard::ResetStatics,
                                            StaticReset::Stage::Services);
} // namespace

namespace {

// Surrounding blanks are allowed, other trailing text is not: "12 " gives 12, "12a" gives none.
// Text without digits or out of range makes stoll throw and also gives none.
std::optional<int64_t> ParseId(const std::string& text) {
    try {
        size_t used = 0;
        const long long v = std::stoll(text, &used);
        if (text.find_first_not_of(" \t\r\n", used) != std::string::npos) return std::nullopt;
        return static_cast<int64_t>(v);
    } catch (...) {
        return std::nullopt;
    }
}

int32_t CurrentLanguage() { return static_cast<int32_t>(StringLocalizer::currentLanguage()); }

} // namespace

std::string FirebaseNoticeData::title() const { return TextLanguage::GetText(CurrentLanguage(), m_szTitle); }
std::string FirebaseNoticeData::body() const { return TextLanguage::GetText(CurrentLanguage(), m_szBody); }

int FirebaseNoticeData::CompareTo(const FirebaseNoticeData* other) const {
    // A missing notice sorts before any other.
    if (!other) return 1;
    return ID() < other->ID() ? -1 : (ID() > other->ID() ? 1 : 0);
}

void from_json(const nlohmann::json& j, FirebaseNoticeData& n) {
    FirebaseRecord::Read(j, "m_dateStart", n.m_dateStart);
    FirebaseRecord::Read(j, "m_szTitle", n.m_szTitle);
    FirebaseRecord::Read(j, "m_szBody", n.m_szBody);
    FirebaseRecord::Read(j, "m_bRepeat", n.m_bRepeat);
    FirebaseRecord::Read(j, "m_dateExpire", n.m_dateExpire);
}

PrefsDateTime& FirebaseNoticeBoard::s_dateNoticeCheck() {
    // Created on first use, and again on the first use after ResetStatics.
    if (!s_noticeCheck) s_noticeCheck.emplace("PREFS_KEY_NOTICE", engine::DateTime::MinValue());
    return *s_noticeCheck;
}

void FirebaseNoticeBoard::OnConfigFetched(bool success, const std::string& idList,
                                          const std::function<nlohmann::json(const std::string&)>& valueOf) {
    // After a failed fetch the earlier list and index stay in use, and observers get null instead
    // of a list.
    if (!success) {
        onFirebaseNoticeList.Call(nullptr);
        return;
    }
    s_lstNotices.clear();
    s_iNoticeCheckedIndex = -1;
    const auto ids = ServiceUtil::SplitNonEmpty(idList, DELIMETER_NOTICE_ID_LIST[0]);
    if (!ids.empty()) {
        // Taken once, so all notices of a fetch are judged against the same moment.
        const engine::DateTime now = TimeManager::LocalNow();
        for (const std::string& entry : ids) {
            const std::optional<int64_t> id = ParseId(entry);
            if (!id || *id <= 0) continue;
            // The key is built from the parsed number, so an entry "007" looks up id 7.
            const std::string key = KEY_NOTICE_ID_PREFIX + std::to_string(*id);
            auto notice = FirebaseRecord::FromJson<FirebaseNoticeData>(valueOf(key), key);
            if (!notice) {
                Debug::LogFormat("FirebaseConfig.OnConfigFetched() - not exist notice. ID = {0}", *id);
                continue;
            }
            if (notice->ID() != *id) {
                Debug::LogFormat("FirebaseConfig.OnConfigFetched() - wrong notice ID. key ID = {0}, mail ID = {1}", *id,
                                 notice->ID());
                continue;
            }
            if (!notice->IsExpired(now) && !notice->IsReserved(now)) s_lstNotices.push_back(std::move(*notice));
        }
        // Set once the id list has an entry, even if no notice passed the checks. An empty id list
        // leaves the flag as it was.
        s_bInitializedNotice = true;
    }
    // Observers get a copy, which the next fetch does not change.
    onFirebaseNoticeList.Call(std::make_shared<const NoticeList>(s_lstNotices));
}

std::optional<FirebaseNoticeData> FirebaseNoticeBoard::PopNextNotice() {
    if (!s_bInitializedNotice) return std::nullopt;
    const int32_t count = static_cast<int32_t>(s_lstNotices.size());
    // The notice handed out last is confirmed; outside the list the default notice, which starts at
    // the earliest date, moves nothing.
    const engine::DateTime start = ListExtensions::SafeGetAt(s_lstNotices, s_iNoticeCheckedIndex).startTime();
    // The saved date only moves forward, so confirming a notice with an earlier start does not
    // reopen later ones.
    if (start > s_dateNoticeCheck().Value()) s_dateNoticeCheck().Value(start);
    const engine::DateTime check = s_dateNoticeCheck().Value();
    // With two unchecked notices the index goes from -1 to 0, then 1, each returning a notice,
    // then to 2, returning none. It stays at 2, so further calls skip the loop until a successful
    // fetch rewinds it.
    while (s_iNoticeCheckedIndex < count) {
        ++s_iNoticeCheckedIndex;
        if (s_iNoticeCheckedIndex >= count) return std::nullopt;
        const FirebaseNoticeData& notice = s_lstNotices[static_cast<size_t>(s_iNoticeCheckedIndex)];
        if (!notice.IsChecked(check)) return notice;
    }
    return std::nullopt;
}

void FirebaseNoticeBoard::ResetStatics() {
    onFirebaseNoticeList.DeleteAll();
    s_lstNotices.clear();
    s_bInitializedNotice = false;
    s_iNoticeCheckedIndex = -1;
    s_noticeCheck.reset();
}

} // namespace Tamri
