// Opening the submaps of a map one by one in the main window, on a private
// Xvfb, with the map program's real windows: a map of 1,000 submaps with a
// fan-out of 10 (the home submap's ten icons are the objects whose child
// submaps are the next level, and so on down; the last level's submaps are
// empty).
//   Boxes  the anchor: as many box widgets created under one form with plain
//          Xt calls and placed there by form attachments, one at a time,
//          each followed by the same wait until idle
//   Open   each submap in turn shown in the main window's view area
//          (Submap::display with that view area), in the order a user walks
//          the tree (depth first, then back to the home submap); the display
//          shell and the view area switch the drawing, the strips and the
//          navigation tree; then the X connection is handled until idle
// Idle: the server has answered a round trip, no event is queued and no Xt
// timer or input is due. Each open and each box is timed alone; the summary
// gives the median and the total of each and the ratio of the medians, and
// what piles up in the windows as the opens go on. --without-tree runs the
// program without its navigation tree, to show the tree's part.
//
// The program is set up in-process as the map program's main sets itself up
// (the toolkit, the display, the base object and the display shell), over
// the object database's fields as the installation loads them, with a
// stand-in for the application manager so the map counts as shown. The map is
// built through the model in a child process before anything is timed.
//
// The program re-runs itself inside tools/qz-isolate (private mount
// namespace, a fresh /usr/QZ, its own /tmp), so it never touches a station's
// maps or object database.
#include "../figures.h"
#include "../reexec_isolated.h"
#include <benchmark/benchmark.h>
// The harness brings GoogleTest, which must come before X's macros.
#include "qzguitest.h"
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Intrinsic.h>
#include <X11/IntrinsicP.h>
#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/PathManager.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/NavTree.h"
#include "classes/NavTreeMgr.h"
#include "classes/TreeDrawing.h"
#include "classes/ScrolledBox.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewArea.h"
#include "classes/ViewNode.h"
#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/ModelTypes.h"
#include "model/Startup.h"
#include "model/Submap.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "model/Xbase.h"
#include "qztest.h"
#include "qzwdb.h"
#include "widgets/ColorConverter.h"
#include "widgets/Dialogs.h"
#include "widgets/Qzmap.h"
#include "widgets/XzrBox.h"

namespace {

const char* const kMapName = "framework";
// Its short form (a test run that shows the walk still works) walks a fifth.
const unsigned kSubmaps = qzbench::quick() ? 200 : 1000;
const unsigned kFanOut = 10;
const unsigned kOpens = kSubmaps;  // every submap but the home one, then the home one again
const int kBoxSize = 30, kBoxPitch = 32, kBoxColumns = 40;

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::vector<double> g_boxes, g_opens;  // ms each
long g_rssAfter100 = 0, g_rssAfterAll = 0;  // KiB resident after the 100th and the last open
std::vector<double> g_openCalls;       // of g_opens, the part until Submap::display returned
unsigned g_wrongView = 0;              // opens after which the view area showed another submap
unsigned g_xErrors = 0;

// ---- the map --------------------------------------------------------------------------

// Builds the map through the model (no windows: the model has no graphical
// interface here); false (with a message) when a step fails.
bool buildMap() {
    if (QZwDbInit() != 0) {
        fprintf(stderr, "bench_framework: cannot open the object database (error %d)\n", _QZwError);
        return false;
    }
    auto* builder = new Atlas(0, 15, 800, 600, 30, 10);
    // A type of the shipped symbol files, which the program loads: an
    // unknown type makes the program warn in a modal box about every icon
    // it draws, and nobody is there to answer it.
    SymbolClass cards("Cards", nullptr);
    SymbolType ip("IP", &cards, 0, 0);
    Map* map = builder->createMap(kMapName, nullptr, layoutRow, nullptr, 1);
    if (map == nullptr || map->rootSubmap_ == nullptr) {
        fprintf(stderr, "bench_framework: cannot create the map: %s\n", mapDbErrorText());
        return false;
    }
    // Level by level: submap p's icons lead to submaps fanOut*p+1 ... fanOut*p+fanOut.
    std::vector<Submap*> made{map->rootSubmap_};
    bool ok = true;
    for (size_t parent = 0; ok && made.size() < kSubmaps; ++parent) {
        for (unsigned k = 0; ok && k < kFanOut && made.size() < kSubmaps; ++k) {
            std::string name = "net" + std::to_string(made.size());
            MapObject* o = map->createMapObject(name.c_str(), nullptr, nullptr);
            MapSymbol* y = o ? made[parent]->createIconSymbol(nullptr, o, &ip,
                                                              name.c_str(), 0u, statusNormal, sourceObject, nullptr,
                                                              nullptr)
                             : nullptr;
            Submap* child =
                y ? map->createSubmap(nullptr, o, policyShared, 0, name.c_str(), layoutRow, 0) : nullptr;
            if (child == nullptr) {
                fprintf(stderr, "bench_framework: cannot create %s (error %d)\n", name.c_str(), _QZwError);
                ok = false;
                break;
            }
            made.push_back(child);
        }
    }
    builder->closeMap();
    delete builder;
    QZwDone();
    return ok;
}

// The object database as the station's installation leaves it: the base
// fields by the object-database step itself, then the map program's own
// fields as its step loads them. The shipped symbol files test their
// capability fields against these; without them every such line is an
// "Unknown field" and the program does not start as it does at a station.
bool installFields() {
    qztest::RunResult base = qztest::runProgram({"/bin/sh", INSTALL_STEPS_DIR "/40-object-database.sh"}, "",
                                                {"PREFIX=/usr/QZ"}, 120000);
    if (base.exitCode() != 0) {
        fprintf(stderr, "bench_framework: the object-database step failed: %s%s\n", base.out.c_str(),
                base.err.c_str());
        return false;
    }
    qztest::RunResult map = qztest::runProgram(
        {"/usr/QZ/bin/qzw_fields", "-c", "-D", "/usr/QZ/databases/default", MAP_FIELDS_FILE}, "", {}, 120000);
    if (map.exitCode() != 0) {
        fprintf(stderr, "bench_framework: the map program's fields did not load: %s%s\n", map.out.c_str(),
                map.err.c_str());
        return false;
    }
    return true;
}

// ---- the program's windows ----------------------------------------------------------

int countingErrorHandler(Display* display, XErrorEvent* event) {
    ++g_xErrors;
    return xErrorHandler(display, event);
}

// Handles everything until the server has answered a round trip, nothing is
// queued and no Xt timer or input is due.
void untilIdle() {
    for (;;) {
        XSync(disp, False);
        XtInputMask pending = XtAppPending(app_c);
        if (pending == 0) return;
        XtAppProcessEvent(app_c, pending);
    }
}

std::vector<char*> g_argv;
int g_argc = 0;

// The toolkit, the display, the base object and the display shell, as the
// program's main makes them; false with a message when one fails.
// withoutTree: no navigation tree, to see its part of an open.
bool startProgram(const std::string& display, bool withoutTree) {
    // The shipped symbol classes and types, which the program loads at its
    // start-up from the directories its path manager takes from these.
    setenv("QZwSymDir", SHIPPED_FILES_DIR "/symbols/C", 1);
    setenv("QZwBitmapDir", SHIPPED_FILES_DIR "/bitmaps/C", 1);
    // The tool palette is not one of the windows measured here.
    g_argv = {strdup("/usr/QZ/bin/qzw_binary"), strdup("-xrm"), strdup("*toolPalettePresent: False")};
    if (withoutTree) {
        g_argv.push_back(strdup("-xrm"));
        g_argv.push_back(strdup("*navTreePresent: False"));
    }
    g_argc = static_cast<int>(g_argv.size());
    g_argv.push_back(nullptr);
    XtToolkitInitialize();
    app_c = XtCreateApplicationContext();
    zrInitColorConverter(app_c);
    disp = XtOpenDisplay(app_c, display.c_str(), nullptr, "QZw", nullptr, 0, &g_argc, g_argv.data());
    if (disp == nullptr) {
        fprintf(stderr, "bench_framework: cannot open display %s\n", display.c_str());
        return false;
    }
    XSetErrorHandler(countingErrorHandler);
    XtAppSetWarningHandler(app_c, xtWarningHandler);
    new Xbase(app_c, g_argc, g_argv.data());
    int error = 0;
    DisplayShell* shell = new DisplayShell(&error);
    if (error != 0) {
        fprintf(stderr, "bench_framework: the display shell failed (error %d)\n", error);
        return false;
    }
    toplevel = shell->widget();
    if (shell->mainViewArea == nullptr) {
        fprintf(stderr, "bench_framework: the display shell made no main view area\n");
        return false;
    }
    // The model shows a map only with an application manager: the real one,
    // with no application registered.
    if (symbolClasses == nullptr) symbolClasses = new SymbolClassList;
    pathmgr = new PathManager;
    new AppManager;
    appmgr = AppManager::appmgr;
    // The atlas before the symbol files, as the program's start-up makes it:
    // the files' fields are looked up through its field cache.
    atlas = new Atlas(0, 15, 800, 600, 30, 10);
    if (appmgr->loadSymbols(0, 0, 1) != 0 || findSymbolType("Cards:IP") == nullptr) {
        fprintf(stderr, "bench_framework: the shipped symbol files did not load\n");
        return false;
    }
    untilIdle();
    return true;
}

Submap* shownSubmap() {
    ViewArea* view = _displayShellPtr != nullptr ? _displayShellPtr->mainViewArea : nullptr;
    ViewNode* node = view != nullptr ? view->currentNode() : nullptr;
    return node != nullptr ? node->submap() : nullptr;
}

// The map's submaps in the order a user walks them: depth first from the
// home submap, children in the order they were made; the home submap last.
std::vector<Submap*> walkOrder(Map* map) {
    std::map<Submap*, std::vector<Submap*>> children;
    SubmapTableIter it(map->submaps_);
    for (Submap* s = it(); s != nullptr; s = ++it)
        if (s->parentSubmap() != nullptr) children[s->parentSubmap()].push_back(s);
    for (auto& c : children)
        std::sort(c.second.begin(), c.second.end(),
                  [](Submap* a, Submap* b) { return a->record()->submapId < b->record()->submapId; });
    std::vector<Submap*> order;
    std::vector<Submap*> todo{map->rootSubmap_};
    while (!todo.empty()) {
        Submap* s = todo.back();
        todo.pop_back();
        if (s != map->rootSubmap_) order.push_back(s);
        auto& c = children[s];
        for (auto k = c.rbegin(); k != c.rend(); ++k) todo.push_back(*k);
    }
    order.push_back(map->rootSubmap_);
    return order;
}

std::vector<Submap*> g_order;

// The icon widgets of a strip, all and managed, as "all/managed".
std::string iconsOf(ScrolledBox* strip) {
    if (!ZrInterface::isLive(strip) || strip->house == nullptr) return "-";
    auto* c = reinterpret_cast<CompositeWidget>(strip->house);
    Cardinal managed = 0;
    for (Cardinal i = 0; i < c->composite.num_children; ++i) managed += XtIsManaged(c->composite.children[i]) ? 1 : 0;
    return std::to_string(c->composite.num_children) + "/" + std::to_string(managed);
}
// The resident memory now, in KiB (0 when unknown).
long residentKiB() {
    long pages = 0, resident = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    int got = fscanf(f, "%ld %ld", &pages, &resident);
    fclose(f);
    return got == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Every hundredth open, after its timing: the strips' icon widgets.
std::vector<std::string> g_stripTally;

// ---- the two ways of filling the screen -------------------------------------------------

void Boxes(benchmark::State& state) {
    Widget shell = XtVaAppCreateShell("boxes", "QZw", topLevelShellWidgetClass, disp, XmNwidth,
                                      kBoxColumns * kBoxPitch, XmNheight, 800, nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, XmNwidth, kBoxColumns * kBoxPitch,
                                          XmNheight, 800, XmNresizePolicy, XmRESIZE_NONE, nullptr);
    XtRealizeWidget(shell);
    untilIdle();
    Pixel status = 0;
    XrmValue from{static_cast<unsigned>(sizeof "green"), const_cast<char*>("green")};
    XrmValue to{sizeof status, reinterpret_cast<XPointer>(&status)};
    XtConvertAndStore(form, XtRString, &from, XtRPixel, &to);
    int i = 0;
    for (auto _ : state) {
        Arg args[10];
        Cardinal n = 0;
        XtSetArg(args[n], XmNwidth, kBoxSize), ++n;
        XtSetArg(args[n], XmNheight, kBoxSize), ++n;
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNleftOffset, (i % kBoxColumns) * kBoxPitch), ++n;
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNtopOffset, (i / kBoxColumns) * kBoxPitch), ++n;
        XtSetArg(args[n], const_cast<char*>("iconType"), 1), ++n;
        XtSetArg(args[n], const_cast<char*>("statusColor"), status), ++n;
        std::string name = "box" + std::to_string(i);
        auto start = Clock::now();
        Widget box = XtCreateManagedWidget(name.c_str(), xzrBoxWidgetClass, form, args, n);
        untilIdle();
        double t = msSince(start);
        benchmark::DoNotOptimize(box);
        state.SetIterationTime(t / 1000);
        g_boxes.push_back(t);
        ++i;
    }
    XtDestroyWidget(shell);
    untilIdle();
}

void Open(benchmark::State& state) {
    ViewArea* view = _displayShellPtr->mainViewArea;
    size_t i = 0;
    for (auto _ : state) {
        if (i >= g_order.size()) {
            state.SkipWithError("more rounds than submaps");
            break;
        }
        Submap* s = g_order[i++];
        auto start = Clock::now();
        s->display(view);
        double call = msSince(start);
        untilIdle();
        double t = msSince(start);
        state.SetIterationTime(t / 1000);
        g_opens.push_back(t);
        g_openCalls.push_back(call);
        if (shownSubmap() != s) ++g_wrongView;
        if (i == 100) g_rssAfter100 = residentKiB();
        if (i == g_order.size()) g_rssAfterAll = residentKiB();
        if (i % 100 == 0)
            g_stripTally.push_back(std::to_string(i) + ": " + iconsOf(view->viewStack) + " " +
                                   iconsOf(view->viewChildren));
    }
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
}

double total(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum;
}

// Mean of the first and the last tenth: whether an open slows down as the
// windows of the submaps opened before it pile up.
std::string trend(const std::vector<double>& v) {
    size_t tenth = v.size() / 10;
    if (tenth == 0) return "";
    double first = 0, last = 0;
    for (size_t i = 0; i < tenth; ++i) {
        first += v[i];
        last += v[v.size() - 1 - i];
    }
    char buf[96];
    snprintf(buf, sizeof buf, "first tenth %.2f ms, last tenth %.2f ms on average", first / tenth, last / tenth);
    return buf;
}

// The samples as ten rounds of consecutive tenths, each round its median:
// the box and the open of the same tenth meet a tree (or form) of the same
// size, so a round's ratio compares like with like.
qzbench::Figure byTenths(const std::vector<double>& v) {
    qzbench::Figure f;
    size_t tenth = v.size() / 10;
    for (size_t r = 0; tenth > 0 && r < 10; ++r)
        f.add(median(std::vector<double>(v.begin() + r * tenth, v.begin() + (r + 1) * tenth)));
    return f;
}

// The composites with many children under root (popups included), for where
// the layout's time goes.
struct Wide {
    std::string path;
    Cardinal children = 0, managed = 0;
};
const Cardinal kWide = 100;
void findWide(Widget w, const std::string& above, std::vector<Wide>* wide) {
    std::string path = above + "/" + XtName(w);
    std::vector<Widget> under;
    if (XtIsComposite(w)) {
        auto* c = reinterpret_cast<CompositeWidget>(w);
        Cardinal managed = 0;
        for (Cardinal i = 0; i < c->composite.num_children; ++i) {
            under.push_back(c->composite.children[i]);
            managed += XtIsManaged(c->composite.children[i]) ? 1 : 0;
        }
        if (c->composite.num_children >= kWide) wide->push_back({path, c->composite.num_children, managed});
    }
    for (Cardinal i = 0; i < w->core.num_popups; ++i) under.push_back(w->core.popup_list[i]);
    for (Widget u : under) findWide(u, path, wide);
}

// The navigation tree after the walk: where its last layout put each box
// against where the box's window is. X keeps a window's position in 16
// signed bits, so a box laid out past 32,767 px would land elsewhere.
void treeExtent(Map* map) {
    NavTreeMgr* mgr = _displayShellPtr->navTreeMgr();
    ViewNode* home = map->homeSubmap() != nullptr ? map->homeSubmap()->viewNode() : nullptr;
    NavTree* navTree = mgr != nullptr && home != nullptr ? mgr->treeOf(home) : nullptr;
    if (navTree == nullptr || navTree->drawing == nullptr || navTree->drawing->layoutRoot == nullptr) return;
    unsigned boxes = 0, misplaced = 0, outside = 0;
    int widest = 0;
    navTree->drawing->forEachLaidOut([&](Node* n, int laidX, int) {
        auto* node = static_cast<ViewNode*>(n);
        Widget box = node->treeBox();
        if (box == nullptr) return;
        ++boxes;
        Position x = 0;
        XtVaGetValues(box, XmNx, &x, nullptr);
        XWindowAttributes shown{};
        bool mapped = XtIsRealized(box) && XGetWindowAttributes(XtDisplay(box), XtWindow(box), &shown) != 0 &&
                      shown.map_state != IsUnmapped;
        widest = std::max(widest, laidX + node->width());
        bool past = laidX < 0 || laidX + node->width() > 32767;
        outside += past;
        // A box past the range is to be left unmapped; any other where laid out.
        if (mapped && (past || x != laidX)) ++misplaced;
    });
    Dimension areaWidth = 0;
    XtVaGetValues(navTree->drawingArea, XmNwidth, &areaWidth, nullptr);
    Window rootWin = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    Widget clip = XtParent(navTree->drawingArea);
    if (XtIsRealized(clip) &&
        XQueryPointer(XtDisplay(clip), XtWindow(clip), &rootWin, &child, &rootX, &rootY, &winX, &winY, &mask)) {
        Dimension cw = 0, ch = 0;
        XtVaGetValues(clip, XmNwidth, &cw, XmNheight, &ch, nullptr);
        printf("the pointer at %d,%d of the screen is %s the navigation tree's view\n", rootX, rootY,
               winX >= 0 && winY >= 0 && winX < cw && winY < ch ? "over" : "outside");
    }
    printf("navigation tree: %u boxes, laid out up to x = %d px, drawing area %u px wide; %u boxes laid out past "
           "X's coordinate range (left unmapped), %u shown elsewhere than laid out: %s\n",
           boxes, widest, static_cast<unsigned>(areaWidth), outside, misplaced,
           misplaced == 0 ? "no box wraps" : "boxes wrap");
}

void summary(Map* map) {
    unsigned windows = 0;
    SubmapTableIter it(map->submaps_);
    for (Submap* s = it(); s != nullptr; s = ++it) windows += s->window() != nullptr;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    bool tree = _displayShellPtr->navTreeMgr() != nullptr;
    double anchor = median(g_boxes), ours = median(g_opens);
    printf("\nA map of %u submaps (fan-out %u)%s; %zu opens in the main window's view area beside %zu box widgets "
           "placed under one form, each followed by a wait until idle.\n",
           kSubmaps, kFanOut, tree ? "" : ", no navigation tree", g_opens.size(), g_boxes.size());
    if (!g_boxes.empty())
        printf("anchor: median %.3f ms, 90th percentile %.3f ms, total %.1f ms (%s)\n", anchor,
               quantile(g_boxes, 0.9), total(g_boxes), trend(g_boxes).c_str());
    if (!g_opens.empty()) {
        printf("ours:   median %.3f ms, 90th percentile %.3f ms, total %.1f ms (%s)\n", ours, quantile(g_opens, 0.9),
               total(g_opens), trend(g_opens).c_str());
        printf("of an open, until Submap::display returned: median %.3f ms, total %.1f ms\n", median(g_openCalls),
               total(g_openCalls));
        printf("after the opens: %u submaps with a window, the view area showed the submap asked for after %zu of "
               "%zu opens, %u X errors, peak RSS %ld KiB\n",
               windows, g_opens.size() - g_wrongView, g_opens.size(), g_xErrors, u.ru_maxrss);
        printf("icon widgets (all/managed) of the ancestors and the children strip, every 100 opens:");
        for (const std::string& t : g_stripTally) printf(" [%s]", t.c_str());
        printf("\n");
        std::vector<Wide> wide;
        for (Shell* shell : {_displayShellPtr->mainShell(), _displayShellPtr->navTreeShell})
            if (ZrInterface::isLive(shell) && shell->shellWidget() != nullptr)
                findWide(shell->shellWidget(), "", &wide);
        printf("widgets with %u children or more after the opens:%s\n", kWide, wide.empty() ? " none" : "");
        for (const Wide& w : wide) printf("  %s: %u children, %u managed\n", w.path.c_str(), w.children, w.managed);
    }
    treeExtent(map);
    qzbench::Figure boxes = byTenths(g_boxes), opens = byTenths(g_opens), ratio = opens.over(boxes);
    printf("by tenths of the walk (a round each):\n");
    if (!g_boxes.empty()) printf("anchor  box widget created and placed: %s\n", boxes.text("%.3f", " ms").c_str());
    if (!g_opens.empty()) printf("ours    submap opened in the view:     %s\n", opens.text("%.3f", " ms").c_str());
    if (anchor > 0 && ours > 0) printf("ratio   ours / anchor:                 %s\n", ratio.text("%.2f").c_str());
    // Whether an open slows down as the walk goes on: the last tenth's opens
    // against the first tenth's (the anchor), in ten rounds of ten opens
    // each, round k pairing the k-th ten of the first tenth with the k-th
    // ten of the last.
    qzbench::Figure firstTenth, lastTenth;
    size_t tenth = g_opens.size() / 10, ten = tenth / 10;
    for (size_t r = 0; ten > 0 && r < 10; ++r) {
        auto first = g_opens.begin() + r * ten;
        auto last = g_opens.end() - tenth + r * ten;
        firstTenth.add(median(std::vector<double>(first, first + ten)));
        lastTenth.add(median(std::vector<double>(last, last + ten)));
    }
    qzbench::Figure slowing = lastTenth.over(firstTenth);
    if (!g_opens.empty()) {
        printf("the walk:\n");
        printf("anchor  open in the first tenth:       %s\n", firstTenth.text("%.3f", " ms").c_str());
        printf("ours    open in the last tenth:        %s\n", lastTenth.text("%.3f", " ms").c_str());
        printf("ratio   last / first:                  %s, goal at most 1.5: %s\n", slowing.text("%.2f").c_str(),
               slowing.median() <= 1.5 ? "met" : "goal not met");
        double growth = (g_rssAfterAll - g_rssAfter100) / 1024.0;
        printf("resident memory after open 100 %ld KiB, after open %zu %ld KiB: growth %.1f MiB, goal under 20 MiB: %s\n",
               g_rssAfter100, g_opens.size(), g_rssAfterAll, growth, growth < 20 ? "met" : "goal not met");
        qzbench::warnIfUntrusted("ratio of the last tenth to the first", slowing);
        if (!qzbench::goalLine({"submap open in the last tenth of a 1,000-submap walk / in the first", " ms", "%.3f",
                                true, 1.5},
                               firstTenth, lastTenth, slowing))
            printf("why: of an open, until Submap::display returned %.3f ms, the rest waiting until idle (the "
                   "server's share); the windows that piled up are listed above\n",
                   median(g_openCalls));
        qzbench::Figure grown;
        grown.add(growth);
        if (!qzbench::boundLine(
                {"resident memory growth of the walk after the first 100 opens", " MiB", "%.1f", true, 20}, grown))
            printf("why: %.1f KiB per open after the 100th; the walk keeps what it visited: %u submap windows with "
                   "their containers, and a navigation tree box with its menu per node the tree laid out (run "
                   "with --without-tree for the windows' part alone)\n",
                   (g_rssAfterAll - g_rssAfter100) / double(g_opens.size() - 100), windows);
    }
    qzbench::warnIfUntrusted("box widget", boxes);
    qzbench::warnIfUntrusted("submap opened", opens);
    qzbench::warnIfUntrusted("ratio of the opens", ratio);
}

}  // namespace

// Timed by hand: each round is one box or one open and its wait until idle.
BENCHMARK(Boxes)->Iterations(kOpens)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Open)->Iterations(kOpens)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setenv("LANG", "C", 1);
    bool withoutTree = false, pointerInCorner = false;
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--without-tree") == 0 || strcmp(argv[i], "--pointer-in-corner") == 0) {
            (argv[i][2] == 'w' ? withoutTree : pointerInCorner) = true;
            for (int k = i; k < argc; ++k) argv[k] = argv[k + 1];
            --argc;
            --i;
        }
    auto start = Clock::now();
    if (!installFields()) return 1;
    fflush(nullptr);
    pid_t builderPid = fork();
    if (builderPid == 0) _exit(buildMap() ? 0 : 1);
    int built = 0;
    if (builderPid < 0 || waitpid(builderPid, &built, 0) != builderPid || !WIFEXITED(built) ||
        WEXITSTATUS(built) != 0) {
        fprintf(stderr, "bench_framework: the map could not be built\n");
        return 1;
    }
    fprintf(stderr, "bench_framework: map built in %.1f s\n", msSince(start) / 1000);

    qzgui::Xvfb server;
    if (!server.start(qzgui::ScreenSetup::standard())) {
        fprintf(stderr, "bench_framework: no X server: %s\n", server.error().c_str());
        return 1;
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    if (QZwDbInit() != 0) {
        fprintf(stderr, "bench_framework: cannot open the object database (error %d)\n", _QZwError);
        return 1;
    }
    if (!startProgram(server.display(), withoutTree)) return 1;
    if (pointerInCorner) {
        // The server traces the pointer through the windows under it after
        // each change of the window tree: away from every window, to show
        // what the windows under the pointer cost an open.
        Display* dpy = XtDisplay(_displayShellPtr->mainShell()->shellWidget());
        Screen* screen = DefaultScreenOfDisplay(dpy);
        XWarpPointer(dpy, None, RootWindowOfScreen(screen), 0, 0, 0, 0, WidthOfScreen(screen) - 1,
                     HeightOfScreen(screen) - 1);
        XSync(dpy, False);
    }
    start = Clock::now();
    Map* map = atlas->openMap(kMapName, 0);
    untilIdle();
    if (map == nullptr || map->rootSubmap_ == nullptr) {
        fprintf(stderr, "bench_framework: cannot open the map: %s\n", mapDbErrorText());
        return 1;
    }
    if (shownSubmap() != map->homeSubmap()) {
        fprintf(stderr, "bench_framework: the home submap is not shown in the main window\n");
        return 1;
    }
    fprintf(stderr, "bench_framework: map opened with its home submap shown in %.1f s\n", msSince(start) / 1000);
    g_order = walkOrder(map);
    if (g_order.size() != kOpens) {
        fprintf(stderr, "bench_framework: the map has %zu submaps, not %u\n", g_order.size(), kSubmaps);
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A filter may leave one out; a benchmark that ran must have run whole.
    bool ran = !g_boxes.empty() || !g_opens.empty();
    bool ok = ran && (g_boxes.empty() || g_boxes.size() == kOpens) && (g_opens.empty() || g_opens.size() == kOpens);
    if (!ok)
        fprintf(stderr, "bench_framework: a benchmark failed\n");
    else
        summary(map);
    benchmark::Shutdown();
    // The windows go with the process; the server is stopped by its owner.
    fflush(nullptr);
    server.stop();
    _exit(ok ? 0 : 1);
}
