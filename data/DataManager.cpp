// The generic table layer is header-only (templates); this unit checks that the header stands alone.
#include "data/DataManager.h"
