#pragma once
// The store-review prompt: every Nth request of a run offers to rate the game, to whoever listens
// to onRequestStoreReview (the game's popups), else on the framework's Yes/No popup; a yes opens
// the store page and the question never comes again. The scene's component copies its values
// into the statics when it first runs; without it the store link stays empty and nothing asks.
// The stored yes is read when the component first runs too, so that an entry that cannot be read
// is told at the start (as a setting of this device: it reads as no, and no is written in its
// place).
#include <string>

#include "engine/Component.h"
#include "framework/EventEx.h"

namespace Tamri {

class UIRequestReview : public engine::Component {
public:
    UIRequestReview() = default;

    static constexpr const char* PREFS_KEY_REVIEW = "PREFS_KEY_REVIEW";

    // Scene values.
    std::string m_szUrlAppStore;
    std::string m_szUrlGooglePlay;
    int m_iRepeatInterval = 5;
    std::string m_szReviewTitle = "Did you enjoy the game?";
    std::string m_szReviewMessage = "Please rate the game";

    static inline std::string MARKET_URL;
    static inline int s_iRepeatInterval = 0;
    static inline std::string s_szReviewTitle;
    static inline std::string s_szReviewMessage;
    static inline int s_iCurrentCheckCount = 0;
    // The listener gets the yes action and runs it when the player agrees.
    static inline EventEx::Type<EventEx::On<>> onRequestStoreReview;

    static void RequestStoreReview();
    static void OnClickReview();

    // Tamri::ResetAll: every static back to its start value, without listeners.
    static void ResetStatics();

protected:
    void OnStart() override;

private:
    // Whether the player agreed to review (the stored yes).
    static bool Reviewed();
};

} // namespace Tamri
