#include "ui/framework/UIPopupOk.h"

#include "framework/Debug.h"

namespace Tamri {

UIPopupOk* UIPopupOk::RequestOpen(const std::string& argTitle, const std::string& argMessage,
                                  const EventEx::On<>& argClickClose) {
    return RequestOpen(Info(argTitle, argMessage), argClickClose);
}

UIPopupOk* UIPopupOk::RequestOpen(const Info& info, const EventEx::On<>& onClose) {
    if (onReqOpen.isEmpty()) {
        Debug::LogWarningFormat("UIPopupOk.RequestOpen({0}, {1}) - no popup listens", info.title(), info.message());
        return nullptr;
    }
    return onReqOpen.Call(info, onClose);
}

bool UIPopupOk::RequestClose() { return onReqClose.Call(); }

} // namespace Tamri
