#pragma once
// A scene component kept beside the play record for scenes that carry one. It has no behaviour:
// its start and per-frame steps are the engine's empty ones, and the game neither creates nor
// looks for it (the record itself is RecordSave, held by PlayManager).
#include "engine/Component.h"

namespace Pelmora {

class RecordManager : public engine::Component {};

} // namespace Pelmora
