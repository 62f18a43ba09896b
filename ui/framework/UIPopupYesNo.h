#pragma once
// The framework's Yes/No popup, reached by code through static requests.
//
//     Tamri::UIPopupYesNo::RequestOpen("Backup", "Back up now?", onYes, {});
//
// The yes callback travels in the record; the no callback takes the place of the close callback.
// The listening popup keeps both and runs the chosen one after it has closed. When no Yes/No
// popup listens, nothing opens, the result is none and neither callback runs.
//
// This file holds the request side only. The popup component itself (derived from the framework
// popup base for single-instance popups with an info record) registers its Open on `onReqOpen`
// and its Close on `onReqClose` at creation, removes both when destroyed, and binds its Yes and
// No buttons to OnClickYes and OnClickNo; when that base class provides the two events for every
// concrete popup, the two statics below move there and the requests here stay as they are.
#include <string>
#include <utility>

#include "framework/EventEx.h"

namespace Tamri {

class UIPopupYesNo {
public:
    // What one opening shows and does on yes: title and message are text IDs of the localisation
    // table (a text without an entry shows unchanged).
    class Info {
    public:
        Info() = default;
        Info(std::string title, std::string message, EventEx::On<> onYes)
            : m_szTitle(std::move(title)), m_szMessage(std::move(message)), m_onYes(std::move(onYes)) {}
        const std::string& title() const noexcept { return m_szTitle; }
        const std::string& message() const noexcept { return m_szMessage; }
        const EventEx::On<>& onYes() const noexcept { return m_onYes; }

        std::string m_szTitle;
        std::string m_szMessage;
        EventEx::On<> m_onYes;
    };

    // Open requests (record, no callback) answered by the popup that opened.
    static inline EventEx::TypeCheck<UIPopupYesNo*, Info, EventEx::On<>> onReqOpen;
    // Close requests; every live Yes/No popup listens with its Close (neither callback runs).
    static inline EventEx::Type<> onReqClose;

    // Opens the Yes/No popup; argClickYes and argClickNo may be none. Returns the popup that
    // opened, or none when no popup listens.
    static UIPopupYesNo* RequestOpen(const std::string& argTitle, const std::string& argMessage,
                                     const EventEx::On<>& argClickYes = {}, const EventEx::On<>& argClickNo = {});
    // The record form: the yes callback in the record, the no callback as the close callback.
    static UIPopupYesNo* RequestOpen(const Info& info, const EventEx::On<>& onNo);
    // Closes every listening Yes/No popup; false when none listens.
    static bool RequestClose();
};

} // namespace Tamri
