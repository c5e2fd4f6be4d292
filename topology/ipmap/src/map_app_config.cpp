// A configuration the operator changed through the map's dialog: the flush
// settings in force at once, and a change of where box statuses are kept
// carried to every box's symbols.
#include <cstdlib>

#include "MapCallbacks.h"
#include "Map.h"
#include "MemberMap.h"
#include "Symbol.h"
#include "vadodebug.h"
#include "vadoprotocol.h"
#include "zrotentry.h"

namespace {

// Each box's symbols under each of its protocols take the new way: per
// protocol, their status from the members of the box's graph of that
// protocol; else the object's.
void carryToBoxes() {
    QZwObjectIdList* boxes = Fields::SearchForObjects(1, Fields::isBox_index, 1);
    if (boxes == nullptr) return;
    for (int i = 0; i < boxes->count; ++i) {
        const QZwObjectId box = boxes->object_ids[i];
        QZwFieldValue* protocols = Fields::oGetListField(box, Fields::Protocol_List_index);
        if (protocols == nullptr) break;
        for (int k = 0; protocols->is_list && k < protocols->un.list_val->count; ++k) {
            const char* name = protocols->un.list_val->list[k].un.string_val;
            if (name == nullptr) continue;
            Protocol p(static_cast<nameBinding7603Type>(0), name);
            Symbol view(box, p, 2, false);
            if (!Map::PropagatePerProtocol) {
                view.setStatusSource(2);
                continue;
            }
            view.setStatusSource(3);
            char* boxName = Fields::oGetStringField(box, Fields::null_index, p.ProtocolFieldName());
            EntryLst members;
            // Without the manager's answer the symbols keep the status they
            // show rather than a compound of no members.
            if (boxName != nullptr && MemberMap::membersOf(&members, name, boxName) == 0) {
                Symbol again(box, p, 2, false);
                again.setStatusFromMembers(&members);
            }
            free(boxName);
        }
        QZwDbFreeFieldValue(protocols);
    }
    QZwDbFreeObjectIdList(boxes);
}

}  // namespace

int xxmap_confirmAppConfigCallback(void*, int, QZwMapInfo*, QZwFieldBindList* values) {
    if (values == nullptr) return 0;
    const QZwFieldId status = QZwDbFieldNameToFieldId("XXMAP Protocol Status");
    const QZwFieldId trigger = QZwDbFieldNameToFieldId("XXMAP Flush Trigger");
    const QZwFieldId timeOut = QZwDbFieldNameToFieldId("XXMAP Flush TimeOut");
    bool changed = false;
    for (int i = 0; i < values->count; ++i) {
        const QZwFieldBinding& b = values->fields[i];
        if (b.field_val == nullptr || b.field_val->is_list || b.field_id == 0) continue;
        if (b.field_id == status) {
            const bool now = b.field_val->un.bool_val != 0;
            changed = changed || now != Map::PropagatePerProtocol;
            Map::PropagatePerProtocol = now;
        } else if (b.field_id == trigger) {
            Map::FlushTrigger = b.field_val->un.int_val;
        } else if (b.field_id == timeOut) {
            Map::FlushTimeOut = b.field_val->un.int_val * 1000;
        }
    }
    if (changed) carryToBoxes();
    return 0;
}
