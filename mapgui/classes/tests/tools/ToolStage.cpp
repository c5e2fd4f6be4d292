/*
 * Builds the program's start-up windows for the palette tests and takes them down again. SetUp
 * scripts the control-desk fake and makes a fresh tool palette manager, so both are in place when
 * start opens the display and builds the shell. Every desk made through the fake is recorded with
 * its parent window, and shellsTitled searches only the shells of those windows. The run helpers
 * share one recorder script and one log: scriptedAction wraps the script in a command,
 * giveScriptedAction hangs it on a tool item, and runLines reads back what the runs wrote.
 */
#include "ToolStage.h"

#include <X11/Shell.h>
#include <Xm/Xm.h>

#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/Tool.h"
#include "classes/ToolPalette.h"
#include "appmgr/AppManager.h"
#include "appmgr/Command.h"
#include "classes/ViewArea.h"
#include "classes/ViewNode.h"
#include "model/Globals.h"
#include "model/Xbase.h"
#include "qzobjectlst.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"
#include "widgets/Dialogs.h"
#include "widgets/MainWin.h"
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
            // Sampled while the desk is being made, because busy may have changed again by the
            // time a test looks at it.
            busyAtDesk.push_back(ToolPalManager::busy);
            if (parent != nullptr) parent->addChild(desk);
            if (status != nullptr) *status = 0;
        });
    // The program's one manager: the first one made becomes toolmgr.
    ToolPalManager::toolmgr = nullptr;
    ToolPalManager::busy = 0;
    manager_ = new ToolPalManager;
}

void ToolStage::TearDown() {
    // The front node and its window are cut loose before either is deleted: the view area must not
    // keep the node as its current one, and the node must not keep the window. A current node set
    // by someone else is left alone.
    if (frontNode_ != nullptr) {
        if (MainWindow* window = shell() ? shell()->mainWindow() : nullptr)
            if (ViewArea* area = window->findViewArea())
                if (area->currentNode_ == frontNode_) area->currentNode_ = nullptr;
        frontNode_->setMainWin(nullptr);
    }
    delete frontWin_;
    frontWin_ = nullptr;
    delete frontNode_;
    frontNode_ = nullptr;
    delete manager_;
    manager_ = nullptr;
    ToolPalManager::toolmgr = nullptr;
    ToolPalManager::busy = 0;
    // Tool items are only handed pointers to these entries; the fixture owns them and frees them
    // here.
    for (ItemFunction* f : entries_) delete f;
    entries_.clear();
    if (!runLog.empty()) unlink(runLog.c_str());
    // The base class goes last, since the steps above still ask shell() for the main window.
    DisplayShellTest::TearDown();
}

DisplayShell* ToolStage::start(const std::string& appDefaults) {
    openProgram(appDefaults);
    if (programDisplay() == nullptr) return nullptr;
    // Starts at a non-zero value, so a build that never writes its result fails the check below.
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
        // XSync returns once the server has processed the requests, so the events they cause are
        // there for pumpPending to handle. Handling them can send new requests, hence several
        // rounds.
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
    // The walk starts at the parent, so a window that is itself a shell is not its own answer. A
    // null window or a chain without a shell gives null.
    for (ZrInterface* w = window ? window->parent() : nullptr; w; w = w->parent())
        if (w->kind() == kindShell) return static_cast<Shell*>(w);
    return nullptr;
}

std::vector<Shell*> ToolStage::shellsTitled(const std::string& title) const {
    std::vector<Shell*> out;
    // Only shells that hold a recorded desk's window can be found. Two desks in one shell give a
    // single entry.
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
        // XmStringUnparse returns memory the caller must free, while the array in lines is only
        // read. A box without lines gives the empty string.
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
    // The resource must be of type Pixel, since Xt writes a value of the resource's own size
    // through this pointer.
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
        // Only the parent is wanted, but each query allocates a child list that has to be freed.
        if (children) XFree(children);
        // Stops at the window directly under the root, which is the window itself when nothing has
        // reparented it. A zero parent means the root was asked for.
        if (parent == root || parent == 0) return w;
        w = parent;
    }
    return window;
}

bool ToolStage::dragBoxTo(Widget box, int x, int y, const std::function<bool()>& done) {
    int bx = 0, by = 0;
    centreOf(box, &bx, &by);
    // Takes hold of the box at its centre. The qualifier is needed because this overload hides the
    // base class's one.
    return GuiTest::dragBoxTo(box, bx, by, x, y, done);
}

// ---- running tools ------------------------------------------------------------

Main_win* ToolStage::showFrontWindow() {
    // One front window serves the whole test, so repeated calls return the same one.
    if (frontWin_ != nullptr) return frontWin_;
    MainWindow* window = shell() ? shell()->mainWindow() : nullptr;
    ViewArea* area = window != nullptr ? window->findViewArea() : nullptr;
    if (area == nullptr) return nullptr;
    frontNode_ = new ViewNode(nullptr, nullptr);
    // Without a view node the drawing lives in a shell of its own; the node
    // only has to name it as the view in front.
    frontWin_ = new Main_win("front", 0, 0, 0, 0, nullptr);
    // Its shell would cover the palette's: only its record is wanted.
    frontWin_->hide();
    pumpPending();
    // The node names its window before it becomes current, so the area never holds a node without
    // one.
    frontNode_->setMainWin(frontWin_);
    area->currentNode_ = frontNode_;
    return frontWin_;
}

std::string ToolStage::recorderScript() {
    if (scratch_.empty()) {
        // mkdtemp replaces the X's in place, so this has to be a writable array. The directory is
        // made once per fixture, and a filled scratch_ means the script exists too.
        char dir[] = "/tmp/toolrunsXXXXXX";
        if (mkdtemp(dir) == nullptr) return "";
        scratch_ = dir;
        runLog = scratch_ + "/runs";
        const std::string script = scratch_ + "/recorder";
        // With QZwMenuItem=edit, QZwActionID=record and no QZwNumSelections the line reads
        // edit|record|0. The temporary stream closes at the end of this statement, so the script
        // is complete before it is made executable.
        std::ofstream(script) << "#!/bin/sh\necho \"$QZwMenuItem|$QZwActionID|${QZwNumSelections:-0}\" >> " << runLog
                              << "\n";
        chmod(script.c_str(), 0755);
    }
    return scratch_ + "/recorder";
}

std::vector<std::string> ToolStage::runLines() const {
    std::vector<std::string> lines;
    if (runLog.empty()) return lines;
    // Before the first run the log does not exist; the stream then fails to open and the result is
    // empty.
    std::ifstream in(runLog);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool ToolStage::waitForRuns(size_t count) {
    // Extra lines satisfy this as well, so a test that needs an exact number has to compare
    // runLines() itself.
    return pumpUntil([&] { return runLines().size() >= count; }, 10000);
}

Action* ToolStage::scriptedAction() {
    // The new object is not stored here; the next check relies on its constructor setting the
    // global appmgr.
    if (appmgr == nullptr) new AppManager;
    if (appmgr == nullptr) return nullptr;
    // Later calls find the action made by the first, so all scripted items share one command and
    // one log.
    if (Action* known = appmgr->findAction("Scripted", "record")) return known;
    App* app = new App;
    app->setName("Scripted");
    auto* command = new Command;
    // The command needs a copy of its own, because the string returned by recorderScript() is gone
    // after this statement.
    command->commandLine = strdup(recorderScript().c_str());
    app->setCommand(command);
    auto* action = new Action;
    action->setName("record");
    action->appName = strdup("Scripted");
    action->command = command;
    app->addAction(action);
    appmgr->appList()->add(app);
    return action;
}

void ToolStage::giveScriptedAction(ToolItem* item) {
    Action* action = scriptedAction();
    if (item == nullptr || action == nullptr) return;
    item->setPermitted(1);
    auto* entry = new ItemFunction(funcAction, funcTypeAction, action);
    entries_.push_back(entry);
    item->functions()->add(entry);
}

std::vector<StartedProcess> ToolStage::started() const {
    std::vector<StartedProcess> out;
    if (shell() == nullptr || shell()->processes == nullptr) return out;
    // The iterator gives null after the last record, which ends the loop.
    ObjectLstIter it(shell()->processes);
    while (auto* record = static_cast<ProcessRecord*>(it++)) out.push_back({record->pid, record->mainWindow, record->x, record->y});
    return out;
}
