// What the tests of shells and linked windows share: a private X server with
// the program's globals set as the display shell sets them, the framework
// resources at their defaults, and small stand-in windows.
//
// Needs the recording fakes of the display shell and the main window: the
// display shell is a fake object whose deleteFrameworkWindow deletes as the
// real one does, and the stand-in main window is a fake MainWindow whose
// panes (paneForKind) are forms the test gives.
#pragma once

#include "qzguitest.h"
#include "qzguitest_fakes.h"

#include <string>
#include <vector>

#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/Reparent.h"
#include "classes/Shell.h"

namespace fwtest {

// Percentages of a window's current geometry, for comparisons.
struct Percent {
    unsigned width = 0;
    unsigned height = 0;
    bool operator==(const Percent& o) const { return width == o.width && height == o.height; }
};
void PrintTo(const Percent& p, std::ostream* os);
Percent currentPercent(ZrInterface* w);

// A form under parent, attached by the window's percent layout.
Widget placedForm(LayoutConstraints* window, Widget parent, const char* name);
// As a real window does: its widget goes before the window leaves its parent.
void destroyOwnWidget(ZrInterface* window);

// A widget's rectangle in its parent, border included.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};
void PrintTo(const Rect& r, std::ostream* os);
Rect outerRect(Widget w);

// A main window of kind 4 with the given anchors and default geometry; its
// widget is a form in the parent's work area, its panes the test's forms.
class StandInMain : public MainWindow {
public:
    StandInMain(ZrInterface* parent, int horizontal, int vertical, WindowGeometry geometry);
    ~StandInMain() override;
    int kind() override { return kindMainWindow; }
    int addChild(ZrInterface* child) override { return Relative::addChild(child); }
    int removeChild(ZrInterface* child) override;
    int acceptDrop(WindowPosition* where, Window dropWindow, ZrInterface* source) override;

    Widget panes[8]{};               // by the kind of window they hold
    std::vector<ZrInterface*> drops;  // sources of acceptDrop, in order
};

// A tool palette (2) or navigation tree manager (17): detach moves it into a
// shell of its own at the position, attach into the target.
class Partner : public Reparent {
public:
    Partner(ZrInterface* parent, int kind, int horizontal, int vertical, WindowGeometry geometry);
    ~Partner() override;
    int kind() override { return kind_; }
    int detach(WindowPosition* where) override;
    int attach(ZrInterface* target, WindowGeometry geometry) override;

    std::vector<WindowPosition> detaches;
    Shell* ownShell = nullptr;
};

class WindowTest : public qzgui::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A shell of the display shell; deleted at the end unless gone before.
    // Forgets the fakes' log, keeping the display shell's and the main
    // window's scripted behaviour.
    void clearCalls();
    Shell* makeShell(ShellGeometry g, bool closable, bool hasBox = false, Background* box = nullptr,
                     const char* title = "test", int* status = nullptr);
    // The rectangle of w's window in root coordinates.
    void rootRect(Widget w, int* x, int* y, int* width, int* height);
    Dimension widthOf(Widget w);
    Dimension heightOf(Widget w);
    std::string golden(const std::string& name) const;

    EuiResources resources{};
    std::vector<Shell*> shells;
    std::vector<ZrInterface*> windows;  // other windows the test made, deleted first
};

}  // namespace fwtest
