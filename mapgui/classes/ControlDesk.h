// The control desk: the window in which the map program runs application
// windows embedded, with the column of their icons (one current), the park
// of applications standing in shells of their own, the scrolled work area,
// the arrows that step through the applications while maximized, and the
// title box's menu with the rename and close dialogs.
#pragma once

#include <X11/Intrinsic.h>

#include "classes/Reparent.h"

class ApplCache;
class ApplPark;
class ApplShell;
struct EuiResources;

class ControlDesk : public LinkedWindow {
public:
    // *status: 0, or the first failing step's code.
    ControlDesk(ZrInterface* parent, LinkedWindowOptions options, Cursor cursor, const char* name,
                int horizontalAnchor, int verticalAnchor, WindowGeometry geometry, Background background,
                ColourCode colourCode, int* status);
    ~ControlDesk() override;

    int drag(WindowPosition* where) override;
    // Tears an integrated desk off into a main window of its own; 2 for a
    // desk that already has one.
    int detach(WindowPosition* where) override;
    int attach(ZrInterface* target, WindowGeometry geometry) override;
    // Takes a dropped application; 2 for another desk or the current
    // application, 5 for other kinds.
    int acceptDrop(WindowPosition* where, Window dropWindow, ZrInterface* source) override;
    // One column, park and control pane each; 4 for a second, 11 otherwise.
    int addChild(ZrInterface* child) override;
    int kind() override;
    void setVisible(bool visible) override;
    void raise() override;
    int removeChild(ZrInterface* child) override;

    // Applications.
    void addApplication(ApplShell* appl);
    void removeApplication(ApplShell* appl);
    void parkApplication(ApplShell* appl);
    void unparkApplication(ApplShell* appl);
    void selectApplication(ApplShell* appl);
    void activateApplication(ApplShell* appl);
    void adoptApplication(ApplShell* appl);
    void cacheApplication(ApplShell* appl);
    void uncacheApplication(ApplShell* appl);
    ApplShell* currentApplication();
    bool hasApplications();
    bool hasCachedApplications();
    ApplCache* applCache() const { return applCache_; }
    ApplPark* applPark() const { return applPark_; }
    // The form in which application windows are embedded.
    Widget workArea() const { return applicationWidget_; }
    bool isClosing() const { return closing_; }
    void setClosing(bool closing) { closing_ = closing; }

    // Layout.
    void maximize();
    void minimize();
    // The work form fills the clip window, never below the minimum size.
    void fitWorkArea();
    void showArrows();
    void hideArrows();
    void arrowActivated(Widget arrow);

    // Menu and dialogs.
    void createBoxMenu();
    // "close", and "maximize" while not maximized.
    void setMenuSensitive(bool sensitive);
    void showRenameDialog();
    void createRenameDialog();
    void applyRename();
    void destroyRenameDialog();
    void confirmClose();
    void destroyCloseDialog();
    // The close dialog is already being destroyed: only forget it.
    void forgetCloseDialog();

    // The title box menu and the rename and close dialogs; clientData is the desk.
    static void renameCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
    static void maximizeCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
    static void minimizeCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
    static void dialogApplyFunction(Widget w, XtPointer clientData, XtPointer callData);
    static void dialogCancelFunction(Widget w, XtPointer clientData, XtPointer callData);
    static void destroyCloseCDFunction(Widget w, XtPointer clientData, XtPointer callData);

    unsigned short hsbHighlight = 0;
    unsigned short vsbHighlight = 0;
    ApplCache* applCache_ = nullptr;
    ApplPark* applPark_ = nullptr;
    // Column and park hidden, the work area fills the desk.
    bool maximized = false;
    ClientType* closeClient = nullptr;
    char* label = nullptr;  // malloc'd; "" until the title box exists
    Widget renameDialog = nullptr;
    Widget closeDialog = nullptr;
    Widget upArrow = nullptr;
    Widget downArrow = nullptr;
    // Being closed by the display shell: destroyed application windows leave
    // the layout alone.
    bool closing_ = false;
    // Made by the map to hold an application window (not by the operator):
    // it goes when the last application homed in its main window ends.
    bool madeForApplication = false;

private:
    // The framework's resource record; an all-zero one before the display
    // shell has loaded it.
    static const EuiResources& resources();
    int attachAreas();
    // The title box shows text as its one label line.
    void showLabelLine(const char* text);
    // Replaces the kept label by a copy of text.
    void keepLabel(const char* text);
    // "maximize" and "minimize" take the given sensitivity, by their labels.
    void setItemSensitive(int number, const char* text, bool sensitive);
    void removeScrollCallbacks();
};

// Structure events of the work area's scrolled window; clientData is the desk.
void resizeCDScrolled(Widget w, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);
// Scroll steps of the work area; clientData is the desk.
void configureApplCB(Widget w, XtPointer clientData, XtPointer callData);
// Both arrow buttons; clientData is the desk.
void arrowCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
