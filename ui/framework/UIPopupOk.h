#pragma once
// The framework's OK popup, reached by code through static requests: a caller opens it without
// holding a reference to it.
//
//     Tamri::UIPopupOk::RequestOpen("Backup", "Your data has been backed up", onClosed);
//
// Every live OK popup listens to `onReqOpen` with its Open taking the record and the close
// callback, and answers itself; a request returns the popup that the last listener returned.
// When no OK popup listens, nothing opens, the result is none and the close callback never runs
// (callers that need an answer test the result).
//
// This file holds the request side only. The popup component itself (derived from the framework
// popup base for single-instance popups with an info record) registers its Open on `onReqOpen`
// and its Close on `onReqClose` at creation and removes both when destroyed; when that base
// class provides these two events for every concrete popup, the two statics below move there and
// the requests here stay as they are.
#include <string>
#include <utility>

#include "framework/EventEx.h"

namespace Tamri {

class UIPopupOk {
public:
    // What one opening shows: a title and a message, each a text ID of the localisation table
    // (a text without an entry shows unchanged).
    class Info {
    public:
        Info() = default;
        Info(std::string title, std::string message) : m_szTitle(std::move(title)), m_szMessage(std::move(message)) {}
        const std::string& title() const noexcept { return m_szTitle; }
        const std::string& message() const noexcept { return m_szMessage; }

        std::string m_szTitle;
        std::string m_szMessage;
    };

    // Open requests (record, close callback) answered by the popup that opened.
    static inline EventEx::TypeCheck<UIPopupOk*, Info, EventEx::On<>> onReqOpen;
    // Close requests; every live OK popup listens with its Close.
    static inline EventEx::Type<> onReqClose;

    // Opens the OK popup with the title and message; argClickClose (may be none) runs after the
    // popup has closed. Returns the popup that opened, or none when no popup listens.
    static UIPopupOk* RequestOpen(const std::string& argTitle, const std::string& argMessage,
                                  const EventEx::On<>& argClickClose = {});
    // The record form of the same request.
    static UIPopupOk* RequestOpen(const Info& info, const EventEx::On<>& onClose);
    // Closes every listening OK popup; false when none listens.
    static bool RequestClose();
};

} // namespace Tamri
