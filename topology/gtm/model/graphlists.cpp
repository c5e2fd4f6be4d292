// A graph's members' rows, their additional information and the additional
// graph information, each change recorded in the graph's change builder,
// one change of a list a builder.
#include "gtmmodel.h"
#include "gtmnotif.h"
#include "indexhandler.h"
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

Graph7603AVC* addInfoBuilder(Graph7603* g) {
    return listChangeBuilder<Graph7603AVC>(static_cast<Top*>(g), GRAPH7603_ID, NOTIF_GRAPH_ROW, GRAPH_ADDINFO_CHANGED);
}

}  // namespace

Graph7603::Graph7603(Dn* dn) : Top(dn) {
    indexMembers.setOwner(this, &Graph7603::sHandleMember);
    indexAttachedArcs.setOwner(this, &Graph7603::sHandleGraphAttachedArcs);
    indexMemberArcs.setOwner(this, &Graph7603::sHandleMemberArcs);
    // A member's additional information takes the member's name in place
    // when the member comes.
    memberAddInfo.keepLookup(true);
}

handlerReturnCode Graph7603::sHandleMember(void* owner, operationType op, ObjectLstSet& names) {
    return static_cast<Graph7603*>(owner)->handleMember(op, names);
}

namespace {

// GET and the changes of one of the graph's index lists.
handlerReturnCode indexList(Graph7603* g, ObjectLstIndex& list, IndexChange Graph7603AVC::*change, uint32_t bit,
                            operationType op, ObjectLstSet& value, const char* label) {
    switch (op) {
        case GET: value.viewHeader(list); return HANDLER_DONE;
        case LOCAL_ADD:
        case LOCAL_REPLACE:
        case LOCAL_REMOVE:
            return indexListChange<Graph7603AVC>(static_cast<Top*>(g), GRAPH7603_ID, NOTIF_GRAPH_ROW, list, change,
                                                 bit, op, value, label);
        default: return refuse(label);
    }
}

}  // namespace

handlerReturnCode Graph7603::handleIndexMembers(operationType op, ObjectLstSet& value) {
    return indexList(this, indexMembers, &Graph7603AVC::members, GRAPH_MEMBERS_CHANGED, op, value,
                     "Graph7603: handleIndexMembers");
}

handlerReturnCode Graph7603::handleIndexMemberArcs(operationType op, ObjectLstSet& value) {
    return indexList(this, indexMemberArcs, &Graph7603AVC::memberArcs, GRAPH_MEMBER_ARCS_CHANGED, op, value,
                     "Graph7603: handleIndexMemberArcs");
}

handlerReturnCode Graph7603::handleIndexAttachedArcs(operationType op, ObjectLstSet& value) {
    return indexList(this, indexAttachedArcs, &Graph7603AVC::attachedArcs, GRAPH_ATTACHED_ARCS_CHANGED, op, value,
                     "Graph7603: handleIndexAttachedArcs");
}

handlerReturnCode Graph7603::handleMemberAddInfo(operationType op, ObjectLstSet& value) {
    if (op == INITIALIZE) {
        memberAddInfo.clear();
        return HANDLER_DONE;
    }
    return indexList(this, memberAddInfo, &Graph7603AVC::memberAddInfo, GRAPH_MEMBER_ADDINFO_CHANGED, op, value,
                     "Graph7603: handleMemberAddInfo");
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
            else if (appended) element->recorded++;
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
                avc = addInfoBuilder(this);
                hand(rc == LIST_ELEMENT_CHANGED, rc == LIST_DONE);
            }
            return static_cast<handlerReturnCode>(rc);
        case LOCAL_REMOVE:
            rc = graphAddInfo.remove(value);
            if (rc == LIST_DONE) avc = addInfoBuilder(this);
            if (avc != nullptr) {
                moveFirst(value, avc->graphAddInfo.oldList);
                avc->mask |= GRAPH_ADDINFO_CHANGED;
            } else {
                destroyFirst<AddInfoElement>(value);
            }
            return static_cast<handlerReturnCode>(rc);
        default:
            avc = addInfoBuilder(this);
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
