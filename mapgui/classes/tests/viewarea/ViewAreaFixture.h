// A view area among recording fakes of its neighbours, on real widgets: the
// fakes of the linked window, the strips and the control pane are scripted to
// do what their own code does to the window tree and the forms (register with
// the parent, make their outer widget with its attachments), the fake view
// nodes keep their view, display state and parent, and the fake display shell
// carries the resource record.
#pragma once

#include "qzguitest.h"
#include "qzguitest_fakes.h"

#include <X11/Intrinsic.h>

#include <deque>
#include <string>
#include <vector>

#include "classes/EuiResources.h"
#include "classes/Reparent.h"
#include "classes/ViewBoxes.h"

class Control;
class DisplayShell;
class Main_win;
class MainWindow;
class NavTreeMgr;
class Shell;
class Submap;
class ViewArea;
class ViewNode;

namespace viewareatest {

// What the scripted constructors of the strips and the control pane saw.
struct StripMade {
    ZrInterface* self = nullptr;
    int horizontalAnchor = 0;
    int verticalAnchor = 0;
    WindowGeometry geometry{};
    ViewNode* node = nullptr;
};

struct ControlMade {
    ZrInterface* self = nullptr;
    unsigned char attached = 0;
    unsigned char hasTree = 0;
    unsigned char hasTools = 0;
    Widget upper = nullptr;
    Widget right = nullptr;
    WindowGeometry geometry{};
};

class ViewAreaTest : public qzgui::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Forgets the call log; the scripts stay.
    void resetLog();

    // A main window in its own shell, with a real view-area pane.
    MainWindow* newMainWindow();
    Submap* newSubmap(Submap* parent);
    // A view node for the submap, named for the title; withWindow gives it a
    // Main_win as an open submap window has.
    ViewNode* newNode(Submap* submap, const char* name, bool withWindow);
    // A submap window for the node, as one that opens now.
    Main_win* newWindow(ViewNode* node);
    ViewArea* newArea(MainWindow* main, ViewNode* node, LinkedWindowOptions options, int* status);
    ViewArea* newArea(ViewNode* node, int* status) { return newArea(main, node, standard(), status); }
    // A view area made as the display shell makes it (standard options) for
    // the node, in holder (default: the main window); its construction succeeds.
    ViewArea* areaShowing(ViewNode* node, MainWindow* holder = nullptr);
    // The options the display shell passes with the default resources.
    static LinkedWindowOptions standard() { return {true, true, true, false, false, true, true}; }

    // Calls of name on self (any object when self is null).
    int countCalls(const std::string& name, const void* self = nullptr) const;
    std::vector<qzfake::Call> callsOn(const std::string& name, const void* self) const;
    // The titles set on the shell, in order.
    std::vector<std::string> titles(const Shell* shell) const;

    EuiResources res{};
    DisplayShell* shell = nullptr;
    NavTreeMgr* manager = nullptr;
    MainWindow* main = nullptr;
    Shell* mainShell = nullptr;
    Widget panes = nullptr;

    // Failure codes the scripted constructors report (0: success).
    int stackStatus = 0;
    int childrenStatus = 0;
    int controlStatus = 0;
    std::vector<StripMade> strips;
    std::vector<ControlMade> controls;

private:
    void installScripts();

    std::vector<ViewArea*> areas_;
    std::vector<ViewNode*> nodes_;
    std::vector<Submap*> submaps_;
    std::vector<Main_win*> windows_;
    std::vector<MainWindow*> mains_;
    std::vector<Shell*> shells_;
    std::deque<std::string> names_;
    int panesMade_ = 0;
};

// The attachment resources of one edge of a widget.
struct Edge {
    unsigned char attachment = 0;
    int offset = 0;
    Widget widget = nullptr;
};
Edge leftEdge(Widget w);
Edge bottomEdge(Widget w);
Edge topEdge(Widget w);

}  // namespace viewareatest
