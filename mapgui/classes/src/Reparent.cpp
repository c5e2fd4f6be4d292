// Moving a framework window with its widget to another parent window: in the
// X server, in the Xt widget tree and in the window tree.
#include "classes/Reparent.h"

#include "classes/DisplayShell.h"
#include "widgets/XzrUtil.h"

Reparent::Reparent(ZrInterface* parent, int horizontalAnchor, int verticalAnchor, WindowGeometry geometry,
                   Background background, ColourCode colourCode)
    : LayoutConstraints(parent, horizontalAnchor, verticalAnchor, geometry, background, colourCode) {}

Reparent::Reparent(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
                   WindowGeometry geometry, Background background, ColourCode colourCode)
    : LayoutConstraints(parent, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode) {}

int Reparent::kind() { return kindLinkedWindow; }

void Reparent::reparent(ZrInterface* newParent, WindowGeometry geometry) {
    ZrInterface* oldParent = parent_;
    Widget w = widget_;
    // One routine moves widgets between parents in the whole program; it
    // keeps the form attachments, which setGeometry then replaces.
    XzrReparentWidget(w, newParent->workWidget());
    setGeometry(&geometry, w);
    if (oldParent && oldParent->removeChild(this) == fwChildListEmpty)
        _displayShellPtr->deleteFrameworkWindow(oldParent);
    parent_ = newParent;
    newParent->addChild(this);
}
