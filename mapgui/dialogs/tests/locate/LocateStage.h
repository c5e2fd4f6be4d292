// What the locate dialogs' tests share: a private X server with the
// program's dialog shell (the dialog base's test support), a real map on the
// real object and map databases with a symbol class and two types, ways to
// build objects and symbols on it, and the operator's side: typing into a
// field, pressing a button through XTest, picking list entries and answering
// the error boxes that come up (their texts are kept).
#pragma once

#include "DialogTestSupport.h"

#include <X11/keysym.h>
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/Locate.h"
#include "dialogs/ObjectSearch.h"
#include "layout/MapDb.h"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"

#ifndef LOCATE_TEST_DIR
#define LOCATE_TEST_DIR "."
#endif

namespace locatestage {

inline std::string golden(const std::string& name) { return std::string(LOCATE_TEST_DIR) + "/golden/" + name; }

// A map of the map database; a snapshot when the test sets the state bit.
class TestMap : public Map {
public:
    explicit TestMap(Atlas* a) : Map(a) {}
    long snapshotTime() override { return 0; }
};

class LocateStage : public dlgtest::DialogGuiTest {
protected:
    void SetUp() override {
        setenv("LANG", "C", 1);
        DialogGuiTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(qztest::openObjectDatabase());
        mapAtlas = new Atlas(0, 15, 800, 600, 30, 10);
        map = new TestMap(mapAtlas);
        // A name of its own: a run of several tests shares one database.
        static int serial = 0;
        mapName = "locate-" + std::to_string(++serial);
        map->record_ = createMap(mapName.c_str(), nullptr);
        ASSERT_NE(map->record_, nullptr) << mapDbErrorText();
        root = map->createRootSubmap(layoutNone);
        ASSERT_NE(root, nullptr);
        network = new SymbolClass("Network", nullptr);
        router = new SymbolType("Router", network, 0, 0);
        hub = new SymbolType("Hub", network, 0, 0);
    }

    void TearDown() override {
        if (answering) {
            // The poll ends itself at its next round.
            stopAnswering = true;
            settle(200);
        }
        closeAll();
        delete map;
        delete mapAtlas;
        delete router;
        delete hub;
        delete network;
        DialogGuiTest::TearDown();
    }

    void closeAll() {
        if (Dialog::r_boxes == nullptr) return;
        std::vector<Dialog*> left;
        DialogTreeIter it(Dialog::r_boxes);
        for (Dialog* d = it++; d != nullptr; d = it++) left.push_back(d);
        for (Dialog* d : left) d->closeWindow();
        pumpPending();
    }

    // ---- the map ----
    template <class F>
    auto created(F make) {
        map->beginBatchMode(2);
        auto made = make();
        map->endBatchMode(2);
        return made;
    }
    MapObject* object(const char* name, const char* comments = nullptr) {
        MapObject* o = created([&] { return map->createMapObject(name, nullptr, comments); });
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    MapSymbol* icon(Submap* on, MapObject* o, const char* label, SymbolType* type = nullptr, int status = 2) {
        MapSymbol* s = created([&] {
            return on->createIconSymbol(nullptr, o, type != nullptr ? type : router, label, 0u, status, sourceSymbol,
                                        nullptr, nullptr);
        });
        EXPECT_NE(s, nullptr) << (label ? label : "(no label)") << " error " << _QZwError;
        return s;
    }
    Submap* childOf(MapObject* parent, const char* name) {
        Submap* s = created([&] { return map->createSubmap(nullptr, parent, policyShared, 0, name, layoutNone, 0); });
        EXPECT_NE(s, nullptr) << name;
        return s;
    }

    // ---- the dialog ----
    Widget child(Locate* d, const char* name) {
        std::vector<Widget> all = dlgtest::named(d->formDialog, name);
        return all.empty() ? nullptr : all.front();
    }
    bool sensitive(Widget w) { return w != nullptr && XtIsSensitive(w); }
    std::string message(Locate* d) {
        char* s = XmTextGetString(d->messageText);
        std::string out = s != nullptr ? s : "";
        XtFree(s);
        return out;
    }
    std::vector<std::string> entries(Locate* d) {
        std::vector<std::string> out;
        XmStringTable items = nullptr;
        int count = 0;
        XtVaGetValues(d->locatedList, XmNitems, &items, XmNitemCount, &count, nullptr);
        for (int i = 0; i < count; ++i) out.push_back(dlgtest::textOf(items[i]));
        return out;
    }
    std::vector<std::string> highlighted() {
        std::vector<std::string> out;
        MapObjectListIter it(map->highlightList());
        for (MapObject* o = it++; o != nullptr; o = it++) {
            const char* n = o->selectionName(false);
            out.push_back(n != nullptr ? n : "?");
        }
        return out;
    }
    std::vector<std::string> selected() {
        std::vector<std::string> out;
        MapObjectListIter it(map->selectionList());
        for (MapObject* o = it++; o != nullptr; o = it++) {
            const char* n = o->selectionName(false);
            out.push_back(n != nullptr ? n : "?");
        }
        return out;
    }
    void waitUp(Locate* d) { ASSERT_TRUE(waitViewable(XtParent(d->formDialog))); }

    // The operator's hand: a press through XTest, handled here (or by the
    // box that comes up, whose answer a poll gives).
    void press(Widget w) {
        ASSERT_TRUE(waitViewable(w));
        click(w);
        pumpPending();
    }
    // With Control held: a push button takes the focus on a Control click
    // and is activated from the keyboard, Control still down.
    void pressWithControl(Widget w) {
        ASSERT_TRUE(waitViewable(w));
        KeyCode control = XKeysymToKeycode(display(), XK_Control_L);
        KeyCode space = XKeysymToKeycode(display(), XK_space);
        XTestFakeKeyEvent(display(), control, True, 0);
        XFlush(display());
        click(w);
        XTestFakeKeyEvent(display(), space, True, 0);
        XTestFakeKeyEvent(display(), space, False, 0);
        XTestFakeKeyEvent(display(), control, False, 0);
        XFlush(display());
        pumpPending();
    }
    // Types into the field as the operator would: the field takes the focus
    // first (a click on it).
    void typeInto(Widget field, const std::string& text) {
        ASSERT_TRUE(waitViewable(field));
        click(field);
        XmTextSetString(field, const_cast<char*>(""));
        type(text);
        pumpUntil([&] {
            char* s = XmTextGetString(field);
            bool done = s != nullptr && text.rfind('\n') == std::string::npos ? text == s : true;
            XtFree(s);
            return done;
        }, 3000);
        pumpPending();
    }
    void selectEntries(Locate* d, const std::vector<int>& positions) {
        for (int p : positions) XmListSelectPos(d->locatedList, p, True);
        pumpPending();
    }

    // Answers every error box that comes up from now on with OK, keeping its
    // text, until the test ends.
    void answerErrors() {
        answering = true;
        stopAnswering = false;
        std::vector<std::string>* texts = &boxTexts;
        bool* stop = &stopAnswering;
        Widget root = topLevel();
        auto last = std::make_shared<Widget>(nullptr);
        dlgtest::Poll::every(app(), [texts, root, stop, last] {
            if (*stop) return true;
            Widget box = dlgtest::boxNamed(root, "error");
            Widget ok = box != nullptr ? XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON) : nullptr;
            if (ok == nullptr || !dlgtest::viewable(ok)) {
                *last = nullptr;
                return false;
            }
            if (box == *last) return false;  // pressed already, going
            *last = box;
            texts->push_back(dlgtest::stringResource(box, XmNmessageString));
            dlgtest::pressNow(ok);
            return false;
        });
    }
    // Waits until n boxes have been answered.
    bool boxesAnswered(size_t n) {
        return pumpUntil([&] { return boxTexts.size() >= n; }, 5000);
    }
    // Lets pending work and a box that would come up happen.
    void settle(int ms = 300) {
        pumpUntil([] { return false; }, ms);
    }

    std::vector<std::string> boxTexts;
    bool answering = false;
    bool stopAnswering = false;

    std::string mapName;
    Atlas* mapAtlas = nullptr;
    TestMap* map = nullptr;
    Submap* root = nullptr;
    SymbolClass* network = nullptr;
    SymbolType* router = nullptr;
    SymbolType* hub = nullptr;
};

}  // namespace locatestage
