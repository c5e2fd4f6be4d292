// A strip of icons (one row or one column) in a scrolled window: the
// widgets, the strip's geometry by orientation, the icon entries, the
// chaining of icons along the strip and the growth of the strip while a
// scroll bar shows. Subclasses make the icons and react to them.
#pragma once

#include <X11/Intrinsic.h>

#include "classes/LayoutConstraints.h"
#include "qzobjectlst.h"

struct EuiResources;

// Orientation codes of the constructors.
enum { stripHorizontal = 0, stripVertical = 1, stripTreeMode = 2 };

// One icon of a strip and what it stands for (a view node, an application).
struct IconEntry {
    Widget widget = nullptr;
    void* data = nullptr;
};

class ScrolledBox : public LayoutConstraints {
public:
    // cursor and name are not used; the strip is managed and left unmapped.
    ScrolledBox(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
                WindowGeometry geometry, Background background, ColourCode colourCode, int orientation);
    // manageNow 0 collects the widgets for a later manageWidgets.
    ScrolledBox(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
                WindowGeometry geometry, Background background, ColourCode colourCode, int orientation,
                unsigned char manageNow);
    ~ScrolledBox() override;

    // 0, nothing.
    int detach(WindowPosition* where) override;
    // Maps or unmaps the strip; it stays managed.
    void setVisible(bool visible) override;

    // One of the strip's icons was dropped (callData: the box widget's
    // drag-and-drop record) or selected. 0.
    virtual int iconDropped(Widget icon, XtPointer callData);
    virtual int iconSelected(Widget icon, XtPointer callData);

    // The entry list owns the entry from here on.
    void appendEntry(IconEntry* entry);
    // 0, or 6 with *entry untouched.
    int findEntryByWidget(Widget widget, IconEntry** entry);
    int findEntryByData(void* data, IconEntry** entry);
    // Deletes the entry and destroys its icon; 0, or 6.
    int removeIcon(Widget widget);
    // first 1: at the strip's start; otherwise after previous.
    void attachIcon(Widget icon, int first, Widget previous);
    void adjustForScrollBar();

    Widget scrolledWindow = nullptr;  // also widget and work widget
    Widget house = nullptr;           // the icons' parent
    ObjectLst* entries = nullptr;     // of IconEntry, in order of appending
    int orientation = stripHorizontal;
    int stripWidth = 0;
    bool scrollBarShown = false;
    int wideStripWidth = 0;
    int stripHeight = 0;
    int tallStripHeight = 0;
    bool treeMode = false;  // the roots strip of the navigation tree

protected:
    // The display shell's resource record (the program's, through Xbase,
    // before the display shell has one).
    static EuiResources* frameworkResources();

private:
    void createWidgets(int orientationCode, bool manageNow);
};

// Structure events of the strip's widgets; clientData is the ScrolledBox.
void scrolledResizedCallback(Widget w, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);
