// The map program on a stored map of its own: root -> A -> A1, A2; B. The
// map is built through the model beforehand, by a process that ends before
// the program starts; the operator then walks its submaps in the main
// window's view area with double clicks and clicks, as a person would, and
// the program's widget tree is read back over the X server at every step.
#include "station/qzw_station.h"

#include "FixtureMap.h"
#include "model/SymbolClass.h"

// After the test framework: Xlib's macros would clash with it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <functional>

#include "station/operator_input.h"
#include "station/widget_probe.h"

namespace {

using namespace qzwstation;

// Set only for the process that stores the map.
const char* const kBuildMap = "QZW_FIXTURE_BUILD_MAP";
const std::string kReport = "Initialization complete, opened map 'default' as Read-Write.\n";

std::string goldenPath(const std::string& step) {
    return std::string(MAPGUI_TEST_DIR) + "/golden/fixture_walk_" + step + ".txt";
}

using Names = std::vector<std::string>;

const std::string kHome = "Root";
const std::string kTreeTitle = "Navigation Tree";
// Widget classes whose places the dumps show: the strips' icons and the
// navigation tree's boxes.
const std::vector<std::string> kPlaced = {"Box"};

bool isMainShell(const RemoteShell& s) { return findWidget(s, {}, "mainWindowPaned") != nullptr; }

const RemoteShell* shellTitled(const std::vector<RemoteShell>& shells, const std::string& title) {
    for (const RemoteShell& s : shells)
        if (s.title == title) return &s;
    return nullptr;
}

// The view area's two strips in the toolkit's order: the ancestors', then
// the children's.
std::vector<const RemoteWidget*> strips(const RemoteShell& main) {
    std::vector<const RemoteWidget*> out;
    for (const RemoteWidget& w : main.widgets) {
        if (w.name == "boxHouse" && descendsFrom(main, w, {"reparenteableWidget", "boxScrolledW", "ClipWindow"}))
            out.push_back(&w);
    }
    return out;
}

Names stripNames(const RemoteShell& main, size_t which) {
    Names names;
    std::vector<const RemoteWidget*> s = strips(main);
    if (which >= s.size()) return {"<no strip>"};
    for (const RemoteWidget* icon : childrenOf(main, *s[which]))
        if (onScreen(*icon)) names.push_back(icon->name);
    return names;
}

struct Step {
    bool reached = false;
    std::vector<RemoteShell> shells;
    RemoteShell main;
    std::string dump;
    std::vector<Point> icons;   // the submap's symbols on the screen, row by row
};

class FixtureWalk : public Operator {
protected:
    void SetUp() override {
        Operator::SetUp();
        if (HasFatalFailure()) return;
        // The map database's stamp, which a map must carry to be opened: set
        // before the map is made, as a program that ran before left it.
        const QZwFieldId stamp = QZwDbFieldNameToFieldId("mapdbTimeStamp");
        ASSERT_NE(0u, stamp);
        const QZwObjectId registry = QZwDbCreateObjectBySelectionName("mapdb");
        ASSERT_NE(0u, registry);
        ASSERT_EQ(0, QZwDbSetFieldIntegerValue(registry, stamp, 1));
        std::string entryText = "default " + hostName();
        QZwListFieldEntry entry{};
        entry.un.string_val = &entryText[0];
        QZwListFieldValue entries{1, &entry};
        QZwFieldValue value{};
        value.is_list = 1;
        value.field_type = qzwStringField;
        value.un.list_val = &entries;
        ASSERT_EQ(0, QZwDbSetFieldValue(registry, QZwDbFieldNameToFieldId("mapdbList"), &value))
            << QZwErrorMsg(QZwError());
        // The map, stored the way a program that made it leaves it.
        fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv(kBuildMap, "1", 1);
            execl("/proc/self/exe", "/proc/self/exe", "--gtest_also_run_disabled_tests",
                  "--gtest_filter=FixtureMapStore.DISABLED_StoresTheMap", static_cast<char*>(nullptr));
            _exit(127);
        }
        const int status = qztest::waitExit(pid, 120000);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the map's builder: status " << status;
    }

    void TearDown() override {
        if (input_ != nullptr) XCloseDisplay(input_);
        input_ = nullptr;
        probe_.reset();
        Operator::TearDown();
    }

    ::testing::AssertionResult startProgram() {
        ::testing::AssertionResult started = startAndLogIn({}, "alice,ops", kPassword);
        if (!started) return started;
        if (!errEventually(kReport)) return ::testing::AssertionFailure() << "no report in\n" << err();
        probe_.reset(new WidgetProbe(xvfb_.display()));
        input_ = XOpenDisplay(xvfb_.display().c_str());
        if (!probe_->ok() || input_ == nullptr) return ::testing::AssertionFailure() << "no display";
        // The drawing is read from the screen: the product information
        // window covers the holding area until its time is up.
        const bool gone = qztest::eventually(
            [&] {
                const std::vector<RemoteShell> all = shells();
                return std::none_of(all.begin(), all.end(),
                                    [](const RemoteShell& r) { return r.title == "COPYRIGHT INFORMATION"; });
            },
            60000);
        if (!gone) return ::testing::AssertionFailure() << "the product information window stays";
        return ::testing::AssertionSuccess();
    }

    std::vector<RemoteShell> shells() { return probe_->viewableShells(); }

    // What the operator sees once the main window shows the node: its shell
    // titled with the node's name, the ancestors' strip as given, and the
    // program settled (two reads alike, the drawing's symbols too). The dump
    // leaves the product information window out: it goes when its time is up.
    Step waitFor(const std::string& step, const std::string& node, const Names& ancestors,
                 const std::function<void()>& act) {
        if (act) act();
        Step s;
        std::string previous;
        s.reached = qztest::eventually(
            [&] {
                s.shells = shells();
                s.shells.erase(std::remove_if(s.shells.begin(), s.shells.end(),
                                              [](const RemoteShell& r) { return r.title == "COPYRIGHT INFORMATION"; }),
                               s.shells.end());
                s.dump = describeShells(s.shells, kPlaced);
                const RemoteShell* main = nullptr;
                for (const RemoteShell& r : s.shells)
                    if (isMainShell(r)) main = &r;
                if (main == nullptr || main->title != node || stripNames(*main, 0) != ancestors) return false;
                const RemoteWidget* map = findWidget(*main, {"ViewNode", "frame", "mapSW"}, "map");
                if (map == nullptr) return false;
                // The drawing is read from the screen: no other shell (the
                // tree's, with no window manager to place it) may cover it.
                XRaiseWindow(input_, main->window);
                XSync(input_, False);
                s.main = *main;
                const std::vector<Point> icons = symbolsIn(*map);
                const bool settled = s.dump == previous && icons == s.icons;
                previous = s.dump;
                s.icons = icons;
                return settled;
            },
            30000);
        EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/fixture-walk-" + step + ".png"));
        if (s.reached) {
            EXPECT_EQ(node, s.main.title);
            EXPECT_TRUE(qzgui::matchesGolden(goldenPath(step), s.dump)) << step;
        }
        return s;
    }

    // A double click on a submap's symbol, or a click on a strip's icon.
    Step walk(const std::string& step, Point at, bool twice, const std::string& node, const Names& ancestors) {
        if (at.x < 0) {
            ADD_FAILURE() << step << ": nothing to click";
            return Step{};
        }
        return waitFor(step, node, ancestors, [&] { press(at, twice ? 2 : 1); });
    }

    // The centre of a strip's icon of that name.
    Point iconCentre(const Step& s, size_t strip, const std::string& name) {
        std::vector<const RemoteWidget*> all = strips(s.main);
        if (strip >= all.size()) return {};
        for (const RemoteWidget* icon : childrenOf(s.main, *all[strip]))
            if (icon->name == name && onScreen(*icon)) return {icon->x + icon->width / 2, icon->y + icon->height / 2};
        return {};
    }

    // The symbols a submap's drawing shows: patches of the normal status's
    // colour, in rows from the top, each row from the left.
    std::vector<Point> symbolsIn(const RemoteWidget& map) { return colourPatches(input_, map, "green"); }

    void press(Point at, int times) {
        XTestFakeMotionEvent(input_, DefaultScreen(input_), at.x, at.y, 0);
        for (int i = 0; i < times; ++i) {
            XTestFakeButtonEvent(input_, 1, True, 0);
            XTestFakeButtonEvent(input_, 1, False, 0);
        }
        XFlush(input_);
    }

    std::unique_ptr<WidgetProbe> probe_;
    Display* input_ = nullptr;
};

TEST_F(FixtureWalk, DoubleClicksWalkTheSubmapsInTheMainWindowAndTheTreeFollows) {
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(qztest::eventually([&] { return tracedBy(program_->pid()).size() >= 16; }, 30000));

    // The home submap.
    Step home = waitFor("home", kHome, {}, nullptr);
    ASSERT_TRUE(home.reached) << home.dump;
    ASSERT_EQ(2u, home.icons.size()) << "A and B, in the holding area";

    Step a = walk("A", home.icons[0], true, "A", {kHome});
    ASSERT_TRUE(a.reached) << a.dump;
    ASSERT_EQ(2u, a.icons.size()) << "A1 and A2";

    Step a1 = walk("A1", a.icons[0], true, "A1", {kHome, "A"});
    ASSERT_TRUE(a1.reached) << a1.dump;

    // Up to A through its icon in the ancestors' strip, then down to A2.
    Step upFromA1 = walk("up-from-A1", iconCentre(a1, 0, "A"), false, "A", {kHome});
    ASSERT_TRUE(upFromA1.reached) << upFromA1.dump;
    ASSERT_EQ(2u, upFromA1.icons.size());
    Step a2 = walk("A2", upFromA1.icons[1], true, "A2", {kHome, "A"});
    ASSERT_TRUE(a2.reached) << a2.dump;

    Step back = walk("back-on-A", iconCentre(a2, 0, "A"), false, "A", {kHome});
    ASSERT_TRUE(back.reached) << back.dump;
    // Every child of A has a node now: both are in the children's strip.
    EXPECT_EQ((Names{"A1", "A2"}), stripNames(back.main, 1));
    // No other main window opened on the way.
    EXPECT_EQ(1, std::count_if(back.shells.begin(), back.shells.end(),
                               [](const RemoteShell& s) { return isMainShell(s); }))
        << back.dump;

    // The navigation tree: root, A, and A's two children, one level apart,
    // each parent over the middle of its children, the whole centred.
    const RemoteShell* tree = shellTitled(back.shells, kTreeTitle);
    ASSERT_NE(nullptr, tree) << back.dump;
    const RemoteWidget* drawing = findWidget(*tree, {"scrolledW", "ClipWindow"}, "drawingTree");
    ASSERT_NE(nullptr, drawing) << back.dump;
    std::vector<const RemoteWidget*> boxes;
    for (const RemoteWidget* c : childrenOf(*tree, *drawing))
        if (c->name == "boxTool") boxes.push_back(c);
    ASSERT_EQ(4u, boxes.size()) << back.dump;
    std::sort(boxes.begin(), boxes.end(), [](const RemoteWidget* l, const RemoteWidget* r) {
        return l->y != r->y ? l->y < r->y : l->x < r->x;
    });
    auto x = [&](int i) { return boxes[static_cast<size_t>(i)]->x - drawing->x; };
    auto y = [&](int i) { return boxes[static_cast<size_t>(i)]->y - drawing->y; };
    EXPECT_EQ(10, y(0)) << "the root";
    const int level = y(1) - y(0);
    EXPECT_GT(level, boxes[0]->height);
    EXPECT_EQ(y(1) + level, y(2));
    EXPECT_EQ(y(2), y(3));
    EXPECT_EQ(x(0), x(1)) << "a lone child under its parent";
    EXPECT_EQ(x(1), (x(2) + x(3)) / 2) << "a parent over the middle of its children";
    EXPECT_LT(x(2) + boxes[2]->width, x(3)) << "siblings apart";
    const int right = x(3) + boxes[3]->width;
    EXPECT_LE(std::abs(x(2) - (drawing->width - right)), 1) << "centred: " << back.dump;
}

// Run only by the fixture above, in a process of its own.
TEST(FixtureMapStore, DISABLED_StoresTheMap) {
    ASSERT_NE(nullptr, getenv(kBuildMap)) << "run by the walk's set-up only";
    ASSERT_EQ(0, QZwDbInit()) << QZwErrorMsg(QZwError());
    setenv("LANG", "C", 1);
    fixturemap::FixtureMap m;
    // A type of the shipped symbol files, which the program registers.
    SymbolClass cards("Cards", nullptr);
    SymbolType ip("IP", &cards, 0, 0);
    m.iconType = &ip;
    ASSERT_NO_FATAL_FAILURE(m.build("default"));
    // What the program's own creation of a map sets besides the root.
    m.map->setLayoutOn();
    m.map->setUserPlaneShown();
    ASSERT_EQ(0, m.map->homeSubmap(m.root, false));
    m.map->writeAllAndClose();
    ASSERT_EQ(nullptr, m.map->record_);
    m.destroy();
}

}  // namespace
