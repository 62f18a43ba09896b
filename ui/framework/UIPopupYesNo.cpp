/*
 * Routes a yes/no question to a popup listening on onReqOpen and turns the button pressed into one
 * of two callbacks. Open hands the no callback to the base as the close callback, and OnClickYes
 * swaps it just before closing, so one opening answers either yes or no.
 */
#include "ui/framework/UIPopupYesNo.h"

#include "framework/Debug.h"
#include "ui/framework/UILocalizedText.h"

namespace Tamri {

using Base = UIPopupGlobal<UIPopupYesNo, UIPopupYesNoInfo>;

UIPopupYesNo* UIPopupYesNo::RequestOpen(const std::string& argTitle, const std::string& argMessage,
                                        const EventEx::On<>& argClickYes, const EventEx::On<>& argClickNo) {
    return RequestOpen(Info(argTitle, argMessage, argClickYes), argClickNo);
}

UIPopupYesNo* UIPopupYesNo::RequestOpen(const Info& info, const EventEx::On<>& onNo) {
    if (onReqOpen.isEmpty()) {
        Debug::LogWarningFormat("UIPopupYesNo.RequestOpen({0}, {1}) - no popup listens", info.title(), info.message());
        return nullptr;
    }
    return Base::RequestOpen(info, onNo);
}

bool UIPopupYesNo::RequestClose() { return Base::RequestClose(); }

UIPopupYesNo* UIPopupYesNo::Open(const Info& info, const EventEx::On<>& onNo) {
    // The no callback is the close callback: any close but yes (the no button, the back key, a
    // close request) answers no.
    UIPopupBase::Open(onNo);
    if (auto* t = m_txtTitle.get()) TextEx::SetLocalizedText(t, info.m_szTitle);
    if (auto* t = m_txtMessage.get()) TextEx::SetLocalizedText(t, info.m_szMessage);
    m_onYes = info.m_onYes;
    m_onNo = onNo;
    return this;
}

void UIPopupYesNo::OnClickYes() {
    // The swap must come before Close, which runs whatever m_onClose holds; after it, the no
    // callback would already have answered.
    m_onClose.Set(m_onYes);
    Close();
}

void UIPopupYesNo::OnClickNo() { Close(); }

} // namespace Tamri
