#pragma once
// The framework's Yes/No popup, reached by code through static requests.
//
//     Tamri::UIPopupYesNo::RequestOpen("Backup", "Back up now?", onYes, {});
//
// The yes callback travels in the record; the no callback takes the place of the close callback.
// The popup keeps both and runs the chosen one after it has closed (hidden, close sound played,
// pause released): yes for the yes button, no for every other close (the no button, the back
// key, RequestClose, CloseSilently). When no Yes/No popup listens, nothing opens, the result is
// none and neither callback runs.
#include <string>
#include <utility>

#include "engine/Object.h"
#include "engine/ui/Text.h"
#include "framework/EventEx.h"
#include "ui/framework/UIPopupGlobal.h"

namespace Tamri {

// What one opening shows and does on yes: title and message are text IDs of the localisation
// table (a text without an entry shows unchanged).
class UIPopupYesNoInfo {
public:
    UIPopupYesNoInfo() = default;
    UIPopupYesNoInfo(std::string title, std::string message, EventEx::On<> onYes)
        : m_szTitle(std::move(title)), m_szMessage(std::move(message)), m_onYes(std::move(onYes)) {}
    const std::string& title() const noexcept { return m_szTitle; }
    const std::string& message() const noexcept { return m_szMessage; }
    const EventEx::On<>& onYes() const noexcept { return m_onYes; }

    std::string m_szTitle;
    std::string m_szMessage;
    EventEx::On<> m_onYes;
};

class UIPopupYesNo : public UIPopupGlobal<UIPopupYesNo, UIPopupYesNoInfo> {
public:
    using Info = UIPopupYesNoInfo;

    engine::Ref<engine::ui::Text> m_txtTitle;
    engine::Ref<engine::ui::Text> m_txtMessage;
    EventEx::On<> m_onYes;
    EventEx::On<> m_onNo;

    // Opens the Yes/No popup; argClickYes and argClickNo may be none. Returns the popup that
    // opened, or none when no popup listens.
    static UIPopupYesNo* RequestOpen(const std::string& argTitle, const std::string& argMessage,
                                     const EventEx::On<>& argClickYes = {}, const EventEx::On<>& argClickNo = {});
    // The record form: the yes callback in the record, the no callback as the close callback.
    static UIPopupYesNo* RequestOpen(const Info& info, const EventEx::On<>& onNo);
    // Closes every listening Yes/No popup; false when none listens.
    static bool RequestClose();

    UIPopupYesNo* Open(const Info& info, const EventEx::On<>& onNo) override;
    using UIPopupGlobal<UIPopupYesNo, UIPopupYesNoInfo>::Open;

    // Bound to the popup's two buttons.
    void OnClickYes();
    void OnClickNo();

protected:
    void OnStart() override { CloseOnFirstRun(); }
};

} // namespace Tamri
