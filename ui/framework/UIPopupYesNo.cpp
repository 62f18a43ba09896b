#include "ui/framework/UIPopupYesNo.h"

#include "framework/Debug.h"

namespace Tamri {

UIPopupYesNo* UIPopupYesNo::RequestOpen(const std::string& argTitle, const std::string& argMessage,
                                        const EventEx::On<>& argClickYes, const EventEx::On<>& argClickNo) {
    return RequestOpen(Info(argTitle, argMessage, argClickYes), argClickNo);
}

UIPopupYesNo* UIPopupYesNo::RequestOpen(const Info& info, const EventEx::On<>& onNo) {
    if (onReqOpen.isEmpty()) {
        Debug::LogWarningFormat("UIPopupYesNo.RequestOpen({0}, {1}) - no popup listens", info.title(), info.message());
        return nullptr;
    }
    return onReqOpen.Call(info, onNo);
}

bool UIPopupYesNo::RequestClose() { return onReqClose.Call(); }

} // namespace Tamri
