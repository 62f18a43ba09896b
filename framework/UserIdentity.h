#pragma once
// UserIdentity: an empty marker component.
#include "engine/Component.h"

namespace Tamri {

class UserIdentity : public engine::Component {
protected:
    void OnStart() override {}
    void OnUpdate() override {}
};

} // namespace Tamri
