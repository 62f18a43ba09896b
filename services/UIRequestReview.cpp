/*
 * Counts review requests and, when enough have come, hands OnClickReview as the yes action to a
 * listener or to the Yes/No popup. The count is a static and starts at 0 in each run, while the
 * yes is stored through EncryptPrefs and outlasts the run.
 */
#include "services/UIRequestReview.h"

#include "data/EncryptPrefs.h"
#include "framework/StaticReset.h"
#include "platform/UrlOpener.h"
#include "ui/framework/UIPopupYesNo.h"

namespace Tamri {

namespace {
const StaticReset kResetUIRequestReview("UIRequestReview", &UIRequestReview::ResetStatics,
                                        StaticReset::Stage::Services);
} // namespace

void UIRequestReview::OnStart() {
    MARKET_URL = m_szUrlGooglePlay;
    s_iRepeatInterval = m_iRepeatInterval;
    s_szReviewTitle = m_szReviewTitle;
    s_szReviewMessage = m_szReviewMessage;
    Reviewed();
}

bool UIRequestReview::Reviewed() {
    const Stored<bool> reviewed = EncryptPrefs::ReadBool(PREFS_KEY_REVIEW);
    if (reviewed.damaged()) {
        EncryptPrefs::NoteDamagedSetting(PREFS_KEY_REVIEW);
        EncryptPrefs::SetBool(PREFS_KEY_REVIEW, false);
    }
    return reviewed.Or(false);
}

void UIRequestReview::RequestStoreReview() {
    // Requests made without a link or after a yes are not counted.
    if (MARKET_URL.empty() || Reviewed()) return;
    ++s_iCurrentCheckCount;
    // With an interval of 5, requests 1 to 4 return here; the 5th resets the count and asks,
    // whatever the answer will be.
    if (s_iCurrentCheckCount < s_iRepeatInterval) return;
    s_iCurrentCheckCount = 0;
    // A true result means a listener took the question, so the Yes/No popup stays closed.
    if (onRequestStoreReview.Call(EventEx::On<>(EventEx::Bind<&UIRequestReview::OnClickReview>()))) return;
    UIPopupYesNo::RequestOpen(s_szReviewTitle, s_szReviewMessage, EventEx::Bind<&UIRequestReview::OnClickReview>(), {});
}

void UIRequestReview::OnClickReview() {
    platform::UrlOpener::Open(MARKET_URL);
    EncryptPrefs::SetBool(PREFS_KEY_REVIEW, true);
}

void UIRequestReview::ResetStatics() {
    MARKET_URL.clear();
    s_iRepeatInterval = 0;
    s_szReviewTitle.clear();
    s_szReviewMessage.clear();
    s_iCurrentCheckCount = 0;
    onRequestStoreReview.DeleteAll();
}

} // namespace Tamri
