// The hidden-objects controllers: one per submap and map kind, entered in
// that kind's table under the submap id, so that a second request finds the
// open dialog; and the list entries, which find their symbols again by id.
#include "objdialogs/Hidden.h"

#include "../common/DialogWidgets.h"
#include "dialogs/MessageBoxes.h"
#include "model/Containers.h"
#include "model/Map.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "qzcat.h"

HiddenTable* Hidden::map_table = nullptr;
HiddenTable* Hidden::snap_table = nullptr;

HiddenTable*& Hidden::tableFor(bool snapshot) { return snapshot ? snap_table : map_table; }

void Hidden::open(Widget parent, Map* map, Submap* submap) {
    if (map == nullptr && submap != nullptr) map = submap->map();
    // The list, the unhiding and the table entry all belong to a submap.
    if (submap == nullptr || map == nullptr) {
        showErrorDialog(_qzwMsg(5, 229, "No submap currently open."), parent);
        return;
    }
    if (objwidgets::unattended()) return;
    if (Hidden* open = find(map, submap->submapId())) {
        if (open->dialog != nullptr) open->dialog->refreshAndShow();
        return;
    }
    new Hidden(parent, map, submap);
}

Hidden::Hidden(Widget parent, Map* m, Submap* submap) {
    if (m == nullptr && submap != nullptr) m = submap->map();
    if (m == nullptr || submap == nullptr || objwidgets::unattended()) {
        delete this;
        return;
    }
    if (Hidden* open = find(m, submap->submapId())) {
        if (open->dialog != nullptr) open->dialog->refreshAndShow();
        notRegistered = true;
        delete this;
        return;
    }
    submapId = submap->submapId();
    map = m;
    snapshot_ = m->isSnapshot() != 0;
    dialog = new HidSymDialog(parent, m, submap, this);
    if (snapshot_) dialog->registerSnapshotDialog();
    registerOpen();
}

Hidden::~Hidden() {
    if (!notRegistered) unregisterOpen();
    if (dialog != nullptr && dialog->hidden == this) dialog->hidden = nullptr;
}

Hidden* Hidden::find(Map* map, unsigned int id) {
    if (map == nullptr) return nullptr;
    HiddenTable* table = tableFor(map->isSnapshot() != 0);
    return table != nullptr ? table->find(id) : nullptr;
}

void Hidden::registerOpen() {
    HiddenTable*& table = tableFor(snapshot_);
    if (table == nullptr) table = new HiddenTable;
    table->insert(submapId, this);
    notRegistered = false;
}

void Hidden::unregisterOpen() {
    HiddenTable* table = tableFor(snapshot_);
    // Only this controller's own entry goes.
    if (table != nullptr && table->find(submapId) == this) table->remove(submapId);
    notRegistered = true;
}

void Hidden::destroy(Hidden* hidden) { delete hidden; }

HidSymInfo::HidSymInfo(MapSymbol* s) {
    if (s == nullptr) return;
    symbolId = s->symbolId();
    submapId = s->submap() != nullptr ? s->submap()->submapId() : 0;
    map = s->map();
}

MapSymbol* HidSymInfo::symbol() const { return map != nullptr ? map->findMapSymbol(symbolId) : nullptr; }
