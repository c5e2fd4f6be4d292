// A stand-in for the map drawing widget while the submap window is tested on
// the recording fakes: the resources and callback lists the window sets, and
// a count of exposures (what a redraw of the whole window causes).
#pragma once

#include <X11/Intrinsic.h>

namespace standin {

extern WidgetClass mapWidgetClass;

int exposures(Widget map);
void resetExposures(Widget map);

// Handlers on the fakes of the creation layer, the widget shield and the
// map widget's creators that build real Motif widgets (the stand-in for the
// map widget), so the window's tree is real and can be dumped.
// With realMap the map widget's own class and creators are linked and kept.
void installToolkit(bool realMap = false);

}  // namespace standin
