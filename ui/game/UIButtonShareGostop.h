#pragma once
// The game's share button: the framework's share button with the game's share texts and its
// store link.
#include "services/UIButtonShare.h"

namespace Pelmora {

class UIButtonShareGostop : public Tamri::UIButtonShare {
protected:
    void OnFirstRun() override;
};

} // namespace Pelmora
