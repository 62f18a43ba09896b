#pragma once
// The notice board: announcements published through the remote configuration. "NOTICE_ID_LIST"
// names the notices in force (ids separated by ','); each notice is a JSON record under
// "NOTICE_ID_" followed by its id, which is its start time in ticks. The board keeps the notices
// that have started and not expired, hands them out one at a time in list order, and remembers in
// the enciphered setting "PREFS_KEY_NOTICE" the start of the newest notice the player has
// confirmed, so a notice shows once unless it repeats. Each hand-out first confirms the notice
// handed out by the call before.
//
// This is the helper behind the remote configuration's notice-board operations: callers use
// them on FirebaseConfig (FirebaseConfig::RefreshNoticeBoard, ::PopNextNotice, ...), which fetches
// and hands the board what it read; the board itself never reads the configuration. Nothing in the game refreshes the
// board or asks it for a notice yet. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/DateTimeExtensions.h"
#include "data/Prefs.h"
#include "engine/DateTime.h"
#include "framework/EventEx.h"

namespace Tamri {

struct FirebaseNoticeData {
    DateTimeExtensions::JsonData m_dateStart{DateTimeExtensions::JsonData::MinValue};
    std::string m_szTitle;
    std::string m_szBody;
    bool m_bRepeat = false;
    DateTimeExtensions::JsonData m_dateExpire{DateTimeExtensions::JsonData::MaxValue};

    int64_t ID() const { return m_dateStart.value; }
    engine::DateTime startTime() const { return m_dateStart; }
    engine::DateTime expireTime() const { return m_dateExpire; }
    // The text for the current language ({"kor", "eng"} objects; a plain text as it is).
    std::string title() const;
    std::string body() const;
    bool isRepeat() const { return m_bRepeat; }

    bool IsExpired(const engine::DateTime& t) const { return t > expireTime(); }
    bool IsReserved(const engine::DateTime& t) const { return startTime() > t; }
    bool IsChecked(const engine::DateTime& checkDate) const { return !m_bRepeat && !(checkDate < startTime()); }
    // By start ticks; a missing other notice counts as smaller.
    int CompareTo(const FirebaseNoticeData* other) const;
};

void from_json(const nlohmann::json& j, FirebaseNoticeData& n);

using NoticeList = std::vector<FirebaseNoticeData>;

class FirebaseNoticeBoard {
public:
    static constexpr const char* KEY_NOTICE_ID_PREFIX = "NOTICE_ID_";
    static constexpr const char* KEY_NOTICE_ID_LIST = "NOTICE_ID_LIST";
    static constexpr char DELIMETER_NOTICE_ID_LIST[] = {','};

    // The board after a rebuild; none after a failed fetch.
    static inline EventEx::Type<std::shared_ptr<const NoticeList>> onFirebaseNoticeList;

    // Rebuilds the board after a fetch: `idList` is the text under KEY_NOTICE_ID_LIST and
    // `valueOf` gives the JSON stored under a key (null without one).
    static void OnConfigFetched(bool success, const std::string& idList,
                                const std::function<nlohmann::json(const std::string&)>& valueOf);
    // The next notice to show (a copy, so a later rebuild of the board leaves it as it is); none
    // at the end of the board or before it was built.
    static std::optional<FirebaseNoticeData> PopNextNotice();

    static const NoticeList& notices() { return s_lstNotices; }
    static engine::DateTime noticeCheckTime() { return s_dateNoticeCheck().Value(); }
    static bool isInitializedNotice() { return s_bInitializedNotice; }

    // Tamri::ResetAll: the board back to the start. The stored check date stays in the store; the
    // setting bound to it is made anew, so nothing read before the reset serves as its default.
    static void ResetStatics();

private:
    static PrefsDateTime& s_dateNoticeCheck();

    static inline std::optional<PrefsDateTime> s_noticeCheck;

    static inline NoticeList s_lstNotices;
    static inline bool s_bInitializedNotice = false;
    static inline int32_t s_iNoticeCheckedIndex = -1;
};

} // namespace Tamri
