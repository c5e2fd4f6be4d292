// The real zrsec_admin on the test's own X server beside a real zrsecd
// (root on the local socket while security is off, whom the daemon serves),
// driven by the operator's hands alone: the widget trees of its windows
// against their goldens, the group registration dialog's two stages, the
// pager form with its refusals, and the questions about groups whose last
// user went, each answered for its own group.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AdminFixtures.h"
#include "AdminScreen.h"
#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qztest.h"
#include "secdaemon.h"
#include "secprofiles.h"
#include "station/operator_input.h"

namespace {

using qzwstation::FoundWidget;

const char* kMain = "QZ Security Administration";
const char* kRegistrationTitle = "Add/Change Group Security Registration";
const char* kLetters = "Element Permissions";

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}


class Dialogs : public qzgui::ProgramTest {
protected:
    void SetUp() override {
        setenv("NLSPATH", "/nonexistent/%N", 1);
        ProgramTest::SetUp();
        zrsadmin_test::prepareSecurityOff();
        zrsadmin_test::writeRegistration("tools", {"edit", "view"});
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf"));
        qztest::writeFile("/usr/QZ/conf/zr.carriers", "Carrier: SkyTel\n# paging\nCarrier: PageNet\n", 0644);
    }
    void TearDown() override {
        if (HasFailure()) screenshot(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                     "-seen");
        op_.reset();
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        secpeer::stopZrsecd(daemon_);
        ProgramTest::TearDown();
    }
    // labels: with the label probe, through which labelsShown reads them.
    void start(bool labels = false) {
        ASSERT_TRUE(secpeer::startZrsecd(&daemon_));
        std::vector<std::string> env = displayEnv();
        env.push_back("NLSPATH=" + nlspath_);
        if (labels)
            for (const std::string& e : qzgui::labelProbeEnv()) env.push_back(e);
        pid_ = qztest::startProgram({"/usr/QZ/bin/zrsec_admin"}, env);
        ASSERT_GT(pid_, 0);
        op_.reset(new qzwstation::OperatorInput(server().display()));
        ASSERT_TRUE(op_->ok());
        FoundWidget list;
        ASSERT_TRUE(op_->find(kMain, {}, "SLBusers", &list));
    }
    std::vector<Window> windows(const std::string& title) {
        return zrsadmin_test::windowsTitled(op_->display(), title);
    }
    bool shown(const std::string& title, int timeoutMs = 20000) {
        return qztest::eventually([&] { return !windows(title).empty(); }, timeoutMs);
    }
    bool gone(const std::string& title) {
        return qztest::eventually([&] { return windows(title).empty(); }, 20000);
    }
    bool answerTop(const std::string& title, KeySym key) { return zrsadmin_test::answerTop(*op_, title, key); }
    // Selects the lines (from 0) of the main window's list of that name,
    // first to last, by a sweep of the pointer over them.
    void selectLines(const std::string& list, int first, int last) {
        FoundWidget w;
        ASSERT_TRUE(op_->find(kMain, {}, list, &w));
        const qzwstation::Point from{w.widget.x + 20, w.widget.y + 10 + 16 * first};
        if (first == last) op_->click(from);
        else op_->drag(from, {w.widget.x + 20, w.widget.y + 10 + 16 * last}, 1, {});
    }
    void selectLine(const std::string& list, int line) { selectLines(list, line, line); }
    bool click(const std::string& shell, const std::vector<std::string>& under, const std::string& name) {
        return op_->clickWidget(shell, under, name);
    }
    // The texts of the labels of the topmost window of that title, joined
    // by line ends; "" when none answers.
    std::string labelsShown(const std::string& title) {
        std::string texts;
        qztest::eventually(
            [&] {
                const std::vector<Window> all = windows(title);
                std::vector<qzgui::LabelBox> labels;
                if (all.empty() || !qzgui::labelsOf(op_->display(), all.back(), &labels, 5000)) return false;
                texts.clear();
                for (const qzgui::LabelBox& l : labels) texts += l.text + "\n";
                return true;
            },
            20000);
        return texts;
    }
    // The captions of the rows' Display buttons, in the rows' order.
    std::vector<std::string> displayCaptions() {
        std::vector<std::string> captions;
        const std::vector<Window> all = windows(kRegistrationTitle);
        std::vector<qzgui::LabelBox> labels;
        if (all.empty() || !qzgui::labelsOf(op_->display(), all.back(), &labels, 5000)) return captions;
        const std::string tail = "elementMainForm.Display";
        for (const qzgui::LabelBox& l : labels)
            if (l.path.size() >= tail.size() && l.path.compare(l.path.size() - tail.size(), tail.size(), tail) == 0)
                captions.push_back(l.text);
        return captions;
    }
    // Once the captions are these (what they are otherwise).
    std::vector<std::string> captionsOnce(const std::vector<std::string>& want) {
        std::vector<std::string> seen;
        qztest::eventually([&] { return (seen = displayCaptions()) == want; }, 20000);
        return seen;
    }
    ::testing::AssertionResult treeMatches(const std::string& title, const std::string& golden) {
        return zrsadmin_test::treeMatches(*op_, title, golden);
    }
    // The centre of a window's own area on the screen.
    qzwstation::Point centreOnScreen(Window w) {
        XWindowAttributes a{};
        int x = 0, y = 0;
        Window child = 0;
        if (!XGetWindowAttributes(op_->display(), w, &a) ||
            !XTranslateCoordinates(op_->display(), w, DefaultRootWindow(op_->display()), 0, 0, &x, &y, &child))
            return {-1, -1};
        return {x + a.width / 2, y + a.height / 2};
    }
    // The questions about emptied groups, over the dialog their release
    // came from, each with its centre 25 pixels right of and below the one
    // before, the first's from the dialog's; the dialog stays on the screen
    // under them.
    void expectCascadeFrom(Window dialog, const std::vector<Window>& questions) {
        ASSERT_TRUE(op_->managerCaughtUp());
        qzwstation::Point at = centreOnScreen(dialog);
        for (size_t i = 0; i < questions.size(); ++i) {
            SCOPED_TRACE("question " + std::to_string(i + 1));
            const qzwstation::Point c = centreOnScreen(questions[i]);
            EXPECT_NEAR(at.x + 25, c.x, 1);
            EXPECT_NEAR(at.y + 25, c.y, 1);
            at = c;
        }
    }

    // The program's texts from a catalogue built of that source, as an
    // installed language's would be.
    void useCatalogue(const std::string& source) {
        const std::string dir = qztest::makeTempDir("zrseccat");
        qztest::writeFile(dir + "/zrsec.msg", source);
        const qztest::RunResult r = qztest::runProgram({"/usr/bin/gencat", dir + "/zrsec.cat", dir + "/zrsec.msg"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
        nlspath_ = dir + "/%N";
    }

    pid_t pid_ = -1, daemon_ = -1;
    std::string nlspath_ = "/nonexistent/%N";
    std::unique_ptr<qzwstation::OperatorInput> op_;
};

TEST_F(Dialogs, TheRegistrationDialogGrantsOneElementInTwoStages) {
    start(true);
    EXPECT_TRUE(treeMatches(kMain, "main_window.txt"));
    selectLine("GroupSelList", 0);
    selectLine("DomainSelList", 0);
    ASSERT_TRUE(click(kMain, {}, "addChangeButton"));
    ASSERT_TRUE(shown(kRegistrationTitle));
    EXPECT_TRUE(treeMatches(kRegistrationTitle, "registration_names.txt"));
    screenshot("zrsec_admin-registration-names");
    // The selections of the main window are the fields' values.
    ASSERT_TRUE(click(kRegistrationTitle, {}, "Ok"));
    FoundWidget display;
    ASSERT_TRUE(op_->find(kRegistrationTitle, {"elementMainForm"}, "Display", &display));
    EXPECT_EQ(op_->findAll(kRegistrationTitle, {}, "elementMainForm").size(), 2u);
    EXPECT_TRUE(treeMatches(kRegistrationTitle, "registration_elements.txt"));
    screenshot("zrsec_admin-registration-elements");
    // Nothing granted: each row's button reads "...".
    EXPECT_EQ(captionsOnce({"...", "..."}), (std::vector<std::string>{"...", "..."}));
    // The row's parts at their places across its form (a pixel or two for
    // the form's rounding): the element's name up to position 55, the tag
    // from 57 to 67, the group from 69 to 79, the letters' button from 80,
    // Propagate 10 beyond the button.
    {
        FoundWidget form, button, propagate;
        ASSERT_TRUE(op_->find(kRegistrationTitle, {}, "elementMainForm", &form));
        const auto at = [&](int position) { return form.widget.x + form.widget.width * position / 100; };
        FoundWidget name;
        ASSERT_TRUE(op_->find(kRegistrationTitle, {"elementMainForm"}, "elementLabel", &name));
        EXPECT_NEAR(form.widget.x, name.widget.x, 2);
        EXPECT_NEAR(at(55), name.widget.x + name.widget.width, 2);
        // The captions are gadgets: their places are where they may draw,
        // in the shell's own coordinates.
        std::vector<qzgui::LabelBox> labels;
        const Window shell = windows(kRegistrationTitle).back();
        ASSERT_TRUE(qzgui::labelsOf(op_->display(), shell, &labels, 5000));
        int shellX = 0, shellY = 0;
        Window child = 0;
        XTranslateCoordinates(op_->display(), shell, DefaultRootWindow(op_->display()), 0, 0, &shellX, &shellY, &child);
        const struct Caption {
            const char* name;
            int left, right;
        } captions[] = {{"tagLabel", 57, 67}, {"groupLabel", 69, 79}};
        for (const Caption& c : captions) {
            SCOPED_TRACE(c.name);
            const std::string tail = std::string("elementMainForm.") + c.name;
            const qzgui::LabelBox* box = nullptr;
            for (const qzgui::LabelBox& l : labels)
                if (!box && l.path.size() >= tail.size() &&
                    l.path.compare(l.path.size() - tail.size(), tail.size(), tail) == 0)
                    box = &l;
            ASSERT_NE(nullptr, box);
            EXPECT_NEAR(at(c.left), shellX + box->visible.x, 2);
            EXPECT_NEAR(at(c.right), shellX + box->visible.x + box->visible.width, 2);
        }
        ASSERT_TRUE(op_->find(kRegistrationTitle, {"elementMainForm"}, "Display", &button));
        ASSERT_TRUE(op_->find(kRegistrationTitle, {"elementMainForm"}, "Propagate", &propagate));
        EXPECT_NEAR(at(80), button.widget.x, 2);
        EXPECT_NEAR(button.widget.x + button.widget.width + 10, propagate.widget.x, 2);
    }
    // The letters of the first row (edit), one toggle each in the domain's
    // order (r, x): r granted.
    op_->clickWidget(display);
    ASSERT_TRUE(shown(kLetters));
    {
        FoundWidget cancel;
        ASSERT_TRUE(op_->find(kLetters, {}, "Cancel", &cancel));
        XWindowAttributes a{};
        ASSERT_NE(0, XGetWindowAttributes(op_->display(), cancel.shell.window, &a));
        EXPECT_EQ(500, a.width);
        EXPECT_EQ(200, a.height);
    }
    EXPECT_TRUE(zrsadmin_test::treeMatches(*op_, kLetters, "permit_dialog.txt"));
    // Each letter centred in its toggle, which spans the letters' window:
    // the letter stands right of the toggle's middle, past the indicator,
    // where one aligned to the beginning stands left of it.
    {
        FoundWidget window, toggle;
        ASSERT_TRUE(op_->find(kLetters, {}, "permissionsWindow", &window));
        ASSERT_TRUE(op_->find(kLetters, {"permissions"}, "tog0", &toggle));
        EXPECT_GE(toggle.widget.width, window.widget.width * 3 / 4);
        std::vector<qzgui::LabelBox> labels;
        const Window shell = windows(kLetters).back();
        ASSERT_TRUE(qzgui::labelsOf(op_->display(), shell, &labels, 5000));
        int shellX = 0, shellY = 0;
        Window child = 0;
        XTranslateCoordinates(op_->display(), shell, DefaultRootWindow(op_->display()), 0, 0, &shellX, &shellY, &child);
        const qzgui::LabelBox* letter = nullptr;
        for (const qzgui::LabelBox& l : labels)
            if (l.path.size() >= 4 && l.path.compare(l.path.size() - 4, 4, "tog0") == 0) letter = &l;
        ASSERT_NE(nullptr, letter);
        EXPECT_EQ("r", letter->text);
        const int middle = toggle.widget.x + toggle.widget.width / 2;
        const int left = shellX + letter->drawn.x;
        EXPECT_GE(left + letter->drawn.width / 2, middle)
            << "the letter at " << left - toggle.widget.x << " of " << toggle.widget.width;
        EXPECT_LE(left + letter->drawn.width, toggle.widget.x + toggle.widget.width);
    }
    ASSERT_TRUE(click(kLetters, {}, "tog0"));
    screenshot("zrsec_admin-registration-letters");
    ASSERT_TRUE(click(kLetters, {}, "Ok"));
    ASSERT_TRUE(gone(kLetters));
    // The two letters' width, r first.
    EXPECT_EQ(captionsOnce({"r ", "..."}), (std::vector<std::string>{"r ", "..."}));
    // Cancel puts the toggles back as the last OK left them: r is still
    // granted and x is not, though the box shows them as they were.
    op_->clickWidget(display);
    ASSERT_TRUE(click(kLetters, {}, "tog0"));
    ASSERT_TRUE(click(kLetters, {}, "tog1"));
    ASSERT_TRUE(click(kLetters, {}, "Cancel"));
    ASSERT_TRUE(gone(kLetters));
    EXPECT_EQ(captionsOnce({"r ", "..."}), (std::vector<std::string>{"r ", "..."}));
    op_->clickWidget(display);
    ASSERT_TRUE(click(kLetters, {}, "Ok"));
    ASSERT_TRUE(gone(kLetters));
    ASSERT_TRUE(click(kRegistrationTitle, {}, "Ok"));
    ASSERT_TRUE(gone(kRegistrationTitle));
    ASSERT_TRUE(qztest::eventually([] { return exists("/usr/QZ/security/C/Domains/ops/tools"); }, 10000));
    const std::string copy = qztest::readFile("/usr/QZ/security/C/Domains/ops/tools");
    EXPECT_NE(copy.find("\"edit\" r FALSE edit-tag\n"), std::string::npos) << copy;
    EXPECT_NE(copy.find("\"view\" . FALSE view-tag\n"), std::string::npos) << copy;
}

// The rows' Propagate toggles carry their own text of the catalogue, not
// the one of the Groups heading, and stand in one column across the rows
// whatever each row has granted: a button whose caption shrinks to the
// letters granted keeps its width.
TEST_F(Dialogs, ThePropagateTogglesKeepTheirCaptionAndTheirColumn) {
    ASSERT_NO_FATAL_FAILURE(useCatalogue("$set 4\n13 Pass on\n199 Groups\n"));
    start(true);
    selectLine("GroupSelList", 0);
    selectLine("DomainSelList", 0);
    ASSERT_TRUE(click(kMain, {}, "addChangeButton"));
    ASSERT_TRUE(shown(kRegistrationTitle));
    ASSERT_TRUE(click(kRegistrationTitle, {}, "Ok"));
    const std::vector<FoundWidget> displays = op_->findAll(kRegistrationTitle, {"elementMainForm"}, "Display");
    ASSERT_EQ(2u, displays.size());
    const auto column = [&] {
        std::vector<int> xs;
        for (const FoundWidget& t : op_->findAll(kRegistrationTitle, {"elementMainForm"}, "Pass on", 5000))
            xs.push_back(t.widget.x);
        return xs;
    };
    const std::vector<int> first = column();
    ASSERT_EQ(2u, first.size()) << "no toggle named by its own caption";
    EXPECT_EQ(first[0], first[1]);
    // Each grant in its turn; the letters of tools are r and x.
    const struct Grant {
        size_t row;
        const char* toggle;
        std::vector<std::string> captions;
    } grants[] = {
        {1, "tog1", {"...", "x "}},
        {0, "tog0", {"r ", "x "}},
        {0, "tog1", {"rx", "x "}},
    };
    for (const Grant& g : grants) {
        SCOPED_TRACE(std::string(g.toggle) + " of row " + std::to_string(g.row));
        op_->clickWidget(displays[g.row]);
        ASSERT_TRUE(shown(kLetters));
        ASSERT_TRUE(click(kLetters, {}, g.toggle));
        ASSERT_TRUE(click(kLetters, {}, "Ok"));
        ASSERT_TRUE(gone(kLetters));
        EXPECT_EQ(captionsOnce(g.captions), g.captions);
        std::vector<int> now;
        EXPECT_TRUE(qztest::eventually([&] { return (now = column()) == first; }, 5000))
            << "toggles at " << (now.empty() ? -1 : now[0]) << " and " << (now.size() < 2 ? -1 : now[1])
            << ", first at " << first[0];
    }
    screenshot("zrsec_admin-registration-column");
}

TEST_F(Dialogs, TheRegistrationDialogsRefusalsAndCancel) {
    start();
    ASSERT_TRUE(click(kMain, {}, "addChangeButton"));
    ASSERT_TRUE(shown(kRegistrationTitle));
    // Both fields empty: the message, and the dialog stays in its first stage.
    ASSERT_TRUE(click(kRegistrationTitle, {}, "Ok"));
    ASSERT_TRUE(answerTop("ERROR", XK_Return));
    FoundWidget field;
    ASSERT_TRUE(op_->find(kRegistrationTitle, {"groups"}, "text", &field));
    // Cancel in the second stage writes nothing.
    ASSERT_TRUE(op_->typeInto(kRegistrationTitle, {"groups"}, "text", "ops"));
    ASSERT_TRUE(op_->typeInto(kRegistrationTitle, {"applics"}, "text", "tools"));
    ASSERT_TRUE(click(kRegistrationTitle, {}, "Ok"));
    FoundWidget display;
    ASSERT_TRUE(op_->find(kRegistrationTitle, {"elementMainForm"}, "Display", &display));
    ASSERT_TRUE(click(kRegistrationTitle, {}, "Cancel"));
    ASSERT_TRUE(gone(kRegistrationTitle));
    EXPECT_FALSE(exists("/usr/QZ/security/C/Domains/ops/tools"));
    // A group that does not exist: its acknowledgement closes the dialog.
    ASSERT_TRUE(click(kMain, {}, "addChangeButton"));
    ASSERT_TRUE(op_->typeInto(kRegistrationTitle, {"groups"}, "text", "nosuch"));
    ASSERT_TRUE(op_->typeInto(kRegistrationTitle, {"applics"}, "text", "tools"));
    ASSERT_TRUE(click(kRegistrationTitle, {}, "Ok"));
    ASSERT_TRUE(shown("ERROR"));
    screenshot("zrsec_admin-registration-refused");
    ASSERT_TRUE(answerTop("ERROR", XK_Return));
    ASSERT_TRUE(gone(kRegistrationTitle));
    EXPECT_FALSE(exists("/usr/QZ/security/C/Domains/nosuch"));
}

// A domain of many letters and elements: the second stage's rows and the
// element's box scroll by the wheel over what they hold, down and back;
// the box fits a small screen with its letters' window, Ok and Cancel
// whole.
TEST_F(Dialogs, TheElementsAndTheirLettersScrollByTheWheelAndTheBoxFits) {
    std::string file = "DOMAIN_ID = many\nDESCRIPTION = \"many letters\"\nSEPARATORS = ->\n"
                       "VALID_PERMISSIONS = abcdefghijklmnopqrstuvwxyz\nELEMENTS =\n";
    for (int i = 0; i < 20; ++i) {
        const std::string label = "launch" + std::to_string(i);
        file += "    \"" + label + "\" . FALSE " + label + "-tag\n";
    }
    qztest::writeFile("/usr/QZ/security/C/Domains/registration/many", file, 0600);
    start();
    ASSERT_TRUE(click(kMain, {}, "addChangeButton"));
    ASSERT_TRUE(op_->typeInto(kRegistrationTitle, {"groups"}, "text", "ops"));
    ASSERT_TRUE(op_->typeInto(kRegistrationTitle, {"applics"}, "text", "many"));
    ASSERT_TRUE(click(kRegistrationTitle, {}, "Ok"));
    const std::string box = kLetters;
    const struct Scrolled {
        std::string title;
        std::vector<std::string> under;
        const char* top;   // the first item the window holds
    } windows[] = {
        {kRegistrationTitle, {"elementMainForm"}, "elementLabel"},
        {box, {"permissions"}, "tog0"},
    };
    for (const Scrolled& w : windows) {
        SCOPED_TRACE(w.title);
        if (w.title == box) {
            ASSERT_TRUE(click(kRegistrationTitle, {"elementMainForm"}, "Display"));
        }
        FoundWidget first;
        ASSERT_TRUE(op_->find(w.title, w.under, w.top, &first));
        // The first item's place as the wheel over it leaves it.
        const auto topAfter = [&](unsigned button, int clicks) {
            for (int i = 0; i < clicks; ++i) op_->click(qzwstation::centreOf(first.widget), button);
            EXPECT_TRUE(op_->caughtUp());
            FoundWidget now;
            EXPECT_TRUE(op_->find(w.title, w.under, w.top, &now));
            return now.widget.y;
        };
        const int before = first.widget.y;
        EXPECT_LT(topAfter(5, 3), before) << "the wheel down left the items where they were";
        EXPECT_EQ(topAfter(4, 6), before) << "the wheel up did not bring the first item back";
    }
    // Whole on a small screen, wherever the window manager puts it.
    std::vector<qzgui::TopLevel> shown;
    for (const qzgui::TopLevel& t : qzgui::topLevelWindows(op_->display()))
        if (t.title == box) shown.push_back(t);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(qzgui::placementFaults(shown), std::vector<std::string>{});
    FoundWidget window, ok, cancel, first;
    ASSERT_TRUE(op_->find(box, {}, "permissionsWindow", &window));
    ASSERT_TRUE(op_->find(box, {}, "Ok", &ok));
    ASSERT_TRUE(op_->find(box, {}, "Cancel", &cancel));
    ASSERT_TRUE(op_->find(box, {"permissions"}, "tog0", &first));
    XWindowAttributes a{};
    ASSERT_NE(0, XGetWindowAttributes(op_->display(), window.shell.window, &a));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(op_->display(), window.shell.window, DefaultRootWindow(op_->display()), 0, 0, &x, &y, &child);
    const struct {
        int x, y, width, height;
    } shell = {x, y, a.width, a.height};
    EXPECT_EQ(500, shell.width) << shell.width << "x" << shell.height;
    EXPECT_EQ(200, shell.height) << shell.width << "x" << shell.height;
    EXPECT_LE(window.widget.y + window.widget.height, ok.widget.y);
    for (const qzwstation::RemoteWidget* part : {&window.widget, &ok.widget, &cancel.widget, &first.widget}) {
        SCOPED_TRACE(part->name);
        EXPECT_GE(part->x, shell.x);
        EXPECT_GE(part->y, shell.y);
        EXPECT_LE(part->x + part->width, shell.x + shell.width);
        EXPECT_LE(part->y + part->height, shell.y + shell.height);
    }
    EXPECT_GE(first.widget.y, window.widget.y);
    // The letters' column, toggles and scroll bar, between positions 40
    // and 60 of the box (a pixel either way for the form's rounding).
    EXPECT_GE(window.widget.x, shell.x + shell.width * 40 / 100 - 1) << window.widget.x - shell.x;
    EXPECT_LE(window.widget.x + window.widget.width, shell.x + shell.width * 60 / 100 + 1)
        << window.widget.x + window.widget.width - shell.x;
    EXPECT_GE(first.widget.x, window.widget.x);
    EXPECT_LE(first.widget.x + first.widget.width, window.widget.x + window.widget.width);
    screenshot("zrsec_admin-registration-many-letters");
}

TEST_F(Dialogs, ThePagerFormChecksWhatItIsGiven) {
    start();
    ASSERT_TRUE(click(kMain, {}, "addUserButton"));
    ASSERT_TRUE(shown("Add User"));
    EXPECT_TRUE(treeMatches("Add User", "user_dialog.txt"));
    // Its opening button stands beside the password button, from that
    // one's right edge to the last twentieth of the form.
    FoundWidget password, pager, form;
    ASSERT_TRUE(op_->find("Add User", {}, "passwordButton", &password));
    ASSERT_TRUE(op_->find("Add User", {}, "pager", &pager));
    ASSERT_TRUE(op_->find("Add User", {}, "formInsideForm", &form));
    EXPECT_EQ(password.widget.x + password.widget.width, pager.widget.x);
    EXPECT_EQ(password.widget.y, pager.widget.y);
    EXPECT_NEAR(form.widget.x + form.widget.width * 95 / 100, pager.widget.x + pager.widget.width, 1);
    // No group yet: the form does not open.
    ASSERT_TRUE(click("Add User", {}, "pager"));
    ASSERT_TRUE(answerTop("ERROR: Set Pager Information", XK_Return));
    ASSERT_TRUE(op_->typeInto("Add User", {}, "user", "pat"));
    ASSERT_TRUE(op_->typeInto("Add User", {}, "group", "ops"));
    ASSERT_TRUE(click("Add User", {}, "pager"));
    ASSERT_TRUE(shown("Pager Information"));
    EXPECT_TRUE(treeMatches("Pager Information", "pager_dialog.txt"));
    screenshot("zrsec_admin-pager");
    // Numeric, with a letter in the pager ID: refused, the form stays.
    ASSERT_TRUE(click("Pager Information", {}, "button_1"));
    ASSERT_TRUE(op_->typeInto("Pager Information", {"pin"}, "text", "555A"));
    ASSERT_TRUE(click("Pager Information", {}, "Ok"));
    ASSERT_TRUE(answerTop("ERROR: Pager ID Information", XK_Return));
    ASSERT_TRUE(op_->typeInto("Pager Information", {"pin"}, "text", "5551234"));
    // The carrier from the list of the carriers file.
    ASSERT_TRUE(click("Pager Information", {"carrier"}, "select"));
    ASSERT_TRUE(shown("Carrier Selection"));
    FoundWidget list;
    ASSERT_TRUE(op_->find("Carrier Selection", {}, "selectList", &list));
    op_->click({list.widget.x + 20, list.widget.y + 8 + 17});   // the second: PageNet
    ASSERT_TRUE(click("Carrier Selection", {}, "Ok"));
    ASSERT_TRUE(gone("Carrier Selection"));
    ASSERT_TRUE(click("Pager Information", {}, "Ok"));
    ASSERT_TRUE(gone("Pager Information"));
    // The password, then the save.
    ASSERT_TRUE(click("Add User", {}, "passwordButton"));
    ASSERT_TRUE(shown("Set Password..."));
    EXPECT_TRUE(treeMatches("Set Password...", "password_dialog.txt"));
    ASSERT_TRUE(op_->typeInto("Set Password...", {}, "hiddenText1", "abcdefgh"));
    ASSERT_TRUE(op_->typeInto("Set Password...", {}, "hiddenText2", "abcdefgh"));
    op_->key(XK_Return);
    ASSERT_TRUE(gone("Set Password..."));
    ASSERT_TRUE(click("Add User", {}, "Ok"));
    ASSERT_TRUE(qztest::eventually([] { return exists("/usr/QZ/security/C/Users/pat"); }, 10000));
    const std::string pat = qztest::readFile("/usr/QZ/security/C/Users/pat");
    EXPECT_NE(pat.find("PAGER_NUMERIC_NUMBER = 5551234\n"), std::string::npos) << pat;
    EXPECT_NE(pat.find("PAGER_CARRIER_NAME = PageNet\n"), std::string::npos) << pat;
}

// The password is asked twice: Return in the first field goes on to the
// second, and only Return there presses OK. What a password may hold is
// said under the fields and again when one is refused, and a password of
// those characters is taken.
TEST_F(Dialogs, ThePasswordFieldsGoOnByReturnAndSayWhatAPasswordHolds) {
    start(true);
    const std::string rule = "A password holds letters, digits and . ; ( ) ' / - _ + % = < > only.";
    ASSERT_TRUE(click(kMain, {}, "addUserButton"));
    ASSERT_TRUE(shown("Add User"));
    ASSERT_TRUE(op_->typeInto("Add User", {}, "user", "pat"));
    ASSERT_TRUE(op_->typeInto("Add User", {}, "group", "ops"));
    ASSERT_TRUE(click("Add User", {}, "passwordButton"));
    ASSERT_TRUE(shown("Set Password..."));
    EXPECT_NE(std::string::npos, labelsShown("Set Password...").find(rule)) << labelsShown("Set Password...");

    // A "!" is none of them: typed in both fields, Return after each.
    ASSERT_TRUE(op_->typeInto("Set Password...", {}, "hiddenText1", "pat!1234"));
    op_->key(XK_Return);
    ASSERT_TRUE(op_->caughtUp());
    EXPECT_TRUE(windows("Error").empty()) << "Return in the first field pressed OK: " << labelsShown("Error");
    ASSERT_TRUE(op_->type("pat!1234"));
    op_->key(XK_Return);
    ASSERT_TRUE(shown("Error"));
    const std::string refusal = labelsShown("Error");
    EXPECT_NE(std::string::npos, refusal.find("Invalid Password.")) << refusal;
    EXPECT_NE(std::string::npos, refusal.find(rule)) << refusal;
    ASSERT_TRUE(answerTop("Error", XK_Return));

    // The allowed marks, typed at once after the refusal: they land in the
    // first field, which has the focus again (one star a character), and
    // Return goes from field to field and on to OK.
    ASSERT_TRUE(op_->type("p.a-t_4=2"));
    ASSERT_TRUE(op_->caughtUp());
    EXPECT_EQ("*********", zrsadmin_test::textOf(*op_, "Set Password...", {}, "hiddenText1"));
    op_->key(XK_Return);
    ASSERT_TRUE(op_->type("p.a-t_4=2"));
    op_->key(XK_Return);
    ASSERT_TRUE(gone("Set Password...")) << labelsShown("Error");
    ASSERT_TRUE(click("Add User", {}, "Ok"));
    ASSERT_TRUE(qztest::eventually([] { return exists("/usr/QZ/security/C/Users/pat"); }, 10000));
    EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/security/C/Users/pat").find("GROUP_LIST = ops\n"));
}

// Stacked questions are answered top first: each answer is for the group
// its own question names. The delete box stays under them, each question
// 25 pixels right of and below the one before, the first's from the box;
// the first question's answer, the one under the others, takes it.
TEST_F(Dialogs, EachQuestionAboutAGroupAnswersForItsOwnGroup) {
    ASSERT_TRUE(secpeer::writeUserWithPasskey("bob", std::string("BOBKEY12"), {"lab"}));
    ASSERT_TRUE(secpeer::writeGroup("lab"));
    ASSERT_TRUE(secpeer::writeDomain("lab", "app", {{"viewer", "r"}}));
    start(true);
    selectLines("SLBusers", 0, 1);
    ASSERT_TRUE(click(kMain, {}, "deleteUserButton"));
    EXPECT_TRUE(treeMatches("Delete Confirmation", "delete_dialog.txt"));
    EXPECT_EQ("/usr/QZ/security/C/Users/alice /usr/QZ/security/C/Users/bob",
              zrsadmin_test::textOf(*op_, "Delete Confirmation", {"ddLabelText"}, "text"));
    const Window box = zrsadmin_test::pressOnTop(*op_, "Delete Confirmation", XK_Return);
    ASSERT_NE(0u, box);
    ASSERT_TRUE(qztest::eventually([] { return !exists("/usr/QZ/security/C/Users/bob"); }, 10000));
    // Two questions over the delete box, ops (alice's) asked first, lab's
    // on top of it.
    ASSERT_NE(0u, zrsadmin_test::nextOf(*op_, "Delete Confirmation", box));
    ASSERT_TRUE(qztest::eventually([&] { return windows("Delete Confirmation").size() == 3; }, 20000))
        << windows("Delete Confirmation").size();
    ASSERT_TRUE(op_->managerCaughtUp());
    const std::vector<Window> all = windows("Delete Confirmation");
    EXPECT_EQ(box, all.front()) << "the delete box left the screen, or stands over its questions";
    expectCascadeFrom(box, {all[1], all[2]});
    EXPECT_NE(std::string::npos, labelsShown("Delete Confirmation").find("Group lab was deleted."));
    screenshot("zrsec_admin-two-questions");
    // Both groups went with their last users; the questions are about
    // their permission profiles.
    EXPECT_FALSE(exists("/usr/QZ/security/C/Groups/lab"));
    EXPECT_FALSE(exists("/usr/QZ/security/C/Groups/ops"));
    ASSERT_TRUE(answerTop("Delete Confirmation", XK_Return));
    ASSERT_TRUE(qztest::eventually([] { return !exists("/usr/QZ/security/C/Domains/lab"); }, 10000));
    EXPECT_TRUE(exists("/usr/QZ/security/C/Domains/ops/app"));
    EXPECT_EQ(windows("Delete Confirmation"), (std::vector<Window>{box, all[1]}));
    EXPECT_NE(std::string::npos, labelsShown("Delete Confirmation").find("Group ops was deleted."));
    ASSERT_TRUE(answerTop("Delete Confirmation", XK_Escape));
    EXPECT_TRUE(gone("Delete Confirmation"));
    EXPECT_TRUE(exists("/usr/QZ/security/C/Domains/ops/app"));
}

// A group whose last user is deleted goes at once, and the question is
// about its permission profiles alone, in its own words, naming their
// directory (none is asked when it holds none: the empty directory goes
// too). Cancel keeps what the question is about.
TEST_F(Dialogs, AGroupsQuestionAsksForWhatItDeletesAndCancelKeepsIt) {
    const struct Case {
        const char* how;
        bool lastUser;   // bob, its one user, deleted
        bool profiles;   // the group's domain directory holds one
        KeySym answer;   // Escape: Cancel
    } cases[] = {
        {"its last user deleted, cancelled", true, true, XK_Escape},
        {"its last user deleted, confirmed", true, true, XK_Return},
        {"its last user deleted, no profiles", true, false, 0},
    };
    const std::string group = "/usr/QZ/security/C/Groups/lab", domains = "/usr/QZ/security/C/Domains/lab",
                      domain = domains + "/app";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(secpeer::writeGroup("lab"));
        if (c.profiles) {
            ASSERT_TRUE(secpeer::writeDomain("lab", "app", {{"viewer", "r"}}));
        } else {
            ASSERT_EQ(0, system(("mkdir -p " + domains).c_str()));
        }
        // bob is lab's one user (the second line, after alice).
        if (c.lastUser) {
            ASSERT_TRUE(secpeer::writeUserWithPasskey("bob", std::string("BOBKEY12"), {"lab"}));
        }
        start(c.lastUser);
        Window box = 0;
        if (c.lastUser) {
            selectLine("SLBusers", 1);
            ASSERT_TRUE(click(kMain, {}, "deleteUserButton"));
            box = zrsadmin_test::pressOnTop(*op_, "Delete Confirmation", XK_Return);
            ASSERT_NE(0u, box);
            ASSERT_TRUE(qztest::eventually([] { return !exists("/usr/QZ/security/C/Users/bob"); }, 10000));
        }
        if (!c.profiles) {
            ASSERT_TRUE(qztest::eventually([&] { return !exists(group) && !exists(domains); }, 10000));
            EXPECT_TRUE(gone("Delete Confirmation"));
        } else if (c.lastUser) {
            // The question about lab's profiles over bob's own box, whose
            // OK deletes as the first one's does; the group is gone.
            const Window question = zrsadmin_test::nextOf(*op_, "Delete Confirmation", box);
            ASSERT_NE(0u, question);
            EXPECT_EQ(windows("Delete Confirmation"), (std::vector<Window>{box, question}))
                << "the delete box stays under it";
            expectCascadeFrom(box, {question});
            EXPECT_FALSE(exists(group));
            const std::string labels = labelsShown("Delete Confirmation");
            EXPECT_NE(std::string::npos, labels.find("Group lab was deleted. Delete its profiles?")) << labels;
            // The box the users' and copies' deletions use: the directory
            // in its field, Delete, Cancel and Help.
            for (const char* shown : {"\nDirectory:\n", "\nDelete\n", "\nCancel\n", "\nHelp\n"})
                EXPECT_NE(std::string::npos, ("\n" + labels).find(shown)) << shown << labels;
            EXPECT_EQ(std::string::npos, ("\n" + labels).find("\nOK\n")) << labels;
        }
        if (c.profiles) {
            EXPECT_TRUE(exists(domain));
            const std::string shot = std::string("zrsec_admin-group-") + (c.lastUser ? "last-user" : "delete");
            if (c.answer == XK_Return) screenshot(shot + "-question");
            ASSERT_TRUE(answerTop("Delete Confirmation", c.answer));
            // The answer takes the delete box with it.
            EXPECT_TRUE(gone("Delete Confirmation"));
            if (c.answer == XK_Escape) {
                // What the program does next shows that the answer was taken.
                ASSERT_TRUE(click(kMain, {}, "addUserButton"));
                ASSERT_TRUE(shown("Add User"));
                EXPECT_EQ(!c.lastUser, exists(group));
                EXPECT_TRUE(exists(domain));
            } else {
                ASSERT_TRUE(qztest::eventually([&] { return !exists(domains); }, 10000));
                EXPECT_FALSE(exists(group));
                screenshot(shot + "-done");
            }
        }
        EXPECT_TRUE(exists("/usr/QZ/security/C/Groups/ops"));
        EXPECT_TRUE(windows("Delete Confirmation").empty());
        op_.reset();
        qztest::stopProgram(pid_, 9, 1000);
        pid_ = -1;
        secpeer::stopZrsecd(daemon_);
        daemon_ = -1;
        ASSERT_EQ(0, system(("rm -rf " + domains + " " + group).c_str()));
    }
}

// Each list's heading stands over its own list, no two headings share a
// pixel, and a registration file's line shows whole, description and all,
// at the window's default size. The font is a fixed-width one (the lines'
// columns are made of blanks), so a heading's width over its length in
// characters is the width of a character.
TEST_F(Dialogs, TheListsHeadingsFitTheirColumnsAndDescriptionsShowWhole) {
    const std::string description = "Topology views and the map's object database";
    qztest::writeFile("/usr/QZ/security/C/Domains/registration/mapviews",
                      "DOMAIN_ID = mapviews\nDESCRIPTION = \"" + description +
                          "\"\nSEPARATORS = ->\nVALID_PERMISSIONS = rx\nELEMENTS =\n    \"open\" . FALSE open-tag\n",
                      0600);
    start();
    const struct Heading {
        std::vector<std::string> under;
        const char* name;
        const char* list;
        const char* text;   // the label's text, as the program has it by default
    } headings[] = {
        {{"UserListFrame", "listForm"}, "title", "SLBusers", "Users         Group List...       Notes..."},
        {{"GroupDomainEUI", "listForm"}, "title", "GroupSelList", "Groups        Security Registration Files List..."},
        {{"GroupDomainEUI", "listForm"}, "DomainSelListTitle", "DomainSelList", "Security Registration Files    Description"},
    };
    // A list's text starts inside its highlight and shadow.
    const int kListInset = 8;
    std::vector<qzwstation::RemoteWidget> seen;
    double charWidth = 0;
    for (const Heading& h : headings) {
        SCOPED_TRACE(h.text);
        FoundWidget label, list;
        ASSERT_TRUE(op_->find(kMain, h.under, h.name, &label));
        ASSERT_TRUE(op_->find(kMain, {}, h.list, &list));
        const qzwstation::RemoteWidget& l = label.widget;
        const qzwstation::RemoteWidget& w = list.widget;
        // Over its list, within the list's width.
        EXPECT_LE(l.y + l.height, w.y);
        EXPECT_GE(l.x, w.x - kListInset);
        EXPECT_LE(l.x + l.width, w.x + w.width) << "heading " << l.width << " px, its list " << w.width << " px";
        for (const qzwstation::RemoteWidget& other : seen) {
            const bool apart = l.x + l.width <= other.x || other.x + other.width <= l.x ||
                               l.y + l.height <= other.y || other.y + other.height <= l.y;
            EXPECT_TRUE(apart) << h.text << " overlaps " << other.name;
        }
        seen.push_back(l);
        // A label is its text and a margin of 2 pixels each side.
        charWidth = std::max(charWidth, (l.width - 4) / static_cast<double>(std::string(h.text).size()));
    }
    ASSERT_GT(charWidth, 0);
    FoundWidget files;
    ASSERT_TRUE(op_->find(kMain, {}, "DomainSelList", &files));
    // "%-30s %s": the file's name in 30 columns, a blank, the description.
    const size_t line = 31 + description.size();
    EXPECT_GE((files.widget.width - 2 * kListInset) / charWidth, static_cast<double>(line))
        << "the list shows " << (files.widget.width - 2 * kListInset) / charWidth << " characters";
    screenshot("zrsec_admin-main-headings");
}

// A user changed out of his last group releases it as a deletion would:
// the question comes over the change dialog, which its answer closes.
TEST_F(Dialogs, AGroupTheChangedUserLeftIsReleased) {
    start();
    selectLine("SLBusers", 0);
    ASSERT_TRUE(click(kMain, {}, "changeUserButton"));
    const std::string title = "Change User: /usr/QZ/security/C/Users/alice";
    ASSERT_TRUE(shown(title));
    ASSERT_TRUE(op_->typeInto(title, {}, "group", "tools2"));
    ASSERT_TRUE(click(title, {}, "Ok"));
    ASSERT_TRUE(shown("Delete Confirmation"));
    EXPECT_FALSE(windows(title).empty());
    ASSERT_TRUE(answerTop("Delete Confirmation", XK_Return));
    EXPECT_TRUE(gone(title));
    ASSERT_TRUE(qztest::eventually([] { return !exists("/usr/QZ/security/C/Groups/ops"); }, 10000));
    EXPECT_FALSE(exists("/usr/QZ/security/C/Domains/ops"));
    EXPECT_TRUE(exists("/usr/QZ/security/C/Groups/tools2"));
}

// A user changed out of two groups, each left without users: a question
// for each over the change dialog, in a cascade from its centre; answered
// top first, the first one's answer closes the dialog.
TEST_F(Dialogs, TheGroupsAChangedUserLeftAskInACascade) {
    ASSERT_TRUE(secpeer::writeUserWithPasskey("bob", std::string("BOBKEY12"), {"lab", "lab2"}));
    for (const char* g : {"lab", "lab2"}) {
        ASSERT_TRUE(secpeer::writeGroup(g));
        ASSERT_TRUE(secpeer::writeDomain(g, "app", {{"viewer", "r"}}));
    }
    start(true);
    selectLine("SLBusers", 1);
    ASSERT_TRUE(click(kMain, {}, "changeUserButton"));
    const std::string title = "Change User: /usr/QZ/security/C/Users/bob";
    ASSERT_TRUE(shown(title));
    ASSERT_TRUE(op_->typeInto(title, {}, "group", "ops"));
    ASSERT_TRUE(click(title, {}, "Ok"));
    ASSERT_TRUE(qztest::eventually([&] { return windows("Delete Confirmation").size() == 2; }, 20000))
        << windows("Delete Confirmation").size();
    ASSERT_EQ(1u, windows(title).size());
    const std::vector<Window> questions = windows("Delete Confirmation");
    expectCascadeFrom(windows(title).front(), questions);
    EXPECT_NE(std::string::npos, labelsShown("Delete Confirmation").find("Group lab2 was deleted."));
    screenshot("zrsec_admin-change-two-questions");
    ASSERT_TRUE(answerTop("Delete Confirmation", XK_Return));
    ASSERT_TRUE(qztest::eventually([] { return !exists("/usr/QZ/security/C/Domains/lab2"); }, 10000));
    EXPECT_FALSE(windows(title).empty());
    EXPECT_NE(std::string::npos, labelsShown("Delete Confirmation").find("Group lab was deleted."));
    EXPECT_NE(std::string::npos, labelsShown("Delete Confirmation").find("Group lab was deleted."));
    ASSERT_TRUE(answerTop("Delete Confirmation", XK_Return));
    EXPECT_TRUE(gone(title));
    ASSERT_TRUE(qztest::eventually([] { return !exists("/usr/QZ/security/C/Domains/lab"); }, 10000));
}

// With a file selected beside the group, View shows the group's copy and
// Delete removes it; a deletion the daemon refuses is shown, not taken as
// done. Delete takes files: with a group alone selected it does nothing,
// and the group stays.
TEST_F(Dialogs, AGroupsCopyOfAFileIsViewedAndDeleted) {
    ASSERT_TRUE(secpeer::writeDomain("ops", "tools", {{"edit", "r"}}));
    start();
    selectLine("GroupSelList", 0);
    ASSERT_TRUE(click(kMain, {}, "deleteButton"));
    // What the program does next shows that the click was taken.
    ASSERT_TRUE(click(kMain, {}, "addUserButton"));
    ASSERT_TRUE(shown("Add User"));
    EXPECT_TRUE(windows("Delete Confirmation").empty());
    ASSERT_TRUE(click("Add User", {}, "Cancel"));
    ASSERT_TRUE(gone("Add User"));
    EXPECT_TRUE(exists("/usr/QZ/security/C/Groups/ops"));
    EXPECT_TRUE(exists("/usr/QZ/security/C/Domains/ops/tools"));
    selectLine("GroupSelList", 0);
    selectLine("DomainSelList", 0);
    ASSERT_TRUE(click(kMain, {}, "viewButton"));
    ASSERT_TRUE(shown("ops/tools"));
    screenshot("zrsec_admin-view-copy");
    ASSERT_TRUE(answerTop("ops/tools", XK_Return));
    selectLine("GroupSelList", 0);
    selectLine("DomainSelList", 0);
    ASSERT_TRUE(click(kMain, {}, "deleteButton"));
    ASSERT_TRUE(answerTop("Delete Confirmation", XK_Return));
    ASSERT_TRUE(qztest::eventually([] { return !exists("/usr/QZ/security/C/Domains/ops/tools"); }, 10000));
    EXPECT_TRUE(exists("/usr/QZ/security/C/Groups/ops"));
    EXPECT_TRUE(exists("/usr/QZ/security/C/Domains/ops/app"));
    EXPECT_TRUE(windows("ERROR").empty());
    // Again, now that ops holds no copy: the program says so in place of a
    // confirmation, and deletes nothing. The box goes before the program
    // has built its lists again, which clears a selection made meanwhile:
    // the operator selects again until Delete answers.
    bool told = false;
    for (int i = 0; i < 5 && !told; ++i) {
        selectLine("GroupSelList", 0);
        selectLine("DomainSelList", 0);
        ASSERT_TRUE(click(kMain, {}, "deleteButton"));
        told = shown("Error", 3000);
    }
    ASSERT_TRUE(told);
    EXPECT_TRUE(windows("Delete Confirmation").empty());
    screenshot("zrsec_admin-delete-copy-missing");
    EXPECT_TRUE(exists("/usr/QZ/security/C/Domains/registration/tools"));
    ASSERT_TRUE(answerTop("Error", XK_Return));
    // Each text has its own catalogue number: after a deletion the user
    // dialog is still titled as its own, and its Cancel gives the main
    // window its input back.
    ASSERT_TRUE(click(kMain, {}, "addUserButton"));
    EXPECT_TRUE(shown("Add User"));
    ASSERT_TRUE(click("Add User", {}, "Cancel"));
    ASSERT_TRUE(gone("Add User"));
    ASSERT_TRUE(click(kMain, {}, "addUserButton"));
    EXPECT_TRUE(shown("Add User"));
}

// Two groups and two files selected: a confirmation per group's copy, in
// the groups' order and the files' within each, and in place of the one
// for a copy the group does not hold a box that says so; each 25 pixels
// right of and below the one before, the first over the main window's
// middle. Each confirmation names its one file in its Files field and
// deletes that one alone.
TEST_F(Dialogs, DeletingGroupsCopiesAsksForEachCopyInACascade) {
    zrsadmin_test::writeRegistration("app", {"viewer"});
    ASSERT_TRUE(secpeer::writeGroup("lab"));
    ASSERT_TRUE(secpeer::writeDomain("lab", "app", {{"viewer", "r"}}));
    ASSERT_TRUE(secpeer::writeDomain("ops", "tools", {{"edit", "r"}}));
    const std::string domains = "/usr/QZ/security/C/Domains/";
    start(true);
    // The lists in name order: lab, ops; app, tools. lab holds no tools.
    selectLines("GroupSelList", 0, 1);
    selectLines("DomainSelList", 0, 1);
    ASSERT_TRUE(click(kMain, {}, "deleteButton"));
    ASSERT_TRUE(qztest::eventually(
        [&] { return windows("Delete Confirmation").size() == 3 && windows("Error").size() == 1; }, 20000))
        << windows("Delete Confirmation").size() << " confirmations, " << windows("Error").size() << " errors";
    ASSERT_TRUE(op_->managerCaughtUp());
    screenshot("zrsec_admin-delete-copies");
    struct Box {
        Window window;
        bool error;
        int cx, cy, width, height;
    };
    std::vector<Box> boxes;
    int width = 0, height = 0;
    const auto centreOf = [&](Window w, int* cx, int* cy) {
        XWindowAttributes a{};
        int x = 0, y = 0;
        Window child = 0;
        ASSERT_NE(0, XGetWindowAttributes(op_->display(), w, &a));
        ASSERT_TRUE(XTranslateCoordinates(op_->display(), w, DefaultRootWindow(op_->display()), 0, 0, &x, &y, &child));
        *cx = x + a.width / 2;
        *cy = y + a.height / 2;
        width = a.width;
        height = a.height;
    };
    for (const char* title : {"Delete Confirmation", "Error"})
        for (Window w : windows(title)) {
            Box b{w, std::string(title) == "Error", 0, 0, 0, 0};
            ASSERT_NO_FATAL_FAILURE(centreOf(w, &b.cx, &b.cy));
            b.width = width;
            b.height = height;
            boxes.push_back(b);
        }
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.cx < b.cx; });
    for (size_t i = 1; i < boxes.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + ": " + std::to_string(boxes[i].width) + "x" + std::to_string(boxes[i].height) +
                     " after " + std::to_string(boxes[i - 1].width) + "x" + std::to_string(boxes[i - 1].height));
        EXPECT_NEAR(boxes[i - 1].cx + 25, boxes[i].cx, 1);
        EXPECT_NEAR(boxes[i - 1].cy + 25, boxes[i].cy, 1);
    }
    // lab/tools, the second of the four, is the one missing.
    EXPECT_TRUE(boxes[1].error);
    EXPECT_FALSE(boxes[0].error || boxes[2].error || boxes[3].error);
    int mx = 0, my = 0;
    ASSERT_NO_FATAL_FAILURE(centreOf(windows(kMain).back(), &mx, &my));
    // The frame of the window manager counted as the room kept for it.
    EXPECT_NEAR(mx, boxes[0].cx, 10);
    EXPECT_NEAR(my, boxes[0].cy, 10);
    const std::string said = labelsShown("Error");
    // Two lines, which the probe reads as one text.
    EXPECT_NE(std::string::npos, said.find("The file " + domains + "lab/tools")) << said;
    EXPECT_NE(std::string::npos, said.find("does not exist.")) << said;
    EXPECT_TRUE(exists(domains + "lab/app"));
    // The confirmations top first, the last opened: each deletes its own copy.
    const struct Answer {
        const char* title;
        const char* goes;   // "": nothing
    } answers[] = {{"Delete Confirmation", "ops/tools"}, {"Delete Confirmation", "ops/app"}, {"Error", ""},
                   {"Delete Confirmation", "lab/app"}};
    for (const Answer& a : answers) {
        SCOPED_TRACE(std::string(a.title) + " " + a.goes);
        if (*a.goes) {
            const std::string files = labelsShown(a.title);
            EXPECT_NE(std::string::npos, ("\n" + files).find("\nFiles:\n")) << files;
            EXPECT_NE(std::string::npos, ("\n" + files).find("\nDelete\n")) << files;
        }
        if (windows("Delete Confirmation").size() == 1 && windows("Error").empty()) {
            EXPECT_EQ(domains + "lab/app", zrsadmin_test::textOf(*op_, "Delete Confirmation", {"ddLabelText"}, "text"));
        }
        ASSERT_TRUE(answerTop(a.title, XK_Return));
        if (*a.goes) {
            EXPECT_TRUE(qztest::eventually([&] { return !exists(domains + a.goes); }, 10000));
        }
    }
    EXPECT_TRUE(gone("Delete Confirmation"));
    EXPECT_TRUE(exists("/usr/QZ/security/C/Groups/lab"));
    EXPECT_TRUE(exists("/usr/QZ/security/C/Groups/ops"));
    EXPECT_TRUE(windows("ERROR").empty());
}

TEST_F(Dialogs, TheCopyDialogsTree) {
    start();
    selectLine("GroupSelList", 0);
    ASSERT_TRUE(click(kMain, {}, "copyGroupButton"));
    ASSERT_TRUE(shown("Copy Group Profile and Permissions"));
    EXPECT_TRUE(treeMatches("Copy Group Profile and Permissions", "copy_dialog.txt"));
    screenshot("zrsec_admin-copy");
}

// The user dialog's time fields on the real dialog: each arrow steps the
// hour of what the field shows, and OK checks each field in its turn, its
// bad value reported in a box titled with its caption and nothing saved.
TEST_F(Dialogs, TheTimeFieldsStepTheirHourAndCheckTheirValue) {
    start();
    ASSERT_TRUE(click(kMain, {}, "addUserButton"));
    ASSERT_TRUE(shown("Add User"));
    const struct {
        const char* field;
        const char* typed;
        const char* arrow;
        int presses;
        const char* shown;
    } steps[] = {
        {"start", "24:30", "arrowButtonUp", 1, "00:30"},
        {"start", "00:30", "arrowButtonDown", 1, "24:30"},
        {"end", "22:15", "arrowButtonUp", 2, "24:15"},
        {"end", "", "arrowButtonUp", 1, "01:00"},
        {"start", "03:45", "arrowButtonDown", 5, "23:45"},
    };
    for (const auto& c : steps) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed + " " + c.arrow);
        FoundWidget field;
        ASSERT_TRUE(op_->find("Add User", {}, c.field, &field));
        if (*c.typed) {
            ASSERT_TRUE(op_->typeInto(field, c.typed));
        } else {
            // Emptied as an operator does: all of it selected and deleted.
            ASSERT_TRUE(op_->typeInto(field, "x"));
            op_->key(XK_BackSpace);
        }
        for (int i = 0; i < c.presses; ++i)
            ASSERT_TRUE(click("Add User", {std::string(c.field) + "Arrows"}, c.arrow));
        std::string text;
        ASSERT_TRUE(qztest::eventually([&] { return op_->readText(field, &text) && text == c.shown; }, 10000))
            << text;
    }
    screenshot("zrsec_admin-time-fields");

    ASSERT_TRUE(op_->typeInto("Add User", {}, "user", "tina"));
    ASSERT_TRUE(op_->typeInto("Add User", {}, "group", "ops"));
    const struct {
        const char* start;
        const char* end;
        const char* box;   // the refusal's title
    } checks[] = {
        {"25:00", "23:00", "Invalid Start Time field"},
        {"06:00", "24:01", "Invalid End Time field"},
        {"24:30", "25:00", "Invalid Start Time field"},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(std::string(c.start) + "-" + c.end);
        ASSERT_TRUE(op_->typeInto("Add User", {}, "start", c.start));
        ASSERT_TRUE(op_->typeInto("Add User", {}, "end", c.end));
        ASSERT_TRUE(click("Add User", {}, "Ok"));
        ASSERT_TRUE(shown(c.box));
        screenshot("zrsec_admin-time-refused");
        ASSERT_TRUE(answerTop(c.box, XK_Return));
        EXPECT_FALSE(exists("/usr/QZ/security/C/Users/tina"));
        EXPECT_FALSE(windows("Add User").empty());
    }
}

}  // namespace
