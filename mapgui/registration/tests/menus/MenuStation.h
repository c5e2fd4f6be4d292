// A station for the menu managers on Xvfb: a real object database, atlas,
// path and application managers, the real parser reading registration files
// of the test's own, both managers merged from them, and submap windows
// whose window, map and submap are scripted fakes.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <deque>
#include <fstream>
#include <memory>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>

#include "appmgr/AppManager.h"
#include "appmgr/PathManager.h"
#include "model/Atlas.h"
#include "model/Clipboard.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "layout/MapDbRecords.h"
#include "objdb_setup.h"
#include "qzguitest.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "registration/MenuBarManager.h"
#include "registration/ObjMenuManager.h"
#include "registration/Parser.h"
#include "widgets/MainWin.h"
#include "widgets/WidgetShield.h"

namespace menutest {

// What a scripted map shows to the rules.
struct MapState {
    bool snapshot = false;
    bool readOnly = false;
    bool closing = false;
    // The three numbers are counts; FakeMap::apply() turns each into that many placeholder
    // entries, so none may exceed the 16 addresses in `dummies`.
    int selected = 0;
    int highlighted = 0;
    int clipboard = 0;
};

// The map kinds' one pure part; everything else is the scripted fake.
class ScriptedMap : public Map {
public:
    ScriptedMap() : Map(nullptr) {}
    long snapshotTime() override { return 0; }
};

// One scripted map with its selection, highlights and clipboard.
struct FakeMap {
    Map* map = nullptr;
    SelectionList* selection = nullptr;
    HighlightList* highlights = nullptr;
    Clipboard* clip = nullptr;
    MapState state;
    // Sixteen distinct addresses that the three lists share. The vector is not resized, so the
    // addresses stay valid as long as the FakeMap.
    std::vector<int> dummies = std::vector<int>(16);

    // The map comes first because the lists and the clipboard are constructed on it. The
    // clipboard's symbol list is made by hand so that apply() has a list to fill.
    FakeMap() {
        map = new ScriptedMap;
        selection = new SelectionList(map);
        highlights = new HighlightList(map);
        clip = new Clipboard(map);
        clip->symbols_ = new MapSymbolList;
    }
    // The lists are emptied first, so that no destructor meets a placeholder address and takes it
    // for an object. `symbols_` is set to null once freed, so the clipboard's destructor cannot
    // find the old list, and the map goes last because the others were built on it.
    ~FakeMap() {
        empty(selection);
        empty(highlights);
        empty(clip->symbols_);
        delete clip->symbols_;
        clip->symbols_ = nullptr;
        delete clip;
        delete highlights;
        delete selection;
        delete map;
    }
    // A copy would hold the same raw pointers, and the second destructor would delete them again.
    FakeMap(const FakeMap&) = delete;
    FakeMap& operator=(const FakeMap&) = delete;

    // Collects the entries first and removes them afterwards, so the list does not change under
    // its iterator. The entries themselves are not freed.
    static void empty(_List* list) {
        std::vector<void*> held;
        _ListIter it(list);
        for (void* p = it++; p != nullptr; p = it++)
            held.push_back(p);
        for (void* p : held)
            list->remove(p);
    }
    // Stands for objects and symbols by addresses never read.
    void fill(_List* list, int n) {
        empty(list);
        for (int i = 0; i < n; ++i)
            list->insert(&dummies[static_cast<size_t>(i)]);
    }
    // Replaces the earlier contents instead of adding to them: a state with selected = 3 after one
    // with 5 leaves three entries.
    void apply(const MapState& s) {
        state = s;
        fill(selection, s.selected);
        fill(highlights, s.highlighted);
        fill(clip->symbols_, s.clipboard);
        // Raised by hand, so that code comparing the change count sees a new selection even when
        // the number of entries is the same as before.
        selection->bumpChangeCount();
    }
};

// A window: its fake Main_win with a real menu bar and symbol popup.
struct Window {
    Main_win* win = nullptr;
    Widget form = nullptr;
    Widget menuBar = nullptr;
    Widget popup = nullptr;
    // The structure has no destructor: `win`, `map` and `submap` are deleted by
    // MenuStation::TearDown().
    FakeMap* map = nullptr;
    Submap* submap = nullptr;
    // Set by a test to choose what Main_win::popupSymbol answers. TearDown() does not free it, so
    // it stays with whoever set it.
    MapSymbol* symbol = nullptr;
};

// A test writes its registration files with file() or own(), calls load() to parse and merge them,
// and then opens windows; openWindow() builds the menus from the merged result, so it has to come
// after load(). Main_win and Map objects serve mainly as identities: the fakes look them up in
// `windows` and answer from the Window or its MapState. cascade() and choose() then play the
// operator by running the Motif callbacks directly.
class MenuStation : public qzgui::GuiTest {
protected:
    void SetUp() override {
        qzgui::GuiTest::SetUp();
        qzfake::clear();
        wsEnableByApp = 1;
        ownName = "Ruzedev_Evivodi_z";
        // Reads `ownName` at each call, so a test can change the program's name; the pointer
        // handed out is valid until the string changes.
        qzfake::onCall<const char*>("getAppName", [this](const void*) { return ownName.c_str(); });
        ASSERT_TRUE(qztest::openObjectDatabase());
        root = qztest::makeTempDir("menus");
        for (const char* d : {"registration", "symbols", "bitmaps", "fields"})
            ASSERT_EQ(mkdir((root + "/" + d).c_str(), 0755), 0);
        // The directories exist and the variables are set before the managers are created, so that
        // paths taken from the environment lead into the temporary tree.
        setenv("QZwRegDir", (root + "/registration").c_str(), 1);
        setenv("QZwSymDir", (root + "/symbols").c_str(), 1);
        setenv("QZwBitmapDir", (root + "/bitmaps").c_str(), 1);
        setenv("QZwFieldDir", (root + "/fields").c_str(), 1);
        atlas = new Atlas(0, 15, 600, 500, 60, 30);
        pathmgr = new PathManager;
        manager = new AppManager;
        scriptWindows();
    }

    // The order matters. The menus are destroyed through their managers while the fakes can still
    // answer for the windows, pending events run before the managers go, and the windows are freed
    // after that. The fakes capture the fixture, so they are cleared before it ends.
    void TearDown() override {
        for (Window& w : windows) {
            if (w.menuBar != nullptr)
                bar->destroyMenuBar(w.menuBar, w.win);
            if (w.popup != nullptr)
                obj->destroyObjMenu(w.popup, w.win);
        }
        pumpPending();
        delete bar;
        delete obj;
        for (Window& w : windows) {
            // The record belongs to `records`; unhooking it keeps the Submap's destructor away
            // from it.
            if (w.submap != nullptr)
                w.submap->record_ = nullptr;
            delete w.submap;
            delete w.map;
            delete w.win;
        }
        windows.clear();
        drain();
        qzfake::clear();
        qzgui::GuiTest::TearDown();
    }

    void file(const std::string& name, const std::string& text) {
        qztest::writeFile(root + "/registration/" + name, text);
    }
    // Copies the shipped registration file into the test's own directory, so load() reads it from
    // there along with the files the test wrote.
    void own(const std::string& shippedDir) {
        std::ifstream in(shippedDir + "/registration/C/mapprogram");
        std::stringstream all;
        all << in.rdbuf();
        file("mapprogram", all.str());
    }
    // Takes the parser's messages and throws them away, so they do not carry over into the next
    // test. The array ends with a null pointer; the strings and the array itself are released with
    // free().
    void drain() {
        char** m = getParserErrors(1);
        for (char** p = m; p != nullptr && *p != nullptr; ++p)
            free(*p);
        free(m);
    }

    // Loads the registration files and merges both menus; no window yet.
    void load() {
        ASSERT_EQ(manager->loadApplications(0, 0), 0);
        bar = new MenuBarManager;
        obj = new ObjMenuManager;
        // Covers both merges, so a test can compare the complaints of the two managers in
        // `printed`. Loading the applications is outside the capture.
        testing::internal::CaptureStderr();
        ASSERT_EQ(bar->createMenus(manager->appList()), 0);
        ASSERT_EQ(obj->createMenus(manager->appList()), 0);
        printed = testing::internal::GetCapturedStderr();
        drain();
    }

    // A window on a map (none when `withMap` is false) showing a submap
    // (none when `withSubmap` is false), with its menu bar and popup built.
    Window& openWindow(bool withMap = true, bool withSubmap = true, bool submapReadOnly = false) {
        windows.emplace_back();
        Window& w = windows.back();
        w.win = new Main_win("window", 0, 0, 0, 0, nullptr);
        w.form = XtVaCreateManagedWidget("window", xmRowColumnWidgetClass, topLevel(), nullptr);
        w.menuBar = wsXmCreateMenuBar(__FILE__, __LINE__, "test", w.form, const_cast<char*>("menuBar"), nullptr, 0);
        w.popup = wsXmCreatePopupMenu(__FILE__, __LINE__, "test", w.form, const_cast<char*>("symbolPopup"),
                                      nullptr, 0);
        // The title and its separator are created before buildAppObjMenu() adds the items, so they
        // come first among the popup's children.
        XtVaCreateManagedWidget("popupTitle", xmLabelWidgetClass, w.popup, nullptr);
        XtVaCreateManagedWidget("popupSeparator", xmSeparatorWidgetClass, w.popup, nullptr);
        if (withMap)
            w.map = new FakeMap;
        if (withSubmap) {
            w.submap = new Submap(nullptr, static_cast<submapinfo*>(nullptr));
            // The unique_ptr owns the record and its address does not change when the vector
            // grows, so the raw pointer stored in the Submap stays valid.
            records.emplace_back(new submapinfo);
            w.submap->record_ = records.back().get();
            if (submapReadOnly)
                w.submap->setReadOnly();
        }
        // Called last, because the fakes answer for this window from its entry in `windows`: the
        // widgets, map and submap have to be in place before the managers ask for them.
        buildAppMenuBar(w.menuBar, w.win);
        buildAppObjMenu(w.popup, w.win);
        return w;
    }

    // Compares addresses without reading through `self`, and gives null for an unknown window; the
    // fakes turn that into a null answer.
    Window* windowOf(const void* self) {
        for (Window& w : windows)
            if (w.win == self)
                return &w;
        return nullptr;
    }
    FakeMap* mapOf(const void* self) {
        for (Window& w : windows)
            if (w.map != nullptr && w.map->map == self)
                return w.map;
        return nullptr;
    }

    // The fakes look up the window or map at the moment of the call, so a change to a Window or a
    // MapState shows at the next question without scripting again. An object that is not in
    // `windows` gets null, false or 0.
    void scriptWindows() {
        qzfake::onCall<Widget>("Main_win::menuBar", [this](const void* s) {
            Window* w = windowOf(s);
            return w != nullptr ? w->menuBar : nullptr;
        });
        qzfake::onCall<Widget>("Main_win::symbolPopupMenu", [this](const void* s) {
            Window* w = windowOf(s);
            return w != nullptr ? w->popup : nullptr;
        });
        qzfake::onCall<Widget>("Main_win::windowWidget", [this](const void* s) {
            Window* w = windowOf(s);
            return w != nullptr ? w->form : nullptr;
        });
        qzfake::onCall<Map*>("Main_win::map", [this](const void* s) {
            Window* w = windowOf(s);
            return w != nullptr && w->map != nullptr ? w->map->map : nullptr;
        });
        qzfake::onCall<Submap*>("Main_win::submap", [this](const void* s) {
            Window* w = windowOf(s);
            return w != nullptr ? w->submap : nullptr;
        });
        qzfake::onCall<MapSymbol*>("Main_win::popupSymbol", [this](const void* s) {
            Window* w = windowOf(s);
            return w != nullptr ? w->symbol : nullptr;
        });
        qzfake::onCall<unsigned int>("Map::isSnapshot",
                                     [this](const void* s) { return mapOf(s) && mapOf(s)->state.snapshot ? 1u : 0u; });
        qzfake::onCall<bool>("Map::isReadOnly", [this](const void* s) { return mapOf(s) && mapOf(s)->state.readOnly; });
        qzfake::onCall<unsigned int>("Map::isClosing",
                                     [this](const void* s) { return mapOf(s) && mapOf(s)->state.closing ? 1u : 0u; });
        qzfake::onCall<SelectionList*>("Map::selectionList",
                                       [this](const void* s) { return mapOf(s) ? mapOf(s)->selection : nullptr; });
        qzfake::onCall<HighlightList*>("Map::highlightList",
                                       [this](const void* s) { return mapOf(s) ? mapOf(s)->highlights : nullptr; });
        qzfake::onCall<Clipboard*>("Map::clipboard",
                                   [this](const void* s) { return mapOf(s) ? mapOf(s)->clip : nullptr; });
    }

    MenuItem* barItem(const char* id) { return bar->allItems()->find(id); }
    MenuItem* objItem(const char* id) { return obj->allItems()->find(id); }

    // Opens a cascade the way Motif does just before its pull-down shows.
    void cascade(MenuItem* item, Window& w) {
        Widget button = item->widget(w.win);
        ASSERT_NE(button, nullptr) << item->itemId();
        // Runs the callbacks at once, without the pull-down being shown, so the item states can be
        // checked as soon as this returns.
        XtCallCallbacks(button, XmNcascadingCallback, nullptr);
    }
    // XtIsSensitive() is true when the widget and its ancestors are sensitive. A missing item or
    // widget also gives false, so a test expecting false may want to check that the item exists.
    bool sensitive(MenuItem* item, Window& w) {
        Widget widget = item != nullptr ? item->widget(w.win) : nullptr;
        return widget != nullptr && XtIsSensitive(widget);
    }
    void choose(MenuItem* item, Window& w) {
        Widget widget = item->widget(w.win);
        ASSERT_NE(widget, nullptr) << item->itemId();
        // XtCallCallbacks() does not look at sensitivity, so a greyed item would run as well;
        // whether it can be chosen is a question for sensitive().
        XtCallCallbacks(widget, XmNactivateCallback, nullptr);
    }

    std::string ownName;
    std::string root;
    std::string printed;
    AppManager* manager = nullptr;
    MenuBarManager* bar = nullptr;
    ObjMenuManager* obj = nullptr;
    // A deque, because openWindow() hands out references and adding at the end of a deque leaves
    // earlier ones valid; a vector could move its elements.
    std::deque<Window> windows;
    std::vector<std::unique_ptr<submapinfo>> records;
};

}  // namespace menutest
