// The window that holds the tool icons: an optional title box for dragging
// and a scrolled column with the framework's own tools first and, after a
// separator, the tools of registered applications. It moves between the
// main shell and a "Tools" shell of its own.
#pragma once

#include <X11/Intrinsic.h>

#include "classes/Reparent.h"
#include "qzobjectlst.h"

class Tool;

// Answers of addChild and removeChild besides the shared codes.
enum { fwToolAlreadyAdded = 20, fwToolNotPresent = 21 };

class ToolPalette : public Reparent {
public:
    ToolPalette(ZrInterface* parent, bool hasBox, Cursor cursor, const char* name, int horizontalAnchor,
                int verticalAnchor, WindowGeometry geometry, Background background, ColourCode colourCode,
                int* status);
    ~ToolPalette() override;

    int drag(WindowPosition* where) override;
    // Into a "Tools" shell of its own, unless it already has one.
    int detach(WindowPosition* where) override;
    int attach(ZrInterface* target, WindowGeometry geometry) override;
    // 2: every drop is refused.
    int acceptDrop(WindowPosition* where, Window dropWindow, ZrInterface* source) override;
    // Tools only (11 otherwise); 20 for a tool already held.
    int addChild(ZrInterface* child) override;
    int kind() override;
    void setVisible(bool visible) override;
    // 11 for a window that is no tool; 21 for a tool not held.
    int removeChild(ZrInterface* child) override;

    // Where a new tool's box goes: the column and the box above it (or null).
    void appendPosition(Tool* tool, Widget* parentWidget, Widget* above);
    // The same between boxes; answers the box above.
    Widget insertPosition(Tool* tool, Widget* parentWidget, Widget aboveCandidate);
    void createSeparator();
    // The widget whose window shows the palette's busy cursor.
    Widget shellWidget();
    void fitToolsHouse(XEvent* event);
    void forgetScrolledWindow() { scrolledWindow = nullptr; }

    bool hasBox = false;
    Widget paletteForm = nullptr;     // also the window's widget
    Widget scrolledWindow = nullptr;  // null once destroyed
    Widget toolsHouse = nullptr;      // the column; also the work widget
    ClientType* clientData = nullptr;
    ObjectLst* tools = nullptr;      // own tools, in order of adding; not owned
    ObjectLst* applTools = nullptr;  // application tools, likewise
    Widget separator = nullptr;
    unsigned short lastWidth = 0;
    unsigned short lastHeight = 0;

private:
    // The column as wide as the visible part of the scrolled window.
    void fitToClip();
    // An own tool arriving keeps the separator under the last own tool and
    // the application tools under the separator.
    void placeSeparatorUnder(Tool* tool);
    void setTitle(const char* text);
    ObjectLst* listFor(Tool* tool) const;
};

// Structure events of the palette's scrolled window; clientData is the palette.
void resizeScrolled(Widget w, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);
// "destroyCallback" of the scrolled window; clientData is the palette.
void destroyScrolledCB(Widget w, XtPointer clientData, XtPointer callData);
