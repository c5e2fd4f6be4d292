// A top-level window of the map program: an application shell with a form,
// optionally a caption box, holding a main window with an integrated tool
// palette and navigation tree side by side or stacked, or one other window.
#pragma once

#include <X11/Intrinsic.h>

#include "classes/LayoutConstraints.h"

// Where and how large a shell opens; noPosition 1 gives the window manager
// neither position nor geometry. The last two words are carried, never read.
struct ShellGeometry {
    int x = 0;
    int y = 0;
    int noPosition = 0;
    int width = 0;
    int height = 0;
    int spare1 = 0;
    int spare2 = 0;
};

class Shell : public DragDrop {
public:
    Shell(ZrInterface* parent, ShellGeometry geometry, const char* title, const char* iconName, Pixmap iconPixmap,
          bool iconic, bool hasBox, bool mappedWhenManaged, bool closable, Background* boxBackground, int* status);
    // A closable shell (main windows).
    Shell(ZrInterface* parent, ShellGeometry geometry, const char* title, const char* iconName, Pixmap iconPixmap,
          bool iconic, bool hasBox, bool mappedWhenManaged, Background* boxBackground, int* status);
    // No widgets.
    explicit Shell(ZrInterface* parent);
    ~Shell() override;

    int acceptDrop(WindowPosition* where, Window dropWindow, ZrInterface* source) override;
    int addChild(ZrInterface* child) override;
    int kind() override;
    void setVisible(bool visible) override;
    void raise() override;
    int removeChild(ZrInterface* child) override;
    bool isHidden() override;

    void setTitle(const char* text);
    void setIcon(const char* name, Pixmap pixmap);
    void getIcon(char** name, Pixmap* pixmap);
    void iconify();
    void deiconify();
    void setIconicFlag(bool iconic);
    void setCursor(bool on, Cursor cursor);
    void withdraw();
    // Detaches an integrated tool palette and navigation tree before the
    // shell is deleted, so they survive as windows of their own.
    void releaseTools();
    Widget shellWidget() const { return shellWidget_; }
    Window shellWindow();
    const char* title() const { return title_; }

    Widget shellWidget_ = nullptr;
    Widget reparentForm = nullptr;
    Widget box = nullptr;
    Widget workArea = nullptr;
    Widget globalArea = nullptr;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;  // with the box
    char* title_ = nullptr;
    char* iconName = nullptr;
    Pixmap iconPixmap = 0;
    bool iconic = false;
    bool hasBox = false;
    Background boxBackground{};
    bool hasToolPalette = false;
    bool hasMainWindow = false;
    bool hasNavTree = false;
    int argc = 0;
    char** argv = nullptr;
    Atom deleteAtom = 0;
    ClientType* closeClient = nullptr;
    bool closable = false;
    char* geometry = nullptr;  // "%04dx%04d+%04d+%04d", or null

private:
    void init(ZrInterface* parent, ShellGeometry geometry, const char* title, const char* iconName,
              Pixmap iconPixmap, bool iconic, bool hasBox, bool mappedWhenManaged, bool closable,
              Background* boxBackground, int* status);
    // While the partners of a leaving main window move out: their removal
    // neither balances against nor resizes for that main window.
    bool releasingPartners_ = false;
};

// WM_DELETE_WINDOW of a shell that is not closable; clientData is the shell.
void unmapCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
