#pragma once
// The game's notice façade: game code tells the player something, or asks a yes/no question,
// without knowing which popup shows it. Each request is a static event that the game's popups
// listen to; when nobody listens, the request completes at once with its OK or Yes callback (never
// its No callback), so the flow never waits on a missing screen. Texts are finished texts.
#include <cstdint>
#include <string>

#include "framework/EventEx.h"

namespace Pelmora {

class CommonUI {
public:
    using On = Tamri::EventEx::On<>;

    static inline Tamri::EventEx::Type<std::string, std::string, On> onShowNotice;
    static inline Tamri::EventEx::Type<std::string, std::string, On, On> onShowYesNo;
    static inline Tamri::EventEx::Type<std::string, std::string, int64_t, On> onShowSpecialNoticeMoney;
    static inline Tamri::EventEx::Type<> onFailedWithdrawCooltime;
    static inline Tamri::EventEx::Type<std::string> onFailedNotEnoughMoney;
    static inline Tamri::EventEx::Type<bool> onShowLotto;
    static inline Tamri::EventEx::Type<On> onShowAttendance;

    static void ShowNotice(const std::string& newTitle, const std::string& szMessage, const On& onClickOk);
    static void ShowYesNo(const std::string& newTitle, const std::string& szMessage, const On& onClickYes,
                          const On& onClickNo);
    static void ShowNoticeMoney(const std::string& newTitle, const std::string& szMessage, int64_t iMoney,
                                const On& onClickOk);
    static bool CheckUserLevel(int iLevel, const On& onConfirmNotEnoughLevel);
    static bool CheckUserMoney(int64_t iNeedMoney, const On& onConfirmNotEnoughMoney);
    static void ShowRvUnavailable();
    static void ShowAttendance(const On& onConfirm);

    // Forgets every listener (Tamri::ResetAll).
    static void ResetStatics();
};

} // namespace Pelmora
