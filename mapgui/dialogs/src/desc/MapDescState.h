// The module state the map description dialogs share: one pair of threshold
// flags for all three dialogs, as the operator sees one set of fields at a
// time.
#pragma once

namespace mapdesc {

// The threshold fields were last turned on.
extern bool thresholdsActive;
// A threshold field changed since its last check.
extern bool thresholdEdited;

}  // namespace mapdesc
