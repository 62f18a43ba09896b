/*
 * Deactivates at creation objects whose ActivateKind is neither Global nor Android.
 */
#include "framework/PlatformSwitch.h"

#include "engine/GameObject.h"

namespace Tamri {

void PlatformSwitch::OnCreate() {
    if (ActivateKind != Kind::Global && ActivateKind != Kind::Android) gameObject().SetActive(false);
}

} // namespace Tamri
