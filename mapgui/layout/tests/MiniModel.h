// A small stand-in model for the layout kinds' tests: handlers on the
// recording fakes of Submap, the symbols, Map, Atlas and SubmapWin that keep
// their state in the objects' own records and lists, so a kind can be driven
// as the model drives it while every call stays in the call log. The
// records' accessors are the model's own inline members.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Atlas.h"
#include "model/ConnSymbol.h"
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "qzguitest_fakes.h"
#include "widgets/SubmapWin.h"

namespace minimodel {

template <class T>
T* self(const void* p) {
    return const_cast<T*>(static_cast<const T*>(p));
}

// The map is abstract in its snapshot time.
class TestMap : public Map {
public:
    TestMap() : Map(nullptr) {}
    long snapshotTime() override { return 0; }
};

inline syminfo* rec(const void* p) { return self<MapSymbol>(p)->record_; }

class Model {
public:
    Model() {
        qzfake::clear();
        install();
        map = new TestMap;
        atlas = new Atlas(0, 15, 600, 500, 0, 0);
        window = new SubmapWin(nullptr, nullptr, 0, 0, 0, 0, 0, 0, nullptr);
    }
    ~Model() {
        for (auto& s : syms) {
            delete s.second;
            delete s.first;
        }
        delete window;
        delete atlas;
        delete map;
        qzfake::clear();
    }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // A fake handles one signature per name: from here on the submaps made
    // are those of the application form, each with a fresh record.
    void useApplicationForm() {
        on<void, Map*, App*, MapObject*, int, int, const char*, int, int>(
            "Submap::Submap", [this](const void* p, Map* m, App*, MapObject*, int policy, int, const char*, int style,
                                     int) {
                self<Submap>(p)->map_ = m;
                self<Submap>(p)->radius_ = 15;  // the atlas's default radius, as baseInit sets it
                submapinfo* r = record(style);
                r->policy = policy;
                self<Submap>(p)->record_ = r;
            });
    }

    // Forgets the call log; the stand-in stays.
    void clearLog() {
        qzfake::clear();
        install();
    }

    // A submap record of the given style, with layout on.
    submapinfo* record(int style, bool layoutOn = true) {
        records.push_back(std::make_unique<submapinfo>());
        submapinfo* r = records.back().get();
        r->layoutStyle = style;
        if (layoutOn) r->state |= submapLayoutOn;
        return r;
    }

    // Gives the submap its lists and (when asked) its window.
    template <class K>
    K* attach(K* k, bool displayed = true) {
        for (MapSymbolList** l : {&k->symbols_, &k->placedSymbols_, &k->holdingArea_}) {
            lists.push_back(std::make_unique<MapSymbolList>());
            *l = lists.back().get();
        }
        if (displayed) k->window_ = window;
        return k;
    }

    // An icon with the given id, placement and position, in the submap's
    // list of all symbols and in its placed list (placed) or holding area.
    IconSymbol* icon(Submap* submap, unsigned int id, int placement, bool placed, int x = 0, int y = 0,
                     unsigned int predecessorId = 0, const char* label = "") {
        syminfo* r = new syminfo;
        r->symbolId = id;
        r->variety = varietyIcon;
        r->placementType = placement;
        r->x = x;
        r->y = y;
        r->predecessorId = predecessorId;
        labels.push_back(label);
        r->label = const_cast<char*>(labels.back().c_str());
        if (placed) r->state |= symbolPlaced;
        IconSymbol* s = new IconSymbol(submap, r);
        s->record_ = r;
        s->submap_ = submap;
        syms.push_back({r, s});
        if (submap) {
            submap->symbols_->insert(s);
            (placed ? submap->placedSymbols_ : submap->holdingArea_)->insert(s);
        }
        return s;
    }

    ConnSymbol* conn(Submap* submap, MapSymbol* a, MapSymbol* b) {
        syminfo* r = new syminfo;
        r->variety = varietyConnection;
        ConnSymbol* c = new ConnSymbol(submap, r);
        c->record_ = r;
        c->submap_ = submap;
        c->endpoint1_ = a;
        c->endpoint2_ = b;
        syms.push_back({r, c});
        submap->symbols_->insert(c);
        return c;
    }

    static std::vector<MapSymbol*> list(MapSymbolList* l) {
        std::vector<MapSymbol*> out;
        MapSymbolListIter it(l);
        while (MapSymbol* s = ++it) out.push_back(s);
        return out;
    }

    // Debug texts logged since the last clear.
    static std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const qzfake::Call& c : qzfake::callsTo("debugMessage")) out.push_back(c.args.empty() ? "" : c.args[0]);
        return out;
    }

    Map* map = nullptr;
    Atlas* atlas = nullptr;
    SubmapWin* window = nullptr;
    bool readOnly = false;
    std::vector<std::unique_ptr<submapinfo>> records;
    std::vector<std::pair<syminfo*, MapSymbol*>> syms;
    std::vector<std::unique_ptr<MapSymbolList>> lists;
    std::vector<std::string> labels;
    int windowWidth = 450;
    int windowHeight = 500;
    int fontHeight = 13;

private:
    template <class R, class... A>
    static void on(const std::string& name,
                   typename qzfake::NonDeduced<std::function<R(const void*, A...)>>::type f) {
        qzfake::onCall<R, A...>(name, std::move(f));
    }

    void install() {
        labels.reserve(1000);
        // Submap: the record, lists and geometry fields.
        on<void, Map*, submapinfo*>("Submap::Submap", [](const void* p, Map* m, submapinfo* r) {
            self<Submap>(p)->map_ = m;
            self<Submap>(p)->record_ = r;
            self<Submap>(p)->radius_ = 15;  // the atlas's default radius, as baseInit sets it
        });
        on<bool>("Submap::isDisplayed", [](const void* p) { return self<Submap>(p)->window_ != nullptr; });
        on<void, MapSymbol*>("Submap::addToPlaced", [](const void* p, MapSymbol* s) { self<Submap>(p)->placedSymbols_->insert(s); });
        on<void, MapSymbol*>("Submap::removeFromHoldingArea",
                             [](const void* p, MapSymbol* s) { self<Submap>(p)->holdingArea_->remove(s); });
        on<void>("Submap::clearHoldingArea", [](const void* p) { self<Submap>(p)->holdingArea_->clear(); });
        on<void>("Submap::placeHoldingArea", [](const void* p) {
            Submap* s = self<Submap>(p);
            for (MapSymbol* m : list(s->holdingArea_)) s->placedSymbols_->insert(m);
            s->holdingArea_->clear();
        });
        // Symbols: the placement operations on the records.
        on<void, int, int>("IconSymbol::changeCoords", [](const void* p, int x, int y) {
            rec(p)->x = x;
            rec(p)->y = y;
        });
        on<void, int>("IconSymbol::changePlacementType", [](const void* p, int t) { rec(p)->placementType = t; });
        on<void>("IconSymbol::markRowPlaced", [](const void* p) { rec(p)->state |= symbolRowPlaced; });
        on<void, bool>("IconSymbol::markUnplaced",
                       [](const void* p, bool) { rec(p)->state &= ~(unsigned(symbolPlaced) | symbolRowPlaced); });
        on<void, bool>("IconSymbol::clearPosition", [](const void* p, bool) {
            rec(p)->state &= ~(unsigned(symbolPlaced) | symbolRowPlaced | symbolStarCenter);
            rec(p)->placementType = placementNone;
            rec(p)->x = rec(p)->y = 0;
        });
        on<void, int, int>("IconSymbol::placeAtCoords", [](const void* p, int x, int y) {
            rec(p)->state |= symbolPlaced;
            rec(p)->placementType = placementCoords;
            rec(p)->x = x;
            rec(p)->y = y;
        });
        on<void, int, int>("IconSymbol::placeAsStarCenter", [](const void* p, int x, int y) {
            rec(p)->state |= symbolPlaced | symbolStarCenter;
            rec(p)->placementType = placementStarCenter;
            rec(p)->x = x;
            rec(p)->y = y;
        });
        on<void, IconSymbol*, int, int>("IconSymbol::placeAfter", [](const void* p, IconSymbol* pred, int x, int y) {
            rec(p)->state |= symbolPlaced;
            rec(p)->placementType = placementSequence;
            rec(p)->predecessorId = pred ? pred->record_->symbolId : 0;
            rec(p)->x = x;
            rec(p)->y = y;
            self<IconSymbol>(p)->predecessor_ = pred;
        });
        // The map, its atlas and the window.
        on<MapSymbol*, unsigned int>("Map::findMapSymbol", [this](const void*, unsigned int id) -> MapSymbol* {
            for (auto& s : syms)
                if (s.first->symbolId == id) return s.second;
            return nullptr;
        });
        on<bool>("Map::isOpen", [](const void*) { return true; });
        on<bool>("Map::isReadOnly", [this](const void*) { return readOnly; });
        on<Atlas*>("Map::atlas", [this](const void*) { return atlas; });
        on<int>("Atlas::defaultRadius", [](const void*) { return 15; });
        on<int>("Atlas::defaultSpacing", [](const void*) { return 25; });
        on<void, int*, int*>("SubmapWin::mapSize", [this](const void*, int* w, int* h) {
            *w = windowWidth;
            *h = windowHeight;
        });
        on<int, int>("SubmapWin::labelFontHeight", [this](const void*, int) { return fontHeight; });
    }
};

}  // namespace minimodel
