// The icons of the tool palette: Tool is one box in the palette's column
// that runs its activate operation when selected; CDTool opens control desks
// (by click, or by a drop on the desktop or a main window); ApplTool runs the
// actions of an application's tool item, greyed until they apply.
#pragma once

#include <X11/Intrinsic.h>

#include "classes/LayoutConstraints.h"

class ToolItem;
class ToolPalette;
struct EuiResources;

// Second code of a tool beside its window kind.
enum { toolTypeApplication = 7, toolTypeControlDesk = 18 };

// What a tool shows; the caller's, read during construction only.
struct ToolDescription {
    char* label = nullptr;     // also the box widget's name
    Pixel labelColor = 0;
    int iconType = 0;          // 0 picture file, 1 colour, 2 bitmap file; others no icon
    Pixel iconColor = 0;
    char* iconFile = nullptr;
    char* dragIcon = nullptr;  // base name of the two drag bitmaps, or null or empty
};

class Tool : public DragDrop {
public:
    // At the end of the tool's group in the palette (the parent).
    Tool(ZrInterface* parent, Cursor cursor, const char* name, const ToolDescription* description, int kind,
         int toolType);
    // Between two boxes: the palette places it from the above candidate, and
    // below (when given) is attached under it. Without a parent, no box.
    Tool(ZrInterface* parent, Cursor cursor, const char* name, const ToolDescription* description,
         Widget aboveCandidate, Widget below, int kind, int toolType);
    ~Tool() override;

    int drag(WindowPosition* where) override;
    int detach(WindowPosition* where) override;
    int attach(ZrInterface* target, WindowGeometry geometry) override;
    Widget widget() override { return boxWidget; }
    int kind() override;

    // The icon was selected. 0.
    virtual int activate(Widget icon, XtPointer callData);

    int toolType() const { return toolType_; }
    // Before the box removed goes, the box below takes its top attachment.
    void reattachBelow(Widget removed, Widget below);

    Widget boxWidget = nullptr;
    ClientType* clientData = nullptr;  // drop and drag client data
    int toolType_ = 0;

protected:
    // The display shell's, or the defaults before there is one.
    static EuiResources* frameworkResources();
    // The box's own "lighted3DColor", "shaded3DColor" and "borderColor".
    void readBevel(Pixel* lighted, Pixel* shaded, Pixel* border);
    void setBevel(Pixel lighted, Pixel shaded, Pixel border, Pixel label);
    // Bevel and border in the palette's colour: the icon looks flat.
    void setFlat(const char* labelColourName);
    // A one-bit picture of frames and filled rectangles on the root window.
    static Pixmap drawPicture(Display* display, int width, int height, const XRectangle* frames, int frameCount,
                              const XRectangle* fills, int fillCount);

private:
    friend class ToolPalette;
    // Where the palette places it, between boxes when inserted.
    void createBox(const ToolDescription* description, bool insert, Widget aboveCandidate);
    // The box can go with the palette's column before the tool does.
    static void forgetBox(Widget w, XtPointer clientData, XtPointer callData);
};

// The control-desk tool "toolCD": flat and inert until enabled.
class CDTool : public Tool {
public:
    CDTool(ZrInterface* palette, Cursor cursor, const char* name, const ToolDescription* description, int* status);
    ~CDTool() override;

    // Dropped on the desktop: a new desk window at the drop point.
    int detach(WindowPosition* where) override;
    // A main window took the icon and made itself a desk.
    int attach(ZrInterface* target, WindowGeometry geometry) override;
    int activate(Widget icon, XtPointer callData) override;

    void setEnabled(bool enabled);
    // A new main window with a control desk; the desk's status, or the main
    // window's error.
    int openControlDeskWindow(WindowPosition where);

    bool stateSet = false;  // selecting does nothing before the first setEnabled
    bool enabled = false;
    Pixel savedLighted = 0;
    Pixel savedShaded = 0;
    Pixel savedBorder = 0;
    Pixel labelColor = 0;
};

// An application's tool item; greyed and inert until setSensitive(true).
class ApplTool : public Tool {
public:
    ApplTool(ZrInterface* palette, Cursor cursor, const char* name, const ToolDescription* description,
             ToolItem* item, Widget aboveCandidate, Widget below, int* status);
    ApplTool(ZrInterface* palette, Cursor cursor, const char* name, const ToolDescription* description,
             ToolItem* item, int* status);
    ~ApplTool() override;

    int attach(ZrInterface* target, WindowGeometry geometry) override;
    int activate(Widget icon, XtPointer callData) override;

    void setSensitive(bool sensitive);
    // The icon was dropped at point on window; runs the item's actions on
    // the main window that owns it, if any. 0.
    int dropOn(WindowPosition* point, Window window);
    WindowPosition dropPoint() const { return dropPoint_; }
    ToolItem* toolItem() const { return toolItem_; }

    Pixel savedLighted = 0;
    Pixel savedShaded = 0;
    Pixel savedBorder = 0;
    Pixel labelColor = 0;
    ToolItem* toolItem_ = nullptr;  // not owned
    WindowPosition dropPoint_{};
    bool sensitive = false;

private:
    // The callbacks of the item's selection mechanisms; exactly those added
    // go again, whatever the item says by then.
    void addCallbacks();
    void removeCallbacks();
    // Into the palette's lists, then greyed; a refusal leaves the box as made.
    void join(ZrInterface* palette, const ToolDescription* description, int* status);
    unsigned int registeredMechanisms = 0;
};

// "doubleClickCallback" of a tool's box; clientData is the tool.
void selectCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
// "destroyCallback" of a tool's box: the column keeps the visible width.
void destroyCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
// "dropCallback" of a usable application tool; clientData is its ClientType.
void dropApplCallback(Widget w, XtPointer clientData, XtPointer callData);
// Selection of a usable application tool; clientData is the tool.
void selectApplCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
