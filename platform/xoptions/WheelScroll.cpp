#include "WheelScroll.h"

#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <algorithm>

namespace qzx {

namespace {

void onWheel(Widget, XtPointer bar, XEvent* event, Boolean*) {
    if (event->type != ButtonPress || (event->xbutton.button != Button4 && event->xbutton.button != Button5)) return;
    Widget scrollBar = static_cast<Widget>(bar);
    int value = 0, slider = 0, increment = 0, page = 0, minimum = 0, maximum = 0;
    XmScrollBarGetValues(scrollBar, &value, &slider, &increment, &page);
    XtVaGetValues(scrollBar, XmNminimum, &minimum, XmNmaximum, &maximum, nullptr);
    const int step = event->xbutton.button == Button4 ? -increment : increment;
    const int moved = std::max(minimum, std::min(maximum - slider, value + step));
    // Notified as a drag of the bar is, so that the window moves its view.
    if (moved != value) XmScrollBarSetValues(scrollBar, moved, slider, increment, page, True);
}

// Each widget takes its own button presses, so every one with a window
// hands the wheel on; gadgets draw in their parent's window.
void passWheel(Widget w, Widget bar) {
    if (!XtIsWidget(w)) return;
    XtAddEventHandler(w, ButtonPressMask, False, onWheel, bar);
    if (!XtIsComposite(w)) return;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) passWheel(children[i], bar);
}

}  // namespace

void scrollByWheel(Widget scrolledWindow) {
    Widget bar = nullptr;
    XtVaGetValues(scrolledWindow, XmNverticalScrollBar, &bar, nullptr);
    if (bar == nullptr) return;
    XtAddEventHandler(scrolledWindow, ButtonPressMask, False, onWheel, bar);
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(scrolledWindow, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i)
        if (children[i] != bar) passWheel(children[i], bar);
}

}  // namespace qzx
