#include "ToolStage.h"

#include <X11/Shell.h>
#include <Xm/Xm.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/Tool.h"
#include "classes/ToolPalette.h"
#include "model/Globals.h"
#include "model/Xbase.h"
#include "widgets/Dialogs.h"
#include "widgets/XzrUtil.h"

void ToolStage::SetUp() {
    DisplayShellTest::SetUp();
    script();
}

void ToolStage::script() {
    qzfake::onCall<int>("ControlDesk::kind", [](const void*) { return static_cast<int>(kindControlDesk); });
    qzfake::onCall<void, ZrInterface*, LinkedWindowOptions, Cursor, const char*, int, int, WindowGeometry, Background,
                   ColourCode, int*>(
        "ControlDesk::ControlDesk", [this](const void* self, ZrInterface* parent, LinkedWindowOptions, Cursor,
                                           const char*, int, int, WindowGeometry, Background, ColourCode, int* status) {
            auto* desk = static_cast<ControlDesk*>(const_cast<void*>(self));
            desks_.emplace_back(desk, parent);
            if (parent != nullptr) parent->addChild(desk);
            if (status != nullptr) *status = 0;
        });
    manager_ = new ToolPalManager;
    ToolPalManager::toolmgr = manager_;
    qzfake::onCall<void, Widget, MainWindow*, ToolItem*, int*, int*>(
        "ToolPalManager::runTool", [this](const void*, Widget button, MainWindow* target, ToolItem* item, int* x, int* y) {
            ToolRun run{button, target, item, x != nullptr && y != nullptr, x ? *x : 0, y ? *y : 0};
            runs.push_back(run);
        });
    qzfake::onCall<void, int>("ToolPalManager::setBusy", [this](const void*, int on) { busy.push_back(on); });
}

void ToolStage::TearDown() {
    ToolPalManager::toolmgr = nullptr;
    delete manager_;
    manager_ = nullptr;
    DisplayShellTest::TearDown();
}

DisplayShell* ToolStage::start(const std::string& appDefaults) {
    openProgram(appDefaults);
    if (programDisplay() == nullptr) return nullptr;
    int error = -1;
    DisplayShell* ds = buildShell(&error);
    EXPECT_EQ(0, error);
    toplevel = ds->widget();
    if (MainWindow* window = ds->mainWindow()) {
        window->setLeftMessage("Initializing...");
        window->setRightMessage("");
    }
    if (ToolPalette* p = ds->toolPalette()) p->setVisible(true);
    settle();
    return ds;
}

void ToolStage::settle() {
    // The program's requests reach the server and its events come back.
    for (int i = 0; i < 3; ++i) {
        if (programDisplay() != nullptr) XSync(programDisplay(), False);
        pumpPending();
    }
}

ToolPalette* ToolStage::palette() const { return shell() ? shell()->toolPalette() : nullptr; }

CDTool* ToolStage::deskTool() const { return shell() ? shell()->controlDeskTool : nullptr; }

Widget ToolStage::topOfWidget(Widget w) {
    while (w && !XtIsShell(w)) w = XtParent(w);
    return w;
}

Widget ToolStage::topOf(Shell* shell) { return shell ? topOfWidget(shell->shellWidget()) : nullptr; }

Shell* ToolStage::shellOf(ZrInterface* window) {
    for (ZrInterface* w = window ? window->parent() : nullptr; w; w = w->parent())
        if (w->kind() == kindShell) return static_cast<Shell*>(w);
    return nullptr;
}

std::vector<Shell*> ToolStage::shellsTitled(const std::string& title) const {
    std::vector<Shell*> out;
    for (const auto& made : desks_) {
        Shell* s = shellOf(made.second);
        if (s && s->title() && title == s->title() && std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    }
    return out;
}

std::string ToolStage::labelOf(Widget box) {
    XmString* lines = nullptr;
    int count = 0;
    XtVaGetValues(box, "label", &lines, "labelNum", &count, nullptr);
    std::string text;
    for (int i = 0; i < count && lines; ++i) {
        char* line = static_cast<char*>(
            XmStringUnparse(lines[i], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
        if (i) text += "\n";
        if (line) text += line;
        XtFree(line);
    }
    return text;
}

Pixel ToolStage::pixelOf(Widget w, const char* resource) {
    Pixel p = 0;
    XtVaGetValues(w, resource, &p, nullptr);
    return p;
}

Pixel ToolStage::colourFor(Widget w, const char* name) { return XzrConvertColor(w, name); }

std::vector<Window> ToolStage::stacking() const {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(display(), DefaultRootWindow(display()), &root, &parent, &children, &count)) {
        out.assign(children, children + count);
        XFree(children);
    }
    return out;
}

Window ToolStage::frameOf(Display* display, Window window) {
    // Without a window manager the top-level window is the root's child.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window w = window;
    while (XQueryTree(display, w, &root, &parent, &children, &count)) {
        if (children) XFree(children);
        if (parent == root || parent == 0) return w;
        w = parent;
    }
    return window;
}

bool ToolStage::dragBoxTo(Widget box, int x, int y, const std::function<bool()>& done) {
    int bx = 0, by = 0;
    centreOf(box, &bx, &by);
    return GuiTest::dragBoxTo(box, bx, by, x, y, done);
}
