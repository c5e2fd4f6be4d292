#include "classes/ScrolledBox.h"

#include <X11/IntrinsicP.h>
#include <Xm/Form.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "model/Xbase.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrUtil.h"

namespace {

const char* const kSource = "./nl_ScrolledBox";

}  // namespace

EuiResources* ScrolledBox::frameworkResources() {
    if (_displayShellPtr != nullptr && _displayShellPtr->resources != nullptr) return _displayShellPtr->resources;
    return getEuiResources();
}

ScrolledBox::ScrolledBox(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor,
                         int verticalAnchor, WindowGeometry geometry, Background background, ColourCode colourCode,
                         int orientationCode)
    : ScrolledBox(parent, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode,
                  orientationCode, 1) {}

ScrolledBox::ScrolledBox(ZrInterface* parent, Cursor, const char*, int horizontalAnchor, int verticalAnchor,
                         WindowGeometry geometry, Background background, ColourCode colourCode, int orientationCode,
                         unsigned char manageNow)
    : LayoutConstraints(parent, horizontalAnchor, verticalAnchor, geometry, background, colourCode) {
    createWidgets(orientationCode, manageNow != 0);
}

void ScrolledBox::createWidgets(int orientationCode, bool manageNow) {
    EuiResources* res = frameworkResources();
    if (background.kind != 1) {
        Background colour{res->defaultColor, 1};
        setBackground(&colour);
    }
    treeMode = orientationCode == stripTreeMode;
    orientation = treeMode ? stripHorizontal : orientationCode;
    Widget parentWidget = parent()->workWidget();

    scrollBarShown = false;
    stripWidth = res->scrolledBoxBoxWidth + 6;
    stripHeight = res->scrolledBoxBoxHeight + 6;
    wideStripWidth = stripWidth + 27;
    tallStripHeight = stripHeight + 27;

    EdgeAttachment* a = attachments;
    bool withHeight = false;
    if (orientation == stripVertical) {
        a[edgeTop].offset = 0;
        a[edgeBottom].attachment = XmATTACH_FORM, a[edgeBottom].offset = 0;
        a[edgeLeft].offset = 0;
        a[edgeRight].attachment = XmATTACH_OPPOSITE_FORM, a[edgeRight].offset = -stripWidth;
    } else {
        a[edgeBottom].offset = 0;
        a[edgeLeft].attachment = XmATTACH_FORM, a[edgeLeft].offset = stripWidth;
        a[edgeRight].offset = 0;
        // The top edge hangs from the form's bottom, so that a changed offset
        // grows the strip for its scroll bar (with no attachment the offset
        // would be ignored and the bar would cover the icons).
        a[edgeTop].attachment = XmATTACH_OPPOSITE_FORM, a[edgeTop].offset = -stripHeight;
        withHeight = true;
    }
    if (treeMode) {
        if (res->navTreeHasBox) {
            stripHeight = res->viewNodeHeight + 36;
            a[edgeTop].offset = 30;
        } else {
            stripHeight = res->viewNodeHeight + 6;
            a[edgeTop].offset = 0;
        }
        tallStripHeight = stripHeight + 27;
        a[edgeTop].attachment = XmATTACH_FORM;
        a[edgeBottom].attachment = XmATTACH_OPPOSITE_FORM, a[edgeBottom].offset = -stripHeight;
        a[edgeLeft].attachment = XmATTACH_FORM, a[edgeLeft].offset = 0;
        a[edgeRight].attachment = XmATTACH_FORM, a[edgeRight].offset = 0;
    }

    Pixel colour = XzrConvertColor(parentWidget, background.name);
    Arg args[16];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtopAttachment, a[edgeTop].attachment), ++n;
    XtSetArg(args[n], XmNtopPosition, a[edgeTop].position), ++n;
    XtSetArg(args[n], XmNtopOffset, a[edgeTop].offset), ++n;
    XtSetArg(args[n], XmNbottomAttachment, a[edgeBottom].attachment), ++n;
    XtSetArg(args[n], XmNbottomPosition, a[edgeBottom].position), ++n;
    XtSetArg(args[n], XmNbottomOffset, a[edgeBottom].offset), ++n;
    XtSetArg(args[n], XmNleftAttachment, a[edgeLeft].attachment), ++n;
    XtSetArg(args[n], XmNleftPosition, a[edgeLeft].position), ++n;
    XtSetArg(args[n], XmNleftOffset, a[edgeLeft].offset), ++n;
    XtSetArg(args[n], XmNrightAttachment, a[edgeRight].attachment), ++n;
    XtSetArg(args[n], XmNrightPosition, a[edgeRight].position), ++n;
    XtSetArg(args[n], XmNrightOffset, a[edgeRight].offset), ++n;
    if (withHeight) XtSetArg(args[n], XmNheight, res->scrolledBoxBoxHeight + 6), ++n;
    XtSetArg(args[n], XmNbackground, colour), ++n;
    XtSetArg(args[n], XmNscrollingPolicy, XmAUTOMATIC), ++n;
    scrolledWindow = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("boxScrolledW"),
                                    xmScrolledWindowWidgetClass, parentWidget, args, n);

    // Only this strip's house stays out of keyboard traversal: the icons are
    // worked with the pointer, and a focus move into the strip must not run
    // the form's default-button handling or scroll the strip.
    n = 0;
    XtSetArg(args[n], XmNbackground, colour), ++n;
    XtSetArg(args[n], XmNtraversalOn, False), ++n;
    XtSetArg(args[n], XmNnavigationType, XmNONE), ++n;
    house = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("boxHouse"), xmFormWidgetClass,
                           scrolledWindow, args, n);
    house->core.width = 1;
    house->core.height = 1;

    Widget clip = nullptr;
    XtVaGetValues(scrolledWindow, XmNclipWindow, &clip, nullptr);
    if (clip != nullptr) XtVaSetValues(clip, XmNbackground, colour, nullptr);

    if (manageNow) {
        XtManageChild(scrolledWindow);
        XtManageChild(house);
        setVisible(false);
    } else {
        addManagedWidget(scrolledWindow);
        addManagedWidget(house);
    }

    entries = new ObjectLst;
    setWorkWidget(scrolledWindow);
    setWidget(scrolledWindow);

    XtAddEventHandler(house, StructureNotifyMask, False, scrolledResizedCallback, this);
    XtAddEventHandler(scrolledWindow, StructureNotifyMask, False, scrolledResizedCallback, this);

    Widget horizontal = nullptr, vertical = nullptr;
    XtVaGetValues(scrolledWindow, XmNhorizontalScrollBar, &horizontal, XmNverticalScrollBar, &vertical, nullptr);
    if (horizontal != nullptr) XtVaSetValues(horizontal, XmNtraversalOn, False, nullptr);
    if (vertical != nullptr) XtVaSetValues(vertical, XmNtraversalOn, False, nullptr);
}

ScrolledBox::~ScrolledBox() {
    if (house != nullptr) XtRemoveEventHandler(house, StructureNotifyMask, False, scrolledResizedCallback, this);
    if (scrolledWindow != nullptr)
        XtRemoveEventHandler(scrolledWindow, StructureNotifyMask, False, scrolledResizedCallback, this);
    // A view area's strips go with the view area's form.
    if (kind_ != kindViewStack && kind_ != kindViewChildren) {
        scrolledWindow = nullptr;
        if (house != nullptr && !XzrIsBeingDestroyed(house)) wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", house);
        house = nullptr;
    }
    // The entries and their list are the subclass destructor's.
}

int ScrolledBox::detach(WindowPosition*) { return 0; }

// Mapping is left to Xt while the strip has no window yet; the strip stays
// managed either way.
void ScrolledBox::setVisible(bool visible) {
    if (scrolledWindow == nullptr) return;
    XtSetMappedWhenManaged(scrolledWindow, visible ? True : False);
}

int ScrolledBox::iconDropped(Widget, XtPointer) { return 0; }
int ScrolledBox::iconSelected(Widget, XtPointer) { return 0; }

void ScrolledBox::appendEntry(IconEntry* entry) { entries->append(entry); }

int ScrolledBox::findEntryByWidget(Widget widget, IconEntry** entry) {
    ObjectLstIter it(entries);
    while (auto* e = static_cast<IconEntry*>(it++)) {
        if (e->widget == widget) {
            *entry = e;
            return 0;
        }
    }
    return fwNotFound;
}

int ScrolledBox::findEntryByData(void* data, IconEntry** entry) {
    ObjectLstIter it(entries);
    while (auto* e = static_cast<IconEntry*>(it++)) {
        if (e->data == data) {
            *entry = e;
            return 0;
        }
    }
    return fwNotFound;
}

int ScrolledBox::removeIcon(Widget widget) {
    IconEntry* entry = nullptr;
    if (findEntryByWidget(widget, &entry) != 0) return fwNotFound;
    entries->remove(entry);
    delete entry;
    if (widget != nullptr && !XzrIsBeingDestroyed(widget)) wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", widget);
    return 0;
}

void ScrolledBox::attachIcon(Widget icon, int first, Widget previous) {
    bool vertical = orientation == stripVertical;
    if (first == 1) {
        // An icon once chained behind another keeps no gap at the start.
        XtVaSetValues(icon, vertical ? XmNtopAttachment : XmNleftAttachment, XmATTACH_FORM,
                      vertical ? XmNtopOffset : XmNleftOffset, 0, nullptr);
    } else {
        XtVaSetValues(icon, vertical ? XmNtopAttachment : XmNleftAttachment, XmATTACH_WIDGET,
                      vertical ? XmNtopWidget : XmNleftWidget, previous, vertical ? XmNtopOffset : XmNleftOffset, 2,
                      nullptr);
    }
}

void ScrolledBox::adjustForScrollBar() {
    Dimension width = 0, height = 0, houseWidth = 0, houseHeight = 0;
    XtVaGetValues(scrolledWindow, XmNwidth, &width, XmNheight, &height, nullptr);
    XtVaGetValues(house, XmNwidth, &houseWidth, XmNheight, &houseHeight, nullptr);
    int edge;
    const char* resource;
    int normal, enlarged;
    bool overflow;
    if (orientation == stripVertical) {
        overflow = height <= houseHeight + 2;
        edge = edgeRight, resource = XmNrightOffset;
        normal = -stripWidth, enlarged = -wideStripWidth;
    } else {
        overflow = width <= houseWidth + 2;
        if (treeMode)
            edge = edgeBottom, resource = XmNbottomOffset;
        else
            edge = edgeTop, resource = XmNtopOffset;
        normal = -stripHeight, enlarged = -tallStripHeight;
    }
    int offset;
    if (overflow && !scrollBarShown) {
        offset = enlarged;
        scrollBarShown = true;
    } else if (!overflow && scrollBarShown) {
        offset = normal;
        scrollBarShown = false;
    } else {
        return;
    }
    attachments[edge].offset = offset;
    XtVaSetValues(scrolledWindow, resource, offset, nullptr);
}

void scrolledResizedCallback(Widget, XtPointer clientData, XEvent*, Boolean*) {
    if (clientData != nullptr) static_cast<ScrolledBox*>(clientData)->adjustForScrollBar();
}
