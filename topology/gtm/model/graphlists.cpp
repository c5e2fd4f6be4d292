// A graph's members' rows, their additional information and the additional
// graph information, each change recorded in the graph's change builder,
// one change of a list a builder.
#include "gtmmodel.h"
#include "gtmnotif.h"
#include "modelutil.h"

using namespace gtmmodel;

namespace {

template <class E>
void destroyFirst(ObjectLstSet& list) {
    delete static_cast<E*>(list.getFirst());
    list.clearList();
}

// The caller's one element moves to the builder's list.
void moveFirst(ObjectLstSet& from, ObjectLstSet& to) {
    to.append(from.getFirst());
    from.clearList();
}

IndexChange* changeOf(Graph7603AVC* b, uint32_t bit) {
    return bit == GRAPH_MEMBERS_CHANGED ? &b->members : &b->memberAddInfo;
}

}  // namespace

Graph7603::Graph7603(Dn* dn) : Top(dn) { indexMembers.setOwner(this, &Graph7603::sHandleMember); }

handlerReturnCode Graph7603::sHandleMember(void* owner, operationType op, ObjectLstSet& names) {
    return static_cast<Graph7603*>(owner)->handleMember(op, names);
}

Graph7603AVC* Graph7603::listChangeBuilder(uint32_t bit) {
    auto* avc = static_cast<Graph7603AVC*>(GetNotifPtr(NOTIF_AVC, this, GRAPH7603_ID));
    if (avc == nullptr || !(avc->mask & bit)) return avc;
    pushNotifObject(notifSlot(NOTIF_GRAPH_ROW, NOTIF_AVC));
    avc = static_cast<Graph7603AVC*>(GetNotifPtr(NOTIF_AVC, this, GRAPH7603_ID));
    return avc != nullptr && !(avc->mask & bit) ? avc : nullptr;
}

handlerReturnCode Graph7603::indexListHandler(operationType op, ObjectLstIndex& list, ObjectLstSet& value,
                                              uint32_t bit, const char* label) {
    switch (op) {
        case GET: value.viewHeader(list); return HANDLER_DONE;
        case LOCAL_ADD:
        case LOCAL_REPLACE: {
            Graph7603AVC* avc = listChangeBuilder(bit);
            IndexChange* change = avc != nullptr ? changeOf(avc, bit) : nullptr;
            ObjectLstIndex* removed = change != nullptr ? &change->oldList : nullptr;
            ObjectLstIndex* added = change != nullptr ? &change->newList : nullptr;
            uint32_t* mask = avc != nullptr ? &avc->mask : nullptr;
            Dn** link = avc != nullptr ? &avc->builderLink : nullptr;
            if (avc == nullptr && GtmGetError() != 0) GtmForwardError(label);
            handlerReturnCode rc = op == LOCAL_ADD ? list.add(value, removed, added, mask, bit, link, 1)
                                                   : list.replace(value, removed, added, mask, bit, link);
            if (rc != 0) GtmForwardError(label);
            return rc;
        }
        case LOCAL_REMOVE: {
            if (value.length() != 0 && list.remove(value) != nullptr) {
                if (Graph7603AVC* avc = listChangeBuilder(bit)) {
                    // The request now describes the removed row.
                    moveFirst(value, changeOf(avc, bit)->oldList);
                    avc->mask |= bit;
                    return HANDLER_DONE;
                }
            }
            destroyFirst<IndexElement>(value);
            return HANDLER_DONE;
        }
        default: return refuse(label);
    }
}

handlerReturnCode Graph7603::handleIndexMembers(operationType op, ObjectLstSet& value) {
    return indexListHandler(op, indexMembers, value, GRAPH_MEMBERS_CHANGED, "Graph7603: handleIndexMembers");
}

handlerReturnCode Graph7603::handleMemberAddInfo(operationType op, ObjectLstSet& value) {
    if (op == INITIALIZE) {
        memberAddInfo.clear();
        return HANDLER_DONE;
    }
    return indexListHandler(op, memberAddInfo, value, GRAPH_MEMBER_ADDINFO_CHANGED, "Graph7603: handleMemberAddInfo");
}

handlerReturnCode Graph7603::handleGraphAddInfo(operationType op, ObjectLstSet& value) {
    const char* label = "Graph7603: handleGraphAddInfo";
    switch (op) {
        case GET: value.viewHeader(graphAddInfo); return HANDLER_DONE;
        case INITIALIZE: graphAddInfo.clear(); return HANDLER_DONE;
        case LOCAL_ADD:
        case LOCAL_REMOVE:
        case LOCAL_REPLACE: break;
        default: return refuse(label);
    }
    if (value.length() != 1) {
        GtmMsg(gtmCode(GTM_MSG_INVALID_VALUE), label);
        return HANDLER_INVALID_VALUE;
    }
    auto* element = static_cast<AddInfoElement*>(value.getFirst());
    Graph7603AVC* avc = nullptr;
    // The caller's element to the builder's new list, and to its old one as
    // well when it changed a stored row; an appended element stays the
    // list's. Without a builder an appended element only leaves the
    // caller's list, and a change element is destroyed.
    auto hand = [&](bool changedRow, bool appended) {
        if (avc != nullptr) {
            avc->graphAddInfo.newList.append(element);
            if (changedRow) avc->graphAddInfo.oldList.append(element);
            avc->mask |= GRAPH_ADDINFO_CHANGED;
            value.clearList();
        } else if (appended) {
            value.clearList();
        } else {
            destroyFirst<AddInfoElement>(value);
        }
    };
    int rc;
    switch (op) {
        case LOCAL_ADD:
            rc = graphAddInfo.add(value);
            if (rc == LIST_ELEMENT_UNCHANGED) {
                destroyFirst<AddInfoElement>(value);
            } else {
                avc = listChangeBuilder(GRAPH_ADDINFO_CHANGED);
                hand(rc == LIST_ELEMENT_CHANGED, rc == LIST_DONE);
            }
            return static_cast<handlerReturnCode>(rc);
        case LOCAL_REMOVE:
            rc = graphAddInfo.remove(value);
            if (rc == LIST_DONE) avc = listChangeBuilder(GRAPH_ADDINFO_CHANGED);
            if (avc != nullptr) {
                moveFirst(value, avc->graphAddInfo.oldList);
                avc->mask |= GRAPH_ADDINFO_CHANGED;
            } else {
                destroyFirst<AddInfoElement>(value);
            }
            return static_cast<handlerReturnCode>(rc);
        default:
            avc = listChangeBuilder(GRAPH_ADDINFO_CHANGED);
            rc = graphAddInfo.replace(value);
            if (rc == LIST_ELEMENT_UNCHANGED) {
                if (avc != nullptr) GtmForwardError(label);
                destroyFirst<AddInfoElement>(value);
            } else {
                hand(rc == LIST_DONE, rc == LIST_ELEMENT_ABSENT);
            }
            return static_cast<handlerReturnCode>(rc);
    }
}
