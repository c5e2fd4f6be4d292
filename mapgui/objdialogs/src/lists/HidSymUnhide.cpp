// Unhiding the chosen symbols of the hidden-objects dialog, on its submap or
// on every submap where their objects have symbols, in one batch of the map.
// A connection stays hidden while one of its ends is hidden: a line to an
// invisible icon would lead nowhere.
#include "objdialogs/Hidden.h"

#include <Xm/List.h>

#include <vector>

#include "ListArgs.h"
#include "model/Containers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "qzcat.h"

namespace {

// The batch that the unhiding of symbols requires.
constexpr int batchUnhide = 7;

// A missing end counts as shown.
bool hasHiddenEnd(Map* map, MapSymbol* connection) {
    for (unsigned int id : {connection->endpoint1Id(), connection->endpoint2Id()}) {
        MapSymbol* end = map->findMapSymbol(id);
        if (end != nullptr && end->isHidden()) return true;
    }
    return false;
}

void noteOnce(SubmapList* submaps, Submap* s) {
    if (s != nullptr && !submaps->isIn(s)) submaps->insert(s);
}

void addOnce(MapSymbolList* list, MapSymbol* s) {
    if (s != nullptr && !list->isIn(s)) list->insert(s);
}

}  // namespace

bool HidSymDialog::beginUnhide(MapSymbolList* chosen) {
    if (!canUnhide()) return false;
    selectedSymbols(chosen);
    if (chosen->size() == 0) return false;
    map->beginBatchMode(batchUnhide);
    setBusy(true);
    return true;
}

void HidSymDialog::unhideOnSubmap(bool withConnections) {
    MapSymbolList chosen;
    if (!beginUnhide(&chosen)) return;
    MapSymbolListIter icons(&chosen);
    for (MapSymbol* s = icons++; s != nullptr; s = icons++)
        if (s->isHidden() && s->isIconSymbol()) s->unhide();

    std::vector<unsigned int> keptHidden;
    MapSymbolListIter lines(&chosen);
    for (MapSymbol* s = lines++; s != nullptr; s = lines++) {
        if (!s->isHidden() || !s->isConnSymbol()) continue;
        if (hasHiddenEnd(map, s))
            keptHidden.push_back(s->symbolId());
        else
            s->unhide();
    }

    if (withConnections) {
        MapSymbolListIter it(&chosen);
        for (MapSymbol* s = it++; s != nullptr; s = it++) {
            if (!s->isIconSymbol() || s->connections() == nullptr) continue;
            MapSymbolListIter attached(s->connections());
            for (MapSymbol* c = attached++; c != nullptr; c = attached++)
                if (c->isHidden() && !hasHiddenEnd(map, c)) c->unhide();
        }
    }

    if (Submap* s = submap()) s->updateTitle();
    map->endBatchMode(batchUnhide);

    updateList();
    // The connections that stayed hidden stay chosen, for another try once
    // their ends are shown.
    if (!keptHidden.empty() && hidSymInfoList != nullptr) {
        std::vector<int> positions;
        int position = 1;
        HidSymInfoListIter entries(hidSymInfoList);
        for (HidSymInfo* e = entries++; e != nullptr; e = entries++, ++position)
            for (unsigned int id : keptHidden)
                if (e->symbolId == id) positions.push_back(position);
        for (size_t i = 0; i < positions.size(); ++i)
            XmListSelectPos(symbolList, positions[i], i + 1 == positions.size() ? True : False);
    }
    setBusy(false);
    // Told once per run, after the batch: the box's own event loop must not
    // run inside the map's batch.
    if (!keptHidden.empty())
        showWarning(_qzwMsg(5, 412, "Connections which endpoints are hidden\nwill remain hidden and selected."),
                    false);
}

void HidSymDialog::unhideEverywhere(bool withConnections) {
    MapSymbolList chosen;
    if (!beginUnhide(&chosen)) return;
    MapSymbolList icons, lines;
    MapSymbolListIter it(&chosen);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        MapObject* object = s->mapObject();
        MapSymbolList* all = object != nullptr ? object->symbols() : nullptr;
        if (all == nullptr) continue;
        MapSymbolListIter each(all);
        for (MapSymbol* o = each++; o != nullptr; o = each++) {
            if (o->isConnSymbol()) {
                addOnce(&lines, o);
                continue;
            }
            addOnce(&icons, o);
            if (!withConnections || o->connections() == nullptr) continue;
            MapSymbolListIter attached(o->connections());
            for (MapSymbol* c = attached++; c != nullptr; c = attached++) addOnce(&lines, c);
        }
    }

    SubmapList touched;
    MapSymbolListIter iconIt(&icons);
    for (MapSymbol* s = iconIt++; s != nullptr; s = iconIt++) {
        if (!s->isHidden()) continue;
        s->unhide();
        noteOnce(&touched, s->submap());
    }
    MapSymbolListIter lineIt(&lines);
    for (MapSymbol* s = lineIt++; s != nullptr; s = lineIt++) {
        if (!s->isHidden() || hasHiddenEnd(map, s)) continue;
        s->unhide();
        noteOnce(&touched, s->submap());
    }
    SubmapListIter submaps(&touched);
    for (Submap* s = submaps++; s != nullptr; s = submaps++) s->updateTitle();
    icons.clear();
    lines.clear();
    map->endBatchMode(batchUnhide);
    updateList();
    setBusy(false);
}
