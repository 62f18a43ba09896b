#pragma once
// A button that opens the link of the platform: the Android link unless it is empty, else the
// global one. It binds its click handler when it first runs. The Android and second-store links
// are the settings "LINK_DEVELOPER_PAGE" and "LINK_SECOND_STORE_SEARCH".
#include <string>

#include "engine/Component.h"

namespace Tamri {

class UIButtonLink : public engine::Component {
public:
    UIButtonLink();

    std::string urlLinkGlobal;
    std::string urlLinkAndroid;
    std::string urlLinkOneStore;
    std::string urlLinkIOS;

    const std::string& urlCurrentPlatform() const { return urlLinkAndroid.empty() ? urlLinkGlobal : urlLinkAndroid; }
    void SetGlobalLink(const std::string& link) { urlLinkGlobal = link; }
    void OnClickLink();

protected:
    void OnStart() override;
};

} // namespace Tamri
