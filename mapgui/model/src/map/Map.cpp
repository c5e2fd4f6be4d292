// The map: its members from construction to release, loading an opened map,
// writing the record back, the map-wide settings, the description handed to
// applications, the diagnostic dump, and the plain accessors of its members,
// record fields and state bits.
#include "model/Map.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <new>
#include <vector>

#include "appmgr/AppManager.h"
#include "layout/MapDb.h"
#include "layout/MapDbPrint.h"
#include "model/Atlas.h"
#include "model/Clipboard.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "qztl.h"
#include "qzwcat.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "MapInternal.h"

using namespace mapmodel;

namespace {

// Bounds a threshold to 0..100, so 120 becomes 100 and -5 becomes 0. statusProp relies on this
// before it compares or stores a value.
int clampPercent(int v) { return v < 0 ? 0 : (v > 100 ? 100 : v); }

// Every element of a table, taken out before any is deleted: an element's
// destructor takes itself out of the table, which an open walk must not see.
template <class Iter, class Elem, class Table>
std::vector<Elem*> elementsOf(Table& table) {
    // The vector holds plain pointers and owns nothing, and it is empty for an empty table. It is
    // a snapshot: elements that join the table later are not in it.
    std::vector<Elem*> out;
    Iter it(table);
    // it() yields the current element and ++it moves to the next one. A null ends the walk, so the
    // tables must not hold null entries.
    for (Elem* e = it(); e != nullptr; e = ++it) out.push_back(e);
    return out;
}

}  // namespace

// ---- life -----------------------------------------------------------------------

Map::Map(Atlas* atlas) : atlas_(atlas) {
    // The map owns the lists made here and the clipboard, and the destructor deletes them. The
    // event and status lists must exist before elements register, because the add and remove
    // methods use them without a null check.
    selectionList_ = new SelectionList(this);
    highlightList_ = new HighlightList(this);
    changedSubmaps = new SubmapList;
    eventObjects = new MapObjectList;
    eventSubmaps = new SubmapList;
    eventSymbols = new MapSymbolList;
    allMapsObjects = new MapObjectList;
    statusSymbols = new MapSymbolList;
    statusObjects = new MapObjectList;
    compoundStatusObjects = new MapObjectList;
    clipboard_ = new Clipboard(this);
}

// Order matters throughout. The elements go while the change lists still exist, and the record
// goes last because the tests on the state word still need it.
Map::~Map() {
    delete clipboard_;
    clipboard_ = nullptr;
    // Submaps go first, then symbols, then objects. A table's snapshot is taken when its own loop
    // starts, so a symbol that left the table while the submaps were deleted is not visited again.
    for (Submap* s : elementsOf<SubmapTableIter, Submap>(submaps_)) delete s;
    for (MapSymbol* s : elementsOf<MapSymbolTableIter, MapSymbol>(symbols_)) delete s;
    for (MapObject* o : elementsOf<MapObjectTableIter, MapObject>(objects_)) delete o;
    submaps_.clear();
    symbols_.clear();
    objects_.clear();
    // Both pointers refer to submaps owned through the table, so they are cleared here and not
    // deleted.
    rootSubmap_ = homeSubmap_ = nullptr;
    delete selectionList_;
    delete highlightList_;
    selectionList_ = nullptr;
    highlightList_ = nullptr;
    // The lists hold pointers to elements that are gone by now. Only the lists themselves are
    // released; nothing may walk them at this point.
    delete changedSubmaps;
    delete eventObjects;
    delete eventSubmaps;
    delete eventSymbols;
    delete allMapsObjects;
    delete statusSymbols;
    delete statusObjects;
    delete compoundStatusObjects;
    changedSubmaps = eventSubmaps = nullptr;
    eventObjects = allMapsObjects = statusObjects = compoundStatusObjects = nullptr;
    eventSymbols = statusSymbols = nullptr;
    QZwDbFreeObjectFieldList(fieldValuesA);
    QZwDbFreeObjectFieldList(fieldValuesB);
    QZwDbFreeFieldBindList(appConfigValues);
    fieldValuesA = fieldValuesB = nullptr;
    appConfigValues = nullptr;
    // isLoaded() comes first because it checks for a record, which isSnapshot() reads without
    // asking. The atlas is told only when it still points at this map, so destroying a snapshot or
    // a replaced map leaves the atlas's current one in place. This has to precede closeDatabase(),
    // which drops the record.
    if (isLoaded() && !isSnapshot() && atlas_ != nullptr && atlas_->map() == this) atlas_->clearMap();
    closeDatabase();
}

// Unlike mapName(), this can be called without a record and then returns null.
const char* Map::name() { return record_ != nullptr ? record_->name : nullptr; }

void Map::setEmptyRecord() {
    // The new record is allocated before the old one is released, so the old one is still in place
    // when memory runs out.
    mapinfo* empty = new (std::nothrow) mapinfo;
    if (empty == nullptr) outOfMemory("Map::setEmptyRecord");
    empty->creationTime = time(nullptr);
    // The placeholder bit makes isLoaded() false, so closeDatabase() frees such a record without
    // writing it.
    empty->state = mapPlaceholder;
    // Nothing here calls writeIfModified(), so changes still pending in the old record must be
    // written by the caller first.
    if (record_ != nullptr) {
        if (record_->db != nullptr) closeMapInfo(record_);
        freeMapInfo(record_);
    }
    record_ = empty;
}

// Needs a record with an open database. Otherwise it reports the reason and leaves the tables as
// they are.
void Map::construct() {
    if (record_ == nullptr) {
        debugMessage("Map::construct: No map database information.\n");
        return;
    }
    if (!isOpen()) {
        debugMessage("Map::construct: Map not open.\n");
        return;
    }
    // Symbols come last because a symbol's record names both its submap and its object by id.
    constructMapObjects();
    constructSubmaps();
    constructSymbols();
    // The submaps are constructed in a second pass, when the objects, submaps and symbols have all
    // been loaded, so a submap can look up any of them.
    for (Submap* s : elementsOf<SubmapTableIter, Submap>(submaps_)) s->construct();
}

void Map::display() {
    if (!isOpen()) {
        debugMessage("Map::display: Map not open.\n");
        return;
    }
    // The home submap may be null on an open map: clearEventSubmaps() resets the pointer when that
    // submap is deleted.
    if (homeSubmap_ == nullptr) {
        debugMessage("Map::display: No home submap to display.\n");
        return;
    }
    homeSubmap_->display(nullptr);
}

void Map::write() {
    if (!isOpen()) {
        debugMessage("Map::write: Map not open.\n");
        return;
    }
    // The bit is cleared before the store, so the state word written to disk does not carry it.
    // For a read-only or deleted map the change is dropped here without a store, and later calls
    // of writeIfModified() do nothing.
    clearModified();
    if (isReadOnly() || isDeleted()) return;
    if (storeMapInfo(record_) < 0) {
        QZuLogS(80, 4, "qzw", 4, 0, "Cannot write map information to map database.");
        // The change is still not on disk: the next writeIfModified tries
        // again instead of losing it.
        setModified();
    }
}

// The record is tested first because isModified() reads it. On a map that is not open, write()
// returns early and the modified bit stays set.
void Map::writeIfModified() {
    if (record_ != nullptr && isModified()) write();
}

void Map::writeAllAndClose() {
    // The elements are written before closeDatabase(), since they need the map's database open.
    // Unchanged elements are skipped by their state bits.
    for (Submap* s : elementsOf<SubmapTableIter, Submap>(submaps_)) {
        if (submapState(s) & submapModified) s->writeIfModified();
    }
    for (MapObject* o : elementsOf<MapObjectTableIter, MapObject>(objects_)) {
        // An object without a record has no state word to test and nothing to store, so it is
        // passed over.
        if (o->record_ != nullptr && (o->record_->state & objectModified)) o->writeIfModified();
    }
    for (MapSymbol* s : elementsOf<MapSymbolTableIter, MapSymbol>(symbols_)) {
        if (symbolState(s) & symbolModified) s->flush();
    }
    closeDatabase();
}

// Can be called twice: the first call sets the record to null and the second returns at once. That
// happens when writeAllAndClose() is followed by the destructor.
void Map::closeDatabase() {
    if (record_ == nullptr) return;
    if (isLoaded() && isOpen()) {
        // The closing time is recorded only when the GUI is up and the map is read-write.
        // setModified() then forces a write even if nothing else changed.
        if (guiReady() && !isReadOnly()) {
            record_->lastClosedTime = closeTime_;
            setModified();
        }
        // The write has to come before closeMapInfo(), because write() refuses a map whose
        // database is closed.
        writeIfModified();
        closeMapInfo(record_);
    }
    // Reached for placeholders and unopened records as well, which are freed without a write.
    freeMapInfo(record_);
    record_ = nullptr;
}

// Needs both the X side and the application manager; closeDatabase() uses it to decide whether to
// stamp the closing time.
bool Map::guiReady() { return xbase != nullptr && appmgr != nullptr; }

int Map::updateMapTitles() {
    if (!isOpen()) return -1;
    int updated = 0;
    for (Submap* s : elementsOf<SubmapTableIter, Submap>(submaps_)) {
        // A submap without a window has no title to update. The method returns 0 if at least one
        // title was updated and -1 if none was, so -1 may simply mean that no submap is on
        // display.
        if (s->window_ == nullptr) continue;
        s->updateMapTitle(this);
        ++updated;
    }
    return updated > 0 ? 0 : -1;
}

bool Map::isSameMap(const QZwMapInfo* info) {
    // The creation time identifies a map, not its name, so a different name in the description
    // does not matter. The cast matches the one in createMapInfo(), which keeps both sides
    // comparable.
    return info != nullptr && record_ != nullptr && info->creation_time == static_cast<long>(record_->creationTime);
}

// The setters' common refusal: the map must be open and read-write.
#define MAP_REQUIRE_WRITABLE(op, fail)                                 \
    do {                                                               \
        if (!isOpen()) {                                               \
            debugMessage("Map::" op ": Map not open.\n");              \
            return fail;                                               \
        }                                                              \
        if (isReadOnly()) {                                            \
            debugMessage("Map::" op ": Map not read-write.\n");        \
            return fail;                                               \
        }                                                              \
    } while (0)

// Returns -1 when the map is closed or read-only, and 0 both for a stored change and for a text
// equal to the old one.
int Map::comments(const char* text, bool writeNow) {
    MAP_REQUIRE_WRITABLE("comments", -1);
    const char* old = record_->comments;
    bool oldEmpty = old == nullptr || *old == '\0';
    bool newEmpty = text == nullptr || *text == '\0';
    // Null and the empty string count as the same text: with no old comment, passing "" returns 0
    // without marking the map modified. strcoll is reached only when both texts are non-empty, so
    // it gets no null, and it compares by the current locale.
    if ((oldEmpty && newEmpty) || (!oldEmpty && !newEmpty && strcoll(old, text) == 0)) return 0;
    if (!replaceString(&record_->comments, text ? text : "")) outOfMemory("Map::comments");
    // With writeNow false the change stays in memory until a later writeIfModified(), for example
    // at the end of a batch.
    setModified();
    if (writeNow) writeIfModified();
    return 0;
}

int Map::rootSubmap(Submap* submap, bool writeNow) {
    MAP_REQUIRE_WRITABLE("rootSubmap", -1);
    if (submap == nullptr) {
        debugMessage("Map::rootSubmap: No root submap.\n");
        return -1;
    }
    // The pointer serves the running model and the id is what the record keeps; both must change
    // together.
    rootSubmap_ = submap;
    record_->rootSubmapId = submapIdOf(submap);
    setModified();
    if (writeNow) writeIfModified();
    return 0;
}

int Map::homeSubmap(Submap* submap, bool writeNow) {
    MAP_REQUIRE_WRITABLE("homeSubmap", -1);
    if (submap == nullptr) {
        debugMessage("Map::homeSubmap: No home submap.\n");
        return -1;
    }
    homeSubmap_ = submap;
    unsigned id = submapIdOf(submap);
    // The pointer is replaced in any case, but the record is marked and written only when the id
    // differs. Setting the same home submap again costs no disk write.
    if (id != record_->homeSubmapId) {
        record_->homeSubmapId = id;
        setModified();
        if (writeNow) writeIfModified();
    }
    return 0;
}

// Returns null when the map refuses changes or when the submap cannot be created; the old root
// then stays.
Submap* Map::createRootSubmap(int layoutStyle) {
    MAP_REQUIRE_WRITABLE("createRootSubmap", nullptr);
    Submap* root = createSubmap(nullptr, nullptr, policyShared, 0, "Root", layoutStyle, 0);
    // The false leaves the record marked but not written, so the new root id reaches the disk with
    // the next write.
    if (root != nullptr) rootSubmap(root, false);
    return root;
}

// A null pointer asks for the default scheme with both thresholds at 0. Returns 0 for success or
// no change, -1 for a refusal.
int Map::statusProp(const char* statusRules, bool writeNow) {
    MAP_REQUIRE_WRITABLE("statusProp", -1);
    // The rules travel as a record of three integers behind a text pointer.
    auto* rules = reinterpret_cast<MapStatusRules*>(const_cast<char*>(statusRules));
    if (rules != nullptr) {
        // Clamping comes before the comparison, so a request is judged by the values that would be
        // stored. With thresholds 30 and 100 on record, a request for 30 and 120 under the same
        // scheme becomes 30 and 100 and returns without recomputing anything.
        rules->marginal = clampPercent(rules->marginal);
        rules->critical = clampPercent(rules->critical);
        if (rules->scheme == record_->compoundScheme && rules->marginal == record_->marginalThreshold &&
            rules->critical == record_->criticalThreshold)
            return 0;
        // The scheme is checked before any record field is assigned, so an illegal one leaves the
        // old rules complete.
        if (rules->scheme < compoundDefault || rules->scheme > compoundThresholds) {
            debugMessage("Map::statusProp: Illegal status rules.\n");
            return -1;
        }
        record_->compoundScheme = rules->scheme;
        record_->marginalThreshold = rules->marginal;
        record_->criticalThreshold = rules->critical;
    } else {
        if (record_->compoundScheme == compoundDefault) return 0;
        record_->compoundScheme = compoundDefault;
        record_->marginalThreshold = 0;
        record_->criticalThreshold = 0;
    }
    // New rules can change the compound status anywhere, so every submap recomputes inside one
    // batch. Operation 1 has no events of its own: the end of the batch sends just the status
    // events, together.
    beginBatchMode(1);
    for (Submap* s : elementsOf<SubmapTableIter, Submap>(submaps_)) s->propagateStatus();
    endBatchMode(1);
    // Set after the batch has ended, so the write inside endBatchMode() does not cover the new
    // rules. They are stored by writeNow or a later write.
    setModified();
    if (writeNow) writeIfModified();
    return 0;
}

int Map::enableLayout(bool on) {
    MAP_REQUIRE_WRITABLE("enableLayout", -1);
    // isLayoutOn() returns the masked bit, not 0 or 1, hence the comparison with 0 before it is
    // matched against the bool.
    if (on != (isLayoutOn() != 0)) {
        if (on)
            setLayoutOn();
        else
            clearLayoutOn();
        // setLayoutOn() and clearLayoutOn() do not mark the record modified, so write() is called
        // directly; writeIfModified() could skip the change.
        write();
    }
    // The submaps are told even if the map's own setting did not change, which brings back in line
    // a submap that differs from it.
    for (Submap* s : elementsOf<SubmapTableIter, Submap>(submaps_)) s->enableLayout(on);
    return 0;
}

int Map::showUserPlane(bool on) {
    MAP_REQUIRE_WRITABLE("showUserPlane", -1);
    // The same pattern as in enableLayout(): a changed bit is written at once, and the submaps are
    // told in either case.
    if (on != (isUserPlaneShown() != 0)) {
        if (on)
            setUserPlaneShown();
        else
            clearUserPlaneShown();
        write();
    }
    for (Submap* s : elementsOf<SubmapTableIter, Submap>(submaps_)) s->showUserPlane(on, true);
    return 0;
}

#undef MAP_REQUIRE_WRITABLE

// The caller owns the result and the copied name in it. Null means no record or no memory.
QZwMapInfo* Map::createMapInfo() {
    if (record_ == nullptr) return nullptr;
    // calloc leaves the fields not set below at zero, and map_name null for a map without a name.
    auto* info = static_cast<QZwMapInfo*>(calloc(1, sizeof(QZwMapInfo)));
    if (info == nullptr) return nullptr;
    const char* shown = name();
    if (shown != nullptr) {
        info->map_name = strdup(shown);
        if (info->map_name == nullptr) {
            free(info);
            return nullptr;
        }
    }
    // 1 stands for read-only and 2 for read-write. A map that is not open gets 2 as well, because
    // isReadOnly() is false for it.
    info->permissions = isReadOnly() ? 1 : 2;
    info->creation_time = static_cast<long>(record_->creationTime);
    info->last_closed_time = static_cast<long>(record_->lastClosedTime);
    info->root_submap_id = record_->rootSubmapId;
    return info;
}

// Prints the map record first and then, only if withTables is set, the submaps, objects and
// symbols. verbose selects the headings here and is handed on to each element's print().
void Map::print(int withTables, int verbose) {
    if (!isOpen()) return;
    if (verbose)
        fputs(_qzwstringMsg(4, 5, "GLOBAL MAP INFORMATION:\n\n"), stdout);
    else
        printf("\n%s\n", _qzwstringMsg(4, 1, "ELEMENT  NAME                              CREATION TIME"));
    printMapInfo(record_, verbose);
    if (!withTables) return;
    if (verbose)
        fputs(_qzwstringMsg(4, 6, "\n\nSUBMAP INFORMATION:\n"), stdout);
    else
        printf("\n%s\n", _qzwstringMsg(4, 3, "ELEMENT  ID           NAME                 POLICY     PARENT     LAYOUT"));
    for (Submap* s : elementsOf<SubmapTableIter, Submap>(submaps_)) s->print(verbose);
    if (verbose)
        fputs(_qzwstringMsg(4, 7, "\n\nOBJECT INFORMATION:\n"), stdout);
    else
        printf("\n%s\n", _qzwstringMsg(4, 2, "ELEMENT  ID           OBJECT STATUS        COMPOUND STATUS"));
    for (MapObject* o : elementsOf<MapObjectTableIter, MapObject>(objects_)) o->print(verbose);
    if (verbose)
        fputs(_qzwstringMsg(4, 8, "\n\nSYMBOL INFORMATION:\n"), stdout);
    else
        printf("\n%s\n", _qzwstringMsg(4, 4, "ELEMENT  ID           LABEL                OBJECT     SUBMAP     VARIETY"));
    for (MapSymbol* s : elementsOf<MapSymbolTableIter, MapSymbol>(symbols_)) s->print(verbose);
    fflush(stdout);
}

// ---- members and record fields ---------------------------------------------------

mapinfo* Map::record() const { return record_; }
// Swaps the pointer only. A previous record is neither closed nor freed, so the caller must have
// dealt with it.
void Map::setRecord(mapinfo* r) { record_ = r; }
Atlas* Map::atlas() const { return atlas_; }
Submap* Map::rootSubmap() const { return rootSubmap_; }
Submap* Map::homeSubmap() const { return homeSubmap_; }
MapObjectTable* Map::objects() { return &objects_; }
SubmapTable* Map::submaps() { return &submaps_; }
MapSymbolTable* Map::symbols() { return &symbols_; }
SelectionList* Map::selectionList() const { return selectionList_; }
HighlightList* Map::highlightList() const { return highlightList_; }
Clipboard* Map::clipboard() const { return clipboard_; }
int Map::batchOperation() const { return batchOperation_; }
time_t Map::closeTime() const { return closeTime_; }
// Held outside the record; closeDatabase() copies it into lastClosedTime when the map is closed.
void Map::setCloseTime(time_t t) { closeTime_ = t; }
SelectedObjectsBox* Map::selectedObjectsBox() const { return selectedObjectsBox_; }
// The destructor does not delete the box, so its owner is elsewhere.
void Map::setSelectedObjectsBox(SelectedObjectsBox* box) { selectedObjectsBox_ = box; }
// From here to appEntries() the accessors read the record without a check, so they need a record.
// The texts belong to it and end with it.
const char* Map::mapName() const { return record_->name; }
const char* Map::snapshotName() const { return record_->snapshotName; }
const char* Map::snapshotDirectory() const { return record_->snapshotDir; }
const char* Map::comments() const { return record_->comments; }
time_t Map::creationTime() const { return record_->creationTime; }
time_t Map::lastClosedTime() const { return record_->lastClosedTime; }
// Does not mark the record modified; a caller who wants the time on disk has to do that too.
void Map::setLastClosedTime(time_t t) { record_->lastClosedTime = t; }
unsigned int Map::rootSubmapId() const { return record_->rootSubmapId; }
unsigned int Map::homeSubmapId() const { return record_->homeSubmapId; }
int Map::statusScheme() const { return record_->compoundScheme; }
int Map::marginalThreshold() const { return record_->marginalThreshold; }
int Map::criticalThreshold() const { return record_->criticalThreshold; }
MapAppInfo* Map::appEntries() const { return record_->appList; }

// ---- state word --------------------------------------------------------------------

unsigned int Map::state() const { return record_->state; }
// Open means a record with a database. Loaded means a record that is not a placeholder.
// closeDatabase() requires both before it writes.
bool Map::isOpen() const { return record_ != nullptr && record_->db != nullptr; }
bool Map::isLoaded() const { return record_ != nullptr && (record_->state & mapPlaceholder) == 0; }
void Map::setPlaceholder() { record_->state |= mapPlaceholder; }
// False also for a map that is not open, so false alone does not mean that changes are possible.
// The setters test isOpen() first.
bool Map::isReadOnly() const { return isOpen() && (record_->state & mapReadOnly) != 0; }
// This and the similar tests below return the masked bit, so compare with 0, not with 1 or true.
// They need a record.
unsigned int Map::isModified() const { return record_->state & mapModified; }
void Map::setModified() { record_->state |= mapModified; }
void Map::clearModified() { record_->state &= ~static_cast<unsigned>(mapModified); }
unsigned int Map::isDeleted() const { return record_->state & mapDeleted; }
void Map::setDeleted() { record_->state |= mapDeleted; }
unsigned int Map::isBatchMode() const { return record_->state & mapBatch; }
void Map::setBatchMode() { record_->state |= mapBatch; }
void Map::clearBatchMode() { record_->state &= ~static_cast<unsigned>(mapBatch); }
unsigned int Map::isClosing() const { return record_->state & mapClosing; }
void Map::setClosing() { record_->state |= mapClosing; }
unsigned int Map::isSnapshot() const { return record_->state & mapSnapshot; }
unsigned int Map::isLayoutOn() const { return record_->state & mapLayoutOn; }
// The layout and user plane bits do not set mapModified, so whoever changes them must see to the
// write.
void Map::setLayoutOn() { record_->state |= mapLayoutOn; }
void Map::clearLayoutOn() { record_->state &= ~static_cast<unsigned>(mapLayoutOn); }
unsigned int Map::isUserPlaneShown() const { return record_->state & mapShowUserPlane; }
void Map::setUserPlaneShown() { record_->state |= mapShowUserPlane; }
void Map::clearUserPlaneShown() { record_->state &= ~static_cast<unsigned>(mapShowUserPlane); }
