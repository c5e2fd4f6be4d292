// The real seteditor on the test's own X server, driven through XTest by the
// operator's hands alone, beside a real zrcold and zrsecd over an object
// database with fixture nodes: what it refuses, how it ends, a Kohort built
// in the rule dialog and deleted from the list, and as tables on its real
// dialogs the subnet calculation with its checks, the result list's search
// and the answers of its waiting boxes.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "objdb_setup.h"
#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qzguitest_placed.h"
#include "qztest.h"
#include "qzwdb.h"
#include "security_off.h"
#include "station/help_pages.h"
#include "station/operator_input.h"
#include "zrcollection.h"

namespace {

using qzwstation::FoundWidget;

class SeteditorProgram : public qzgui::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        port_ = qztest::freeLoopbackPort();
        secPort_ = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrcold " + std::to_string(port_) + "/tcp\nzrsecd " +
                                                             std::to_string(secPort_) + "/tcp\n"));
        setenv("ZRSERVER", "127.0.0.1", 1);
        setenv("NLSPATH", "/nonexistent/%N", 1);
        ASSERT_TRUE(qztest::openObjectDatabase());
        QZwFieldId router = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        // The attribute form lists the fields an operator may locate by.
        QZwFieldId status = QZwDbCreateField("IP Status", qzwEnumField, QZW_LOCATE_FIELD);
        ASSERT_NE(0u, QZwDbCreateField("IP Hostname", qzwStringField, QZW_LOCATE_FIELD | QZW_GENERAL_FIELD));
        ASSERT_TRUE(router && status);
        char* names[] = {const_cast<char*>("Unknown"), const_cast<char*>("Normal"),
                         const_cast<char*>("Acknowledged"), const_cast<char*>("Critical")};
        QZwEnumConstants c{4, names};
        ASSERT_EQ(0, QZwDbSetEnumConstants(status, &c));
        for (const char* node : {"gw-172-16-5-9", "host-10-1-2-3", "printer"}) {
            QZwObjectId o = QZwDbCreateObjectBySelectionName(node);
            ASSERT_NE(0u, o);
            ASSERT_EQ(0, QZwDbSetFieldBooleanValue(o, router, node[0] == 'g'));
        }
    }
    void TearDown() override {
        // What the operator saw when it went wrong, before the editor goes.
        if (HasFailure()) {
            screenshot(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-seen");
            // The daemons' own account of a refused or dropped connection.
            for (const char* log : {"/usr/QZ/log/zrcold.log", "/usr/QZ/log/zrsecd.log"})
                std::cerr << "---- " << log << "\n" << qztest::readFile(log) << "----\n";
        }
        if (editor_ > 0) qztest::stopProgram(editor_, 9, 1000);
        zrCollectionDone();
        stopCollections();
        stopSecurity();
        QZwDone();
        ProgramTest::TearDown();
    }
    void startSecurity() {
        secPid_ = startSecurityOff(secPort_);
        ASSERT_GT(secPid_, 0);
    }
    void stopSecurity() {
        if (secPid_ > 0) qztest::stopProgram(secPid_);
        secPid_ = -1;
    }
    void startCollections() {
        colPid_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(colPid_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000));
        ASSERT_GE(zrCollectionOpen(), 0) << zrCollectionErrorMsg(zrCollectionError());
    }
    void stopCollections() {
        if (colPid_ > 0) qztest::stopProgram(colPid_);
        colPid_ = -1;
    }
    std::vector<std::string> env() const {
        std::vector<std::string> e = displayEnv();
        e.push_back("NLSPATH=/nonexistent/%N");
        return e;
    }
    void startEditor(const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv = {qztest::binPath("seteditor")};
        argv.insert(argv.end(), options.begin(), options.end());
        editor_ = qztest::startProgram(argv, env());
        ASSERT_GT(editor_, 0);
    }
    // The editor as the user nobody, in no group, with a copy of the
    // display's authority it may read.
    void startEditorAsNobody() {
        std::string dir = qztest::makeTempDir("seteditor-nobody");
        std::string auth = dir + "/Xauthority";
        qztest::writeFile(auth, qztest::readFile(qzgui::Xvfb::authorityFile()), 0600);
        ASSERT_EQ(0, chown(auth.c_str(), 65534, 65534));
        ASSERT_EQ(0, chmod(dir.c_str(), 0755));
        std::vector<std::string> e = {"DISPLAY=" + server().display(), "XAUTHORITY=" + auth,
                                      "NLSPATH=/nonexistent/%N"};
        editor_ = qztest::startProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                        qztest::binPath("seteditor")},
                                       e);
        ASSERT_GT(editor_, 0);
    }
    bool running() {
        if (editor_ <= 0) return false;
        if (qztest::waitExit(editor_, 0) == -1) return true;
        editor_ = -1;   // reaped: nothing left to stop
        return false;
    }
    int editorEnded(int timeoutMs = 20000) {
        int status = qztest::waitExit(editor_, timeoutMs);
        if (status == -1) return -1;
        editor_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string ruleOf(const char* name) {
        char* desc = nullptr;
        char* rule = nullptr;
        if (zrCollectionGetInfo(name, &desc, &rule) < 0) return "(none)";
        std::string out = rule ? rule : "";
        free(desc);
        free(rule);
        return out;
    }
    // The daemon gives no list when it holds none.
    int collections() {
        zrCollectionList* all = zrCollectionListCollections();
        int n = all ? all->count : 0;
        if (all) zrCollectionFreeList(all);
        return n;
    }
    // A message box's window by its title. Its buttons are gadgets, which
    // the widget probe cannot place, so the operator answers with the keys
    // of its default and cancel buttons, as one does at the station.
    static int ignoreXError(Display*, XErrorEvent*) { return 0; }
    // Windows may go while they are looked at; their errors are not ours.
    Window boxWindow(qzwstation::OperatorInput& op, const std::string& title) {
        XErrorHandler previous = XSetErrorHandler(ignoreXError);
        Window found = 0;
        for (Window w : qzwstation::topLevelWindows(op.display())) {
            XWindowAttributes attrs{};
            char* name = nullptr;
            bool match = XGetWindowAttributes(op.display(), w, &attrs) != 0 && attrs.map_state == IsViewable &&
                         XFetchName(op.display(), w, &name) != 0 && name != nullptr && title == name;
            if (name) XFree(name);
            if (match) {
                found = w;
                break;
            }
        }
        XSync(op.display(), False);
        XSetErrorHandler(previous);
        return found;
    }
    static bool focusIn(Display* d, Window box) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        if (focus == PointerRoot) return true;
        XErrorHandler previous = XSetErrorHandler(ignoreXError);
        bool inside = false;
        for (Window w = focus; w != 0 && !inside;) {
            inside = w == box;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (!XQueryTree(d, w, &root, &parent, &children, &n)) break;
            if (children) XFree(children);
            w = parent == root ? 0 : parent;
        }
        XSetErrorHandler(previous);
        return inside;
    }
    // The window among the root's children that holds w: its frame under a
    // window manager, w itself on a bare server.
    static Window frameOf(Display* d, Window w) {
        for (;;) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
            if (children) XFree(children);
            if (parent == root || parent == 0) return w;
            w = parent;
        }
    }
    // Return answers OK or Yes, Escape Cancel or No; true once the box went.
    bool answer(qzwstation::OperatorInput& op, const std::string& title, KeySym key) {
        Window box = 0;
        if (!qztest::eventually([&] { return (box = boxWindow(op, title)) != 0; }, 20000)) return false;
        Display* d = op.display();
        const Window root = DefaultRootWindow(d);
        XRaiseWindow(d, box);
        // The box's margin, once the box is the window on top there: a box
        // just mapped may not yet stand where the window manager puts it,
        // and a click at its first place lands on the window below.
        int x = 0, y = 0;
        XErrorHandler previous = XSetErrorHandler(ignoreXError);
        const bool onTop = qztest::eventually(
            [&] {
                XWindowAttributes attrs{};
                Window child = 0, under = 0;
                int ux = 0, uy = 0;
                return XGetWindowAttributes(d, box, &attrs) != 0 &&
                       XTranslateCoordinates(d, box, root, attrs.width / 2, 10, &x, &y, &child) &&
                       XTranslateCoordinates(d, root, root, x, y, &ux, &uy, &under) && under != 0 &&
                       under == frameOf(d, box);
            },
            20000);
        XSync(d, False);
        XSetErrorHandler(previous);
        if (!onTop) return false;
        // A click on the box's margin gives it the keyboard under the window
        // manager, as the operator's does.
        op.click({x, y});
        // The key goes once the box holds the keyboard (or the keyboard
        // follows the pointer, which is on the box).
        qztest::eventually([&] { return focusIn(op.display(), box); }, 10000);
        op.key(key);
        return qztest::eventually([&] { return boxWindow(op, title) != box; }, 20000);
    }
    // What a window manager sends when its close is chosen, to the box of
    // that title; true once that box went.
    bool closeByWindowManager(qzwstation::OperatorInput& op, const std::string& title) {
        Window box = 0;
        if (!qztest::eventually([&] { return (box = boxWindow(op, title)) != 0; }, 20000)) return false;
        Display* d = op.display();
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = box;
        close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, box, False, NoEventMask, &close);
        XSync(d, False);
        return qztest::eventually([&] { return boxWindow(op, title) != box; }, 20000);
    }
    // The widget tree of the window of that title against its golden file.
    ::testing::AssertionResult treeMatches(qzwstation::OperatorInput& op, const std::string& title,
                                           const std::string& golden) {
        std::vector<qzwstation::RemoteShell> all;
        qztest::eventually(
            [&] {
                all.clear();
                for (const qzwstation::RemoteShell& s : op.shells())
                    if (s.title == title) all.push_back(s);
                return !all.empty();
            },
            20000);
        if (all.empty()) return ::testing::AssertionFailure() << "no window " << title;
        return qzgui::matchesGolden(std::string(SETEDITOR_GOLDEN_DIR) + "/" + golden,
                                    qzwstation::describeShells(all, {}));
    }
    // Clicks the k-th line (from 0) of the main window's list.
    void selectLine(qzwstation::OperatorInput& op, int k) {
        FoundWidget list;
        ASSERT_TRUE(op.find("Kohort Editor", {}, "collection_list_w", &list));
        op.click({list.widget.x + 20, list.widget.y + 10 + 16 * k});
    }
    bool shown(const std::string& title) {
        std::vector<std::string> titles = qzwstation::viewableTitles(server().display());
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }
    // The shell's widget of that name, the n-th on the screen (from 0).
    FoundWidget nth(qzwstation::OperatorInput& op, const std::string& shell, const std::vector<std::string>& under,
                    const std::string& name, size_t n) {
        std::vector<FoundWidget> all = op.findAll(shell, under, name);
        EXPECT_GT(all.size(), n) << shell << " " << name;
        return all.size() > n ? all[n] : FoundWidget();
    }

    // Chooses an item of an option menu: a press on its button posts the
    // pane, a click on the item chooses it. A click that comes within the
    // double-click time of the one that posted the pane is taken as the
    // end of that one and the pane stays, so the item is clicked again
    // while the pane stands.
    bool chooseOption(qzwstation::OperatorInput& op, const std::string& shell, const std::string& menu,
                      const std::string& item) {
        // The menu's button is a gadget, which the probe cannot place: it
        // fills the right of the menu's row, after its (empty) label.
        FoundWidget row, choice;
        if (!op.find(shell, {}, menu, &row)) return false;
        op.click({row.widget.x + row.widget.width * 3 / 4, row.widget.y + row.widget.height / 2});
        if (!op.find(shell, {}, item, &choice)) return false;
        // Not raised: the dialog would cover its own pane.
        return qztest::eventually(
            [&] {
                op.click(qzwstation::centreOf(choice.widget));
                return !op.find(shell, {}, item, &choice, 1000);
            },
            20000);
    }
    // The top of the selected line of a list as the operator sees it: the
    // list draws it reversed, a band of the foreground colour; -1 for none.
    int selectedBand(qzwstation::OperatorInput& op, const FoundWidget& list) {
        XSync(op.display(), False);
        std::vector<qzwstation::Point> bands = op.patches(list.widget, "black", 800);
        return bands.size() == 1 ? bands.front().y - list.widget.y : -1;
    }
    // Types the search text and waits until the band moved from where it was.
    int searchMoves(qzwstation::OperatorInput& op, const FoundWidget& search, const FoundWidget& list,
                    const std::string& text) {
        int before = selectedBand(op, list);
        if (!op.typeInto(search, text + "\n")) return -1;
        int now = -1;
        qztest::eventually([&] { return (now = selectedBand(op, list)) >= 0 && now != before; }, 10000);
        return now;
    }

    int port_ = 0, secPort_ = 0;
    pid_t secPid_ = -1, colPid_ = -1, editor_ = -1;
};

TEST_F(SeteditorProgram, AUserTheSecurityServiceRefusesGetsTwoLinesAndNoWindow) {
    // No security daemon answers: the service cannot grant the permission.
    qztest::RunResult r = qztest::runProgram({qztest::binPath("seteditor")}, "", env(), 30000);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
    EXPECT_EQ(1, WEXITSTATUS(r.status));
    EXPECT_EQ(0u, r.err.find("zrs_isClientAuthorized(): permission denied for \"seteditor\".\n")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(" authorized=")) << r.err;
    EXPECT_TRUE(qzwstation::viewableTitles(server().display()).empty());
}

TEST_F(SeteditorProgram, WithoutZrcoldTheErrorBoxAndOkEndsItWithStatusOne) {
    startSecurity();
    startEditor();
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(qztest::eventually([&] { return boxWindow(op, "Error") != 0; }, 20000));
    screenshot("seteditor-no-zrcold");
    ASSERT_TRUE(answer(op, "Error", XK_Return));
    EXPECT_EQ(1, editorEnded());
}

TEST_F(SeteditorProgram, ZrcoldStoppedWhileItRunsGivesTheLostConnectionBox) {
    startSecurity();
    startCollections();
    startEditor();
    qzwstation::OperatorInput op(server().display());
    FoundWidget list;
    ASSERT_TRUE(op.find("Kohort Editor", {}, "collection_list_w", &list));
    zrCollectionDone();
    stopCollections();
    int early = editorEnded(3000);
    ASSERT_EQ(-1, early);
    ASSERT_TRUE(qztest::eventually([&] { return boxWindow(op, "Error") != 0; }, 20000));
    screenshot("seteditor-lost-zrcold");
    ASSERT_TRUE(answer(op, "Error", XK_Return));
    EXPECT_EQ(1, editorEnded());
}

TEST_F(SeteditorProgram, ARuleBuiltInTheDialogReachesTheDaemonAndTheListDeletes) {
    startSecurity();
    startCollections();
    ASSERT_EQ(0, zrCollectionAdd("routers", "core and edge", "isRouter = true", 0));
    startEditor();
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    FoundWidget list;
    ASSERT_TRUE(op.find("Kohort Editor", {}, "collection_list_w", &list));
    screenshot("seteditor-main");
    EXPECT_TRUE(treeMatches(op, "Kohort Editor", "main_window.txt"));

    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Add..."));
    FoundWidget name = nth(op, "Add Kohort", {}, "editable", 0);
    EXPECT_TRUE(treeMatches(op, "Add Kohort", "rule_dialog.txt"));
    ASSERT_TRUE(op.typeInto(name, "edge"));
    ASSERT_TRUE(op.typeInto(nth(op, "Add Kohort", {}, "editable", 1), "built by the operator"));

    // Definition 1: the subnet that Calculate makes of an address and a mask,
    // the kind chosen from the dialog's menu.
    op.clickWidget(nth(op, "Add Kohort", {}, "modify_button", 0));
    ASSERT_TRUE(chooseOption(op, "Modify Definition 1:", "opt_menu", "subnet_opt"));
    FoundWidget calculate;
    ASSERT_TRUE(op.find("Modify Definition 1:", {"subnet_form"}, "Call_calculate_pb", &calculate));
    EXPECT_TRUE(treeMatches(op, "Modify Definition 1:", "definition_subnet.txt"));
    op.clickWidget(calculate);
    ASSERT_TRUE(op.typeInto(nth(op, "Calculate Subnet", {}, "editable", 0), "172.16.5.9"));
    EXPECT_TRUE(treeMatches(op, "Calculate Subnet", "calculate_subnet.txt"));
    ASSERT_TRUE(op.typeInto(nth(op, "Calculate Subnet", {}, "editable", 1), "255.255.240.0"));
    ASSERT_TRUE(op.clickWidget("Calculate Subnet", {}, "calculate_pb"));
    FoundWidget calculated;
    ASSERT_TRUE(op.find("Calculate Subnet", {}, "subnet text w", &calculated));
    std::string subnet;
    ASSERT_TRUE(qztest::eventually([&] { return op.readText(calculated, &subnet) && subnet == "172.16.0.0"; }, 10000))
        << subnet;
    screenshot("seteditor-calculate");
    ASSERT_TRUE(op.clickWidget("Calculate Subnet", {"button_form"}, "OK"));
    ASSERT_TRUE(qztest::eventually(
        [&] { return qzwstation::viewableTitles(server().display(), "Seteditor").size() == 3; }, 10000));
    screenshot("seteditor-definition");
    ASSERT_TRUE(op.clickWidget("Modify Definition 1:", {"subnet_form", "action_rc"}, "OK"));

    // Definition 2: a typed subnet, negated, joined by Or.
    ASSERT_TRUE(qztest::eventually(
        [&] { return qzwstation::viewableTitles(server().display(), "Seteditor").size() == 2; }, 10000));
    op.clickWidget(nth(op, "Add Kohort", {}, "modify_button", 1));
    ASSERT_TRUE(chooseOption(op, "Modify Definition 2:", "opt_menu", "subnet_opt"));
    ASSERT_TRUE(op.typeInto("Modify Definition 2:", {"subnet_form"}, "editable", "10.1.0.0\n"));
    ASSERT_TRUE(qztest::eventually(
        [&] { return qzwstation::viewableTitles(server().display(), "Seteditor").size() == 2; }, 10000));
    // The row's Not sits left of its definition, the pair's Or right of And.
    FoundWidget second, pairBox;
    ASSERT_TRUE(op.find("Add Kohort", {}, "Definition 2:", &second));
    op.click({second.widget.x - 35, second.widget.y + second.widget.height / 2});
    ASSERT_TRUE(op.find("Add Kohort", {"top_super_form", "top_frame", "form"}, "radio_box", &pairBox));
    op.click({pairBox.widget.x + pairBox.widget.width * 3 / 4, pairBox.widget.y + pairBox.widget.height / 2});
    screenshot("seteditor-rule-dialog");

    // Test: no node has an address in 10.1, so every node matches.
    ASSERT_TRUE(op.clickWidget("Add Kohort", {"action_form"}, "Test"));
    ASSERT_TRUE(answer(op, "Question", XK_Return));
    ASSERT_TRUE(qztest::eventually([&] { return shown("Nodes in Kohort \"edge\""); }, 20000));
    screenshot("seteditor-test");
    ASSERT_TRUE(op.clickWidget("Nodes in Kohort \"edge\"", {"button_form"}, "Close"));
    ASSERT_TRUE(qztest::eventually([&] { return !shown("Nodes in Kohort \"edge\""); }, 10000));
    EXPECT_EQ("(none)", ruleOf("edge"));

    ASSERT_TRUE(op.clickWidget("Add Kohort", {"action_form"}, "OK"));
    ASSERT_TRUE(answer(op, "Question", XK_Return));
    ASSERT_TRUE(qztest::eventually([&] { return ruleOf("edge") != "(none)"; }, 20000));
    EXPECT_EQ("((IN_SUBNET 172.16.0.0) || (!(IN_SUBNET 10.1.0.0)))", ruleOf("edge"));
    ASSERT_TRUE(qztest::eventually(
        [&] { return qzwstation::viewableTitles(server().display(), "Seteditor").size() == 1; }, 10000));
    screenshot("seteditor-added");

    // The first line of the list, selected and deleted.
    ASSERT_TRUE(op.find("Kohort Editor", {}, "collection_list_w", &list));
    op.click({list.widget.x + 20, list.widget.y + 8});
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Delete"));
    ASSERT_TRUE(answer(op, "Question", XK_Return));
    ASSERT_TRUE(qztest::eventually([&] { return collections() == 1; }, 20000));

    ASSERT_TRUE(op.clickWidget("Kohort Editor", {"button_form"}, "Close"));
    EXPECT_EQ(1, editorEnded());
}

TEST_F(SeteditorProgram, DeleteAsksTwiceForADependedOnKohortAndCopyAndResolveKeepTheSource) {
    startSecurity();
    startCollections();
    ASSERT_EQ(0, zrCollectionAdd("base", "the routers", "isRouter = true", 0));
    ASSERT_EQ(0, zrCollectionAdd("uses", "", "IN_COLLECTION base", 0));
    startEditor();
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());

    // "base" is the first line; "uses" depends on it. Yes, then No.
    selectLine(op, 0);
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Delete"));
    ASSERT_TRUE(answer(op, "Question", XK_Return));
    ASSERT_TRUE(qztest::eventually([&] { return shown("Warning"); }, 20000));
    screenshot("seteditor-depends");
    ASSERT_TRUE(answer(op, "Warning", XK_Escape));
    EXPECT_EQ(2, collections());
    EXPECT_EQ("isRouter = true", ruleOf("base"));

    // Resolve lists the members by name; "base" is still selected.
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Resolve..."));
    FoundWidget search;
    ASSERT_TRUE(op.find("Nodes in Kohort \"base\"", {}, "editable", &search));
    screenshot("seteditor-resolve");
    EXPECT_TRUE(treeMatches(op, "Nodes in Kohort \"base\"", "result_list.txt"));
    ASSERT_TRUE(op.typeInto(search, "gw\n"));
    ASSERT_TRUE(op.clickWidget("Nodes in Kohort \"base\"", {"button_form"}, "Close"));
    ASSERT_TRUE(qztest::eventually([&] { return !shown("Nodes in Kohort \"base\""); }, 10000));

    // Copy opens the dialog with the rule and an empty name.
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Copy..."));
    FoundWidget name = nth(op, "Copy Kohort", {}, "editable", 0);
    ASSERT_TRUE(op.typeInto(name, "base2"));
    screenshot("seteditor-copy");
    ASSERT_TRUE(op.clickWidget("Copy Kohort", {"action_form"}, "OK"));
    ASSERT_TRUE(answer(op, "Question", XK_Return));
    ASSERT_TRUE(qztest::eventually([&] { return collections() == 3; }, 20000));
    EXPECT_EQ("('isRouter'=True)", ruleOf("base2"));
    EXPECT_EQ("isRouter = true", ruleOf("base"));
}

TEST_F(SeteditorProgram, ARuleTheDialogCannotShowOpensTheCompoundEditor) {
    startSecurity();
    startCollections();
    const char* wide = "isRouter = true || isRouter = false || isRouter = true || isRouter = false || isRouter = true";
    ASSERT_EQ(0, zrCollectionAdd("wide", "five leaves", wide, 0));
    // Every second click on a widget counts as a double click: the test
    // holds whatever the machine's speed puts between two clicks.
    startEditor({"-xrm", "*multiClickTime: 60000"});
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());

    // With "Dialog" set the editor comes with the message.
    selectLine(op, 0);
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Modify..."));
    ASSERT_TRUE(qztest::eventually([&] { return shown("Modify Kohort") && shown("Information"); }, 20000));
    screenshot("seteditor-compound");
    EXPECT_TRUE(treeMatches(op, "Modify Kohort", "compound_editor.txt"));
    ASSERT_TRUE(answer(op, "Information", XK_Return));
    ASSERT_TRUE(op.clickWidget("Modify Kohort", {"button_form"}, "Cancel"));
    ASSERT_TRUE(qztest::eventually([&] { return !shown("Modify Kohort"); }, 10000));

    // With "Text Editor" set it comes alone.
    FoundWidget format;
    ASSERT_TRUE(op.find("Kohort Editor", {}, "set_ed_radio_box", &format));
    // "Text Editor" is the second button, right of "Dialog".
    op.click({format.widget.x + 150, format.widget.y + format.widget.height / 2});
    // The line is still selected. A second click on it would be a double
    // click, whose default action opens a second editor beside Modify's.
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Modify..."));
    ASSERT_TRUE(qztest::eventually([&] { return shown("Modify Kohort"); }, 20000));
    EXPECT_FALSE(shown("Information"));
    // Its OK sends the rule as it stands.
    ASSERT_TRUE(op.clickWidget("Modify Kohort", {"button_form"}, "OK"));
    ASSERT_TRUE(answer(op, "Question", XK_Return));
    ASSERT_TRUE(qztest::eventually([&] { return !shown("Modify Kohort"); }, 20000));
    EXPECT_EQ(wide, ruleOf("wide"));
}

TEST_F(SeteditorProgram, AQuestionClosedByTheWindowManagerCountsAsNo) {
    startSecurity();
    startCollections();
    ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
    startEditor();
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    selectLine(op, 0);
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Delete"));
    ASSERT_TRUE(closeByWindowManager(op, "Question"));
    EXPECT_EQ(1, collections());
    // The wait ended: the editor answers the next question.
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Delete"));
    ASSERT_TRUE(answer(op, "Question", XK_Return));
    ASSERT_TRUE(qztest::eventually([&] { return collections() == 0; }, 20000));
}

TEST_F(SeteditorProgram, AnOpenDefinitionDialogsKohortListFollowsTheDaemon) {
    startSecurity();
    startCollections();
    ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
    startEditor();
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Add..."));
    op.clickWidget(nth(op, "Add Kohort", {}, "modify_button", 0));
    ASSERT_TRUE(chooseOption(op, "Modify Definition 1:", "opt_menu", "collection_opt"));
    FoundWidget list;
    ASSERT_TRUE(op.find("Modify Definition 1:", {}, "incl_coll_list_widget", &list));
    screenshot("seteditor-definition-kohort");
    EXPECT_TRUE(treeMatches(op, "Modify Definition 1:", "definition_kohort.txt"));
    // Another client adds a Kohort that sorts first; the open list shows it.
    ASSERT_EQ(0, zrCollectionAdd("aaa", "", "isRouter = false", 0));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            op.click({list.widget.x + 20, list.widget.y + 10});
            FoundWidget chosen;
            std::string text;
            return op.find("Modify Definition 1:", {}, "incl_coll_text_widget", &chosen, 2000) &&
                   op.readText(chosen, &text) && text == "aaa";
        },
        20000));
    ASSERT_TRUE(op.clickWidget("Modify Definition 1:", {"node_list_form", "action_rc"}, "OK"));
    FoundWidget line;
    ASSERT_TRUE(op.find("Add Kohort", {}, "Definition 1:", &line));
    std::string text;
    ASSERT_TRUE(qztest::eventually([&] { return op.readText(line, &text) && text == "Kohort: \"aaa\""; }, 10000))
        << text;
}

TEST_F(SeteditorProgram, TheAttributeFormComesFirstByDefault) {
    startSecurity();
    startCollections();
    startEditor();
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Add..."));
    op.clickWidget(nth(op, "Add Kohort", {}, "modify_button", 0));
    FoundWidget fieldList;
    ASSERT_TRUE(op.find("Modify Definition 1:", {}, "attribute_list_w", &fieldList));
    screenshot("seteditor-attribute");
    EXPECT_TRUE(treeMatches(op, "Modify Definition 1:", "definition_attribute.txt"));
    ASSERT_TRUE(op.clickWidget("Modify Definition 1:", {"node_list_form", "action_rc"}, "Cancel"));
    ASSERT_TRUE(qztest::eventually([&] { return !shown("Modify Definition 1:"); }, 10000));
}

TEST_F(SeteditorProgram, AnOperatorOutsideGroupQzSeesTheRefusalAndZrcoldKeepsItsKohorts) {
    startSecurity();
    startCollections();
    ASSERT_EQ(0, zrCollectionAdd("routers", "core and edge", "isRouter = true", 0));
    startEditorAsNobody();
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    FoundWidget list;
    ASSERT_TRUE(op.find("Kohort Editor", {}, "collection_list_w", &list));
    // The list is read by anyone: its line is there to select.
    selectLine(op, 0);
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Delete"));
    ASSERT_TRUE(answer(op, "Question", XK_Return));
    ASSERT_TRUE(qztest::eventually([&] { return shown("Error"); }, 20000));
    screenshot("seteditor-refused");
    ASSERT_TRUE(answer(op, "Error", XK_Return));
    EXPECT_EQ(1, collections());
    EXPECT_EQ("isRouter = true", ruleOf("routers"));
    // The refusal is no reason to end: the editor asks again.
    EXPECT_TRUE(running());
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Delete"));
    ASSERT_TRUE(answer(op, "Question", XK_Escape));
    EXPECT_EQ(1, collections());
}

TEST_F(SeteditorProgram, WithoutTheObjectDatabaseTheInformationBoxAndItsControlsAreInsensitive) {
    startSecurity();
    startCollections();
    ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
    // The editor looks for a database that is not there; zrcold has its own.
    std::vector<std::string> e = env();
    e.push_back("QZWDB_NAME=absent");
    e.push_back("XENVIRONMENT=/nonexistent");
    editor_ = qztest::startProgram({qztest::binPath("seteditor"), "-xrm", "seteditor.modifyDefault: 0"}, e);
    ASSERT_GT(editor_, 0);
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(qztest::eventually([&] { return boxWindow(op, "Information") != 0; }, 20000));
    screenshot("seteditor-no-database");
    ASSERT_TRUE(answer(op, "Information", XK_Return));

    // Resolve does nothing. Clicks are taken in order: once the rule dialog
    // that the later click on Add opens is there, the Resolve was handled.
    selectLine(op, 0);
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Resolve..."));
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Add..."));
    ASSERT_TRUE(qztest::eventually([&] { return shown("Add Kohort"); }, 20000));
    EXPECT_FALSE(shown("Nodes in Kohort \"routers\""));
    EXPECT_FALSE(shown("Information"));

    // Test does nothing either: no question before the definition dialog.
    ASSERT_TRUE(op.clickWidget("Add Kohort", {"action_form"}, "Test"));
    op.clickWidget(nth(op, "Add Kohort", {}, "modify_button", 0));
    FoundWidget typed;
    ASSERT_TRUE(op.find("Modify Definition 1:", {"node_list_form"}, "editable", &typed));
    EXPECT_FALSE(shown("Question"));

    // The object list's Add and Add From Map do nothing: the typed name
    // stays in its field when the later Delete All asks its question.
    ASSERT_TRUE(op.typeInto(typed, "printer"));
    ASSERT_TRUE(op.clickWidget("Modify Definition 1:", {"node_list_form"}, "Add_pb"));
    ASSERT_TRUE(op.clickWidget("Modify Definition 1:", {"node_list_form", "add_row_col"}, "Add From Map"));
    ASSERT_TRUE(op.clickWidget("Modify Definition 1:", {"node_list_form", "add_row_col"}, "Delete All"));
    ASSERT_TRUE(qztest::eventually([&] { return shown("Question"); }, 20000));
    EXPECT_FALSE(shown("Information"));
    ASSERT_TRUE(answer(op, "Question", XK_Escape));
    std::string text;
    ASSERT_TRUE(op.readText(typed, &text));
    EXPECT_EQ("printer", text);
    EXPECT_TRUE(running());
}

TEST_F(SeteditorProgram, AStringConditionFromTheAttributeFormReachesTheDaemonAndItsNodesAreListed) {
    startSecurity();
    startCollections();
    QZwFieldId hostname = QZwDbFieldNameToFieldId("IP Hostname");
    ASSERT_NE(0u, hostname);
    const std::pair<const char*, const char*> addresses[] = {
        {"gw-172-16-5-9", "172.16.5.9"}, {"host-10-1-2-3", "10.1.2.3"}, {"printer", "10.1.9.9"}};
    for (const auto& a : addresses)
        ASSERT_EQ(0, QZwDbSetFieldStringValue(QZwDbSelectionNameToObjectId(a.first), hostname, a.second));
    // A rule dialog wide enough that a definition line shows whole, as the
    // operator reads it back.
    startEditor({"-xrm", "seteditor.ruleDialogW: 1000"});
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Add..."));
    ASSERT_TRUE(op.typeInto(nth(op, "Add Kohort", {}, "editable", 0), "tens"));
    op.clickWidget(nth(op, "Add Kohort", {}, "modify_button", 0));

    // The field found by its name, then the comparison from the form's menu:
    // each choice reopens on the line the last one wrote.
    const char* const comparisons[][2] = {{"not_equal_pb", "!="}, {"not_like_pb", "!~"}, {"like_pb", "~"}};
    for (const auto& c : comparisons) {
        SCOPED_TRACE(c[1]);
        const std::string dialog = "Modify Definition 1:";
        FoundWidget search;
        ASSERT_TRUE(op.find(dialog, {"node_list_form"}, "editable", &search));
        ASSERT_TRUE(op.typeInto(search, "IP Host\n"));
        FoundWidget value;
        ASSERT_TRUE(op.find(dialog, {"string_form"}, "editable", &value));
        std::string shownValue;
        if (std::string(c[1]) != "!=") {
            ASSERT_TRUE(op.readText(value, &shownValue));
            EXPECT_EQ("10.1.*", shownValue);
        }
        ASSERT_TRUE(chooseOption(op, dialog, "str_opt", c[0]));
        ASSERT_TRUE(op.typeInto(value, "10.1.*"));
        screenshot("seteditor-string-condition");
        ASSERT_TRUE(op.clickWidget(dialog, {"node_list_form", "action_rc"}, "OK"));
        FoundWidget line;
        ASSERT_TRUE(op.find("Add Kohort", {}, "Definition 1:", &line));
        std::string text;
        const std::string wanted = std::string("String Attr:  'IP Hostname' ") + c[1] + " '10.1.*'";
        ASSERT_TRUE(qztest::eventually([&] { return op.readText(line, &text) && text == wanted; }, 10000)) << text;
        if (std::string(c[1]) != "~") op.clickWidget(nth(op, "Add Kohort", {}, "modify_button", 0));
    }

    // Test lists the two nodes with such a name, and no other.
    ASSERT_TRUE(op.clickWidget("Add Kohort", {"action_form"}, "Test"));
    ASSERT_TRUE(answer(op, "Question", XK_Return));
    const std::string tested = "Nodes in Kohort \"tens\"";
    FoundWidget search, members;
    ASSERT_TRUE(op.find(tested, {}, "editable", &search));
    ASSERT_TRUE(op.find(tested, {}, "resolve_list_w", &members));
    // Each name found moves the selection; a name not there gets the box.
    int host = searchMoves(op, search, members, "host-10-1-2-3");
    int printer = searchMoves(op, search, members, "printer");
    EXPECT_GE(host, 0);
    EXPECT_GE(printer, 0);
    EXPECT_NE(host, printer);
    EXPECT_FALSE(shown("Error"));
    ASSERT_TRUE(op.typeInto(search, "gw-\n"));
    ASSERT_TRUE(answer(op, "Error", XK_Return));
    ASSERT_TRUE(op.clickWidget(tested, {"button_form"}, "Close"));
    ASSERT_TRUE(qztest::eventually([&] { return !shown(tested); }, 10000));

    ASSERT_TRUE(op.clickWidget("Add Kohort", {"action_form"}, "OK"));
    ASSERT_TRUE(answer(op, "Question", XK_Return));
    ASSERT_TRUE(qztest::eventually([&] { return ruleOf("tens") != "(none)"; }, 20000));
    EXPECT_EQ("('IP Hostname' ~ '10.1.*')", ruleOf("tens"));

    // Another client's Kohort, sorting first, comes into the list from the
    // notification: its first line is then that one, and Resolve lists its
    // members (the same two nodes).
    ASSERT_EQ(0, zrCollectionAdd("aaa", "", "isRouter = false", 0));
    const std::string resolved = "Nodes in Kohort \"aaa\"";
    ASSERT_TRUE(qztest::eventually(
        [&] {
            selectLine(op, 0);
            op.clickWidget("Kohort Editor", {}, "Resolve...");
            qztest::eventually([&] { return shown(tested) || shown(resolved); }, 10000);
            if (shown(tested)) op.clickWidget(tested, {"button_form"}, "Close");
            qztest::eventually([&] { return !shown(tested); }, 10000);
            return shown(resolved);
        },
        30000));

    // The search goes down the list and wraps to its top.
    ASSERT_TRUE(op.find(resolved, {}, "editable", &search));
    ASSERT_TRUE(op.find(resolved, {}, "resolve_list_w", &members));
    screenshot("seteditor-resolve-wrap");
    int first = searchMoves(op, search, members, "t");
    int second = searchMoves(op, search, members, "t");
    int third = searchMoves(op, search, members, "t");
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(first, third);
}

TEST_F(SeteditorProgram, StoredRulesFillTheRuleDialogAndItsOkSendsTheComposedRule) {
    for (const char* f : {"a", "b", "c", "d"}) ASSERT_NE(0u, QZwDbCreateField(f, qzwIntField, QZW_LOCATE_FIELD));
    startSecurity();
    startCollections();
    struct Case {
        const char* stored;
        const char* lines[4];   // the four definitions as the dialog shows them
        const char* composed;   // what its OK sends unchanged
    } cases[] = {
        {"a = 1", {"Int attr:  'a'=1", "", "", ""}, "('a'=1)"},
        {"a = 1 || !(b = 2)", {"Int attr:  'a'=1", "Int attr:  'b'=2", "", ""}, "(('a'=1) || (!('b'=2)))"},
        // Two definitions in different pairs, one under a doubled Not.
        {"!(!(a = 1)) && b = 2", {"Int attr:  'a'=1", "", "Int attr:  'b'=2", ""}, "((!(!('a'=1))) && ('b'=2))"},
        {"!(a = 1 || b = 2) && !(c = 3)",
         {"Int attr:  'a'=1", "Int attr:  'b'=2", "Int attr:  'c'=3", ""},
         "((!(('a'=1) || ('b'=2))) && (!('c'=3)))"},
        {"!(a = 1 && b = 2) || (c = 3 || !(d = 4))",
         {"Int attr:  'a'=1", "Int attr:  'b'=2", "Int attr:  'c'=3", "Int attr:  'd'=4"},
         "((!(('a'=1) && ('b'=2))) || (('c'=3) || (!('d'=4))))"},
        {"'IP Status' = 'Critical'", {"List attr:  'IP Status'='Critical'", "", "", ""}, "('IP Status'='Critical')"},
        // Opened in the attribute form and written back with its OK, in the
        // form's own spelling of the header.
        {"'IP Hostname' ~ '10.1.*'", {"String attr:  'IP Hostname'~'10.1.*'", "", "", ""},
         "('IP Hostname' ~ '10.1.*')"},
        {"IN  '\"printer\" \"gw-172-16-5-9\"'", {"Node List: '\"printer\" \"gw-172-16-5-9\"'", "", "", ""},
         "(IN  '\"printer\" \"gw-172-16-5-9\"')"},
        {"IN_SUBNET 172.16.0.0 && !(isRouter = true)",
         {"Subnet: 172.16.0.0", "Bool attr:  'isRouter'=True", "", ""},
         "((IN_SUBNET 172.16.0.0) && (!('isRouter'=True)))"},
    };
    const int count = static_cast<int>(sizeof cases / sizeof cases[0]);
    // Named so that the list shows them in the table's order.
    for (int k = 0; k < count; ++k)
        ASSERT_EQ(0, zrCollectionAdd(("k" + std::to_string(k)).c_str(), "", cases[k].stored, 0)) << cases[k].stored;
    startEditor({"-xrm", "seteditor.ruleDialogW: 1000"});
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    FoundWidget list;
    ASSERT_TRUE(op.find("Kohort Editor", {}, "collection_list_w", &list));
    for (int k = 0; k < count; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.stored);
        const std::string name = "k" + std::to_string(k);
        selectLine(op, k);
        ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Modify..."));
        FoundWidget line;
        ASSERT_TRUE(op.find("Modify Kohort", {}, "Definition 1:", &line));
        for (int d = 0; d < 4; ++d) {
            // An empty field gives the operator nothing to copy; one filled
            // where it should not be shows in the rule that OK sends.
            if (!*c.lines[d]) continue;
            ASSERT_TRUE(op.find("Modify Kohort", {}, "Definition " + std::to_string(d + 1) + ":", &line));
            std::string text;
            EXPECT_TRUE(qztest::eventually([&] { return op.readText(line, &text) && text == c.lines[d]; }, 5000))
                << "definition " << d + 1 << ": " << text;
        }
        if (k == 6) {
            // The line read back into the attribute form: field, comparison, value.
            op.clickWidget(nth(op, "Modify Kohort", {}, "modify_button", 0));
            FoundWidget value;
            ASSERT_TRUE(op.find("Modify Definition 1:", {"string_form"}, "editable", &value));
            std::string text;
            ASSERT_TRUE(op.readText(value, &text));
            EXPECT_EQ("10.1.*", text);
            ASSERT_TRUE(op.clickWidget("Modify Definition 1:", {"node_list_form", "action_rc"}, "OK"));
            ASSERT_TRUE(qztest::eventually([&] { return !shown("Modify Definition 1:"); }, 10000));
            ASSERT_TRUE(op.find("Modify Kohort", {}, "Definition 1:", &line));
            std::string text2;
            ASSERT_TRUE(qztest::eventually(
                [&] { return op.readText(line, &text2) && text2 == "String Attr:  'IP Hostname' ~ '10.1.*'"; },
                5000))
                << text2;
        }
        ASSERT_TRUE(op.clickWidget("Modify Kohort", {"action_form"}, "OK"));
        ASSERT_TRUE(answer(op, "Question", XK_Return));
        ASSERT_TRUE(qztest::eventually([&] { return ruleOf(name.c_str()) != c.stored; }, 20000));
        EXPECT_EQ(c.composed, ruleOf(name.c_str()));
        ASSERT_TRUE(qztest::eventually([&] { return !shown("Modify Kohort"); }, 10000));
    }
}

// The Calculate Subnet dialog on the real editor: each address and mask
// as the operator types them, the subnet it shows, or the error box for a
// text that is no dotted address, after which the dialog takes the next.
TEST_F(SeteditorProgram, TheCalculateDialogChecksTheAddressAndMaskAndShowsTheSubnet) {
    startSecurity();
    startCollections();
    startEditor();
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Add..."));
    op.clickWidget(nth(op, "Add Kohort", {}, "modify_button", 0));
    ASSERT_TRUE(chooseOption(op, "Modify Definition 1:", "opt_menu", "subnet_opt"));
    ASSERT_TRUE(op.clickWidget("Modify Definition 1:", {"subnet_form"}, "Call_calculate_pb"));
    FoundWidget address = nth(op, "Calculate Subnet", {}, "editable", 0);
    FoundWidget mask = nth(op, "Calculate Subnet", {}, "editable", 1);
    FoundWidget calculated;
    ASSERT_TRUE(op.find("Calculate Subnet", {}, "subnet text w", &calculated));
    const struct {
        const char* address;
        const char* mask;
        const char* subnet;   // nullptr: the error box, the subnet shown before stays
    } cases[] = {
        {"172.16.5.9", "255.255.240.0", "172.16.0.0"},
        {"1.2.3", "255.255.255.0", nullptr},
        {"10.67.11.54", "255.255.255.0", "10.67.11.0"},
        {"1.2.3.4.5", "255.255.255.0", nullptr},
        {"1.2.3.256", "255.255.255.0", nullptr},
        {"10.67.11.54", "255.255.256.0", nullptr},
        {"10.67.11.54", "255.255", nullptr},
        // A point after the fourth number starts no fifth.
        {"10.1.2.3.", "255.0.0.0", "10.0.0.0"},
        {" 192.168.7.200", "255.255.255.192", "192.168.7.192"},
        {"10.67.11.54", "0.0.0.0", "0.0.0.0"},
    };
    std::string shownBefore;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " / " + c.mask);
        ASSERT_TRUE(op.typeInto(address, c.address));
        ASSERT_TRUE(op.typeInto(mask, c.mask));
        ASSERT_TRUE(op.clickWidget("Calculate Subnet", {}, "calculate_pb"));
        std::string subnet;
        if (c.subnet) {
            EXPECT_TRUE(qztest::eventually([&] { return op.readText(calculated, &subnet) && subnet == c.subnet; },
                                           30000))
                << subnet;
            shownBefore = c.subnet;
        } else {
            ASSERT_TRUE(qztest::eventually([&] { return boxWindow(op, "Error") != 0; }, 20000));
            screenshot("seteditor-calculate-refused");
            ASSERT_TRUE(answer(op, "Error", XK_Return));
            // The field is never empty here (the first case fills it): an
            // empty read is a sweep the loaded program had not yet taken.
            EXPECT_TRUE(qztest::eventually([&] { return op.readText(calculated, &subnet) && !subnet.empty(); },
                                           30000));
            EXPECT_EQ(shownBefore, subnet);
        }
    }
}

// The result list's search on the real Resolve window: it goes on after the
// line it found while that line stays selected, starts at a line the
// operator selected, wraps from the last line, and a text no line holds
// gets the error box naming it, the selection left where it was; that box
// ends its wait also when the window manager closes it.
TEST_F(SeteditorProgram, TheResultListsSearchGoesOnWrapsAndSaysWhatItDidNotFind) {
    startSecurity();
    startCollections();
    ASSERT_EQ(0, zrCollectionAdd("all", "", "isRouter = true || isRouter = false", 0));
    startEditor();
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    selectLine(op, 0);
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Resolve..."));
    const std::string title = "Nodes in Kohort \"all\"";
    FoundWidget search, list;
    ASSERT_TRUE(op.find(title, {}, "editable", &search));
    ASSERT_TRUE(op.find(title, {}, "resolve_list_w", &list));
    // The members, in the list's order: gw-172-16-5-9, host-10-1-2-3, printer.
    // The lines' height from the first two found.
    const int first = searchMoves(op, search, list, "gw-");
    const int second = searchMoves(op, search, list, "host-");
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    const int height = second - first;
    auto lineShown = [&] {
        const int band = selectedBand(op, list);
        return band < 0 ? -1 : (band - first + height / 2) / height;
    };
    const struct {
        int click;           // the line the operator selects first, or -1
        const char* text;
        int found;           // -1: not found
        bool closedByWindowManager;
    } steps[] = {
        {-1, "-1", 0, false},      // after host, past printer, wrapped to gw
        {-1, "-1", 1, false},      // gw still selected: after it
        {-1, "-1", 0, false},
        {-1, "print", 2, false},
        {-1, "zebra", -1, false},  // stays on printer
        {-1, "-1", 0, false},      // printer, the last line, still selected: from the first
        {2, "t", 2, false},        // selected by hand: the search starts at it
        {-1, "zebra", -1, true},
        {-1, "host", 1, false},
    };
    int selected = 1;
    for (const auto& c : steps) {
        SCOPED_TRACE(std::string(c.text) + (c.click >= 0 ? " after a click" : ""));
        if (c.click >= 0) {
            op.click({list.widget.x + 20, list.widget.y + first + c.click * height + height / 2});
            selected = c.click;
            ASSERT_TRUE(qztest::eventually([&] { return lineShown() == selected; }, 10000));
        }
        ASSERT_TRUE(op.typeInto(search, std::string(c.text) + "\n"));
        if (c.found < 0) {
            ASSERT_TRUE(qztest::eventually([&] { return boxWindow(op, "Error") != 0; }, 20000));
            screenshot("seteditor-search-not-found");
            if (c.closedByWindowManager)
                ASSERT_TRUE(closeByWindowManager(op, "Error"));
            else
                ASSERT_TRUE(answer(op, "Error", XK_Return));
            // The list under the box is drawn again once the window manager
            // has taken the box's frame away and the editor has had the
            // exposure that gave it.
            ASSERT_TRUE(op.managerCaughtUp());
            ASSERT_TRUE(op.caughtUp());
            EXPECT_EQ(selected, lineShown());
        } else {
            selected = c.found;
            EXPECT_TRUE(qztest::eventually([&] { return lineShown() == selected; }, 10000)) << lineShown();
        }
    }
    // The window still answers: its Close ends it.
    ASSERT_TRUE(op.clickWidget(title, {"button_form"}, "Close"));
    ASSERT_TRUE(qztest::eventually([&] { return !shown(title); }, 10000));
}

// Each waiting box's answers on the real editor, by the Delete of a Kohort
// another depends on: the question, then the warning, each answered with
// Yes, No or the window manager's close, which counts as No.
TEST_F(SeteditorProgram, EachBoxKindsAnswersDecideTheDelete) {
    startSecurity();
    startCollections();
    ASSERT_EQ(0, zrCollectionAdd("base", "", "isRouter = true", 0));
    ASSERT_EQ(0, zrCollectionAdd("uses", "", "IN_COLLECTION base", 0));
    startEditor();
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    enum Answer { kYes, kNo, kClose };
    const struct {
        const char* what;
        Answer question;
        bool warned;
        Answer warning;
        bool deleted;
    } cases[] = {
        {"question No", kNo, false, kNo, false},
        {"question closed", kClose, false, kNo, false},
        {"warning No", kYes, true, kNo, false},
        {"warning closed", kYes, true, kClose, false},
        {"warning Yes", kYes, true, kYes, true},
    };
    auto give = [&](const std::string& title, Answer a) {
        if (a == kClose) return closeByWindowManager(op, title);
        return answer(op, title, a == kYes ? XK_Return : XK_Escape);
    };
    // "base" is the first line. It stays selected while nothing is deleted;
    // a click on it again within the double-click time would open Modify.
    selectLine(op, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(running()) << "ended with " << editorEnded(0);
        ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Delete"));
        ASSERT_TRUE(give("Question", c.question));
        if (c.warned) {
            ASSERT_TRUE(give("Warning", c.warning));
        } else {
            EXPECT_FALSE(qztest::eventually([&] { return boxWindow(op, "Warning") != 0; }, 1000));
        }
        // The editor is back in its own loop, answering the probe, before
        // the next Delete.
        FoundWidget list;
        ASSERT_TRUE(op.find("Kohort Editor", {}, "collection_list_w", &list));
        if (c.deleted) {
            EXPECT_TRUE(qztest::eventually([&] { return ruleOf("base") == "(none)"; }, 20000));
        } else {
            EXPECT_EQ("isRouter = true", ruleOf("base"));
            EXPECT_EQ(2, collections());
        }
    }
}

// Help as the station installs it: the main window's Help and a dialog's
// Help each open the viewer's window titled by their page.
TEST_F(SeteditorProgram, HelpButtonsOpenTheirPagesInTheViewer) {
    ASSERT_TRUE(qzwstation::installStationHelp(QZHELP_VIEWER, QZ_SOURCE_DIR));
    startSecurity();
    startCollections();
    startEditor();
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Help"));
    EXPECT_TRUE(qzwstation::windowShows(server().display(), "Help: Kohort Editor"))
        << qzwstation::describeShells(op.shells(), {});
    screenshot("seteditor-help-main");
    // The viewer stays over the window it belongs to: the operator closes
    // it to go on.
    ASSERT_TRUE(op.clickWidget("Help: Kohort Editor", {}, "close"));
    ASSERT_TRUE(qztest::eventually(
        [&] { return !qzwstation::windowShows(server().display(), "Help: Kohort Editor", 0); }, 20000));
    ASSERT_TRUE(op.clickWidget("Kohort Editor", {}, "Add..."));
    ASSERT_TRUE(qzwstation::windowShows(server().display(), "Add Kohort"));
    ASSERT_TRUE(op.clickWidget("Add Kohort", {}, "Help"));
    EXPECT_TRUE(qzwstation::windowShows(server().display(), "Help: Add or Modify Kohort"))
        << qzwstation::describeShells(op.shells(), {});
    screenshot("seteditor-help-rule-dialog");
    EXPECT_FALSE(shown("Error")) << "no missing help file box";
}

// On the operator's 1024x768 screen under the window manager the station
// runs, with the map program's window at the screen's corner: the editor
// opens wholly on the screen and off the map's corners.
class SeteditorOnScreen : public SeteditorProgram {
protected:
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::sized(1024, 768); }
    void SetUp() override {
        SeteditorProgram::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(wm_.start(server().display(), QZ_SOURCE_DIR "/tools/openbox/rc.xml")) << wm_.error();
    }
    void TearDown() override {
        SeteditorProgram::TearDown();
        wm_.stop();
    }
    // The editor as the map program starts it, its connection window handed on.
    void startFromTheMap(const qzgui::MapStandIn& map) {
        startSecurity();
        startCollections();
        std::vector<std::string> e = env();
        e.push_back(map.env());
        editor_ = qztest::startProgram({qztest::binPath("seteditor")}, e);
        ASSERT_GT(editor_, 0);
    }
    qzgui::WindowManager wm_;
};

TEST_F(SeteditorOnScreen, TheEditorOpensOnTheScreenAndOffTheMapsCorners) {
    Display* dpy = XOpenDisplay(server().display().c_str());
    ASSERT_NE(dpy, nullptr);
    qzgui::openStandIn(dpy, "Network Map", 0, 0, 800, 600);
    startSecurity();
    startCollections();
    startEditor();
    EXPECT_EQ(qzgui::placementFaultsOnceShown(dpy, {"Network Map", "Kohort Editor"}), std::vector<std::string>{});
    screenshot("seteditor-placed-main");
    XCloseDisplay(dpy);
}

// Started from the map whose window stands at the screen's corner, as make
// run puts it, the editor stands below the map's title and menu bar, made
// shorter where it is taller than the room there.
TEST_F(SeteditorOnScreen, StartedFromTheMapAtTheCornerItStandsBelowTheMapsBars) {
    Display* dpy = XOpenDisplay(server().display().c_str());
    ASSERT_NE(dpy, nullptr);
    qzgui::MapStandIn map = qzgui::openMapStandIn(dpy, 0, 0, 640, 400);
    ASSERT_NO_FATAL_FAILURE(startFromTheMap(map));
    EXPECT_EQ(qzgui::belowHeadFaults(dpy, "Kohort Editor", "Network Map"), std::vector<std::string>{});
    screenshot("seteditor-below-map-bars");
    map.close(dpy);
    XCloseDisplay(dpy);
}

// Started from the map program (which hands on its connection window), the
// editor opens over the map's window, and each dialog the operator opens
// from it opens centred over the window it is opened from, a transient of
// it, wholly on the screen: the chain from the main window down to the
// subnet calculator, the tallest of them the rule dialog.
TEST_F(SeteditorOnScreen, StartedFromTheMapItOpensOverTheMapAndEachDialogOverItsWindow) {
    Display* dpy = XOpenDisplay(server().display().c_str());
    ASSERT_NE(dpy, nullptr);
    qzgui::MapStandIn map = qzgui::openMapStandIn(dpy, 300, 200, 700, 520);
    ASSERT_NO_FATAL_FAILURE(startFromTheMap(map));
    EXPECT_EQ(qzgui::placedOverFaults(dpy, "Kohort Editor", "Network Map", false), std::vector<std::string>{});
    screenshot("seteditor-over-map");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    const std::vector<qzgui::DialogStep> steps = {
        {"rule dialog", [&] { return op.clickWidget("Kohort Editor", {}, "Add..."); }, "Add Kohort", "Kohort Editor"},
        {"definition",
         [&] {
             op.clickWidget(nth(op, "Add Kohort", {}, "modify_button", 0));
             return true;
         },
         "Modify Definition 1:", "Add Kohort"},
        {"subnet calculator",
         [&] {
             FoundWidget calculate;
             if (!chooseOption(op, "Modify Definition 1:", "opt_menu", "subnet_opt") ||
                 !op.find("Modify Definition 1:", {"subnet_form"}, "Call_calculate_pb", &calculate))
                 return false;
             op.clickWidget(calculate);
             return true;
         },
         "Calculate Subnet", "Modify Definition 1:"},
    };
    const auto shot = [&](const std::string& what) { screenshot("seteditor-placed-" + what); };
    EXPECT_EQ(qzgui::dialogStepFaults(dpy, steps, shot), std::vector<std::string>{});
    EXPECT_EQ(qzgui::placementFaults(qzgui::topLevelWindows(dpy)), std::vector<std::string>{});
    map.close(dpy);
    XCloseDisplay(dpy);
}

}  // namespace
