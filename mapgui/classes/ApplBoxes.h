// The control desk's strips of application icons: ApplScrolledBox makes and
// drops the icons and answers lookups by application; ApplCache is the
// column of embedded applications with one current, ApplPark the strip of
// applications standing in shells of their own.
#pragma once

#include <X11/Intrinsic.h>

#include <vector>

#include "classes/ScrolledBox.h"

class ApplShell;
class ControlDesk;
class MainWindow;

class ApplScrolledBox : public ScrolledBox {
public:
    // cursor and name are not used.
    ApplScrolledBox(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
                    WindowGeometry geometry, Background background, ColourCode colourCode, int orientation);
    ApplScrolledBox(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
                    WindowGeometry geometry, Background background, ColourCode colourCode, int orientation,
                    unsigned char manageNow);
    ~ApplScrolledBox() override;

    // Passes the drop position to the application whose icon was dropped.
    int detach(WindowPosition* where) override;
    int iconDropped(Widget icon, XtPointer callData) override;
    int iconSelected(Widget icon, XtPointer callData) override;

    // A new entry with a new unmanaged icon; the caller appends it. The
    // icon's callbacks go to callbackBox.
    IconEntry* makeEntry(ApplShell* appl, ApplScrolledBox* callbackBox);
    Widget createIcon(ApplShell* appl, ApplScrolledBox* callbackBox);
    // 0, or 6 with *icon untouched.
    int findIcon(ApplShell* appl, Widget* icon);
    bool contains(ApplShell* appl);
    bool hasIcons();
    // icon must be one of the strip's.
    void removeEntry(Widget icon, ApplScrolledBox* callbackBox);
    void setHomeWindow(MainWindow* home);
    ControlDesk* owner() const { return owner_; }
    ApplShell* droppedApplication() const { return droppedApplication_; }

    // Icon callbacks; clientData is the strip.
    static void selectCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
    static void dropCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
    static void dragCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);

    ControlDesk* owner_ = nullptr;
    ApplShell* droppedApplication_ = nullptr;  // whose icon was last dropped
    ApplShell* current = nullptr;              // the column's current application

protected:
    // The application of an entry, null when that window is gone.
    static ApplShell* liveApplication(const IconEntry* entry);
    // The icon widgets in entry order.
    std::vector<Widget> icons();
    // The last icon widget, or null for an empty strip.
    Widget lastIcon();
    // Appends an entry for appl and hangs its icon after the last one.
    Widget appendIcon(ApplShell* appl);
    // Chains every icon after its predecessor and manages them together.
    void chainAndManage();
    void unmanageAll();
    static void setPressed(Widget icon, bool pressed);
};

// The column: one icon per embedded application, the current one pressed
// and shown. Deleting the column deletes its applications.
class ApplCache : public ApplScrolledBox {
public:
    ApplCache(ZrInterface* desk, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
              WindowGeometry geometry, Background background, ColourCode colourCode, unsigned char manageNow,
              int* status);
    ApplCache(ZrInterface* desk, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
              WindowGeometry geometry, Background background, ColourCode colourCode, int* status);
    ~ApplCache() override;

    int drag(WindowPosition* where) override;
    int attach(ZrInterface* target, WindowGeometry geometry) override;
    int kind() override;
    int iconDropped(Widget icon, XtPointer callData) override;
    int iconSelected(Widget icon, XtPointer callData) override;

    void makeCurrent(ApplShell* appl);
    void switchTo(ApplShell* appl);
    void select(ApplShell* appl);
    void add(ApplShell* appl);
    void addIfEmpty(ApplShell* appl);
    void remove(ApplShell* appl);
    void removeAndReselect(ApplShell* appl);
    // Wrap around; nothing with fewer than two applications.
    void selectNext();
    void selectPrevious();
    int count();
    ApplShell* currentApplication() const { return current; }
    void layoutIcons();
    void unmanageIcons();
};

// The park: applications of the desk that stand in shells of their own.
class ApplPark : public ApplScrolledBox {
public:
    ApplPark(ZrInterface* desk, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
             WindowGeometry geometry, Background background, ColourCode colourCode, unsigned char manageNow,
             int* status);
    ApplPark(ZrInterface* desk, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
             WindowGeometry geometry, Background background, ColourCode colourCode, int* status);
    ~ApplPark() override;

    int kind() override;
    int iconSelected(Widget icon, XtPointer callData) override;

    // Unless the park or the desk's column already holds it.
    void park(ApplShell* appl);
    void unpark(ApplShell* appl);
    void toggle(ApplShell* appl);
    void addIcon(ApplShell* appl);
    void removeIcon(ApplShell* appl);
    void layoutIcons();
    void unmanageIcons();
};
