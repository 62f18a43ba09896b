#include "services/PrizeManager.h"

namespace Tamri {

void PrizeManager::RequestEntry(bool isShare) {
    (void)isShare;
    ++m_iEntryRequests;
}

void PrizeManager::RequestShowNotice() { ++m_iNoticeRequests; }

} // namespace Tamri
