// Changes of the submap tree: a new parent submap with cycle refusal and the
// repair of a submap stored as its own parent, the parent chosen when the
// symbol tying a submap to its parent goes, removal of a submap, managing and
// unmanaging the contents of an object's child submap, and whether an object
// is shown above a submap.
#include <stdio.h>

#include <new>
#include <unordered_set>

#include "classes/ViewNode.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "qztl.h"
#include "qzwcat.h"
#include "qzwdb.h"
#include "SubmapInternal.h"

using namespace submapcode;

namespace {

// True when `target` is `from` or above it. Stored data may hold loops that
// do not pass through `target`: a submap met twice ends the walk.
bool chainContains(Submap* from, const Submap* target) {
    // The set ends the walk at the first submap met again, so a loop above `from` gives false
    // unless `target` was met on the way. A null `from` gives false too.
    std::unordered_set<const Submap*> seen;
    for (Submap* s = from; s != nullptr && seen.insert(s).second; s = s->parentSubmap_)
        if (s == target) return true;
    return false;
}

bool hasSymbolOf(Submap* submap, const MapObject* object) {
    for (MapSymbol* s : symbolsOf(submap->symbols_))
        if (s->mapObject_ == object) return true;
    return false;
}

bool isInterface(MapObject* object) {
    QZwFieldId field = QZwDbFieldNameToFieldId(_qzwstringMsg(1, 133, "isInterface"));
    // A field id of 0 means the database has no such field, and the object then counts as an
    // ordinary one.
    if (field == 0) return false;
    QZwFieldValue* value = object->fieldValue(field, true);
    return value != nullptr && !value->is_list && value->un.bool_val != 0;
}

// One question of objectShownAbove: every submap is asked at most once, so a
// cycle among the stored parent links ends with no.
bool shownAbove(Submap* submap, MapObject* object, std::unordered_set<const Submap*>& asked) {
    // The set is shared by the whole recursion, so a submap reached along two paths is searched
    // once.
    if (!asked.insert(submap).second) return false;
    MapObject* parent = submap->parentObject_;
    if (parent == nullptr) return false;
    for (MapSymbol* s : symbolsOf(parent->symbols())) {
        Submap* other = s->submap_;
        if (other == nullptr || other == submap) continue;
        // The nearer submap is searched before its own ancestors, so the recursion climbs no
        // further than it must.
        if (hasSymbolOf(other, object)) return true;
        if (shownAbove(other, object, asked)) return true;
    }
    return false;
}

}  // namespace

int Submap::parentSubmap(Submap* newParent, bool write) {
    // A submap on its way out keeps its links, and the caller is told that all went well.
    if (isBeingDeleted()) return 0;
    if (!map_->isOpen()) {
        debugMessage("Submap::parentSubmap: Map not open.\n");
        return -1;
    }
    if (map_->isReadOnly()) {
        debugMessage("Submap::parentSubmap: Map not read-write.\n");
        return -1;
    }
    if (newParent != nullptr && newParent->isBeingDeleted()) return -1;
    std::unordered_set<const Submap*> walked;
    // Walks up from the new parent. Meeting this submap means the link would close a cycle, so it
    // is refused; that covers a submap offered as its own parent. The set ends the walk on stored
    // loops that do not pass through here.
    for (Submap* s = newParent; s != nullptr && walked.insert(s).second; s = s->parentSubmap_) {
        if (s == this) return -1;
        if (s->parentSubmap_ != s) continue;
        bool accepted = false;
        if (SubmapList* candidates = s->candidateParents()) {
            for (Submap* c : submapsOf(candidates)) {
                if (c == s) continue;
                // The nested call does its own cycle check and changes s->parentSubmap_, so the
                // outer walk goes on through the repaired link.
                if (s->parentSubmap(c, write) != -1) {
                    accepted = true;
                    break;
                }
            }
            delete candidates;
        }
        // With no candidate accepted, the submap is cut loose from itself and left without a
        // parent.
        if (!accepted) s->parentSubmap(nullptr, write);
        QZuLogS(80, 4, "qzw", 4, 0,
                "Submap %s with id: %d has been found to have itself as a parent. An attempt has been made to assign "
                "an appropriate parent. It is recommend that this submap and everything it contains be deleted and "
                "reconstructed.",
                s->name() != nullptr ? s->name() : "", static_cast<int>(s->submapId()));
    }
    // Compared after the walk, so damaged links above are repaired even when the parent stays the
    // same.
    if (newParent == parentSubmap_) return 0;
    // The old parent's child list, the pointer, the new parent's list and the stored id change
    // together; the tree is consistent again once all four are done.
    if (parentSubmap_ != nullptr) parentSubmap_->removeChildSubmap(this);
    parentSubmap_ = newParent;
    if (newParent != nullptr) {
        newParent->addChildSubmap(this);
        record_->parentSubmapId = newParent->submapId();
    } else {
        record_->parentSubmapId = 0;
    }
    // The operator's delete command rebuilds the tree of nodes itself.
    bool deleting = map_->batchOperation() == 3 && map_->deleteInProgress == 1;
    if (viewNode_ != nullptr && !deleting) viewNode_->showSubmap(newParent);
    setModified();
    if (write) writeIfModified();
    return 0;
}

// Collects the submaps that show the parent object. The caller owns the list and deletes it. Null
// means no parent object or no memory, while an empty list means no usable symbol was found.
SubmapList* Submap::candidateParents() {
    if (parentObject_ == nullptr) return nullptr;
    auto* list = new (std::nothrow) SubmapList;
    if (list == nullptr) return nullptr;
    std::vector<MapSymbol*> shown = symbolsOf(parentObject_->symbols());
    // Marks left by an earlier walk would hide candidates, so they are cleared first. The second
    // loop then uses them to list a submap once, even if it shows the object twice.
    for (MapSymbol* s : shown)
        if (s->submap_ != nullptr) s->submap_->clearVisited();
    for (MapSymbol* s : shown) {
        Submap* on = s->submap_;
        // Symbols without a record, or with a symbol or submap id of 0, do not make their submap a
        // candidate.
        if (on == nullptr || s->record_ == nullptr || s->record_->symbolId == 0 || s->record_->submapId == 0) continue;
        if (!on->isVisited()) list->insert(on);
        on->setVisited();
    }
    return list;
}

void Submap::reparentAfterRemoval(MapSymbol* symbol) {
    MapObject* object = symbol != nullptr ? symbol->mapObject_ : nullptr;
    Submap* child = object != nullptr ? object->childSubmap() : nullptr;
    if (child == nullptr) return;
    // Another symbol of the same object on this submap still ties the child here, so its parent
    // stays.
    for (MapSymbol* s : symbolsOf(object->symbols()))
        if (s != symbol && s->submap_ == this) return;
    // A child that hangs under some other submap is not affected by this symbol.
    if (child->parentSubmap_ != this) return;
    SubmapList* candidates = child->candidateParents();
    Submap* newParent = nullptr;
    for (Submap* c : submapsOf(candidates)) {
        // A candidate below the child would close a loop: if the child is above B and B above C, C
        // is passed over.
        if (c == this || c->isBeingDeleted() || chainContains(c->parentSubmap_, child)) continue;
        newParent = c;
        break;
    }
    // Without a fitting candidate newParent is null, and the child stays in the map with no
    // parent.
    child->parentSubmap(newParent, true);
    delete candidates;
}

int Submap::remove() {
    _QZwError = 0;
    if (isRootSubmap()) {
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    // Removing symbols or the parent object can lead back to this submap; the mark set next turns
    // such a second call into a plain success.
    if (isBeingDeleted()) return 0;
    setBeingDeleted();
    if (_traceMessages & 2) {
        fprintf(stderr, ">>> QZw is going to remove the following submap <<<\n");
        fprintf(stderr, "sub(%d), parent_obj(%d), name(%s), syms(", static_cast<int>(submapId()),
                static_cast<int>(parentObjectId()), name() != nullptr ? name() : "");
        for (MapSymbol* s : symbolsOf(symbols_))
            fprintf(stderr, " %d", s->record_ != nullptr ? static_cast<int>(s->record_->symbolId) : 0);
        fprintf(stderr, " )\n\n");
    }
    // The home role passes to the root submap before this one goes. The second argument is true
    // outside batch mode.
    if (isHomeSubmap()) map_->homeSubmap(map_->rootSubmap(), !map_->isBatchMode());
    // Removing symbols shrinks symbols_, so the loop works from a copy. The size comparison
    // catches a copy that came out incomplete.
    auto* copy = new (std::nothrow) MapSymbolList(*symbols_);
    if (copy == nullptr || copy->size() != symbols_->size()) {
        delete copy;
        _QZwError = mapErrNoMemory;
        return -1;
    }
    for (MapSymbol* s : symbolsOf(copy)) s->removeSymbol(1);
    delete copy;
    if (map_->batchOperation() == 3)
        map_->addEventSubmap(this);
    else
        map_->removeEventSubmap(this);
    // The parent object goes with its submap once it has no symbol left; an object still shown
    // somewhere stays.
    if (parentObject_ != nullptr && parentObject_->numSymbols() == 0) parentObject_->remove();
    // Each call takes the child out of `children`, so the loop walks a copy. The child submaps are
    // not removed, they just lose their parent.
    for (Submap* child : submapsOf(children)) child->parentSubmap(nullptr, true);
    return 0;
}

void Submap::manage(MapObject* rootObject, SubmapParentObjectsHashtable* table) {
    MapObject* tracer = rootObject != nullptr ? rootObject : parentObject_;
    if (tracer != nullptr) tracer->unmanageTrace("    Submap::manage '%s'.\n", name() != nullptr ? name() : "");
    for (MapSymbol* s : symbolsOf(symbols_)) {
        MapObject* object = s->mapObject_;
        if (object == nullptr) continue;
        // Two ways to ask whether the object also appears higher up: the root object's table when
        // the caller passes both arguments, or a fresh search of the parent submaps. An object
        // found above is left as it is.
        if (table != nullptr && rootObject != nullptr) {
            if (!rootObject->isSiblingSymbolFoundInParentSubmaps(table, s, rootObject)) object->manage(rootObject, table);
        } else if (!objectShownAbove(object)) {
            object->manage(nullptr, nullptr);
        }
    }
}

void Submap::unmanage(MapObject* rootObject, SubmapParentObjectsHashtable* table) {
    MapObject* tracer = rootObject != nullptr ? rootObject : parentObject_;
    if (tracer != nullptr) tracer->unmanageTrace("    Submap::unmanage '%s'.\n", name() != nullptr ? name() : "");
    for (MapSymbol* s : symbolsOf(symbols_)) {
        MapObject* object = s->mapObject_;
        if (object == nullptr) continue;
        // The same choice as in manage(): an object that still has a symbol above keeps its state,
        // so unmanaging one submap does not switch it off elsewhere.
        if (table != nullptr && rootObject != nullptr) {
            if (!rootObject->isSiblingSymbolFoundInParentSubmaps(table, s, rootObject))
                object->unmanage(rootObject, table);
        } else if (!objectShownAbove(object)) {
            object->unmanage(nullptr, nullptr);
        }
    }
}

bool Submap::objectShownAbove(MapObject* object) {
    if (parentObject_ == nullptr || object == nullptr) return false;
    if (isInterface(object)) {
        // Interfaces follow another rule, without a climb through the tree: a managed one gives no
        // at once, and an unmanaged one needs an icon on a submap whose parent object is unmanaged
        // too.
        if (object->status() != statusUnmanaged) return false;
        for (MapSymbol* s : symbolsOf(object->symbols())) {
            if (isConnection(s) || s->submap_ == nullptr) continue;
            MapObject* above = s->submap_->parentObject_;
            if (above != nullptr && above->record_ != nullptr && above->isUnmanaged()) return true;
        }
        return false;
    }
    // A new set for each question, because marks from an earlier object would cut this search
    // short.
    std::unordered_set<const Submap*> asked;
    return shownAbove(this, object, asked);
}
