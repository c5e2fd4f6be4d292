// How the submap list's widgets reach their dialog. The widgets can outlive
// the object by a moment (the toolkit finishes destroying them once the
// callback that closed the dialog returns), so their client data is a route
// that the widgets own and that knows whether the dialog is still there.
#pragma once

#include <X11/Intrinsic.h>

#include <memory>

#include "dialogs/SubmapList.h"

class Submap;

namespace submaplist {

struct Route {
    Route(SubmapDialog* d, std::shared_ptr<bool> a) : dialog(d), alive(std::move(a)) {}

    // The dialog, or null once it has been deleted.
    static SubmapDialog* of(XtPointer route);

    static void refreshCB(Widget w, XtPointer route, XtPointer call);
    static void openCB(Widget w, XtPointer route, XtPointer call);
    static void homeCB(Widget w, XtPointer route, XtPointer call);
    static void describeCB(Widget w, XtPointer route, XtPointer call);
    static void deleteCB(Widget w, XtPointer route, XtPointer call);
    static void browseCB(Widget w, XtPointer route, XtPointer call);
    static void defaultActionCB(Widget w, XtPointer route, XtPointer call);
    static void orderCB(Widget w, XtPointer route, XtPointer call);
    static void focusCB(Widget w, XtPointer route, XtPointer call);
    static void losingFocusCB(Widget w, XtPointer route, XtPointer call);
    static void activateCB(Widget w, XtPointer route, XtPointer call);
    static void valueChangedCB(Widget w, XtPointer route, XtPointer call);
    static void findNextCB(Widget w, XtPointer route, XtPointer call);
    static void findPrevCB(Widget w, XtPointer route, XtPointer call);
    // The work form's destroy callback: the widgets are gone, and the route
    // with them.
    static void destroyCB(Widget w, XtPointer route, XtPointer call);

    SubmapDialog* dialog;
    std::shared_ptr<bool> alive;
};

// Set 5 of the map program's catalogue.
const char* text(int number, const char* fallback);
// The submap's name, "" for none.
const char* nameOf(Submap* submap);
// The parent of the submap descriptions that Describe opens.
Widget describeParent();
void setDescribeParent(Widget parent);

}  // namespace submaplist
