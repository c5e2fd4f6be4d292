// The hachure of a box is drawn again once a child's exposure series is
// complete, since the child's own redraw paints over it.
#include "classes/BoxExpose.h"

#include <X11/Xlib.h>

#include "widgets/XzrBox.h"

// The box widget's drawing lives with the widget family; programs that carry
// this library without the family never have a box, so the handler is never
// put on a child there.
extern void XzrBoxDrawHachure(Widget box) __attribute__((weak));

void XzrBoxChildExpose(Widget, XtPointer clientData, XEvent* event, Boolean*) {
    Widget box = static_cast<Widget>(clientData);
    if (!box || !event || event->type != Expose || event->xexpose.count != 0) return;
    Boolean hachured = False;
    XtVaGetValues(box, "hachured", &hachured, nullptr);
    if (hachured != True) return;
    if (XzrBoxDrawHachure) XzrBoxDrawHachure(box);
}
