// A world of fake framework windows for the display shell's commands, drops
// and registries: the fakes are scripted to answer their kinds, to own their
// children as the real windows do, and to keep the tree links a real view
// node keeps, so the display shell's own code runs on them unchanged.
#pragma once

#include <X11/Intrinsic.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/Shell.h"
#include "classes/ViewArea.h"
#include "classes/ViewNode.h"
#include "model/Submap.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"

namespace drag_test {

// One main window set as the display shell makes it: shell > main window >
// view area, optionally with a control desk.
struct MainSet {
    Shell* shell = nullptr;
    MainWindow* main = nullptr;
    ViewArea* area = nullptr;
    ControlDesk* desk = nullptr;
};

// A submap with its view node, window object and drawing object.
struct Opened {
    Submap* submap = nullptr;
    ViewNode* node = nullptr;
    SubmapWin* window = nullptr;
    Main_win* mainWin = nullptr;
};

class WindowWorld {
public:
    // Scripts the fakes and makes the display shell (whose constructor may
    // stop early here: the test sets the fields the code reads).
    WindowWorld();
    ~WindowWorld();
    WindowWorld(const WindowWorld&) = delete;
    WindowWorld& operator=(const WindowWorld&) = delete;

    DisplayShell* shell() { return shell_; }
    EuiResources& resources() { return resources_; }

    // A shell child of the display shell with its X window id.
    Shell* makeShell(Window window);
    MainSet makeMainSet(Window window, bool withDesk = false);
    // A main set that the display shell's main pointers name.
    MainSet makeMainShell(Window window, bool withDesk = false);
    ControlDesk* addDesk(MainWindow* main);
    // A view node for a new submap named name, under parent (null: a root
    // listed with the display shell), with a window object when opened.
    Opened open(const char* name, ViewNode* parent, bool withWindow = true);
    // Shows the node in the view area, as the view area does.
    void show(const Opened& o, ViewArea* area);

    // What the fakes were asked.
    static int count(const std::string& name);
    static int countOn(const std::string& name, const void* self);
    static std::vector<std::string> argsOf(const std::string& name, int index = 0);
    static std::string text(const void* p);

    static bool nodeAlive(const ViewNode* node);
    std::vector<ViewNode*> roots();

private:
    DisplayShell* shell_ = nullptr;
    EuiResources resources_{};
    std::vector<Opened> opened_;
};

}  // namespace drag_test
