// The bases between the window tree and the concrete windows: DragDrop gives a
// window a cursor and a name, LayoutConstraints places it in its parent's
// form by percentages and puts off the managing of its widgets.
#pragma once

#include <X11/Intrinsic.h>

#include "classes/ZrInterface.h"

// Gives windows their identity and their place: DragDrop adds cursor and name to the tree node,
// and LayoutConstraints adds anchors, geometry, colours and a list of widgets to be managed
// together. DisplayShell, the root, derives from DragDrop directly, while a pane such as Control
// needs the layout part too.
class DragDrop : public Relative {
public:
    DragDrop(ZrInterface* parent, Cursor cursor, const char* name);
    // Takes neither cursor nor name, so code that reads those fields has to allow for None and
    // null.
    explicit DragDrop(ZrInterface* parent);
    ~DragDrop() override;

    Cursor cursor = 0;
    char* name = nullptr;
};

// Edges of setAttachment.
enum { edgeTop = 0, edgeBottom = 1, edgeLeft = 2, edgeRight = 3 };
// Anchors.
enum { anchorTop = 1, anchorBottom = 2, anchorLeft = 3, anchorRight = 4 };

constexpr unsigned kMaxManagedWidgets = 100;

class LayoutConstraints : public DragDrop {
public:
    LayoutConstraints(ZrInterface* parent, int horizontalAnchor, int verticalAnchor, WindowGeometry geometry,
                      Background background, ColourCode colourCode);
    // Both anchors are plain ints with the horizontal one first, so the compiler accepts them
    // swapped.
    LayoutConstraints(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor,
                      int verticalAnchor, WindowGeometry geometry, Background background, ColourCode colourCode);
    ~LayoutConstraints() override;

    // The array parameter is really a pointer: the caller has to provide room for four entries,
    // and nothing checks it.
    void getAttachments(EdgeAttachment out[4]) override;
    void getBackground(Background* out) override;
    void getDefaultGeometry(WindowGeometry* out) override;
    void getColourCode(ColourCode* out) override;
    void getGeometry(WindowGeometry* out) override;
    void getExtent(WindowExtent* out, Widget w) override;
    void getAnchors(int* horizontal, int* vertical) override;
    int setGeometry(const WindowGeometry* g, Widget w) override;
    int setBackground(const Background* b) override;
    int setDefaultGeometry(const WindowGeometry* g) override;
    int setColourCode(const ColourCode* c) override;

    int setAttachment(Widget w, int edge, int attachment, int position, int offset, Widget attachWidget);
    void addManagedWidget(Widget w);
    void removeManagedWidget(Widget w);
    void manageWidgets();
    void unmanageWidgets();

    Widget boxWidget = nullptr;
    ColourCode colourCode{};
    EdgeAttachment attachments[4]{};
    WindowGeometry defaultGeometry{};
    WindowGeometry geometry{};
    int horizontalAnchor = anchorLeft;
    int verticalAnchor = anchorTop;
    Background background{};
    // Only the first managedCount slots are in use. At a count of 100 the last slot, 99, is taken
    // and there is no room for another widget.
    Widget managedWidgets[kMaxManagedWidgets]{};
    unsigned int managedCount = 0;
};
