/*
 * Serves requests for the OK popup and fills in its texts. Both RequestOpen forms end in the base
 * request, which reaches Open on the listening popups.
 */
#include "ui/framework/UIPopupOk.h"

#include "framework/Debug.h"
#include "ui/framework/UILocalizedText.h"

namespace Tamri {

using Base = UIPopupGlobal<UIPopupOk, UIPopupOkInfo>;

UIPopupOk* UIPopupOk::RequestOpen(const std::string& argTitle, const std::string& argMessage,
                                  const EventEx::On<>& argClickClose) {
    return RequestOpen(Info(argTitle, argMessage), argClickClose);
}

UIPopupOk* UIPopupOk::RequestOpen(const Info& info, const EventEx::On<>& onClose) {
    // Tested here ahead of the base's own test, so that the log can name the title and message
    // that were not shown.
    if (onReqOpen.isEmpty()) {
        Debug::LogWarningFormat("UIPopupOk.RequestOpen({0}, {1}) - no popup listens", info.title(), info.message());
        return nullptr;
    }
    return Base::RequestOpen(info, onClose);
}

bool UIPopupOk::RequestClose() { return Base::RequestClose(); }

UIPopupOk* UIPopupOk::Open(const Info& info, const EventEx::On<>& onClose) {
    UIPopupBase::Open(onClose);
    // Also reached when the popup is already open, so a second request replaces the texts on
    // screen.
    if (auto* t = m_txtTitle.get()) TextEx::SetLocalizedText(t, info.m_szTitle);
    if (auto* t = m_txtMessage.get()) TextEx::SetLocalizedText(t, info.m_szMessage);
    return this;
}

} // namespace Tamri
