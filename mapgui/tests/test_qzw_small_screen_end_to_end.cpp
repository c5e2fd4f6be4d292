// The map program on the smallest screen an operator has, 1024 x 768 (its
// start-up windows also on make run's 1280 x 1024), under
// the station's window manager: the windows a step needs stand where the
// operator can use them, read back as the window manager framed them and
// kept as screenshots beside the test's results.
#include "menus_stage.h"
#include "qzguitest_geometry.h"
#include "WindowPlace.h"

#include <X11/Xatom.h>
#include <algorithm>
#include <set>
#include <X11/Xutil.h>

namespace {

using namespace menustage;

const std::string kHome = "Root";
const std::string kPalette = "Add Object : Palette";
constexpr int kScreenWidth = 1024, kScreenHeight = 768;

qzgui::Box boxOf(const qzgui::TopLevel& t) { return {t.x, t.y, t.width, t.height}; }
qzgui::Box boxOf(const RemoteWidget& w) { return {w.x, w.y, w.width, w.height}; }
qzgui::Box boxOf(const SeenBox& b) { return {b.x, b.y, b.width, b.height}; }

std::string describe(const qzgui::Box& b) {
    return std::to_string(b.width) + "x" + std::to_string(b.height) + "+" + std::to_string(b.x) + "+" +
           std::to_string(b.y);
}

class SmallScreen : public MenuStation {
protected:
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::managed(kScreenWidth, kScreenHeight); }

    void shot(const std::string& step) {
        EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/small-screen-" + step + ".png"));
    }

    // The framed window of that title once the window manager has placed it
    // and it holds still.
    ::testing::AssertionResult framed(const std::string& title, qzgui::TopLevel* out) {
        qzgui::Box before{-1, -1, -1, -1};
        const bool still = qztest::eventually(
            [&] {
                for (const qzgui::TopLevel& t : qzgui::topLevelWindows(input_))
                    if (t.title == title) {
                        const bool same = boxOf(t) == before;
                        before = boxOf(t);
                        *out = t;
                        return same;
                    }
                return false;
            },
            30000);
        if (still) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no settled window \"" << title << "\"";
    }
};

// The palette's types are dragged onto the submap: it stands beside the
// window it was opened from, on the screen, and leaves the drawing free.
TEST_F(SmallScreen, TheAddObjectPaletteLeavesTheSubmapItIsDroppedOntoFree) {
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("Edit"), menuItemName("Add Object...")}));
    FoundWidget types;
    ASSERT_TRUE(hands_->find(kPalette, {}, "subClasses", &types, 30000)) << describeShells(shells(), {});
    qzgui::TopLevel palette, home;
    ASSERT_TRUE(framed(kPalette, &palette));
    ASSERT_TRUE(framed(kHome, &home));
    FoundWidget drawing;
    ASSERT_TRUE(hands_->submapDrawing(kHome, &drawing));
    shot("palette");

    const qzgui::Box over = qzgui::intersect(boxOf(palette), boxOf(drawing.widget));
    EXPECT_TRUE(over.width <= 0 || over.height <= 0)
        << "the palette " << describe(boxOf(palette)) << " covers " << describe(over) << " of the drawing "
        << describe(boxOf(drawing.widget));
    EXPECT_GE(palette.x, 0);
    EXPECT_GE(palette.y, 0);
    EXPECT_LE(palette.x + palette.width, kScreenWidth) << describe(boxOf(palette));
    EXPECT_LE(palette.y + palette.height, kScreenHeight) << describe(boxOf(palette));
    // Beside its window: next to it, not somewhere across the screen.
    const qzgui::Box touching = qzgui::intersect({home.x - 40, home.y - 40, home.width + 80, home.height + 80},
                                                 boxOf(palette));
    EXPECT_TRUE(touching.width > 0 && touching.height > 0)
        << "the palette " << describe(boxOf(palette)) << " is far from its window " << describe(boxOf(home));
    // The drop that follows reaches the submap the operator sees.
    ASSERT_TRUE(hands_->pickPaletteClass(1));
    inputTaken();
    ASSERT_TRUE(hands_->dragPaletteType(0, kHome, {drawing.widget.width / 2, drawing.widget.height / 2}));
    FoundWidget add;
    EXPECT_TRUE(hands_->find("Add Object", {}, "set_attr", &add, 30000)) << describeShells(shells(), {});
    shot("dropped");
}

}  // namespace

namespace {

const std::string kNavigation = "Navigation Tree";
const std::string kFailing = "LAN 1 Failing Resources";

// Whether a label's box reaches an edge of the drawing it is drawn on: its
// white ground running into the left or the right column is a label cut
// short (the whole one has the drawing's ground on both sides of its box).
bool labelReachesAnEdge(Display* dpy, const RemoteWidget& drawing, std::string* why) {
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), drawing.x, drawing.y, unsigned(drawing.width),
                              unsigned(drawing.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        *why = "no image of the drawing";
        return true;
    }
    bool reaches = false;
    for (int y = 0; y < drawing.height && !reaches; ++y)
        for (int x : {0, drawing.width - 1})
            if ((XGetPixel(image, x, y) & 0xffffff) == 0xffffff) {
                *why = "white at (" + std::to_string(x) + ", " + std::to_string(y) + ") of the " +
                       std::to_string(drawing.width) + "x" + std::to_string(drawing.height) + " drawing";
                reaches = true;
            }
    XDestroyImage(image);
    return reaches;
}

// A second window of a submap of its own makes the navigation tree show
// the strip of its roots: each button's label is read whole.
TEST_F(SmallScreen, TheNavigationStripShowsEachRootsNameWhole) {
    registerApps({"e2e_builder.reg"}, {"builder"});
    ASSERT_TRUE(startProgram());
    MapApp builder("builder");
    ASSERT_TRUE(builder.waitFor("ready")) << builder.dump();
    ASSERT_EQ("rc=0 err=0", builder.step("submap " + kFailing));
    // The strip's button of the new root, its drawing, once it holds still.
    RemoteWidget drawing;
    Window navigation = 0;
    std::string before;
    const bool still = qztest::eventually(
        [&] {
            for (const RemoteShell& s : shells())
                if (s.title == kNavigation)
                    for (const RemoteWidget& w : s.widgets)
                        if (w.name == kFailing && w.widgetClass == "Box" && onScreen(w))
                            for (const RemoteWidget* c : childrenOf(s, w))
                                if (c->widgetClass == "Map" && onScreen(*c)) {
                                    const std::string now = describe(boxOf(w)) + " " + describe(boxOf(*c));
                                    const bool same = now == before;
                                    before = now;
                                    drawing = *c;
                                    navigation = s.window;
                                    return same;
                                }
            return false;
        },
        30000);
    ASSERT_TRUE(still) << "no button of " << kFailing << " in the strip\n" << describeShells(shells(), {});
    XRaiseWindow(input_, navigation);
    XSync(input_, False);
    inputTaken();
    shot("navigation-strip");
    std::string why;
    EXPECT_FALSE(labelReachesAnEdge(input_, drawing, &why)) << "the label of " << kFailing << " is cut: " << why;
    // Its button stays in the navigation tree's window, the strip scrolling.
    qzgui::TopLevel tree;
    ASSERT_TRUE(framed(kNavigation, &tree));
    EXPECT_LE(tree.x + tree.width, kScreenWidth) << describe(boxOf(tree));
}

}  // namespace

namespace {

const std::string kTools = "Tools";

// The window manager's frame around a client: its ancestor just under the root.
Window frameOf(Display* dpy, Window client) {
    Window w = client;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == 0) return w;
        w = parent;
    }
}

bool viewable(Display* dpy, Window w, XWindowAttributes* a) {
    return XGetWindowAttributes(dpy, w, a) && a->map_state == IsViewable;
}

std::vector<Window> subwindows(Display* dpy, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    std::vector<Window> out;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return out;
    out.assign(children, children + n);
    if (children) XFree(children);
    return out;
}

// The part of the frame's title bar the name is drawn in. The bar is the
// frame's window above the client that holds the buttons; of its parts the
// name's is the widest one as tall as a button (the others are the square
// buttons and icon and the thin edges).
Window titleLabelOf(Display* dpy, Window frame, Window client) {
    int clientTop = 0, ignored = 0;
    Window child = 0;
    if (!XTranslateCoordinates(dpy, client, frame, 0, 0, &ignored, &clientTop, &child)) return 0;
    Window label = 0;
    int widest = 0;
    for (Window bar : subwindows(dpy, frame)) {
        XWindowAttributes b{};
        if (bar == client || !viewable(dpy, bar, &b) || b.y + b.height > clientTop) continue;
        for (Window part : subwindows(dpy, bar)) {
            XWindowAttributes p{};
            if (viewable(dpy, part, &p) && 2 * p.height >= b.height && p.width > widest) {
                widest = p.width;
                label = part;
            }
        }
    }
    return label;
}

// The pixels of the name drawn in a title's label: the box of those that
// differ from the label's ground (its first column, the ground running
// the same along each row), row by row.
struct Ink {
    int width = 0, height = 0;
    std::vector<unsigned long> pixels;
    bool operator==(const Ink& o) const { return width == o.width && height == o.height && pixels == o.pixels; }
};

Ink inkOf(Display* dpy, Window label) {
    Ink ink;
    XWindowAttributes a{};
    if (!viewable(dpy, label, &a)) return ink;
    XImage* image = XGetImage(dpy, label, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (image == nullptr) return ink;
    int left = a.width, right = -1, top = a.height, bottom = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (XGetPixel(image, x, y) != XGetPixel(image, 0, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right >= 0) {
        ink.width = right - left + 1;
        ink.height = bottom - top + 1;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) ink.pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
    }
    XDestroyImage(image);
    return ink;
}


// The palette keeps its narrow default width: the window manager's title
// bar over it still shows its name whole, drawn as over a window wide
// enough for any short name, not shortened to its first and last letters.
TEST_F(SmallScreen, TheToolPalettesTitleShowsItsNameWhole) {
    ASSERT_TRUE(startProgram());
    qzgui::TopLevel tools;
    ASSERT_TRUE(framed(kTools, &tools));
    ASSERT_NE(tools.client, qzplace::activeWindow(input_)) << "the palette takes the focus and is drawn as the active window";
    XRaiseWindow(input_, tools.client);
    const Window wide = qzgui::openStandIn(input_, kTools, 0, kScreenHeight - 100, 400, 40, false);
    // Frames come and go while they are looked at; their errors are not ours.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Ink shown, whole;
    const bool alike = qztest::eventually(
        [&] {
            XSync(input_, False);
            shown = inkOf(input_, titleLabelOf(input_, frameOf(input_, tools.client), tools.client));
            whole = inkOf(input_, titleLabelOf(input_, frameOf(input_, wide), wide));
            return whole.width > 0 && shown == whole;
        },
        15000);
    XSetErrorHandler(previous);
    shot("tools-title");
    XDestroyWindow(input_, wide);
    XFlush(input_);
    ASSERT_GT(whole.width, 0) << "no title drawn over the wide window";
    EXPECT_TRUE(alike) << "the palette's " << tools.width << "-pixel title shows its name in " << shown.width << "x"
                       << shown.height << " pixels other than drawn whole (" << whole.width << "x" << whole.height
                       << ")";
}

}  // namespace

namespace {

// The band at a window's top the operator reaches for first: the window
// manager's title bar and, for a main window, its menu bar (the Help entry
// at its right end included), across the frame's whole width.
qzgui::Box headOf(const qzgui::TopLevel& w, const std::vector<RemoteShell>& shells) {
    int bottom = w.y + 30;
    for (const RemoteShell& s : shells)
        if (s.window == w.client)
            for (const RemoteWidget& entry : OperatorInput::menuBarEntries(s))
                bottom = std::max(bottom, entry.y + entry.height);
    return {w.x, w.y, w.width, bottom - w.y};
}

// Each window's head left free by every window stacked above it; and each
// titled as the operator reads it, not by its widget ("Error_popup").
std::vector<std::string> coveredHeads(const std::vector<qzgui::TopLevel>& windows,
                                      const std::vector<RemoteShell>& shells) {
    std::vector<std::string> faults;
    const std::string widgetName = "_popup";
    for (const qzgui::TopLevel& w : windows)
        if (w.title.size() >= widgetName.size() &&
            w.title.compare(w.title.size() - widgetName.size(), widgetName.size(), widgetName) == 0)
            faults.push_back("\"" + w.title + "\" is titled by its widget");
    for (size_t below = 0; below < windows.size(); ++below) {
        const qzgui::Box head = headOf(windows[below], shells);
        for (size_t above = below + 1; above < windows.size(); ++above) {
            const qzgui::Box over = qzgui::intersect(head, boxOf(windows[above]));
            if (over.width > 0 && over.height > 0)
                faults.push_back("\"" + windows[above].title + "\" " + describe(boxOf(windows[above])) +
                                 " covers " + describe(over) + " of the title and menu bars of \"" +
                                 windows[below].title + "\" " + describe(boxOf(windows[below])));
        }
    }
    return faults;
}

// The operator's screens: the smallest and the one make run's Xvfb has.
class EitherScreen : public SmallScreen, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    qzgui::ScreenSetup screen() const override {
        return qzgui::ScreenSetup::managed(GetParam().first, GetParam().second);
    }
    std::string size() const { return std::to_string(GetParam().first) + "x" + std::to_string(GetParam().second); }
};

// At start-up the map's window, the palette and the navigation tree stand
// side by side on the screen, none over another's title or menu bar; the
// window of a submap an application shows then comes up where the map's
// menu bar stays free, not exactly over it.
TEST_P(EitherScreen, TheStartUpWindowsAndASubmapShownLaterLeaveEachOthersMenuBarsFree) {
    const int width = GetParam().first, height = GetParam().second;
    registerApps({"e2e_builder.reg"}, {"builder"});
    ASSERT_TRUE(startProgram());
    qzgui::TopLevel home, tools, tree;
    ASSERT_TRUE(framed(kHome, &home));
    ASSERT_TRUE(framed(kTools, &tools));
    ASSERT_TRUE(framed(kNavigation, &tree));
    shot("start-up-" + size());
    std::vector<qzgui::TopLevel> all = qzgui::topLevelWindows(input_);
    EXPECT_EQ(coveredHeads(all, shells()), std::vector<std::string>{});
    EXPECT_EQ(qzgui::placementFaults(all, width, height), std::vector<std::string>{});

    MapApp builder("builder");
    ASSERT_TRUE(builder.waitFor("ready")) << builder.dump();
    ASSERT_EQ("rc=0 err=0", builder.step("submap " + kFailing));
    qzgui::TopLevel failing;
    ASSERT_TRUE(framed(kFailing, &failing));
    shot("submap-shown-" + size());
    all = qzgui::topLevelWindows(input_);
    EXPECT_EQ(coveredHeads(all, shells()), std::vector<std::string>{});
    EXPECT_EQ(qzgui::placementFaults(all, width, height), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Screens, EitherScreen,
                         ::testing::Values(std::make_pair(1024, 768), std::make_pair(1280, 1024)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// The Add Object box a drop opens stands beside the submap's drawing, where
// the operator still sees the symbol he dropped, and over no title or menu
// bar: not at the screen's corner over the submap.
TEST_F(SmallScreen, TheAddObjectBoxADropOpensStandsBesideTheSubmapsDrawing) {
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("Edit"), menuItemName("Add Object...")}));
    FoundWidget types;
    ASSERT_TRUE(hands_->find(kPalette, {}, "subClasses", &types, 30000)) << describeShells(shells(), {});
    FoundWidget drawing;
    ASSERT_TRUE(hands_->submapDrawing(kHome, &drawing));
    ASSERT_TRUE(hands_->pickPaletteClass(1));
    inputTaken();
    ASSERT_TRUE(hands_->dragPaletteType(0, kHome, {drawing.widget.width / 2, drawing.widget.height / 2}));
    FoundWidget add;
    ASSERT_TRUE(hands_->find("Add Object", {}, "set_attr", &add, 30000)) << describeShells(shells(), {});
    qzgui::TopLevel box;
    ASSERT_TRUE(framed("Add Object", &box));
    shot("add-object-box");
    const qzgui::Box over = qzgui::intersect(boxOf(box), boxOf(drawing.widget));
    EXPECT_TRUE(over.width <= 0 || over.height <= 0)
        << "the box " << describe(boxOf(box)) << " covers " << describe(over) << " of the drawing "
        << describe(boxOf(drawing.widget));
    EXPECT_FALSE(box.x == 0 && box.y == 0) << describe(boxOf(box));
    EXPECT_EQ(qzgui::placementFaults(qzgui::topLevelWindows(input_), kScreenWidth, kScreenHeight),
              std::vector<std::string>{});
    // The map's menu bar stays free (the palette and the tree, which wait
    // while the box is up, may be under it).
    std::vector<std::string> overMenuBar;
    for (const std::string& f : coveredHeads(qzgui::topLevelWindows(input_), shells()))
        if (f.find("of the title and menu bars of \"" + kHome + "\"") != std::string::npos ||
            f.find("titled by its widget") != std::string::npos)
            overMenuBar.push_back(f);
    EXPECT_EQ(overMenuBar, std::vector<std::string>{});
}

}  // namespace

namespace {

// Every window the map program opens, one after the other over those
// opened before (a second main window, the palette, the box a drop opens,
// the notice of the session's end), covers no title or menu bar of a
// window under it and shares no corner with one, on the smallest screen and
// on make run's.
// The fields of the Add Object box as the operator fills them in, top to
// bottom, and its buttons.
const std::vector<std::string> kAddObjectFields = {
    "symbolType", "label",          "yes",       "no",   "explode", "execute", "app_list",
    "set_attr",   "selection_name", "name_list", "text", "ok",      "cancel",  "help"};

// The box's widgets that have names among the fields, their scroll bars
// and panes, with their places, for a failure's message.
std::string describeFields(const RemoteShell& shell, int screenWidth, int screenHeight) {
    std::string out;
    for (const RemoteWidget& w : shell.widgets) {
        const bool field = std::find(kAddObjectFields.begin(), kAddObjectFields.end(), w.name) != kAddObjectFields.end();
        if (!field && w.widgetClass != "XmScrollBar" && w.widgetClass != "XmForm" && w.widgetClass != "XmScrolledWindow")
            continue;
        const qzgui::Box seen = boxOf(seenPart(shell, w, screenWidth, screenHeight));
        if (seen.width <= 0 && !field) continue;
        out += "  " + w.name + " (" + w.widgetClass + ") " + describe(boxOf(w)) + " seen " + describe(seen) +
               (w.mapped ? "" : " unmapped") + "\n";
    }
    return out;
}

class EveryWindow : public EitherScreen {
public:
    // The Add Object box stands over its palette, off the submap's window,
    // and every field of it is seen whole at once or after the operator
    // pages down its fields' scroll bar: none in a pane a pixel high, none
    // cut at the box's or the screen's edge.
    ::testing::AssertionResult everyFieldReached() {
        const int width = GetParam().first, height = GetParam().second;
        // Over its palette, which waits while it is up, and off the window
        // the symbol was dropped onto (its drawing and the lines under it).
        qzgui::TopLevel addBox, palette, home;
        if (!framed("Add Object", &addBox) || !framed(kPalette, &palette) || !framed(kHome, &home))
            return ::testing::AssertionFailure() << "no Add Object box, palette or " << kHome;
        const qzgui::Box overHome = qzgui::intersect(boxOf(addBox), boxOf(home));
        const qzgui::Box overPalette = qzgui::intersect(boxOf(addBox), boxOf(palette));
        if (overHome.width > 0 && overHome.height > 0)
            return ::testing::AssertionFailure() << "the box " << describe(boxOf(addBox)) << " covers "
                                                 << describe(overHome) << " of " << kHome;
        if (overPalette.width <= 0 || overPalette.height <= 0)
            return ::testing::AssertionFailure() << "the box " << describe(boxOf(addBox)) << " is not over its palette "
                                                 << describe(boxOf(palette));
        if (::testing::AssertionResult wheel = fieldsFollowTheWheel(); !wheel) return wheel;
        std::set<std::string> reached;
        std::string last;
        for (int page = 0; page < 20; ++page) {
            const RemoteShell* box = nullptr;
            std::vector<RemoteShell> all = shells();
            for (const RemoteShell& s : all)
                if (s.title == "Add Object") box = &s;
            if (box == nullptr) return ::testing::AssertionFailure() << "no Add Object box";
            for (const RemoteWidget& w : box->widgets)
                if (std::find(kAddObjectFields.begin(), kAddObjectFields.end(), w.name) != kAddObjectFields.end() &&
                    seenWhole(*box, w, width, height))
                    reached.insert(w.name);
            // Its fields' scroll bar (a list's own one scrolls its items).
            const RemoteWidget* bar = nullptr;
            for (const RemoteWidget& w : box->widgets)
                if (w.widgetClass == "XmScrollBar" && w.mapped && w.height > w.width && w.parent >= 0 &&
                    box->widgets[w.parent].name == "fields")
                    bar = &w;
            const std::string now = describeFields(*box, width, height);
            if (bar == nullptr || now == last) break;
            last = now;
            // A page down: the trough just above the bar's lower arrow.
            hands_->click({bar->x + bar->width / 2, bar->y + bar->height - bar->width - 3});
            if (!hands_->caughtUp(box->window)) return ::testing::AssertionFailure() << "the map did not catch up";
        }
        std::vector<std::string> missed;
        for (const std::string& f : kAddObjectFields)
            if (reached.count(f) == 0) missed.push_back(f);
        if (missed.empty()) return ::testing::AssertionSuccess();
        std::string list;
        for (const std::string& f : missed) list += " " + f;
        return ::testing::AssertionFailure() << "fields never seen whole:" << list << "\n" << last;
    }

    // Where the box's fields scroll, the wheel over a field (the label's
    // text, not the scroll bar) moves them down and back as the bar does.
    ::testing::AssertionResult fieldsFollowTheWheel() {
        const auto field = [&](const std::string& name, RemoteWidget* out, bool* scrolls) {
            for (const RemoteShell& s : shells()) {
                if (s.title != "Add Object") continue;
                bool found = false;
                *scrolls = false;
                for (const RemoteWidget& w : s.widgets) {
                    if (w.name == name && !found) {
                        *out = w;
                        found = true;
                    }
                    if (w.widgetClass == "XmScrollBar" && w.mapped && w.height > w.width && w.parent >= 0 &&
                        s.widgets[w.parent].name == "fields")
                        *scrolls = true;
                }
                return found;
            }
            return false;
        };
        RemoteWidget label, type;
        bool scrolls = false;
        if (!field("label", &label, &scrolls) || !field("symbolType", &type, &scrolls))
            return ::testing::AssertionFailure() << "no label or symbol type in the Add Object box";
        if (!scrolls) return ::testing::AssertionSuccess();
        const int before = type.y;
        const auto typeAfter = [&](unsigned button, int clicks) {
            for (int i = 0; i < clicks; ++i) hands_->click(centreOf(label), button);
            RemoteWidget now;
            bool still = false;
            return hands_->caughtUp() && field("symbolType", &now, &still) ? now.y : before;
        };
        const int down = typeAfter(5, 3);
        if (down >= before)
            return ::testing::AssertionFailure() << "the wheel over the label's field left the fields where they were ("
                                                 << before << ", " << down << ")";
        const int back = typeAfter(4, 6);
        if (back != before)
            return ::testing::AssertionFailure() << "the wheel up left the fields at " << back << ", not " << before;
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult showSubmap() {
        MapApp builder("builder");
        if (!builder.waitFor("ready")) return ::testing::AssertionFailure() << builder.dump();
        const std::string done = builder.step("submap " + kFailing);
        if (done != "rc=0 err=0") return ::testing::AssertionFailure() << "submap: " << done;
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult openPalette() {
        if (!hands_->chooseMenu(kHome, {menuEntryName("Edit"), menuItemName("Add Object...")}))
            return ::testing::AssertionFailure() << "no Add Object... in the Edit menu";
        FoundWidget types;
        if (!hands_->find(kPalette, {}, "subClasses", &types, 30000))
            return ::testing::AssertionFailure() << describeShells(shells(), {});
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult dropAnObject() {
        FoundWidget drawing;
        if (!hands_->submapDrawing(kHome, &drawing)) return ::testing::AssertionFailure() << "no drawing";
        if (!hands_->pickPaletteClass(1)) return ::testing::AssertionFailure() << "no class picked";
        inputTaken();
        if (!hands_->dragPaletteType(0, kHome, {drawing.widget.width / 2, drawing.widget.height / 2}))
            return ::testing::AssertionFailure() << "no drop";
        return ::testing::AssertionSuccess();
    }
    // The palette's classes show their title and a whole row of symbols
    // with their labels (the drawing's height for one row), however short
    // the screen makes the palette, and its buttons are whole.
    ::testing::AssertionResult paletteRowsWhole() {
        const int width = GetParam().first, height = GetParam().second;
        constexpr int kOneRow = 90;
        std::vector<RemoteShell> all = shells();
        for (const RemoteShell& s : all) {
            if (s.title != kPalette) continue;
            std::string faults, seenAll;
            int found = 0, buttons = 0;
            for (const RemoteWidget& w : s.widgets) {
                const qzgui::Box seen = boxOf(seenPart(s, w, width, height));
                if (seen.width <= 0) continue;
                seenAll += "  " + w.name + " (" + w.widgetClass + ") " + describe(boxOf(w)) + " seen " +
                           describe(seen) + "\n";
                if ((w.name == "ok" || w.name == "help") && isButtonClass(w.widgetClass)) {
                    ++buttons;
                    if (!seenWhole(s, w, width, height)) faults += " " + w.name + " " + describe(seen);
                }
                if (w.name != "classes") continue;
                ++found;
                if (seen.height < std::min(w.height, kOneRow))
                    faults += " " + w.name + " " + describe(boxOf(w)) + " seen " + describe(seen);
            }
            if (found != 1 || buttons != 2)
                return ::testing::AssertionFailure() << "no classes or buttons shown\n" << seenAll;
            if (faults.empty()) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "cut:" << faults << "\n" << seenAll;
        }
        return ::testing::AssertionFailure() << "no palette";
    }
    ::testing::AssertionResult endTheSession() {
        const qztest::RunResult logout = tool("zrauth", {"-logout"});
        if (logout.exitCode() != 0) return ::testing::AssertionFailure() << logout.out << logout.err;
        return ::testing::AssertionSuccess();
    }
};

TEST_P(EveryWindow, ItOpensOverNoTitleOrMenuBarAndSharesNoCorner) {
    const int width = GetParam().first, height = GetParam().second;
    registerApps({"e2e_builder.reg"}, {"builder"});
    ASSERT_TRUE(startProgram());
    // Each window the operator opens: what opens it, and its title.
    struct Opened {
        const char* what;
        ::testing::AssertionResult (EveryWindow::*open)();
        std::string title;
        // What the operator does in it then; none: nothing.
        ::testing::AssertionResult (EveryWindow::*use)();
    };
    const Opened steps[] = {
        {"a second main window", &EveryWindow::showSubmap, kFailing, nullptr},
        {"the Add Object palette", &EveryWindow::openPalette, kPalette, &EveryWindow::paletteRowsWhole},
        {"the Add Object box a drop opens", &EveryWindow::dropAnObject, "Add Object",
         &EveryWindow::everyFieldReached},
        // The program ends after it: the last step.
        {"the notice of the session's end", &EveryWindow::endTheSession, "Session Ended", nullptr},
    };
    for (const Opened& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE((this->*step.open)());
        qzgui::TopLevel shown;
        ASSERT_TRUE(framed(step.title, &shown)) << describeShells(shells(), {});
        std::string name = step.title;
        for (char& c : name)
            if (c == ' ' || c == ':') c = '-';
        shot("every-window-" + name + "-" + size());
        // The window just opened, over all the others: the heads it covers
        // (one main window raised over another it overlaps by design is no
        // fault of the new one).
        const std::vector<qzgui::TopLevel> all = qzgui::topLevelWindows(input_);
        std::vector<std::string> covered;
        for (const std::string& f : coveredHeads(all, shells()))
            if (f.compare(0, step.title.size() + 2, "\"" + step.title + "\"") == 0) covered.push_back(f);
        EXPECT_EQ(covered, std::vector<std::string>{});
        EXPECT_EQ(qzgui::placementFaults(all, width, height), std::vector<std::string>{});
        if (step.use != nullptr) {
            EXPECT_TRUE((this->*step.use)());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryWindow,
                         ::testing::Values(std::make_pair(1024, 768), std::make_pair(1280, 1024)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
