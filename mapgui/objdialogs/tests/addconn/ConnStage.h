// What the add-connection tests share: the map description's stage (a
// private X server, the real object and map databases, a read-write map
// current in the atlas, registered applications on real channels, the
// message boxes answered through XTest) with what a submap window needs on
// top: the program's base object and its resources (queryTimeout 2), the
// timer list, registered symbol classes (one connection class of three types
// and an icon class), symbols made through the real model, and the submaps'
// real windows with their map drawings.
#pragma once

#include "DescStage.h"

#include <X11/Xlib.h>
#include <Xm/Text.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mapwidget/MapWidgetP.h"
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
#include "model/Xbase.h"
#include "objdialogs/AddConn.h"
#include "objdialogs/AddDescribe.h"
#include "objdialogs/FieldBinding.h"
#include "registration/Action.h"
#include "registration/XTimer.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"

namespace connstage {

class ConnStage : public desctest::DescStage {
protected:
    void SetUp() override {
        DescStage::SetUp();
        if (HasFatalFailure()) return;
        AddConn::selecting = connNoType;
        disp = display();
        if (XTimer::xtimer == nullptr) timers = new XTimer(app());
        argv = {strdup("qzw_binary"), nullptr};
        new Xbase(app(), 1, argv.data());
        xbase->loadResources(topLevel());
        ASSERT_NE(xbase->resources_, nullptr);
        xbase->resources_->queryTimeout = 2;

        if (symbolClasses == nullptr) {
            symbolClasses = new SymbolClassList;
            ownClassList = true;
        }
        // "Generic" comes with the variety: three connection types in all.
        link = new SymbolClass("Link", nullptr);
        link->setVariety(1);
        ethernet = new SymbolType("Ethernet", link, 1, LineSolid, 2, 0, 0, nullptr);
        link->addType(ethernet);
        serial = new SymbolType("Serial", link, 1, LineOnOffDash, 1, 0, 2, "\4\4");
        link->addType(serial);
        net = new SymbolClass("Net", nullptr);
        net->setVariety(0);
        router = new SymbolType("Router", net, 0, 0);
        net->addType(router);
        addSymbolClass(symbolClasses, net);
        addSymbolClass(symbolClasses, link);
        root = map->rootSubmap();
        ASSERT_NE(root, nullptr);
    }

    void TearDown() override {
        stopAnswering();
        if (AddConn::addConn != nullptr) AddConn::addConn->closeWindow();
        // The windows go with the map, while their display is still open.
        if (atlas != nullptr) {
            Map* current = atlas->map();
            atlas->clearMap();
            delete current;
            map = nullptr;
        }
        pumpPending();
        DescStage::TearDown();
        // The add dialogs the dialog opened are fakes with the real dialog
        // base: nobody else deletes them.
        for (const void* box : boxes) delete static_cast<AddDescribe*>(const_cast<void*>(box));
        boxes.clear();
        AddConn::selecting = connNoType;
        if (symbolClasses != nullptr) {
            symbolClasses->remove(link);
            symbolClasses->remove(net);
        }
        delete link;
        delete net;
        link = net = nullptr;
        if (ownClassList) {
            delete symbolClasses;
            symbolClasses = nullptr;
        }
        if (xbase != nullptr) {
            delete xbase->resources_;
            delete xbase;
            xbase = nullptr;
        }
        for (char* a : argv) free(a);
        argv.clear();
        delete timers;
        timers = nullptr;
        disp = nullptr;
    }

    // ---- the map ------------------------------------------------------------

    template <class F>
    auto created(F make) {
        map->beginBatchMode(2);
        auto made = make();
        map->endBatchMode(2);
        return made;
    }
    MapObject* object(const char* selectionName) {
        MapObject* o = created([&] { return map->createMapObject(selectionName, nullptr, nullptr); });
        EXPECT_NE(o, nullptr) << selectionName;
        return o;
    }
    MapSymbol* icon(Submap* on, const char* name) {
        MapObject* o = object(name);
        MapSymbol* s = created([&] {
            return on->createIconSymbol(nullptr, o, router, name, 0u, statusNormal, sourceObject, nullptr, nullptr);
        });
        EXPECT_NE(s, nullptr) << name;
        return s;
    }
    MapSymbol* line(MapSymbol* from, MapSymbol* to, const char* name) {
        MapObject* o = object(name);
        MapSymbol* s = created([&] {
            return map->createConnSymbol(nullptr, o, from, to, ethernet, name, 0u, statusNormal, sourceObject, nullptr);
        });
        EXPECT_NE(s, nullptr) << name;
        return s;
    }
    Submap* childOf(MapSymbol* parent, const char* name, int policy, int layout) {
        Submap* s = created(
            [&] { return map->createSubmap(nullptr, parent->mapObject(), policy, 0, name, layout, 0); });
        EXPECT_NE(s, nullptr) << name;
        return s;
    }
    void removeSymbol(MapSymbol* s) {
        created([&] { return map->deleteSymbol(s); });
    }
    // The objects whose selection name is the one given.
    int objectsNamed(const char* selectionName) {
        return map->findMapObjectBySelectionName(selectionName) != nullptr ? 1 : 0;
    }

    // ---- windows ------------------------------------------------------------

    // The submap's window, opened as the model opens it and on screen.
    Main_win* windowOf(Submap* s) {
        s->display(nullptr);
        if (s->window() == nullptr || s->window()->mainWin() == nullptr) return nullptr;
        Main_win* w = s->window()->mainWin();
        s->window()->resumeDrawing();
        EXPECT_TRUE(waitViewable(w->mapWidget()));
        pumpPending();
        return w;
    }
    // The point of a map drawing in root coordinates.
    static void rootPoint(Widget map, int x, int y, int* rx, int* ry) {
        Window child = 0;
        XTranslateCoordinates(XtDisplay(map), XtWindow(map), DefaultRootWindow(XtDisplay(map)), x, y, rx, ry,
                              &child);
    }
    // A plain click on the symbol's drawing in its window.
    void clickSymbol(MapSymbol* s) {
        Widget m = s->submap()->window()->mainWin()->mapWidget();
        IconC* drawn = mwIconFor(mapOf(m), s->windowHandle());
        ASSERT_NE(drawn, nullptr) << s->label();
        int x = drawn->x, y = drawn->y;
        if (drawn->bounds.width > 0) {
            x = drawn->bounds.x + drawn->bounds.width / 2;
            y = drawn->bounds.y + drawn->bounds.height / 2;
        }
        int rx = 0, ry = 0;
        rootPoint(m, x, y, &rx, &ry);
        click(rx, ry);
        pumpUntil([] { return false; }, 150);
    }

    // ---- the dialog ---------------------------------------------------------

    AddConn* open() {
        AddConn::create(topLevel(), 17);
        AddConn* d = AddConn::addConn;
        EXPECT_NE(d, nullptr);
        if (d != nullptr) {
            EXPECT_TRUE(waitViewable(d->typesMap));
        }
        return d;
    }
    // The palette line of a row (from 0) as the drawing holds it.
    static ConnC* row(AddConn* d, int n) { return mwConnFor(mapOf(d->typesMap), static_cast<int>(mwConnBit) + n + 1); }
    // A click on the middle of a palette row through XTest.
    void clickRow(AddConn* d, int n) {
        // On top, and settled where the window manager-less server put it.
        d->show();
        pumpUntil([] { return false; }, 200);
        ConnC* c = row(d, n);
        ASSERT_NE(c, nullptr);
        int rx = 0, ry = 0;
        rootPoint(d->typesMap, (c->x1 + c->x2) / 2, c->y1, &rx, &ry);
        click(rx, ry);
        pumpUntil([] { return false; }, 150);
    }
    // The palette's choice of a type, as its selection callback hands it on.
    static void choose(AddConn* d, SymbolType* type) {
        for (int n = 0;; ++n) {
            ConnC* c = row(d, n);
            if (c == nullptr) return;
            if (c->userData == type) {
                d->typeChosen(static_cast<int>(mwConnBit) + n + 1, type);
                return;
            }
        }
    }
    static std::string instructionsOf(AddConn* d) { return textOf(d->instructions); }
    // The add dialogs opened so far (they are kept for the tear-down).
    std::vector<qzfake::Call> addDialogs() {
        std::vector<qzfake::Call> made = qzfake::callsTo("AddDescribe::AddDescribe");
        for (const auto& c : made)
            if (std::find(boxes.begin(), boxes.end(), c.self) == boxes.end()) boxes.push_back(c.self);
        return made;
    }
    // A click routed to the dialog as the windows route it; the text of the
    // error box it brought up, "" for none.
    std::string pickEnd(Main_win* w, MapSymbol* s, int handle = 0) {
        std::string text;
        answerError(&text);
        AddConn::symbolClicked(w, s, handle != 0 ? handle : s != nullptr ? s->windowHandle() : 0);
        stopAnswering();
        return text;
    }
    // Answers the next error box over the window (its own shell, not the
    // dialogs' one) and keeps its text.
    void answerOverWindow(Main_win* w, std::string* text) {
        Widget shell = w->mapWidget();
        while (XtParent(shell) != nullptr) shell = XtParent(shell);
        auto stop = std::make_shared<bool>(false);
        pending.push_back(stop);
        dlgtest::Poll::every(app(), [shell, text, stop] {
            if (*stop) return true;
            Widget box = dlgtest::boxNamed(shell, "error");
            if (box == nullptr) return false;
            Widget ok = XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON);
            if (!dlgtest::viewable(ok)) return false;
            *text = messageOf(box);
            dlgtest::pressNow(ok);
            *stop = true;
            return true;
        });
    }
    // The palette's choice, with the text of the box it brought up.
    std::string chooseAnswering(AddConn* d, int handle, XtPointer type) {
        std::string text;
        answerError(&text);
        d->typeChosen(handle, type);
        stopAnswering();
        return text;
    }

    SymbolClass* link = nullptr;
    SymbolClass* net = nullptr;
    SymbolType* ethernet = nullptr;
    SymbolType* serial = nullptr;
    SymbolType* router = nullptr;
    Submap* root = nullptr;
    std::vector<const void*> boxes;

private:
    bool ownClassList = false;
    XTimer* timers = nullptr;
    std::vector<char*> argv;
};

}  // namespace connstage
