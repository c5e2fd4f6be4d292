// What the submap list's tests share: a private X server with the program's
// dialog shell, a read-write map current in the atlas on the real object and
// map databases, ways to give it objects, symbols and child submaps, the
// list's texts and buttons, and an operator who answers the message boxes as
// they come up (each box's text is kept; boxes not planned get OK).
#pragma once

#include "DialogTestSupport.h"

#include <X11/keysym.h>
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>

#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "appmgr/Events.h"
#include "appmgr/PathManager.h"
#include "dialogs/SubmapList.h"
#include "layout/MapDb.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapRegistry.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Snapshot.h"
#include "model/Submap.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"

namespace submapstage {

// The whole text of a compound string, a newline for each separator.
inline std::string wholeText(XmString s) {
    std::string out;
    XmStringContext context = nullptr;
    if (s == nullptr || !XmStringInitContext(&context, s)) return out;
    unsigned int length = 0;
    XtPointer value = nullptr;
    for (XmStringComponentType type;
         (type = XmStringGetNextTriple(context, &length, &value)) != XmSTRING_COMPONENT_END;) {
        if (type == XmSTRING_COMPONENT_TEXT || type == XmSTRING_COMPONENT_LOCALE_TEXT)
            out.append(static_cast<const char*>(value), length);
        else if (type == XmSTRING_COMPONENT_SEPARATOR)
            out += "\n";
        XtFree(static_cast<char*>(value));
        value = nullptr;
    }
    XmStringFreeContext(context);
    return out;
}

// One box as it came up.
struct Box {
    std::string name;  // "error", "warning" or "special"
    std::string message;
};

// The operator at the boxes: planned buttons in order, OK for the others.
struct Operator {
    std::deque<std::pair<std::string, unsigned char>> plan;
    std::vector<Box> seen;
    Widget last = nullptr;
    bool stop = false;
};

class SubmapStage : public dlgtest::DialogGuiTest {
protected:
    void SetUp() override {
        setenv("LANG", "C", 1);
        setenv("ZRMODE", "1", 1);
        DialogGuiTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
        ASSERT_NE(QZwDbCreateField("mapdbList", qzwStringField, QZW_LIST_FIELD), 0u);
        ASSERT_NE(QZwDbCreateField("mapdbTimeStamp", qzwIntField, 0), 0u);
        ASSERT_NE(createMapdbObject(), 0u);
        manager = new AppManager;
        // The manager serves the program's children; this test's own stay
        // its own.
        sigset_t signals;
        sigfillset(&signals);
        sigdelset(&signals, SIGPIPE);
        resetSignalHandlers(&signals);
        pathmgr = new PathManager;
        atlas = new Atlas(0, 15, 800, 600, 30, 10);
        map = new ActiveMap(atlas, "current", nullptr, nullptr, layoutNone, 0);
        ASSERT_TRUE(map->isOpen()) << mapDbErrorText();
        map->endBatchMode(batchCreate);
        atlas->setMap(map);
        root = map->rootSubmap();
        ASSERT_NE(root, nullptr);
        network = new SymbolClass("Network", nullptr);
        router = new SymbolType("Router", network, 0, 0);
        boxes = std::make_shared<Operator>();
        answerBoxes();
    }

    void TearDown() override {
        boxes->stop = true;
        pumpUntil([] { return false; }, 120);
        DialogGuiTest::TearDown();
        if (atlas != nullptr) {
            Map* current = atlas->map();
            atlas->clearMap();
            delete current;
        }
        map = nullptr;
        delete atlas;
        atlas = nullptr;
        delete router;
        delete network;
        delete pathmgr;
        pathmgr = nullptr;
        delete manager;
        manager = nullptr;
        xbase = nullptr;
        qzfake::clear();
    }

    // ---- the map ----------------------------------------------------------------

    template <class F>
    auto created(F make) {
        map->beginBatchMode(batchCreate);
        auto made = make();
        map->endBatchMode(batchCreate);
        return made;
    }
    MapObject* object(const char* name) {
        MapObject* o = created([&] { return map->createMapObject(name, nullptr, nullptr); });
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    MapSymbol* icon(Submap* on, MapObject* o) {
        MapSymbol* s = created([&] {
            return on->createIconSymbol(nullptr, o, router, nullptr, 0u, 2, sourceSymbol, nullptr, nullptr);
        });
        EXPECT_NE(s, nullptr) << "symbol on " << on->name();
        return s;
    }
    // The object's child submap.
    Submap* childOf(MapObject* parent, const char* name, int layout = layoutNone) {
        Submap* s = created([&] { return map->createSubmap(nullptr, parent, policyShared, 0, name, layout, 0); });
        EXPECT_NE(s, nullptr) << name;
        return s;
    }

    // A map whose hierarchy shows every case: the root holds Alpha (row) and
    // beta (bus, two symbols of one object); Alpha leads to Delta (tree),
    // which holds another symbol of beta's object; beta leads to delta
    // (multiple connection); aardvark (row) has a parent object without a
    // symbol.
    struct Sample {
        Submap *alpha, *beta, *delta1, *delta2, *aardvark;
    };
    Sample sample() {
        Sample s{};
        MapObject* a = object("a");
        MapObject* b = object("b");
        MapObject* c = object("c");
        MapObject* d = object("d");
        MapObject* e = object("e");
        MapObject* f = object("f");
        s.alpha = childOf(a, "Alpha", layoutRow);
        s.beta = childOf(b, "beta", layoutBus);
        s.delta1 = childOf(d, "Delta", layoutTree);
        s.delta2 = childOf(e, "delta", layoutMetaConn);
        s.aardvark = childOf(f, "aardvark", layoutRow);
        icon(root, a);
        icon(root, b);
        icon(root, b);
        icon(root, c);
        icon(s.alpha, d);
        icon(s.delta1, b);
        icon(s.beta, e);
        return s;
    }

    // ---- the dialog -------------------------------------------------------------

    SubmapDialog* openList(Map* m = nullptr) {
        m = m != nullptr ? m : map;
        showSubmapList(topLevel(), m);
        SubmapDialog* d = m->isSnapshot() ? SubmapDialog::snapSubmapListBox : SubmapDialog::mapSubmapListBox;
        EXPECT_NE(d, nullptr);
        return d;
    }
    static std::vector<std::string> items(SubmapDialog* d) {
        std::vector<std::string> out;
        XmStringTable list = nullptr;
        int count = 0;
        XtVaGetValues(d->submapList, XmNitems, &list, XmNitemCount, &count, nullptr);
        for (int i = 0; i < count; ++i) out.push_back(wholeText(list[i]));
        return out;
    }
    static int selectedPosition(SubmapDialog* d) {
        int* positions = nullptr;
        int count = 0;
        int p = 0;
        if (XmListGetSelectedPos(d->submapList, &positions, &count) && count > 0) p = positions[0];
        XtFree(reinterpret_cast<char*>(positions));
        return p;
    }
    // Selects the item as a click would (the browse callback runs).
    void select(SubmapDialog* d, const std::string& item) {
        std::vector<std::string> all = items(d);
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == item) {
                XmListSelectPos(d->submapList, static_cast<int>(i + 1), True);
                pumpPending();
                return;
            }
        ADD_FAILURE() << "no item " << item;
    }
    static Widget command(SubmapDialog* d, int index) { return d->commandButtons[index]; }
    // The button's activation as the toolkit calls it.
    void press(Widget w) {
        XmPushButtonCallbackStruct cb{};
        cb.reason = XmCR_ACTIVATE;
        XtCallCallbacks(w, XmNactivateCallback, &cb);
        pumpPending();
    }
    // The same through XTest on the button.
    void clickOn(Widget w) {
        ASSERT_TRUE(waitViewable(w));
        click(w);
        pumpPending();
    }
    static bool sensitive(Widget w) { return XtIsSensitive(w) != 0; }
    static std::string textOf(Widget w) {
        char* t = XmTextGetString(w);
        std::string out = t != nullptr ? t : "";
        XtFree(t);
        return out;
    }
    // Which of the five commands are offered, as "01234" with '-' for none.
    static std::string offered(SubmapDialog* d) {
        std::string out;
        for (int i = 0; i < d->commandCount; ++i) out += sensitive(command(d, i)) ? static_cast<char>('0' + i) : '-';
        return out;
    }

    // ---- the boxes --------------------------------------------------------------

    void plan(const char* box, unsigned char button) { boxes->plan.emplace_back(box, button); }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> out;
        for (const Box& b : boxes->seen) out.push_back(b.message);
        return out;
    }
    // Waits until n boxes have come and gone.
    bool boxesSeen(size_t n) {
        return pumpUntil([&] { return boxes->seen.size() >= n; }, 5000);
    }
    void settle(int ms = 200) { pumpUntil([] { return false; }, ms); }

    std::shared_ptr<Operator> boxes;
    AppManager* manager = nullptr;
    ActiveMap* map = nullptr;
    Submap* root = nullptr;
    SymbolClass* network = nullptr;
    SymbolType* router = nullptr;

private:
    void answerBoxes() {
        std::shared_ptr<Operator> op = boxes;
        Widget top = topLevel();
        dlgtest::Poll::every(app(), [op, top] {
            if (op->stop) return true;
            bool anyUp = false;
            for (const char* name : {"error", "warning", "special"}) {
                Widget box = dlgtest::boxNamed(top, name);
                if (box == nullptr) continue;
                anyUp = true;
                if (box == op->last) continue;
                unsigned char button = XmDIALOG_OK_BUTTON;
                bool planned = !op->plan.empty() && op->plan.front().first == name;
                if (planned) button = op->plan.front().second;
                Widget b = XmMessageBoxGetChild(box, button);
                if (!dlgtest::viewable(b)) continue;
                if (planned) op->plan.pop_front();
                XmString message = nullptr;
                XtVaGetValues(box, XmNmessageString, &message, nullptr);
                // Short texts are padded to the box's width.
                std::string shown = wholeText(message);
                shown.erase(shown.find_last_not_of(' ') + 1);
                op->seen.push_back(Box{name, shown});
                if (message != nullptr) XmStringFree(message);
                op->last = box;
                dlgtest::pressNow(b);
                return false;
            }
            if (!anyUp) op->last = nullptr;
            return false;
        });
    }
};

}  // namespace submapstage
