#pragma once
// The framework's OK popup, reached by code through static requests: a caller opens it without
// holding a reference to it.
//
//     Tamri::UIPopupOk::RequestOpen("Backup", "Your data has been backed up", onClosed);
//
// Every live OK popup listens to `onReqOpen`; a request returns the popup that the last listener
// returned. When no OK popup listens, nothing opens, the result is none and the close callback
// never runs (callers that need an answer test the result). The popup's button is bound to
// Close(): pressing it hides the popup and then runs the close callback.
//
// A request served after the popup's creation but before its first run keeps it open: the first
// run hides only a popup that nobody opened.
#include <string>
#include <utility>

#include "engine/Object.h"
#include "engine/ui/Text.h"
#include "framework/EventEx.h"
#include "ui/framework/UIPopupGlobal.h"

namespace Tamri {

// What one opening of the OK popup shows: a title and a message, each a text ID of the
// localisation table (a text without an entry shows unchanged).
class UIPopupOkInfo {
public:
    UIPopupOkInfo() = default;
    UIPopupOkInfo(std::string title, std::string message)
        : m_szTitle(std::move(title)), m_szMessage(std::move(message)) {}
    const std::string& title() const noexcept { return m_szTitle; }
    const std::string& message() const noexcept { return m_szMessage; }

    std::string m_szTitle;
    std::string m_szMessage;
};

class UIPopupOk : public UIPopupGlobal<UIPopupOk, UIPopupOkInfo> {
public:
    using Info = UIPopupOkInfo;

    engine::Ref<engine::ui::Text> m_txtTitle;
    engine::Ref<engine::ui::Text> m_txtMessage;

    // Opens the OK popup with the title and message; argClickClose (may be none) runs after the
    // popup has closed. Returns the popup that opened, or none when no popup listens.
    static UIPopupOk* RequestOpen(const std::string& argTitle, const std::string& argMessage,
                                  const EventEx::On<>& argClickClose = {});
    // The record form of the same request.
    static UIPopupOk* RequestOpen(const Info& info, const EventEx::On<>& onClose);
    // Closes every listening OK popup; false when none listens.
    static bool RequestClose();

    UIPopupOk* Open(const Info& info, const EventEx::On<>& onClose) override;
    using UIPopupGlobal<UIPopupOk, UIPopupOkInfo>::Open;

protected:
    void OnStart() override { CloseOnFirstRun(); }
};

} // namespace Tamri
