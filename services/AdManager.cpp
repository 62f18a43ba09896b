#include "services/AdManager.h"

namespace Tamri::ADX {

void AdManager::LoadInterstitial() {
    ++s_iLoadRequests;
    if (s_isInitialized) s_isLoadedInterstitial = true;
}

bool AdManager::ShowInterstitial() {
    s_isLoadedInterstitial = false;
    ++s_iShown;
    return true;
}

void AdManager::ResetForTests() {
    s_isInitialized = false;
    s_isLoadedInterstitial = false;
    s_iLoadRequests = 0;
    s_iShown = 0;
}

} // namespace Tamri::ADX
