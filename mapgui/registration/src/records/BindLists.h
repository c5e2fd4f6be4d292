// Field binding lists as the registry keeps them: deep copies in the
// database's malloc layout, so QZwDbFreeFieldBindList releases them.
#pragma once

#include "qzwtypes.h"

// A new deep copy (values keep their modified marks); null for a null list or
// when memory runs out (nothing half-made is left).
QZwFieldBindList* copyFieldBindList(const QZwFieldBindList* list);
