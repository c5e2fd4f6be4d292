// The submap itself: its three constructions, registration in the map and
// under its parent object and parent submap, destruction, writing the record
// back, the attribute setters and the descriptions handed to applications.
#include "model/Submap.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "appmgr/AppManager.h"
#include "layout/MapDb.h"
#include "layout/MapDbPrint.h"
#include "model/Exit.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "qztl.h"
#include "qzwcat.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "widgets/SubmapWin.h"
#include "SubmapInternal.h"

using namespace submapcode;

namespace {

const char* untitled() { return _qzwstringMsg(4, 11, "Untitled"); }

// A null never matches, not even another null, so a setter given null goes on to replaceString
// instead of returning early.
bool sameText(const char* a, const char* b) { return a != nullptr && b != nullptr && strcoll(a, b) == 0; }

// Each constructor calls this before anything that can fail, because the destructor also runs for
// an invalid submap and uses the three lists.
void makeLists(Submap* s) {
    s->symbols_ = new MapSymbolList;
    s->placedSymbols_ = new MapSymbolList;
    s->holdingArea_ = new MapSymbolList;
}

}  // namespace

// ---- construction -----------------------------------------------------------------

Submap::Submap(Map* map, submapinfo* record) : record_(record), map_(map) {
    // Takes over a record already read from the database; the destructor frees it. A constructor
    // cannot return an error, so a refused submap is only marked invalid and is not registered in
    // the map. parentSubmap_ is not set here, construct does that.
    makeLists(this);
    if (baseInit() < 0) {
        if (record_ != nullptr) setInvalid();
        return;
    }
    // Id 0 means no parent object. Any other id has to be found in the map, otherwise the submap
    // becomes invalid before registerSubmap can enter it.
    if (record_->parentObjectId != 0) {
        parentObject_ = map_->findMapObject(record_->parentObjectId);
        if (parentObject_ == nullptr) {
            debugMessage("Submap::Submap(DB): No object found.\n");
            setInvalid();
            return;
        }
    }
    if (appmgr != nullptr) app_ = appmgr->findApp(record_->creatingApp);
    registerSubmap();
}

Submap::Submap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
               const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
               int baseZoomWidth, int baseZoomHeight)
    : map_(map), parentObject_(parentObject) {
    // Builds a new submap from the caller's values. newInit supplies the id, the window size and
    // the registration, and only then are the remaining fields filled in and the record stored, so
    // that the one write at the end holds them all.
    makeLists(this);
    QZwObjectId parentId = parentObject != nullptr && parentObject->record_ != nullptr ? parentObject->objectId() : 0;
    // A parent submap given by the caller wins; without one, or when it has no record, the parent
    // is derived from the symbols of the parent object.
    unsigned int parentSubmapId =
        parentSubmap != nullptr && parentSubmap->record_ != nullptr ? parentSubmap->submapId()
                                                                    : parentObjectSubmapId(parentObject);
    record_ = newSubmapInfo(0, name != nullptr && *name != '\0' ? name : untitled(), nullptr, parentId,
                            parentSubmapId, policyShared, 0, layoutStyle);
    if (record_ == nullptr) outOfMemory("Submap::Submap");
    if (newInit() < 0) {
        setInvalid();
        return;
    }
    // Everything from here on needs a submap that newInit accepted; a refused one keeps its bare
    // record and is not written by this constructor.
    clearReadOnly();
    if (!replaceString(&record_->comments, comments) || !replaceString(&record_->backgroundFile, backgroundGraphics))
        outOfMemory("Submap::Submap");
    if (scalingOn) setScalingOn();
    record_->zoomFactor = zoomFactor;
    record_->baseZoomWidth = baseZoomWidth;
    record_->baseZoomHeight = baseZoomHeight;
    write();
}

Submap::Submap(Map* map, App* application, MapObject* parentObject, int policy, int submapType, const char* name,
               int layoutStyle, int flags)
    : map_(map), parentObject_(parentObject), app_(application) {
    // The variant for a submap made by an application: the application's name goes into the
    // record, and the parent submap is always derived from the parent object.
    makeLists(this);
    QZwObjectId parentId = parentObject != nullptr && parentObject->record_ != nullptr ? parentObject->objectId() : 0;
    record_ = newSubmapInfo(0, name != nullptr && *name != '\0' ? name : untitled(),
                            application != nullptr ? application->name() : nullptr, parentId,
                            parentObjectSubmapId(parentObject), policy, submapType, layoutStyle);
    if (record_ == nullptr) outOfMemory("Submap::Submap");
    if (newInit() < 0) {
        setInvalid();
        return;
    }
    // Bit 1 turns the layout off and bit 2 makes the submap read-only, so flags 3 does both. This
    // has to follow newInit, which may turn the layout on from the map's setting.
    if (flags & 1) clearLayoutOn();
    if (flags & 2) setReadOnly();
    setScalingOn();
    write();
}

// The checks shared by all constructions. It changes nothing until they have passed, and returns
// -1 for a missing record, a missing map, id 0 or an id the map already has. The record is tested
// first because the later checks read it.
int Submap::baseInit() {
    if (record_ == nullptr) {
        debugMessage("Submap::baseInit: No submap information.\n");
        return -1;
    }
    if (map_ == nullptr) {
        debugMessage("Submap::baseInit: No map.\n");
        return -1;
    }
    if (record_->submapId == 0) {
        debugMessage("Submap::baseInit: No submap id.\n");
        return -1;
    }
    // Ids are unique within a map; a second submap under the same id is refused before it can be
    // registered.
    if (map_->findSubmap(record_->submapId) != nullptr) {
        debugMessage("Submap::baseInit: Submap already exists.\n");
        return -1;
    }
    radius_ = defaultRadius(this);
    bounds_ = SubmapBounds{};
    return 0;
}

// The part only new submaps need: take an id, pass baseInit, link to the parent submap, take over
// defaults from the map, then register. The caller must have set record_, map_ and parentObject_
// before.
int Submap::newInit() {
    // An object has at most one child submap made this way. The test comes before nextSubmapId, so
    // a refusal here uses up no id.
    if (parentObject_ != nullptr && parentObject_->childSubmap() != nullptr) {
        debugMessage("Submap::newInit: Parent object already has child submap.\n");
        return -1;
    }
    // Without a map baseInit refuses; no id is taken then.
    if (map_ != nullptr) record_->submapId = map_->nextSubmapId();
    // Has to follow the id assignment, since baseInit refuses id 0, and precede everything below,
    // which uses map_ without a test.
    if (baseInit() < 0) return -1;
    findParentSubmap();
    record_->windowWidth = atlasMapWidth(this);
    record_->windowHeight = atlasMapHeight(this);
    if (map_->isLayoutOn()) setLayoutOn();
    // The order matters: a map with layout on first turns it on here, and a submap of style
    // layoutNone then turns it off again.
    if (record_->layoutStyle == layoutNone) clearLayoutOn();
    if (map_->isUserPlaneShown()) setUserPlaneShown();
    registerSubmap();
    map_->addEventSubmap(this);
    return 0;
}

// For a submap built from a stored record, whose constructor leaves the parent link open. The
// parent submap must be known to the map by the time this is called, or the link stays null.
void Submap::construct() { findParentSubmap(); }

// Turns the stored id into a pointer and enters this submap among the parent's children, so that
// both directions agree. Id 0, or an id the map does not find, leaves the submap without a parent.
void Submap::findParentSubmap() {
    parentSubmap_ = record_->parentSubmapId != 0 ? map_->findSubmap(record_->parentSubmapId) : nullptr;
    if (parentSubmap_ != nullptr) parentSubmap_->addChildSubmap(this);
}

// Makes the submap reachable from the map and from its parent object. Call it only after baseInit
// has succeeded, as map_ is used without a test; unlinkSubmap undoes both links.
int Submap::registerSubmap() {
    map_->addSubmap(this);
    if (parentObject_ != nullptr) parentObject_->childSubmap(this);
    return 0;
}

// The submap of the first of the object's symbols that is placed in one: symbols with submap ids
// 0, 7 and 9 give 7. The result is 0 for no object, no symbols or none placed, and
// findParentSubmap reads 0 as no parent.
unsigned int Submap::parentObjectSubmapId(MapObject* object) {
    if (object == nullptr) return 0;
    for (MapSymbol* s : symbolsOf(object->symbols()))
        if (s->record_ != nullptr && s->record_->submapId != 0) return s->record_->submapId;
    return 0;
}

// The list is made with the first child, so children is null for a submap that never had one. It
// only refers to the children and does not own them.
void Submap::addChildSubmap(Submap* child) {
    if (children == nullptr) children = new SubmapList;
    children->insert(child);
}

void Submap::removeChildSubmap(Submap* child) {
    if (children != nullptr) children->remove(child);
}

// ---- destruction --------------------------------------------------------------------

Submap::~Submap() {
    // The window and the links to other submaps go first, while the record and the lists still
    // exist. The symbols follow, then the lists, and the record last, because writing it back or
    // deleting it from the database still needs its contents.
    closeWindow();
    unlinkSubmap();
    // Connections go before the icons they join; a symbol leaves the lists
    // as it goes, and one that does not is taken out here.
    while (symbols_ != nullptr && !symbols_->isEmpty()) {
        // Read anew in each round, since deleting one symbol may take others off the list. With an
        // icon A, a connection C and an icon B, C goes first, then A, then B.
        std::vector<MapSymbol*> left = symbolsOf(symbols_);
        MapSymbol* next = left.front();
        for (MapSymbol* s : left)
            if (isConnection(s)) {
                next = s;
                break;
            }
        delete next;
        while (symbols_->isIn(next)) symbols_->remove(next);
        while (placedSymbols_->isIn(next)) placedSymbols_->remove(next);
        while (holdingArea_->isIn(next)) holdingArea_->remove(next);
    }
    delete symbols_;
    delete placedSymbols_;
    delete holdingArea_;
    delete children;
    symbols_ = placedSymbols_ = holdingArea_ = nullptr;
    children = nullptr;
    if (record_ != nullptr) {
        // A submap marked as being deleted also loses its database record, provided the map is
        // open and writable. Any other is merely leaving memory, so its unsaved changes are
        // stored.
        if (isBeingDeleted()) {
            if (map_ != nullptr && map_->isOpen() && !map_->isReadOnly())
                deleteSubmapInfo(map_->record(), record_->submapId);
        } else {
            writeIfModified();
        }
        // The submap owns its record, whether it was read from the database or made new.
        freeSubmapInfo(record_);
        record_ = nullptr;
    }
}

// Cuts the links in both directions, so that no child, parent, map or object keeps a pointer to a
// submap about to go. Only pointers change; the parent ids in the children's records stay.
void Submap::unlinkSubmap() {
    // The loop runs over a separate vector, so removing from children inside it does not disturb
    // the iteration.
    for (Submap* child : submapsOf(children)) {
        children->remove(child);
        // A child that meanwhile points to another parent keeps that link.
        if (child->parentSubmap_ == this) child->parentSubmap_ = nullptr;
    }
    if (parentSubmap_ != nullptr && parentSubmap_ != this) parentSubmap_->removeChildSubmap(this);
    parentSubmap_ = nullptr;
    // Without a record baseInit had refused the submap, so it was never entered in the map.
    if (record_ != nullptr && map_ != nullptr) map_->removeSubmap(this);
    // A submap that never became the object's child (it failed in newInit
    // because the object has one) leaves that child in place.
    if (parentObject_ != nullptr && parentObject_->childSubmap() == this) parentObject_->childSubmap(nullptr);
}

// ---- persistence ----------------------------------------------------------------------

void Submap::write() {
    // The flag is cleared first and set again only when storing fails. On a closed or read-only
    // map, or for a submap being deleted, nothing is stored and the flag stays clear, so no later
    // attempt follows.
    clearModified();
    if (map_ == nullptr || !map_->isOpen() || map_->isReadOnly() || isBeingDeleted()) return;
    if (storeSubmapInfo(map_->record(), record_) < 0) {
        QZuLogS(80, 4, "qzw", 4, 0, "Cannot write submap information to map database.");
        // Not on disk yet: the next writeIfModified or the map's final
        // write tries again instead of losing the change.
        setModified();
    }
}

// For callers that may have nothing to save; write itself stores whether or not the flag is set.
void Submap::writeIfModified() {
    if (record_ != nullptr && isModified()) write();
}

// ---- attributes -------------------------------------------------------------------------

int Submap::setName(const char* name, bool write) {
    // Reports its reason for failure in _QZwError, cleared here so that an old code is not taken
    // for a new one; the other setters only leave a debug message. Returning 0 also covers a name
    // that was already the same.
    _QZwError = 0;
    if (!map_->isOpen()) {
        _QZwError = mapErrMapNotOpen;
        return -1;
    }
    if (map_->isReadOnly()) {
        _QZwError = mapErrMapReadOnly;
        return -1;
    }
    if (sameText(name, record_->name)) return 0;
    if (!replaceString(&record_->name, name)) {
        _QZwError = mapErrNoMemory;
        return -1;
    }
    setModified();
    // Without an open window there is no title or icon name to bring up to date.
    if (window_ != nullptr) {
        updateIconName();
        updateTitle();
    }
    // The parameter write hides the method of that name here. With false the change stays marked
    // as modified, and a later writeIfModified, at the latest the destructor's, picks it up.
    if (write) writeIfModified();
    return 0;
}

// Follows the same steps as setName, but a failed copy goes to outOfMemory instead of coming back
// as an error.
int Submap::comments(const char* text, bool write) {
    if (!map_->isOpen()) {
        debugMessage("Submap::comments: Map not open.\n");
        return -1;
    }
    if (map_->isReadOnly()) {
        debugMessage("Submap::comments: Map not read-write.\n");
        return -1;
    }
    if (sameText(text, record_->comments)) return 0;
    if (!replaceString(&record_->comments, text)) outOfMemory("Submap::comments");
    setModified();
    if (write) writeIfModified();
    return 0;
}

int Submap::setHidden(bool hidden, bool write) {
    if (!map_->isOpen()) {
        debugMessage("Submap::setHidden: Map not open.\n");
        return -1;
    }
    if (map_->isReadOnly()) {
        debugMessage("Submap::setHidden: Map not read-write.\n");
        return -1;
    }
    // The flag test is reduced to true or false before comparing: if it gave 4 for a set bit, 4
    // compared directly with true would count as different. An unchanged state is neither marked
    // nor written.
    if ((isHidden() != 0) == hidden) return 0;
    if (hidden)
        setHiddenBit();
    else
        clearHidden();
    setModified();
    if (write) writeIfModified();
    return 0;
}

// Unlike the other setters this accepts a read-only map: the display still follows, while write
// stores nothing there.
int Submap::showUserPlane(bool show, bool write) {
    if (!map_->isOpen()) {
        debugMessage("Submap::showUserPlane: Map not open.\n");
        return -1;
    }
    if ((isUserPlaneShown() != 0) == show) return 0;
    if (show)
        setUserPlaneShown();
    else
        clearUserPlaneShown();
    setModified();
    if (window_ != nullptr) window_->setUserShadows(show ? True : False);
    if (write) writeIfModified();
    return 0;
}

bool Submap::isRootSubmap() { return map_ != nullptr && map_->rootSubmap() == this; }
bool Submap::isHomeSubmap() { return map_ != nullptr && map_->homeSubmap() == this; }
bool Submap::hasNoParent() { return parentObject_ == nullptr; }

// An empty file name counts as no background, just like a null one.
bool Submap::hasBackgroundGraphics() {
    return record_ != nullptr && record_->backgroundFile != nullptr && record_->backgroundFile[0] != '\0';
}

// ---- descriptions ---------------------------------------------------------------------------

int Submap::fillSubmapInfo(QZwSubmapInfo* info) {
    // Fills a caller's structure with copies of the strings, so it stays valid after the submap is
    // gone; the caller frees its contents. The submap must have a record, which is not tested
    // here.
    if (info == nullptr) return -1;
    info->submap_id = record_->submapId;
    info->submap_policy = record_->policy;
    info->submap_type = record_->type;
    info->parent_object_id = record_->parentObjectId;
    info->layout_style = record_->layoutStyle;
    info->layout_on = isLayoutOn() ? 1 : 0;
    // All three are null before the first copy, so cleaning up after a failure meets only finished
    // copies and nulls. If the second copy fails, the first is freed and the third is still null.
    info->submap_name = info->app_name = info->bg_graphics = nullptr;
    if (mallocCopy(&info->submap_name, record_->name) < 0 || mallocCopy(&info->app_name, record_->creatingApp) < 0 ||
        mallocCopy(&info->bg_graphics, record_->backgroundFile) < 0) {
        QZwFreeSubmapInfoContents(info);
        return -1;
    }
    return 0;
}

// The caller owns the result, structure and strings alike. When filling fails, fillSubmapInfo has
// already released the strings and only the structure is left to free.
QZwSubmapInfo* Submap::createSubmapInfo() {
    auto* info = static_cast<QZwSubmapInfo*>(calloc(1, sizeof(QZwSubmapInfo)));
    if (info == nullptr) return nullptr;
    if (fillSubmapInfo(info) < 0) {
        free(info);
        return nullptr;
    }
    return info;
}

QZwSubmapList* Submap::createSubmapInfoList(SubmapList* submaps) {
    auto* list = static_cast<QZwSubmapList*>(calloc(1, sizeof(QZwSubmapList)));
    if (list == nullptr) return nullptr;
    std::vector<Submap*> all = submapsOf(submaps);
    // No submaps is not an error: the list comes back with count 0 and a null array, while a null
    // return means memory ran out.
    if (all.empty()) return list;
    list->submaps = static_cast<QZwSubmapInfo*>(calloc(all.size(), sizeof(QZwSubmapInfo)));
    if (list->submaps == nullptr) {
        free(list);
        return nullptr;
    }
    for (Submap* s : all) {
        if (s->fillSubmapInfo(&list->submaps[list->count]) < 0) {
            QZwFreeSubmapList(list);
            return nullptr;
        }
        // Counted only after a successful fill, so the list never claims a half-filled entry. If
        // the third of three fails, count is 2 and the third has already released its own strings.
        ++list->count;
    }
    return list;
}

void Submap::print(int verbose) { printSubmapInfo(record_, verbose); }

// ---- virtual slots without a placement of their own ------------------------------------------

int Submap::doLayout() { return 0; }
// The base answers for a submap without a backbone: nothing to place, clear or measure, in
// agreement with hasBackbone and backboneSymbol below. A kind that has one must override them
// together.
void Submap::positionBackboneSymbol() {}
void Submap::clearBackbone() {}
void Submap::addBackboneExtent(SubmapBounds*) {}
// No backbone takes up room, so the minimum comes back as given: 40 in, 40 out.
int Submap::shiftBackbone(SubmapBounds*, int newMin) { return newMin; }
// Depends on the scaled radius, so the answer can change with the scaling; a radius exactly at the
// limit counts as full.
bool Submap::isFull() { return scaledRadius() >= minLabelRadius; }
bool Submap::hasBackbone() { return false; }
bool Submap::isSequence() { return false; }
bool Submap::isRow() { return false; }
bool Submap::isSortable() { return false; }
MapSymbol* Submap::backboneSymbol() { return nullptr; }
// Refuses any order, matching isSortable, which is false here.
int Submap::setSortOrder(int) { return -1; }
