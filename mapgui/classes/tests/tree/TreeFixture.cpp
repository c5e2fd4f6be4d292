/*
 * Builds test trees by writing the nodes' link fields directly and shows each node as a Motif
 * label. A node joins its parent when constructed; its label is made at the first placement, then
 * moved, unmanaged and managed again. The pixel probe reads the server's window contents, so the
 * window must be viewable.
 */
#include "TreeFixture.h"

#include <Xm/Label.h>
#include <Xm/Xm.h>

void linkNode(Node* parent, Node* child) {
    child->parent_ = parent;
    child->rightSibling_ = nullptr;
    child->leftSibling_ = nullptr;
    // A root ends here with its sibling links cleared.
    if (parent == nullptr) return;
    Node* last = parent->firstChild_;
    if (last == nullptr) {
        parent->firstChild_ = child;
        return;
    }
    while (last->rightSibling_ != nullptr) last = last->rightSibling_;
    last->rightSibling_ = child;
    child->leftSibling_ = last;
}

TestNode::TestNode(const char* name, TestNode* parent, int width, int height, int frame)
    : Node(nullptr, width, height, frame), label(name) {
    width_ = width;
    height_ = height;
    frameThickness_ = frame;
    firstChild_ = nullptr;
    linkNode(parent, this);
}

TestNode::~TestNode() {
    if (box != nullptr) XtDestroyWidget(box);
}

void TestNode::place(Widget area, int px, int py, unsigned char) {
    x = px;
    y = py;
    ++placed;
    hidden = false;
    if (box == nullptr) {
        // Without XmNrecomputeSize False the label could resize itself to its text and lose the
        // node's size.
        box = XtVaCreateManagedWidget(label.c_str(), xmLabelWidgetClass, area, XmNx, px, XmNy, py, XmNwidth, width_,
                                      XmNheight, height_, XmNrecomputeSize, False, XmNborderWidth, 0, nullptr);
    } else {
        XtVaSetValues(box, XmNx, px, XmNy, py, nullptr);
        // Brings back a box that hide() unmanaged.
        XtManageChild(box);
    }
}

void TestNode::hide() {
    hidden = true;
    if (box != nullptr) XtUnmanageChild(box);
}

bool isInk(Widget w, int x, int y) {
    Display* dpy = XtDisplay(w);
    XSync(dpy, False);
    XImage* image = XGetImage(dpy, XtWindow(w), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel == BlackPixel(dpy, DefaultScreen(dpy));
}
