// Taking a symbol off the map with the connections that end at it (and,
// for its object's last symbol, the object), hiding it from the drawing and
// showing it again. The map runs these inside a batch that turns what they
// record into events and destroys removed symbols at its end.
#include <stdio.h>
#include <string.h>

#include <set>
#include <vector>

#include "model/Clipboard.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"

namespace {

// Set while the clipboard gives up the last copies of an object, whose
// removal must not start that clean-up again.
int clipboardCleanup = 0;

// The label of a symbol whose object outlives it.
const char* const kKeepObjectLabel = "COLLMAP_REMOVED";

std::vector<MapSymbol*> itemsOf(MapSymbolList* list) {
    std::vector<MapSymbol*> out;
    if (list == nullptr) return out;
    MapSymbolListIter it(list);
    for (MapSymbol* s = it++; s != nullptr; s = it++) out.push_back(s);
    return out;
}

// True when `above` is met walking up the parent submaps of `from`; a
// cycle in the stored hierarchy ends the walk.
bool isBelow(Submap* from, Submap* above) {
    std::set<Submap*> seen;
    for (Submap* p = from->parentSubmap(); p != nullptr && seen.insert(p).second; p = p->parentSubmap())
        if (p == above) return true;
    return false;
}

void traceRemoval(MapSymbol* s) {
    fputs(">>> QZw is going to remove the following symbol <<<\n", stderr);
    syminfo* r = s->record_;
    fprintf(stderr, "sym(%d), sub(%d), obj(%d), lbl(%s), numobjsyms(%d), varty(%d), ", static_cast<int>(r->symbolId),
            static_cast<int>(r->submapId), static_cast<int>(r->objectId), r->label ? r->label : "",
            s->mapObject_ != nullptr ? s->mapObject_->numSymbols() : 0, r->variety);
    if (r->variety == varietyIcon) {
        fputs("conns(", stderr);
        for (MapSymbol* c : itemsOf(s->connections_))
            fprintf(stderr, " %d", c->record_ != nullptr ? static_cast<int>(c->record_->symbolId) : 0);
        fputs(" )\n\n", stderr);
    } else {
        fprintf(stderr, "endp1(%d), endp2(%d)\n\n", static_cast<int>(r->end1Id), static_cast<int>(r->end2Id));
    }
}

}  // namespace

int MapSymbol::removeSymbol(int cascade) {
    if (isDeleted()) return 0;
    setDeleted();
    if (_traceMessages & 2) traceRemoval(this);

    // Each removed connection leaves the list being walked.
    for (MapSymbol* c : itemsOf(connections_)) c->removeSymbol(1);

    if (cascade && cascadeRemove && submap_ != nullptr && !isDetached() && mapObject_ != nullptr) {
        for (MapSymbol* s : itemsOf(mapObject_->symbols())) {
            if (s == this || s->isDetached() || s->submap_ == nullptr || s->submap_ == submap_) continue;
            if (isBelow(s->submap_, submap_)) s->removeSymbol(0);
        }
    }

    removeFromWindow();
    if (submap_ != nullptr) submap_->removeSymbolFromSubmap(this);
    detach();

    Map* m = map();
    if (cascade && clipboardCleanup == 0 && mapObject_ != nullptr) {
        if (mapObject_->numSymbols() > 0) {
            // What is left are the clipboard's copies; the operator's delete
            // takes them with the object, a cut keeps both for a paste.
            if (m != nullptr && m->deleteInProgress && mapObject_->numAttachedSymbols() == 0 &&
                m->clipboard_ != nullptr) {
                clipboardCleanup = 1;
                for (MapSymbol* copy : itemsOf(mapObject_->symbols())) m->clipboard_->removeClipboardSymbol(copy);
                clipboardCleanup = 0;
                mapObject_->remove();
            }
        } else if (record_->label == nullptr || strcmp(record_->label, kKeepObjectLabel) != 0) {
            mapObject_->remove();
        }
    }

    if (m != nullptr) {
        if (m->batchOperation() == 3)
            m->addEventSymbol(this);
        else
            m->removeEventSymbol(this);
    }
    return 0;
}

int MapSymbol::hide() {
    if (isHidden()) return 0;
    setHidden();
    setModified();
    for (MapSymbol* c : itemsOf(connections_)) c->hide();
    removeFromWindow();
    // The base form: the layout kind's own removal would re-lay it out.
    if (submap_ != nullptr) submap_->Submap::removeSymbolFromSubmap(this);
    Map* m = map();
    if (m != nullptr) m->addEventSymbol(this);
    if (mapObject_ != nullptr) mapObject_->updateChildSubmapHidden();
    if (m != nullptr && !m->isBatchMode() && submap_ != nullptr) submap_->updateTitle();
    flush();
    return 0;
}

int MapSymbol::unhide() {
    if (!isHidden()) return 0;
    clearHidden();
    setModified();
    for (MapSymbol* c : itemsOf(connections_)) c->unhide();
    Map* m = map();
    if (m != nullptr && !m->isBatchMode()) debugMessage("MapSymbol::unhide: Batch mode off!\n");
    if (submap_ != nullptr) {
        submap_->addSymbol(this);
        Submap* child = mapObject_ != nullptr ? mapObject_->childSubmap() : nullptr;
        if (child != nullptr && child->parentSubmap() == nullptr) child->parentSubmap(submap_, true);
    }
    if (m != nullptr) m->addEventSymbol(this);
    if (mapObject_ != nullptr) mapObject_->updateChildSubmapHidden();
    if (m != nullptr && !m->isBatchMode() && submap_ != nullptr) submap_->updateTitle();
    flush();
    return 0;
}
