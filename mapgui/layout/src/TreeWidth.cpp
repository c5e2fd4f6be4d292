// The one toolkit call of the tree layout, in the map program: the width of
// the widget a tree is laid out for.
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>

#include "layout/TreeLayout.h"

namespace {

int widgetWidth(Widget widget) {
    Dimension width = 0, height = 0;
    XtVaGetValues(widget, XtNwidth, &width, XtNheight, &height, nullptr);
    return width;
}

[[maybe_unused]] const bool installed = (setTreeWidgetWidth(widgetWidth), true);

}  // namespace
