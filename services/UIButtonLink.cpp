/*
 * Opens a link when the button on the same object is clicked; the address is picked at the click,
 * so a link changed after OnStart still counts.
 */
#include "services/UIButtonLink.h"

#include "engine/GameObject.h"
#include "engine/ui/Selectable.h"
#include "platform/Settings.h"
#include "platform/UrlOpener.h"

namespace Tamri {

UIButtonLink::UIButtonLink()
    : urlLinkAndroid(platform::Settings::GetString("LINK_DEVELOPER_PAGE", "")),
      urlLinkOneStore(platform::Settings::GetString("LINK_SECOND_STORE_SEARCH", "")) {}

void UIButtonLink::OnStart() {
    auto* button = gameObject().GetComponent<engine::ui::Button>();
    if (!button) return;
    // The handler checks this reference, so a click after the component is gone does nothing.
    engine::Ref<UIButtonLink> self(this);
    button->onClick.AddListener([self] {
        if (UIButtonLink* s = self.get()) s->OnClickLink();
    });
}

void UIButtonLink::OnClickLink() { platform::UrlOpener::Open(urlCurrentPlatform()); }

} // namespace Tamri
