/*
 * Stages sub-menu tests on real Motif widgets: SetUp opens the home window, creates a row submap
 * and a menu bar, and build hangs pull-downs in that bar for the helpers to drive and read. A
 * pull-down's record travels in its pane's XmNuserData, where pairOf and setOf find it and
 * freeRecord releases it. Events and toggle changes collect in members of the stage, through
 * callbacks that hold its address. The scope classes at the end save globals or state words and
 * restore them in their destructors, so nested scopes must end in reverse order.
 */
#include "SubMenuStage.h"

#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "appmgr/AppManager.h"
#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/ModelTypes.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "registration/SubMenus.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"

namespace submenustage {

namespace {

// What the menu manager does when a pull-down goes.
void freeRecord(Widget pane, XtPointer, XtPointer) {
    // Stays null when the pane has no record, which XtFree accepts.
    XtPointer record = nullptr;
    XtVaGetValues(pane, XmNuserData, &record, nullptr);
    XtFree(static_cast<char*>(record));
}

void countChange(Widget, XtPointer counter, XtPointer) { ++*static_cast<int*>(counter); }

}  // namespace

void SubMenuStage::SetUp() {
    WindowStage::SetUp();
    // A fatal assertion only leaves the function it stands in, so a failure in the base class has
    // to be checked for here.
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(openHome());
    rootWin = m.root->window() != nullptr ? m.root->window()->mainWin() : nullptr;
    ASSERT_NE(rootWin, nullptr);
    ASSERT_NE(rootWin->windowWidget(), nullptr);
    ASSERT_EQ(shownWindow(), rootWin);
    objR = m.object("R");
    symR = m.icon(m.root, objR, "R-label");
    rows = m.created([&] { return m.map->createSubmap(nullptr, objR, policyShared, 0, "R", layoutRow, 0); });
    ASSERT_TRUE(objR && symR && rows);
    ASSERT_TRUE(rows->isSortable());
    bar = XmCreateMenuBar(topLevel(), const_cast<char*>("bar"), nullptr, 0);
    XtManageChild(bar);
    recordEvents();
}

void SubMenuStage::recordEvents() {
    qzfake::onCall<void, QZwSubmapInfo*>("App::sendSubmapAutoLayoutChange",
                                         [this](const void* app, QZwSubmapInfo* info) {
                                             Event40 e;
                                             e.app = app;
                                             // A call without info is still recorded, with the
                                             // defaults of Event40, such as layoutOn at -1.
                                             if (info != nullptr) {
                                                 e.submapName = info->submap_name ? info->submap_name : "";
                                                 e.submapId = info->submap_id;
                                                 e.layoutOn = info->layout_on;
                                             }
                                             events.push_back(e);
                                         });
}

void SubMenuStage::TearDown() {
    // Destroying the bar takes the pull-downs beneath it along, and their destroy callbacks free
    // the records.
    if (bar != nullptr) XtDestroyWidget(bar);
    bar = nullptr;
    for (App* a : apps_) {
        // The application leaves the list before it is deleted, so the list never holds a dead
        // pointer. The checks cover a SetUp that stopped early.
        if (appmgr != nullptr && appmgr->appList() != nullptr) appmgr->appList()->remove(a->name());
        delete a;
    }
    apps_.clear();
    atlas = nullptr;
    WindowStage::TearDown();
}

Widget SubMenuStage::build(Creator creator, const char* label, Main_win* window, Widget* cascade) {
    Widget button = nullptr;
    Widget pane = creator(bar, &button, label, window);
    if (cascade != nullptr) *cascade = button;
    if (pane == nullptr) return nullptr;
    XtAddCallback(pane, XmNdestroyCallback, freeRecord, nullptr);
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(pane, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    // Children that are not toggles are passed over. Xt runs callbacks in the order they were
    // added, so the count rises after the creator's own callbacks have run.
    for (Cardinal i = 0; i < count; ++i)
        if (XmIsToggleButton(children[i])) XtAddCallback(children[i], XmNvalueChangedCallback, countChange, &valueChanges);
    return pane;
}

void SubMenuStage::open(Widget cascade) { XtCallCallbacks(cascade, XmNcascadingCallback, nullptr); }

// The final True asks Motif to run the value-changed callbacks; with False the toggle would flip
// silently.
void SubMenuStage::choose(Widget toggle) { XmToggleButtonSetState(toggle, !XmToggleButtonGetState(toggle), True); }

bool SubMenuStage::isSet(Widget toggle) { return XmToggleButtonGetState(toggle) != 0; }

// XtIsSensitive also looks at the ancestors, so a toggle in an insensitive pane answers false.
bool SubMenuStage::isSensitive(Widget toggle) { return XtIsSensitive(toggle) != 0; }

// The cast is unchecked, here and in setOf: the caller must know which record the creator stored.
OnOffToggles* SubMenuStage::pairOf(Widget pane) {
    XtPointer record = nullptr;
    XtVaGetValues(pane, XmNuserData, &record, nullptr);
    return static_cast<OnOffToggles*>(record);
}

ToggleSet* SubMenuStage::setOf(Widget pane) {
    XtPointer record = nullptr;
    XtVaGetValues(pane, XmNuserData, &record, nullptr);
    return static_cast<ToggleSet*>(record);
}

Main_win* SubMenuStage::showRows() {
    if (!openInView(symR)) return nullptr;
    Main_win* w = rows->window() != nullptr ? rows->window()->mainWin() : nullptr;
    return w == shownWindow() ? w : nullptr;
}

Main_win* SubMenuStage::shownWindow() const { return MainWindow::activeMainWin(ds->mainWindow()); }

App* SubMenuStage::addApp(const char* name, int interest) {
    App* a = new App;
    // Only the pointer is kept, so the caller's text must outlive the application; a literal does.
    a->name_ = const_cast<char*>(name);
    a->eventInterest_[40] = interest;
    appmgr->appList()->add(a);
    apps_.push_back(a);
    return a;
}

unsigned int SubMenuStage::storedState(Submap* submap) {
    submapinfo* list = listSubmapInfo(m.map->record_);
    unsigned int state = 0;
    // Only the upper 16 bits are kept: a state of 0x00030005 answers 0x00030000.
    for (submapinfo* r = list; r != nullptr; r = r->next)
        if (r->submapId == submap->submapId()) state = r->state & 0xffff0000u;
    freeSubmapInfoList(list);
    return state;
}

std::vector<std::string> SubMenuStage::errorTexts() {
    std::vector<std::string> out;
    for (const qzfake::Call& c : qzfake::callsTo("showErrorDialog")) out.push_back(c.args.empty() ? "" : c.args[0]);
    return out;
}

// The initialisers save the old values before the body replaces them.
NoSubmap::NoSubmap(Main_win* window, fixturemap::FixtureMap& m, bool mapToo)
    : window_(window), m_(m), saved_(window->submapWindow_), savedAtlas_(atlas), savedMap_(m.atlas->currentMap) {
    window_->submapWindow_ = nullptr;
    if (mapToo) {
        atlas = m_.atlas;
        m_.atlas->currentMap = m_.map;
    } else {
        atlas = nullptr;
        m_.atlas->currentMap = nullptr;
    }
}

NoSubmap::~NoSubmap() {
    window_->submapWindow_ = static_cast<SubmapWin*>(saved_);
    m_.atlas->currentMap = savedMap_;
    atlas = savedAtlas_;
}

MapInAtlas::MapInAtlas(fixturemap::FixtureMap& m) : m_(m), savedAtlas_(atlas), savedMap_(m.atlas->currentMap) {
    atlas = m_.atlas;
    m_.atlas->currentMap = m_.map;
}

MapInAtlas::~MapInAtlas() {
    m_.atlas->currentMap = savedMap_;
    atlas = savedAtlas_;
}

// Keeps pointers to the submaps, so these must still exist when the scope ends.
KeepState::KeepState(fixturemap::FixtureMap& m, std::vector<Submap*> submaps)
    : m_(m), mapState_(m.map->record_->state) {
    for (Submap* s : submaps) submaps_.emplace_back(s, s->record_->state);
}

KeepState::~KeepState() {
    m_.map->record_->state = mapState_;
    for (auto& [s, state] : submaps_) s->record_->state = state;
}

}  // namespace submenustage
