// filtered under the window manager on a 1024x768 screen, as the operator
// meets it: the get-filter dialog's File List lists the directory's filter
// files and opens the chosen one, Display shows a 200-character line whole
// inside its window, and a file with a broken rule opens with a warning that
// names the rule's line while the good rules still list, as it does over a
// broken rule opened by its name. Screenshots of each window are kept.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "filtered_fixture.h"
#include "qzguitest_geometry.h"
#include "qzguitest_placed.h"

namespace {

using namespace filteredtest;

const int kScreenW = 1024;
const int kScreenH = 768;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

std::string show(const Rect& r) {
    return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y);
}

struct FilesShown : Filtered {
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::sized(kScreenW, kScreenH); }
    void SetUp() override {
        Filtered::SetUp();
        // The display at the size the program gives it, not widened.
        qztest::writeFile(kResources, "*XmList.doubleClickInterval: 1\n");
        ASSERT_TRUE(wm_.start(server().display(), QZ_SOURCE_DIR "/tools/openbox/rc.xml")) << wm_.error();
    }
    void TearDown() override {
        Filtered::TearDown();
        wm_.stop();
    }
    Rect shellRect(const std::string& title) {
        Rect r;
        const bool found = qztest::eventually(
            [&] {
                for (const qzwstation::RemoteShell& s : hands_->shells())
                    if (s.title == title && !s.widgets.empty()) {
                        r = {s.widgets[0].x, s.widgets[0].y, s.widgets[0].width, s.widgets[0].height};
                        return true;
                    }
                return false;
            },
            20000);
        EXPECT_TRUE(found) << "no shell " << title;
        return r;
    }
    Rect widgetRect(const std::string& title, const std::string& name) {
        FoundWidget w;
        EXPECT_TRUE(hands_->find(title, {}, name, &w)) << title << " " << name;
        return {w.widget.x, w.widget.y, w.widget.width, w.widget.height};
    }
    // Wholly on the screen, and over its parent when it has one: its centre
    // inside the parent's window.
    void placed(const std::string& title, const std::string& parent = "") {
        const Rect r = shellRect(title);
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= kScreenW && r.y + r.h <= kScreenH)
            << title << " at " << show(r) << " leaves the screen";
        if (parent.empty()) return;
        const Rect p = shellRect(parent);
        const int cx = r.x + r.w / 2, cy = r.y + r.h / 2;
        EXPECT_TRUE(cx >= p.x && cx < p.x + p.w && cy >= p.y && cy < p.y + p.h)
            << title << " at " << show(r) << " is not over " << parent << " at " << show(p);
    }
    // Under the window manager the keyboard comes to a window a while after
    // the click that chose it: keys wait for it.
    bool focusedIn(const std::string& title) {
        Display* dpy = hands_->display();
        return qztest::eventually(
            [&] {
                Window shell = 0;
                for (const qzwstation::RemoteShell& s : hands_->shells())
                    if (s.title == title) shell = s.window;
                Window focus = 0;
                int revert = 0;
                XGetInputFocus(dpy, &focus, &revert);
                while (focus != 0 && focus != PointerRoot && shell != 0) {
                    if (focus == shell) return true;
                    Window root = 0, parent = 0, *children = nullptr;
                    unsigned int n = 0;
                    if (!XQueryTree(dpy, focus, &root, &parent, &children, &n)) return false;
                    if (children) XFree(children);
                    if (parent == root) return false;
                    focus = parent;
                }
                return false;
            },
            20000);
    }
    // The line of a list (from 0): a click on its first line, then the arrow
    // key, as the operator moves down it.
    void pick(const std::string& title, const std::string& listName, int index) {
        FoundWidget l;
        ASSERT_TRUE(hands_->find(title, {}, listName, &l)) << listName;
        hands_->click({l.widget.x + 30, l.widget.y + 8});
        ASSERT_TRUE(focusedIn(title)) << title;
        for (int i = 0; i < index; ++i) hands_->key(XK_Down);
    }
    void shot(const std::string& name) { EXPECT_FALSE(screenshot("filtered-" + name).empty()) << name; }

    // The rows of dark pixels inside r (its frame and margins left out)
    // grouped into lines of text: each line's leftmost and rightmost ink.
    struct Ink {
        int top, bottom, left, right;
    };
    std::vector<Ink> inkLines(const Rect& r) {
        const int inset = 6;
        Display* dpy = hands_->display();
        XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), r.x + inset, r.y + inset,
                                  static_cast<unsigned>(r.w - 2 * inset), static_cast<unsigned>(r.h - 2 * inset),
                                  AllPlanes, ZPixmap);
        std::vector<Ink> lines;
        if (!image) {
            ADD_FAILURE() << "no image of " << show(r);
            return lines;
        }
        bool inLine = false;
        for (int y = 0; y < r.h - 2 * inset; ++y) {
            int left = -1, right = -1;
            for (int x = 0; x < r.w - 2 * inset; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                int grey = static_cast<int>(((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)) / 3;
                if (grey < 80) {
                    if (left < 0) left = x;
                    right = x;
                }
            }
            if (left < 0) {
                inLine = false;
                continue;
            }
            if (!inLine) lines.push_back({y, y, left, right});
            Ink& l = lines.back();
            l.bottom = y;
            l.left = std::min(l.left, left);
            l.right = std::max(l.right, right);
            inLine = true;
        }
        XDestroyImage(image);
        return lines;
    }

    qzgui::WindowManager wm_;
};

TEST_F(FilesShown, TheGetFilterFileListListsTheDirectoryAndOpensTheChosenFile) {
    const std::string current = dir_ + "/a.filters";
    const std::string chosen = dir_ + "/b.filters";
    qztest::writeFile(current, rule("here", "", "PRESENT=SNMP_TRAP"));
    qztest::writeFile(chosen, rule("nodeDown", "down", "(IP_ADDR=10.1.2.3)") +
                                  rule("nodeUp", "up", "(IP_ADDR=10.1.2.4) || (IP_ADDR=10.1.2.5)"));
    start({"-f", current});
    ASSERT_TRUE(shown(kMain));
    placed(kMain);
    shot("main");
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "AddCompoundButton"));
    ASSERT_TRUE(shown("Compound Filter Editor"));
    ASSERT_TRUE(hands_->clickWidget("Compound Filter Editor", {}, "getButton"));
    ASSERT_TRUE(shown("Get Filter Dialog"));
    placed("Get Filter Dialog", "Compound Filter Editor");
    shot("get-filter");
    EXPECT_EQ(read("Get Filter Dialog", "getfiletext"), current);

    // File List... opens the file selection in the listed file's
    // directory; its files are the directory's: the first is the listed
    // file, the next the other one, which the operator takes.
    ASSERT_TRUE(hands_->clickWidget("Get Filter Dialog", {}, "getfilelistButton"));
    ASSERT_TRUE(shown("File Selection"));
    placed("File Selection");
    shot("get-filter-file-selection");
    EXPECT_EQ(read("File Selection", "FilterText"), dir_ + "/*");
    FoundWidget files;
    ASSERT_TRUE(hands_->find("File Selection", {}, "ItemsList", &files));
    hands_->click({files.widget.x + 20, files.widget.y + 8});
    EXPECT_EQ(read("File Selection", "Text"), current);
    // The next line down, a text line's height or so further.
    bool picked = false;
    for (int dy = 14; dy <= 40 && !picked; dy += 3) {
        hands_->click({files.widget.x + 20, files.widget.y + 8 + dy});
        picked = read("File Selection", "Text") == chosen;
    }
    EXPECT_TRUE(picked) << "no line of the file list holds " << chosen;
    // Return takes the file, as OK does.
    ASSERT_TRUE(hands_->typeInto("File Selection", {}, "Text", "\n"));
    ASSERT_TRUE(gone("File Selection"));
    EXPECT_TRUE(qztest::eventually([&] { return read("Get Filter Dialog", "getfiletext") == chosen; }, 20000));

    // Its rules are listed: Display of the second, then OK of the first
    // brings its reference into the expression.
    pick("Get Filter Dialog", "getlist", 1);
    ASSERT_TRUE(hands_->clickWidget("Get Filter Dialog", {}, "displayButton"));
    ASSERT_TRUE(shown("Filter Display"));
    placed("Filter Display", "Get Filter Dialog");
    EXPECT_EQ(read("Filter Display", "filtertext"), "nodeUp");
    ASSERT_TRUE(hands_->clickWidget("Filter Display", {}, "okButton"));
    ASSERT_TRUE(gone("Filter Display"));
    pick("Get Filter Dialog", "getlist", 0);
    ASSERT_TRUE(hands_->clickWidget("Get Filter Dialog", {}, "okButton"));
    ASSERT_TRUE(gone("Get Filter Dialog"));
    EXPECT_EQ(read("Compound Filter Editor", "scrolledtext"), "(FilterName=nodeDown && FilterFile=" + chosen + ")");

    // A file chosen that cannot be listed keeps the dialog's file.
    ASSERT_TRUE(hands_->clickWidget("Compound Filter Editor", {}, "getButton"));
    ASSERT_TRUE(shown("Get Filter Dialog"));
    ASSERT_TRUE(hands_->clickWidget("Get Filter Dialog", {}, "getfilelistButton"));
    choose(dir_);
    ASSERT_TRUE(shown("API Error"));
    ok("API Error");
    EXPECT_EQ(read("Get Filter Dialog", "getfiletext"), chosen);
}

// 200 characters without a blank: wider than any window on the screen, so
// shown whole only when the display wraps it; every line of it inside the
// text, the text inside its window, the window on the screen.
TEST_F(FilesShown, DisplayWrapsA200CharacterLineInsideItsWindow) {
    const std::string file = dir_ + "/wide.filters";
    const std::string name(20, 'm');
    const std::string content = "(IP_ADDR=" + std::string(190, 'm') + ")";
    ASSERT_EQ(content.size(), 200u);
    qztest::writeFile(file, rule(name, "", content));
    start({"-f", file});
    ASSERT_TRUE(shown(kMain));
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "displayButton"));
    ASSERT_TRUE(shown("Filter Display"));
    placed("Filter Display", kMain);
    EXPECT_EQ(read("Filter Display", "displaytext"), content);
    // The selection read leaves the text selected: a click ends it.
    const Rect text = widgetRect("Filter Display", "displaytext");
    hands_->click({text.x + text.w / 2, text.y + text.h - 8});
    shot("display-wrapped");
    const Rect shell = shellRect("Filter Display");
    EXPECT_TRUE(text.x >= shell.x && text.y >= shell.y && text.x + text.w <= shell.x + shell.w &&
                text.y + text.h <= shell.y + shell.h)
        << "text " << show(text) << " runs past its window " << show(shell);

    // The character width, from the name's 20 letters.
    const std::vector<Ink> nameInk = inkLines(widgetRect("Filter Display", "filtertext"));
    // The widest band is the name; the insertion cursor's ends stand
    // above and below it.
    ASSERT_FALSE(nameInk.empty());
    int nameSpan = 0;
    for (const Ink& l : nameInk) nameSpan = std::max(nameSpan, l.right - l.left + 1);
    const int charW = (nameSpan + 10) / 20;
    ASSERT_GT(charW, 3);
    ASSERT_GT(200 * charW, text.w) << "the line would fit unwrapped";

    std::vector<Ink> lines;
    for (const Ink& l : inkLines(text))
        if (l.right - l.left + 1 > 2 * charW) lines.push_back(l);
    int shownWidth = 0;
    for (const Ink& l : lines) shownWidth += l.right - l.left + 1;
    EXPECT_GE(lines.size(), static_cast<size_t>((200 * charW + text.w - 1) / text.w));
    // Each line's last character is inked short of its cell: at most one
    // character's width lost per line.
    EXPECT_GE(shownWidth, 200 * charW - charW * static_cast<int>(lines.size()))
        << lines.size() << " lines, " << shownWidth << " pixels of " << 200 * charW;
}

// A rule that does not parse amid good ones: the file opens with a warning
// naming that rule's line, the rule is not listed, the others are.
TEST_F(FilesShown, ABrokenRuleIsNamedByItsLineAndTheGoodRulesStillList) {
    const std::string file = dir_ + "/broken.filters";
    qztest::writeFile(file, rule("first", "", "PRESENT=SNMP_TRAP") + rule("second", "", "(IP_ADDR=10.1.2.3)") +
                                rule("broken", "", "(IP_ADDR=10.1.2.4") + rule("after", "", "(IP_ADDR=gw1)"));
    start({"-f", file});
    ASSERT_TRUE(shown("Filter File Warning"));
    placed("Filter File Warning", kMain);
    shot("file-warning");
    const std::string problems = read("Filter File Warning", "problems");
    EXPECT_NE(problems.find("line 9: rule broken"), std::string::npos) << problems;
    ok("Filter File Warning");
    ASSERT_TRUE(gone("Filter File Warning"));
    EXPECT_EQ(displayed(), "first|PRESENT=SNMP_TRAP");
    pick(kMain, "Filter List", 1);
    EXPECT_EQ(displayed(), "second|(IP_ADDR=10.1.2.3)");
    pick(kMain, "Filter List", 2);
    EXPECT_EQ(displayed(), "after|(IP_ADDR=gw1)");
    // The list ends there: the broken rule is not a line of it.
    pick(kMain, "Filter List", 3);
    EXPECT_EQ(displayed(), "after|(IP_ADDR=gw1)");

    // Switched to again from the file field, the file warns again.
    ASSERT_TRUE(hands_->typeInto(kMain, {}, "filetext", "\n"));
    ASSERT_TRUE(shown("Filter File Warning"));
    ok("Filter File Warning");

    // The get-filter dialog lists it alike, the warning over that dialog.
    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "AddCompoundButton"));
    ASSERT_TRUE(shown("Compound Filter Editor"));
    ASSERT_TRUE(hands_->clickWidget("Compound Filter Editor", {}, "getButton"));
    ASSERT_TRUE(shown("Get Filter Dialog"));
    ASSERT_TRUE(shown("Filter File Warning"));
    placed("Filter File Warning", "Get Filter Dialog");
    ok("Filter File Warning");
    pick("Get Filter Dialog", "getlist", 3);
    ASSERT_TRUE(hands_->clickWidget("Get Filter Dialog", {}, "okButton"));
    ASSERT_TRUE(gone("Get Filter Dialog"));
    EXPECT_EQ(read("Compound Filter Editor", "scrolledtext"), "(FilterName=after && FilterFile=" + file + ")");
}

// Started from the map whose window stands at the screen's corner, as make
// run puts it, the main window stands below the map's title and menu bar,
// made shorter where it is taller than the room there.
TEST_F(FilesShown, StartedFromTheMapAtTheCornerTheMainWindowStandsBelowTheMapsBars) {
    const std::string file = dir_ + "/a.filters";
    qztest::writeFile(file, rule("here", "", "PRESENT=SNMP_TRAP"));
    Display* dpy = hands_->display();
    qzgui::MapStandIn map = qzgui::openMapStandIn(dpy, 0, 0, 640, 400);
    std::vector<std::string> e = env();
    e.push_back(map.env());
    pid_ = qztest::startProgram({qztest::binPath("filtered"), "-f", file}, e);
    ASSERT_GT(pid_, 0);
    EXPECT_EQ(qzgui::belowHeadFaults(dpy, kMain, "Network Map", kScreenW, kScreenH), std::vector<std::string>{});
    shot("below-map-bars");
    map.close(dpy);
}

// Started from the map program (which hands on its connection window), the
// main window opens over the map's window rather than at the screen's
// corner, and the compound editor over the main window, the get-filter
// dialog over the compound editor: each centred over its window, a transient
// of it, wholly on the screen. Alone, the main window opens mid-screen.
TEST_F(FilesShown, StartedFromTheMapEachWindowOpensOverTheWindowItBelongsTo) {
    const std::string file = dir_ + "/a.filters";
    qztest::writeFile(file, rule("here", "", "PRESENT=SNMP_TRAP"));
    Display* dpy = hands_->display();
    {
        SCOPED_TRACE("alone");
        start({"-f", file});
        EXPECT_EQ(qzgui::centredFaults(dpy, kMain), std::vector<std::string>{});
        shot("alone");
        qztest::stopProgram(pid_, 15, 3000);
        pid_ = -1;
        ASSERT_TRUE(qztest::eventually([&] { return titles().empty(); }, 20000));
    }
    qzgui::MapStandIn map = qzgui::openMapStandIn(dpy, 0, 0, 900, 640);
    std::vector<std::string> e = env();
    e.push_back(map.env());
    pid_ = qztest::startProgram({qztest::binPath("filtered"), "-f", file}, e);
    ASSERT_GT(pid_, 0);
    EXPECT_EQ(qzgui::placedOverFaults(dpy, kMain, "Network Map", false), std::vector<std::string>{});
    shot("over-map");
    const std::vector<qzgui::DialogStep> steps = {
        {"compound", [&] { return hands_->clickWidget(kMain, {}, "AddCompoundButton"); }, "Compound Filter Editor",
         kMain},
        {"get-filter", [&] { return hands_->clickWidget("Compound Filter Editor", {}, "getButton"); },
         "Get Filter Dialog", "Compound Filter Editor"},
    };
    const auto shotOf = [&](const std::string& what) { shot("placed-" + what); };
    EXPECT_EQ(qzgui::dialogStepFaults(dpy, steps, shotOf), std::vector<std::string>{});
    EXPECT_EQ(qzgui::placementFaults(qzgui::topLevelWindows(dpy)), std::vector<std::string>{});
    map.close(dpy);
}

// The simple editor, the tallest of the filter editor's windows, opens over
// the main window wholly on the 1024x768 screen, its OK row in view.
TEST_F(FilesShown, TheSimpleEditorOpensOverTheMainWindowWhollyOnTheScreen) {
    const std::string file = dir_ + "/a.filters";
    qztest::writeFile(file, rule("here", "", "PRESENT=SNMP_TRAP"));
    start({"-f", file});
    Display* dpy = hands_->display();
    const std::vector<qzgui::DialogStep> steps = {
        {"simple", [&] { return hands_->clickWidget(kMain, {}, "AddSimpleButton"); }, "Simple Filter Editor", kMain},
    };
    const auto shotOf = [&](const std::string& what) { shot("placed-" + what); };
    EXPECT_EQ(qzgui::dialogStepFaults(dpy, steps, shotOf), std::vector<std::string>{});
    FoundWidget ok;
    ASSERT_TRUE(hands_->find("Simple Filter Editor", {}, "okButton", &ok));
    EXPECT_LE(ok.widget.y + ok.widget.height, kScreenH) << "the OK row is cut";
    EXPECT_EQ(qzgui::placementFaults(qzgui::topLevelWindows(dpy)), std::vector<std::string>{});
}

}  // namespace

// Started for one rule by its name, filtered shows the rule though the
// list would leave it out, so the warning comes up over it naming the
// rule's own lines; a rule that reads whole, in the same file, opens
// without one.
struct OneRule {
    const char* name;
    std::vector<std::string> args;
    const char* problem;  // the line the warning names; null for no warning
    const char* shownIn;  // the widget that holds the rule's name
};

const OneRule kOneRule[] = {
    {"display-broken", {"-r", "broken"}, "line 9: rule broken", "filtertext"},
    {"edit-broken", {"-e", "-r", "broken"}, "line 9: rule broken", "compoundname"},
    {"display-good", {"-r", "second"}, nullptr, "filtertext"},
};

TEST_F(FilesShown, ARuleOpenedByItsNameThatDoesNotParseIsNamedByItsLine) {
    const std::string file = dir_ + "/broken.filters";
    qztest::writeFile(file, rule("first", "", "PRESENT=SNMP_TRAP") + rule("second", "", "(IP_ADDR=10.1.2.3)") +
                                rule("broken", "", "(IP_ADDR=10.1.2.4") + rule("after", "", "(IP_ADDR=gw1)"));
    for (const OneRule& c : kOneRule) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-f", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        start(args);
        ASSERT_TRUE(shown(kMain));
        if (c.problem) {
            ASSERT_TRUE(shown("Filter File Warning"));
            placed("Filter File Warning", kMain);
            shot("one-rule-" + std::string(c.name));
            const std::string problems = read("Filter File Warning", "problems");
            EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
            // Only the rule's own lines: the file's other rules read whole.
            EXPECT_EQ(std::count(problems.begin(), problems.end(), '\n'), 1) << problems;
            ok("Filter File Warning");
        } else {
            // The window is up and answering, so the loop has passed where
            // a warning would have been made; the window manager is given
            // a while to show one that was.
            EXPECT_EQ(read(kMain, c.shownIn), c.args.back());
            EXPECT_FALSE(shown("Filter File Warning", 3000));
        }
        // What the operator asked for is there behind it.
        EXPECT_EQ(read(kMain, c.shownIn), c.args.back());
        qztest::stopProgram(pid_, 15, 20000);
        pid_ = -1;
        ASSERT_TRUE(gone(kMain));
    }
}
