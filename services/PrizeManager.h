#pragma once
// The prize-event component: the least the game's flow needs of it so far — the two requests the
// ready step makes for each hand. The configuration download, the notice and winner popups and
// the form posts are still to come; until then both requests are only counted.
#include "framework/StaticMonoBehaviour.h"

namespace Tamri {

class PrizeManager : public StaticMonoBehaviour<PrizeManager> {
public:
    PrizeManager() = default;

    // Asks for one draw entry (isShare: after a share). Refusals are silent.
    void RequestEntry(bool isShare);
    // Offers the event's notice (acts on its first run per component).
    void RequestShowNotice();

    int entryRequestCount() const { return m_iEntryRequests; }
    int noticeRequestCount() const { return m_iNoticeRequests; }

private:
    int m_iEntryRequests = 0;
    int m_iNoticeRequests = 0;
};

} // namespace Tamri
