// The submap dialog's entry points, its two constructors, its table entry
// and its titles. The entry points look for an open dialog before they
// construct one, ask the creation's question and run its "OK", so that a
// constructor never has to delete its own object.
#include "objdialogs/SubmapDesc.h"

#include <Xm/MessageB.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "SubmapDescParts.h"
#include "dialogs/MessageBoxes.h"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "qzcat.h"
#include "../common/SnapshotTitle.h"

// Opens, finds and names the dialogs that describe a submap or create one. Each open dialog is
// entered in one of two tables, for ordinary maps or for snapshots, under a key made from an id
// and the kind of dialog. An entry point searches the table before constructing, and the
// constructor searches again and enters itself once built. A dialog keeps ids rather than pointers
// to its submap and parent object, and the lookup methods resolve them anew at each use. The
// destructor takes the entry out again.
SubmapDescTable* SubmapDesc::map_table = nullptr;
SubmapDescTable* SubmapDesc::snap_table = nullptr;

using namespace submapdesc;

namespace {

// The Dialog constructor copies the title; the texts are the caller's.
std::string owned(char* text) {
    // Takes over a text made with new[] and frees it; null becomes an empty string. In the
    // constructors the returned temporary lives until the Dialog constructor has returned, so its
    // c_str() stays valid for that call.
    std::string out = text != nullptr ? text : "";
    delete[] text;
    return out;
}

// Returns the table pointer by reference so that registerOpen() can create the table on first use.
SubmapDescTable*& tableFor(Map* map) {
    return map->isSnapshot() ? SubmapDesc::snap_table : SubmapDesc::map_table;
}

char* newText(const std::string& s) {
    // The caller must release the result with delete[]. std::string::copy writes no terminator, so
    // one is added by hand.
    char* out = new char[s.size() + 1];
    s.copy(out, s.size());
    out[s.size()] = '\0';
    return out;
}

}  // namespace

// ---- entry points -----------------------------------------------------------

void SubmapDesc::describeSubmap(Widget parent, int helpKind, Submap* submap) {
    if (objwidgets::unattended() || parent == nullptr) return;
    if (submap == nullptr) {
        showErrorDialog(_qzwMsg(5, 229, "No submap currently open."), nullptr);
        return;
    }
    // Descriptions are keyed by submap id, so asking twice for the same submap raises the dialog
    // already open.
    if (SubmapDesc* open = findOpen(submap->map(), tableKeyOf(true, submap->submapId()))) {
        open->show();
        return;
    }
    new SubmapDesc(parent, helpKind, submap);
}

// Without a symbol the object id is 0, which stands for no parent object in the key and in the
// dialog.
void SubmapDesc::createSubmap(Widget parent, int helpKind, Map* map) { openCreation(parent, helpKind, map, nullptr); }

void SubmapDesc::createChildSubmap(MapSymbol* symbol) {
    if (symbol == nullptr || symbol->mapObject() == nullptr) return;
    // The kind 25 does more than choose the help: buildLayoutMenu() offers only
    // kCreationLayoutEntries layouts for it.
    openCreation(dialogShell, 25, symbol->mapObject()->map(), symbol);
}

void SubmapDesc::openCreation(Widget parent, int helpKind, Map* map, MapSymbol* symbol) {
    if (objwidgets::unattended() || parent == nullptr || map == nullptr) return;
    MapObject* object = symbol != nullptr ? symbol->mapObject() : nullptr;
    // The ids are taken before the question is asked, because the pointers may be stale once it
    // returns.
    QZwObjectId objectId = object != nullptr ? object->objectId() : 0;
    unsigned int symbolId = symbol != nullptr ? symbol->symbolId() : 0;
    if (SubmapDesc* open = findOpen(map, tableKeyOf(false, objectId))) {
        open->show();
        return;
    }
    const char* question =
        object != nullptr
            ? _qzwMsg(5, 226,
                      "This object does not have a child submap.\n\nSelect OK to create a child submap with default "
                      "settings.\nSelect Modify to create a child submap with modified settings.\nSelect Cancel to "
                      "cancel submap creation.")
            : _qzwMsg(5, 227,
                      "About to create a submap with no parent object.\nIt cannot be attached to a parent "
                      "object.\n\nSelect OK to create a submap with default settings.\nSelect Modify to create a "
                      "submap with modified settings.\nSelect Cancel to cancel submap creation.");
    int answer = showChoiceDialog(question, nullptr, _qzwMsg(5, 1, "OK"), _qzwMsg(5, 228, "Modify"),
                                  _qzwMsg(5, 3, "Cancel"), XmDIALOG_HELP_BUTTON);
    // Answer 1 creates with the defaults and 2 opens the form first. Every other answer, such as
    // Cancel, ends here with nothing built.
    if (answer != 1 && answer != 2) return;
    // The question waited in a loop of its own: the map may have closed and
    // the symbol or its object gone, or a second request built the dialog.
    if (atlas == nullptr || !atlas->isOpen(map)) return;
    if (symbolId != 0) {
        // The symbol is looked up afresh and must still belong to the same object. If its object
        // was 7 before the question and is 9 now, the creation is dropped.
        symbol = map->findMapSymbol(symbolId);
        if (symbol == nullptr || symbol->mapObject() == nullptr || symbol->mapObject()->objectId() != objectId)
            return;
    }
    if (SubmapDesc* open = findOpen(map, tableKeyOf(false, objectId))) {
        open->show();
        return;
    }
    auto* dialog = new SubmapDesc(parent, helpKind, map, symbol);
    // The creation constructor does not show the dialog, so Modify must. On the other path
    // okCreate() shows it only if the creation fails.
    if (answer == 2) {
        dialog->show();
        return;
    }
    // As the OK button runs it, so that a box it shows may close the dialog
    // safely. The dialog goes once the submap is made; one refused stays
    // open for the operator to change or cancel.
    okCB(nullptr, dialog, nullptr);
}

// ---- construction -----------------------------------------------------------

SubmapDesc::SubmapDesc(Widget parent, int kind, Submap* submap)
    : Dialog(parent, kind, owned(describeTitle(submap)).c_str(), "submapDesc", true) {
    describing = true;
    // Set before any early return, so the destructor of an unbuilt dialog does not try to
    // unregister it.
    notRegistered = true;
    // A request the entry point would have refused leaves this object unbuilt.
    if (objwidgets::unattended() || submap == nullptr || parent == nullptr) return;
    map = submap->map();
    void* key = tableKeyOf(true, submap->submapId());
    if (findOpen(map, key) != nullptr) return;
    submapId = submap->submapId();
    build(parent);
    registerOpen(key);
    // The factor that choosing Zooming starts from. fillFromSubmap() replaces it if the submap is
    // already zoomed.
    lastZoomFactor = 1.0f;
    MapObject* object = submap->parentObject();
    parentObjectId = object != nullptr ? object->objectId() : 0;
    // Layout 0 is only a placeholder; fillFromSubmap() sets the submap's own.
    buildForm(kind, submap, 0);
    fillFromSubmap();
    // The layout is shown but cannot be changed here, and okDescribe() does not apply it.
    if (layoutMenu != nullptr) XtSetSensitive(layoutMenu, False);
    show();
}

SubmapDesc::SubmapDesc(Widget parent, int kind, Map* m, MapSymbol* symbol)
    : Dialog(parent, kind, owned(createTitle(symbol)).c_str(), "submapCreate", true) {
    describing = false;
    notRegistered = true;
    // With id 0 describedSubmap() returns null, as there is no submap yet.
    submapId = 0;
    if (objwidgets::unattended() || m == nullptr || parent == nullptr) return;
    map = m;
    MapObject* object = symbol != nullptr ? symbol->mapObject() : nullptr;
    QZwObjectId objectId = object != nullptr ? object->objectId() : 0;
    void* key = tableKeyOf(false, objectId);
    if (findOpen(map, key) != nullptr) return;
    build(parent);
    registerOpen(key);
    lastZoomFactor = 1.0f;
    // Must be set before the form is built: the parent submap menu and fillForCreation() both
    // reach the object through this id.
    parentObjectId = objectId;
    SymbolType* type = symbol != nullptr ? symbol->symbolTypeEntry() : nullptr;
    // The symbol's type supplies the initial layout; with no symbol or no type entry it is 2.
    int layout = type != nullptr ? type->defaultLayout() : 2;
    buildForm(kind, nullptr, layout);
    fillForCreation();
}

SubmapDesc::~SubmapDesc() {
    // The atlas is asked whether the map is still open before the map is used, since the dialog
    // may outlive it.
    if (map != nullptr && parentObjectId != 0 && atlas != nullptr && atlas->isOpen(map))
        if (MapObject* object = parentObject()) object->flushFieldCache();
    if (!notRegistered) unregisterOpen();
}

void SubmapDesc::cancelAction() { Dialog::closeWindow(); }

void SubmapDesc::snapshotClosing() { cancelAction(); }

// ---- the table --------------------------------------------------------------

void* SubmapDesc::tableKeyOf(bool describing, unsigned long id) {
    // The lowest bit tells the two kinds apart, so a submap and an object with the same id do not
    // clash. Id 5 gives 11 for a description and 10 for a creation.
    uintptr_t word = (static_cast<uintptr_t>(id) << 1) | (describing ? 1u : 0u);
    return reinterpret_cast<void*>(word);
}

SubmapDesc* SubmapDesc::findOpen(Map* m, void* key) {
    if (m == nullptr) return nullptr;
    // The table does not exist until the first dialog of its kind registers, so null here just
    // means none is open.
    SubmapDescTable* table = tableFor(m);
    return table != nullptr ? table->find(key) : nullptr;
}

void SubmapDesc::registerOpen(void* key) {
    if (map == nullptr) return;
    SubmapDescTable*& table = tableFor(map);
    if (table == nullptr) table = new SubmapDescTable;
    table->insert(key, this);
    // The table and key are remembered so that unregisterOpen() needs neither the map nor the ids.
    table_ = table;
    tableKey = key;
    notRegistered = false;
}

void SubmapDesc::unregisterOpen() {
    // The table the dialog went into: the map may be gone by now.
    if (table_ != nullptr && table_->find(tableKey) == this) table_->remove(tableKey);
    table_ = nullptr;
    notRegistered = true;
}

// ---- lookups ----------------------------------------------------------------

MapObject* SubmapDesc::parentObject() const {
    // Looked up by id on every call, and null once the object has been deleted, so callers must
    // test the result each time. Id 0 means there is no parent object.
    return map != nullptr && parentObjectId != 0 ? map->findMapObject(parentObjectId) : nullptr;
}

Submap* SubmapDesc::parentSubmap() const {
    return map != nullptr && parentSubmapId != 0 ? map->findSubmap(parentSubmapId) : nullptr;
}

Submap* SubmapDesc::describedSubmap() const {
    return map != nullptr && submapId != 0 ? map->findSubmap(submapId) : nullptr;
}

// ---- titles -----------------------------------------------------------------

char* SubmapDesc::describeTitle(Submap* submap) {
    const char* name = submap != nullptr ? submap->name() : nullptr;
    // A missing name and an empty one are both shown as "Untitled".
    if (name == nullptr || *name == '\0') name = _qzwMsg(5, 223, "Untitled");
    const char* format = _qzwMsg(5, 222, "Submap Description - %s");
    int length = snprintf(nullptr, 0, format, name);
    // Sized from a measuring call: the fallback format with the name "Lab" gives 24 characters.
    // The second call may write one more, the terminator, which falls on the string's own. A
    // failed measurement leaves the title empty.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    snprintf(&text[0], text.size() + 1, format, name);
    return newText(objwidgets::snapshotTitle(text, submap != nullptr ? submap->map() : nullptr));
}

char* SubmapDesc::createTitle(MapSymbol* symbol) {
    MapObject* object = symbol != nullptr ? symbol->mapObject() : nullptr;
    if (object == nullptr) return newText(_qzwMsg(5, 225, "New Submap - No Parent Object"));
    const char* name = object->selectionName(false);
    // Copied before the flush, because the name is still needed for the title afterwards.
    std::string selection = name != nullptr ? name : "";
    object->flushFieldCache();
    const char* format = _qzwMsg(5, 224, "New Submap - Child Submap for %s");
    int length = snprintf(nullptr, 0, format, selection.c_str());
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    snprintf(&text[0], text.size() + 1, format, selection.c_str());
    return newText(text);
}
