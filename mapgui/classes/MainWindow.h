// The window that fills a main shell: a Motif main window with an optional
// menu bar, a paned window with a view-area pane and a control-desk pane, and
// an optional message area with two lines and the logo button.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

#include "classes/Reparent.h"

class ControlDesk;
class Main_win;
class ViewArea;

struct MainWindowOptions {
    bool hasMenu = false;
    bool hasViewArea = false;     // the view-area pane is managed
    bool hasControlDesk = false;  // the control-desk pane is managed
    bool hasMessage = false;
};

class MainWindow : public Reparent {
public:
    // *status: 0; 13 with neither pane; or the parent's refusal.
    MainWindow(ZrInterface* parent, MainWindowOptions options, Cursor cursor, const char* name, int horizontalAnchor,
               int verticalAnchor, WindowGeometry geometry, Background background, ColourCode colourCode,
               int* status);
    ~MainWindow() override;

    int drag(WindowPosition* where) override;
    int acceptDrop(WindowPosition* where, Window dropWindow, ZrInterface* source) override;
    // One view area and one control desk; 4 for a second, 11 for other kinds.
    int addChild(ZrInterface* child) override;
    int kind() override;
    void setVisible(bool visible) override;
    void raise() override;
    int removeChild(ZrInterface* child) override;

    ViewArea* findViewArea();
    ControlDesk* findControlDesk();
    // The Main_win in front in the main window, or null.
    static Main_win* activeMainWin(MainWindow* mainWindow);
    Widget menuBar() const { return menuBar_; }
    Widget messageLabel1() const { return messageLabel1_; }
    Widget messageLabel2() const { return messageLabel2_; }
    // The pane of a view area (5) or control desk (6); null for other kinds.
    Widget paneForKind(int kind);
    // Empty texts leave the line as it was.
    void setLeftMessage(const char* text);
    void setRightMessage(const char* text);
    // A submap window opened later says what the map's first window says
    // of the map (its name and mode), not what a running operation does.
    void showMessagesOf(const MainWindow& other);
    // A long operation (saving a map, laying out a large submap) says what
    // it does in the left message line, drawn at once, and shows the watch
    // over the window until endProgress; the line then says again what it
    // said before. Nested calls end with the outermost.
    void beginProgress(const char* text);
    void endProgress();
    // Once: hands the menu bar to the Motif main window.
    void installMenuBar();
    void showControlDeskPane(bool show);
    void balancePanes();

    // Until the first main window made the probe shell.
    static bool firstMainWindow;
    // The withdrawn shell that measures the usable screen height.
    static Widget probeShell;
    static int screenHeightLimit;

    MainWindowOptions options{};
    // The shell's height before the control-desk pane grew it, given back
    // when the pane goes; 0 while the pane is hidden.
    int heightBeforeDesk_ = 0;
    int grownForDesk_ = 0;   // the height it grew to, to tell a later resize by the operator
    Widget mainWindowPaned = nullptr;
    Widget panedWindow = nullptr;
    Widget menuBar_ = nullptr;
    Widget viewAreaPane = nullptr;
    Widget controlDeskPane = nullptr;  // also the work widget
    Widget logoFrame = nullptr;
    Widget logoButton = nullptr;
    Widget messageForm = nullptr;
    Widget messageFrame1 = nullptr;
    Widget messageFrame2 = nullptr;
    Widget messageLabel1_ = nullptr;
    Widget messageLabel2_ = nullptr;
    WindowExtent viewAreaExtent{};
    WindowExtent controlDeskExtent{};
    bool menuBarInstalled = false;

private:
    void computePaneExtents(Widget parentWidget);
    void createMessageArea(Widget form, int msgH);
    ZrInterface* findChildOfKind(int kind);

    std::string leftMessage_;
    std::string rightMessage_;
    std::string messageBeforeProgress_;
    int progressDepth_ = 0;
    Pixmap logoPixmap = 0;
    Pixel logoColour = 0;
    bool logoColourAllocated = false;
};

// Runs once at the paned window's first structure change after the
// control-desk pane was squeezed in; clientData is the main window.
void resizeCheck(Widget w, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);
// The logo button: a new product information dialog.
void logoCallbackFunction(Widget w, XtPointer clientData, XtPointer callData);
