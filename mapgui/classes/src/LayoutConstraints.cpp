/*
 * Keeps a window's layout (anchors, size in percent, background and colour code) and turns it into
 * Motif form attachments. Both constructors run the same initialisation, which stores private
 * copies of the strings and derives the four edge attachments from the anchors and percentages.
 * setGeometry derives them again and pushes them to a widget, while setAttachment changes a single
 * edge by hand. A separate list records widgets whose managing is put off until manageWidgets.
 */
#include "classes/LayoutConstraints.h"

#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <cstring>

#include "model/Helpers.h"

namespace {

// Takes null as an empty string, so callers may hand over a name that was never set.
char* ownCopy(const char* s) { return copyString(s ? s : ""); }

}  // namespace

DragDrop::DragDrop(ZrInterface* parent, Cursor c, const char* n)
    : Relative(parent), cursor(c), name(n ? copyString(n) : nullptr) {}

DragDrop::DragDrop(ZrInterface* parent) : Relative(parent) {}

DragDrop::~DragDrop() { deleteString(name); }

namespace {

// The anchored edge sticks to the form and the opposite edge gets a position in percent. A width
// of 40 anchored left puts the right edge at position 40; anchored right it puts the left edge at
// 100 - 40 = 60. Offsets and attachment widgets are not touched here.
void computeAttachments(LayoutConstraints* w) {
    int W = static_cast<int>(w->geometry.widthPercent);
    int H = static_cast<int>(w->geometry.heightPercent);
    EdgeAttachment* a = w->attachments;
    if (w->horizontalAnchor == anchorLeft) {
        a[edgeLeft].attachment = XmATTACH_FORM, a[edgeLeft].position = 0;
        a[edgeRight].attachment = XmATTACH_POSITION, a[edgeRight].position = W;
    } else {
        a[edgeLeft].attachment = XmATTACH_POSITION, a[edgeLeft].position = 100 - W;
        a[edgeRight].attachment = XmATTACH_FORM, a[edgeRight].position = 0;
    }
    if (w->verticalAnchor == anchorTop) {
        a[edgeTop].attachment = XmATTACH_FORM, a[edgeTop].position = 0;
        a[edgeBottom].attachment = XmATTACH_POSITION, a[edgeBottom].position = H;
    } else {
        a[edgeTop].attachment = XmATTACH_POSITION, a[edgeTop].position = 100 - H;
        a[edgeBottom].attachment = XmATTACH_FORM, a[edgeBottom].position = 0;
    }
}

void initLayout(LayoutConstraints* w, int h, int v, const WindowGeometry& g, const Background& b,
                const ColourCode& c) {
    // An unknown anchor value falls back to left or top, so computeAttachments can treat "not
    // left" as right and "not top" as bottom.
    w->horizontalAnchor = (h == anchorLeft || h == anchorRight) ? h : anchorLeft;
    w->verticalAnchor = (v == anchorTop || v == anchorBottom) ? v : anchorTop;
    // Code 0 means no colour code: a name passed along with it is dropped and an empty one stored.
    if (c.code != 0) {
        w->colourCode.code = c.code;
        w->colourCode.colourName = ownCopy(c.colourName);
    } else {
        w->colourCode.code = 0;
        w->colourCode.colourName = ownCopy("");
    }
    w->defaultGeometry = g;
    // The remainder keeps 0 to 100 as they are and wraps larger values: 101 becomes 0 and 150
    // becomes 49.
    w->defaultGeometry.widthPercent %= 101u;
    w->defaultGeometry.heightPercent %= 101u;
    w->geometry = w->defaultGeometry;
    w->background.name = ownCopy(b.name);
    w->background.kind = b.kind;
    for (EdgeAttachment& e : w->attachments) e = EdgeAttachment{};
    // Runs after the anchors and the geometry are set, since it reads both, and after the loop
    // that resets the edges, which would wipe its result.
    computeAttachments(w);
    for (Widget& m : w->managedWidgets) m = nullptr;
    w->managedCount = 0;
}

}  // namespace

LayoutConstraints::LayoutConstraints(ZrInterface* parent, int h, int v, WindowGeometry g, Background b,
                                     ColourCode c)
    : DragDrop(parent) {
    initLayout(this, h, v, g, b, c);
}

LayoutConstraints::LayoutConstraints(ZrInterface* parent, Cursor cursor, const char* name, int h, int v,
                                     WindowGeometry g, Background b, ColourCode c)
    : DragDrop(parent, cursor, name) {
    initLayout(this, h, v, g, b, c);
}

LayoutConstraints::~LayoutConstraints() {
    deleteString(colourCode.colourName);
    deleteString(background.name);
}

void LayoutConstraints::getAttachments(EdgeAttachment out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = attachments[i];
}

void LayoutConstraints::getBackground(Background* out) { *out = background; }
void LayoutConstraints::getDefaultGeometry(WindowGeometry* out) { *out = defaultGeometry; }
void LayoutConstraints::getColourCode(ColourCode* out) { *out = colourCode; }
void LayoutConstraints::getGeometry(WindowGeometry* out) { *out = geometry; }

// Scales the widget's current size by the stored percentages; the position is passed on unscaled.
// A widget 800 wide with a width of 50 percent gives 800 * 50 / 100 = 400.
void LayoutConstraints::getExtent(WindowExtent* out, Widget w) {
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, nullptr);
    *out = WindowExtent{x, y, 0, static_cast<int>(width * geometry.widthPercent / 100),
                        static_cast<int>(height * geometry.heightPercent / 100), 0};
}

void LayoutConstraints::getAnchors(int* h, int* v) {
    *h = horizontalAnchor;
    *v = verticalAnchor;
}

// Changes the current geometry only; the default geometry stays what it was. The edges are
// recomputed from the anchors, so the type and position given earlier to setAttachment are
// overwritten.
int LayoutConstraints::setGeometry(const WindowGeometry* g, Widget w) {
    geometry.widthPercent = g->widthPercent % 101u;
    geometry.heightPercent = g->heightPercent % 101u;
    computeAttachments(this);
    const EdgeAttachment* a = attachments;
    XtVaSetValues(w, XmNtopAttachment, a[edgeTop].attachment, XmNtopPosition, a[edgeTop].position,
                  XmNbottomAttachment, a[edgeBottom].attachment, XmNbottomPosition, a[edgeBottom].position,
                  XmNleftAttachment, a[edgeLeft].attachment, XmNleftPosition, a[edgeLeft].position,
                  XmNrightAttachment, a[edgeRight].attachment, XmNrightPosition, a[edgeRight].position, nullptr);
    return fwDone;
}

int LayoutConstraints::setBackground(const Background* b) {
    deleteString(background.name);
    background.name = ownCopy(b->name);
    background.kind = b->kind;
    return fwDone;
}

// Reduced modulo 101 as the constructors do, so the percentages stay in 0..100.
int LayoutConstraints::setDefaultGeometry(const WindowGeometry* g) {
    defaultGeometry = *g;
    defaultGeometry.widthPercent %= 101u;
    defaultGeometry.heightPercent %= 101u;
    return fwDone;
}

int LayoutConstraints::setColourCode(const ColourCode* c) {
    deleteString(colourCode.colourName);
    colourCode.code = c->code;
    colourCode.colourName = ownCopy(c->colourName);
    return fwDone;
}

int LayoutConstraints::setAttachment(Widget w, int edge, int attachment, int position, int offset,
                                     Widget attachWidget) {
    // An attachment to a widget needs that widget; the call is refused before the stored edge or
    // the resources change.
    if (attachment == XmATTACH_WIDGET && attachWidget == nullptr) return fwInvalid;
    // The rows stand in the order top, bottom, left, right, and the edge number picks the row, so
    // this order must match the edge constants that index attachments.
    static const char* const names[4][4] = {
        {XmNtopAttachment, XmNtopPosition, XmNtopOffset, XmNtopWidget},
        {XmNbottomAttachment, XmNbottomPosition, XmNbottomOffset, XmNbottomWidget},
        {XmNleftAttachment, XmNleftPosition, XmNleftOffset, XmNleftWidget},
        {XmNrightAttachment, XmNrightPosition, XmNrightOffset, XmNrightWidget},
    };
    if (edge < 0 || edge > 3) return fwDone;
    attachments[edge] = EdgeAttachment{attachment, position, offset, attachWidget};
    XtVaSetValues(w, names[edge][0], attachment, names[edge][1], position, names[edge][2], offset, names[edge][3],
                  attachWidget, nullptr);
    return fwDone;
}

void LayoutConstraints::addManagedWidget(Widget w) {
    if (managedCount < kMaxManagedWidgets) managedWidgets[managedCount++] = w;
}

// Takes out the first match and closes the gap, keeping the order that manageWidgets relies on:
// removing B from A, B, C leaves A, C and a null slot. A widget not in the list changes nothing.
void LayoutConstraints::removeManagedWidget(Widget w) {
    for (unsigned i = 0; i < managedCount; ++i) {
        if (managedWidgets[i] != w) continue;
        for (unsigned j = i + 1; j < managedCount; ++j) managedWidgets[j - 1] = managedWidgets[j];
        managedWidgets[--managedCount] = nullptr;
        return;
    }
}

// Goes backwards through the list. Parents are recorded before their children, so the children are
// managed first and the outer form appears last, with its content in place.
void LayoutConstraints::manageWidgets() {
    for (unsigned i = managedCount; i > 0; --i) XtManageChild(managedWidgets[i - 1]);
}

void LayoutConstraints::unmanageWidgets() {
    for (unsigned i = 0; i < managedCount; ++i) XtUnmanageChild(managedWidgets[i]);
}
