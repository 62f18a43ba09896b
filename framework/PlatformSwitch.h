#pragma once
// PlatformSwitch deactivates its object at creation when it is meant for another platform (this
// program is built as the Android kind; Global objects stay too).
#include "engine/Component.h"

namespace Tamri {

class PlatformSwitch : public engine::Component {
public:
    enum class Kind : int { Global = 0, Android = 1, IOS = 2 };
    Kind ActivateKind = Kind::Global;

protected:
    void OnCreate() override;
};

} // namespace Tamri
