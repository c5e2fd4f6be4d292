// The members table's trap methods: a row says that a vertex or graph (the
// component) is a member of a graph (the father), which keeps its members
// as index elements numbered by the row's index.
#include <set>
#include <vector>

#include "gtmcast.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"

using namespace trapmethod;

namespace {

// M_COMPONENT is 0x10 | 0x20 | 0x40 = 0x70. Kind, protocol and name identify a component only
// together, so the code compares (mask & M_COMPONENT) with the whole value and does not settle for
// one bit.
enum : attributeBitmap {
    M_INDEX = 0x4, M_TYPE = 0x8, M_KIND = 0x10, M_COMPONENT_PROTOCOL = 0x20, M_COMPONENT_NAME = 0x40,
    M_LABEL = 0x80, M_ICON = 0x100,
    M_COMPONENT = M_KIND | M_COMPONENT_PROTOCOL | M_COMPONENT_NAME,
};


// The father's additional information of the member's index takes the
// component's name, and a root description centred on that index follows.
int fatherBookkeeping(Graph7603* father, int index, Dn* dn, const char* place) {
    ObjectLstSet info;
    if (father->handleMemberAddInfo(GET, info) == HANDLER_DONE) {
        auto& list = static_cast<ObjectLstIndex&>(info);
        // The element is altered in place and not handed back through a handler, so this step
        // relies on GET lending the father's own elements. An index that has no element is passed
        // over.
        if (IndexElement* own = list.findByIndex(index)) {
            own->dn = dn;
            own->flags |= INDEX_DN;
        }
    }
    // The root description is set even when no additional information was found, and its result
    // alone becomes the return code.
    info.restart();
    int rc = Trap_Method::SetRootGraphCenter(father, index, dn);
    if (rc != 0) GtmForwardError(place);
    return rc;
}

// The rest of a create or change: the father's bookkeeping for an indexed
// element, the row's label and icon or (given a component to read) the
// component's, then the element to the father's member index, which or
// whose builder takes it. The first failure's code, or that of a text read.
int finishMember(membersEntryType& row, attributeBitmap mask, IndexElement* el, Graph7603* father, operationType op,
                 int kind, Top* readFrom, const char* place) {
    int result = 0;
    // Without INDEX_ID there is no number to file anything under. A failure here does not stop the
    // rest: the element is still offered to the father.
    if (el->flags & INDEX_ID) result = fatherBookkeeping(father, el->indexId, el->dn, place);
    OctetString* none = nullptr;
    // A text whose mask bit is off goes in as a null pointer, so its row string is neither used
    // nor deleted. With the bit on, the row's own pointer is passed by reference, and
    // rowOrOwnTexts deletes the string and nulls it.
    rowOrOwnTexts((mask & M_LABEL) ? row.memberLabel : none, (mask & M_ICON) ? row.memberIcon : none, *el, kind,
                  readFrom, result);
    int rc = applyElement(el, [&](ObjectLstSet& one) { return father->handleIndexMembers(op, one); }, checkIndexList,
                          place);
    return rc != 0 ? rc : result;
}

// Null covers both "no instance" and "not a graph". Despite the name, closesCycle and holds use it
// for components and members too.
Graph7603* fatherOf(Top* t) { return t != nullptr ? modelCast<Graph7603>(t) : nullptr; }

// Whether the graph is the target or holds it through the graphs among its
// members, each graph looked at once.
bool holds(Graph7603* graph, const Top* target) {
    // An explicit stack replaces recursion, so deep nesting does not use up the call stack. The
    // start graph is on it, so a graph counts as holding itself. If A holds B and C and both hold
    // D, D is pushed once, because its second insert into seen reports false.
    std::vector<Graph7603*> todo{graph};
    std::set<const Top*> seen{graph};
    while (!todo.empty()) {
        Graph7603* g = todo.back();
        todo.pop_back();
        if (g == target) return true;
        ObjectLstSet lent;
        if (g->handleIndexMembers(GET, lent) == HANDLER_DONE)
            for (ObjectListElement* c = lent.firstCell(); c != nullptr; c = c->next) {
                const auto* el = static_cast<const IndexElement*>(c->elementPtr);
                if (!(el->flags & INDEX_DN) || el->dn == nullptr) continue;
                // A vertex member gives null here and is not followed, since only graphs lead
                // further down.
                Graph7603* member = fatherOf(_rootName.getInstance(el->dn));
                if (member != nullptr && seen.insert(member).second) todo.push_back(member);
            }
        lent.restart();
    }
    return false;
}

// A graph made a member of itself, or of a graph it holds, would close a
// cycle that every walk down the graphs (a map's submaps, a deletion of a
// graph with all it holds) would go round for ever: refused before anything
// is made, with TRAP_INVALID.
bool closesCycle(membersEntryType& row, attributeBitmap mask, const char* place) {
    // A vertex holds no members, and a row without a full component names no new link, so neither
    // can close a cycle.
    if ((mask & M_COMPONENT) != M_COMPONENT || row.memberNameBinding != GRAPH_NAME_BINDING) return false;
    OctetString* protocol = row.memberComponentProtocol.graph;
    OctetString* name = row.memberComponentName;
    bool cycle = false;
    // The names are compared first because a graph that is not made yet cannot be found by
    // graphNamed, yet a row naming it as both father and component would link it to itself.
    if (protocol != nullptr && name != nullptr && row.memberProtocol != nullptr && row.memberName != nullptr &&
        *protocol == *row.memberProtocol && *name == *row.memberName) {
        cycle = true;
    } else {
        Graph7603* father = fatherOf(graphNamed(row.memberProtocol, row.memberName));
        Graph7603* component = fatherOf(graphNamed(protocol, name));
        // The search runs down from the component, as the new link will lead from father to
        // component. If A holds B and the row puts A into B, then holds(A, B) is true and the row
        // is refused. A graph that does not exist yet has no links, so a null on either side means
        // no cycle.
        cycle = father != nullptr && component != nullptr && holds(component, father);
    }
    if (cycle) GtmError(gtmCode(TRAP_INVALID), place);
    return cycle;
}

}  // namespace

int FindOrCreateFatherGraph(membersEntryType& row, Top*& graph) {
    return findOrCreateGraph(row.memberProtocol, row.memberName, graph, "FindOrCreateFatherGraph");
}

int FindOrCreateMember(membersEntryType& row, Top*& component) {
    return findOrCreateComponent(row.memberNameBinding, row.memberComponentProtocol, row.memberComponentName,
                                 component, "FindOrCreateMember");
}

int NewMember(Entry& trap) {
    const char* place = "NewMember";
    membersEntryType& row = trap.getRow().membersEntry;
    attributeBitmap mask = trap.getValidAttributes();
    // This has to come before the find-or-create calls: they delete the row's names, which
    // closesCycle reads, and they may make instances that a refused row must not leave behind.
    if (closesCycle(row, mask, place)) return gtmCode(TRAP_INVALID);
    Top* t = nullptr;
    if (FindOrCreateFatherGraph(row, t) == 5) return currentFailure();
    // This is not null, because findOrCreateGraph answers 5 for an instance that is not a graph.
    Graph7603* father = fatherOf(t);
    if ((mask & M_COMPONENT) != M_COMPONENT) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return 0;
    }
    int kind = static_cast<int>(row.memberNameBinding);
    Top* component = nullptr;
    // A kind other than graph or vertex is answered with 5 here, so the cast of kind below sees
    // only those two.
    if (FindOrCreateMember(row, component) == 5) return currentFailure();
    IndexElement* el = newIndexElement(place);
    if (el == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    bool indexed = (mask & M_INDEX) != 0;
    // The -1 only fills the field. What says whether the element has an index is INDEX_ID, which
    // stays off.
    el->indexId = indexed ? static_cast<int32_t>(row.memberIndexId) : -1;
    if (indexed) el->flags |= INDEX_ID;
    if (mask & M_TYPE) {
        el->type = static_cast<int>(row.memberType);
        el->flags |= INDEX_TYPE;
    } else {
        note(TRAP_CREATE_INCOMPLETE, place);
    }
    el->dn = _rootName.GetDN(static_cast<nameBinding7603Type>(kind), component);
    // The element has not been handed to anyone yet, so it is freed here.
    if (el->dn == nullptr) {
        delete el;
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    el->flags |= INDEX_DN;
    // The component's own label and icon are read only for an indexed member. Otherwise the texts
    // come from the row or stay unset.
    return finishMember(row, mask, el, father, LOCAL_ADD, kind, indexed ? component : nullptr, place);
}

// A row with a full component puts that component at the index. A row without one keeps the member
// already there, found by its index, and supplies new type or texts. Either way a new element
// carrying the name is built and handed over with LOCAL_REPLACE.
int MemberVariableValueChange(Entry& trap) {
    const char* place = "MemberVariableValueChange";
    membersEntryType& row = trap.getRow().membersEntry;
    attributeBitmap mask = trap.getValidAttributes();
    if (closesCycle(row, mask, place)) return gtmCode(TRAP_INVALID);
    Top* t = nullptr;
    if (FindOrCreateFatherGraph(row, t) == 5) return currentFailure();
    Graph7603* father = fatherOf(t);
    bool indexed = (mask & M_INDEX) != 0;
    int index = indexed ? static_cast<int32_t>(row.memberIndexId) : -1;
    int kind = static_cast<int>(row.memberNameBinding);
    Top* component = nullptr;
    Dn* dn = nullptr;
    if ((mask & M_COMPONENT) == M_COMPONENT) {
        if (FindOrCreateMember(row, component) == 5) return currentFailure();
        dn = _rootName.GetDN(static_cast<nameBinding7603Type>(kind), component);
        if (dn == nullptr) {
            GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
            return gtmCode(GTM_INTERNAL_ERROR);
        }
    } else {
        ObjectLstSet members;
        handlerReturnCode rc = father->handleIndexMembers(GET, members);
        checkPlain(rc, place);
        IndexElement* found = rc == HANDLER_DONE ? static_cast<ObjectLstIndex&>(members).findByIndex(index) : nullptr;
        // The name is taken out before the lent list is restarted. After that, found is only
        // compared with null, not followed.
        if (found != nullptr) dn = found->dn;
        members.restart();
        // The index must really come from the row: without M_INDEX the search ran with -1, the
        // value NewMember also stores in members that have no index.
        if (found == nullptr || !indexed) {
            // An error already pending, such as one forwarded by checkPlain, is kept. The
            // not-found code is set only when there is none.
            if (GtmGetError() == 0) GtmError(gtmCode(TRAP_INDEX_NOT_FOUND), place);
            return currentFailure();
        }
    }
    IndexElement* el = newIndexElement(place);
    if (el == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    el->indexId = index;
    if (indexed) el->flags |= INDEX_ID;
    if (mask & M_TYPE) {
        el->type = static_cast<int>(row.memberType);
        el->flags |= INDEX_TYPE;
    }
    el->dn = dn;
    el->flags |= INDEX_DN;
    // When the member was found by index alone, component is null, so the texts come only from the
    // row and kind is not used.
    return finishMember(row, mask, el, father, LOCAL_REPLACE, kind, indexed ? component : nullptr, place);
}

// Builds a key element, clears the matching name or element from the father's additional
// information, then has the member index remove what the key matches. Nothing is created on the
// way: a father or component that is not found earns a note, and the result stays 0.
int DeleteMember(Entry& trap) {
    const char* place = "DeleteMember";
    membersEntryType& row = trap.getRow().membersEntry;
    attributeBitmap mask = trap.getValidAttributes();
    if (mask & M_TYPE) note(TRAP_DELETE_EXTRA, place);
    int result = 0;
    Graph7603* father = fatherOf(graphNamed(row.memberProtocol, row.memberName));
    // 0x7 is M_INDEX and 0x73 is M_COMPONENT, each with the two low bits added. A mask of 0x77
    // meets both tests and the index wins; 0x33 lacks M_COMPONENT_NAME, meets neither, and leaves
    // the member index alone.
    bool byIndex = (mask & 0x7) == 0x7;
    bool byName = (mask & 0x73) == 0x73;
    int kind = static_cast<int>(row.memberNameBinding);
    if (father == nullptr) {
        note(TRAP_DELETE_INEXISTENT, place);
    } else if (byIndex || byName) {
        IndexElement* key = newIndexElement(place);
        if (key == nullptr) {
            result = gtmCode(GTM_MEMORY_ERROR);
        } else {
            if (byIndex) {
                key->indexId = static_cast<int32_t>(row.memberIndexId);
                key->flags = INDEX_ID;
            } else {
                Top* component = memberKindOk(row.memberNameBinding)
                                     ? _rootName.getInstance(static_cast<nameBinding7603Type>(kind),
                                                             row.memberComponentProtocol, row.memberComponentName)
                                     : nullptr;
                if (component != nullptr) {
                    key->dn = _rootName.GetDN(static_cast<nameBinding7603Type>(kind), component);
                    if (key->dn == nullptr) {
                        delete key;
                        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
                        return gtmCode(GTM_INTERNAL_ERROR);
                    }
                    key->flags = INDEX_DN;
                } else {
                    note(TRAP_DELETE_INEXISTENT, place);
                }
            }
            ObjectLstSet info;
            if (father->handleMemberAddInfo(GET, info) == HANDLER_DONE) {
                auto& list = static_cast<ObjectLstIndex&>(info);
                if (byIndex) {
                    // The additional information outlives the member: only
                    // its name goes.
                    if (IndexElement* own = list.findByIndex(key->indexId)) {
                        own->dn = nullptr;
                        own->flags &= ~static_cast<uint32_t>(INDEX_DN);
                    }
                    info.restart();
                } else if (key->dn != nullptr && list.findByDn(key->dn) != nullptr) {
                    // The lent list is let go before the father is asked to remove from the same
                    // information.
                    info.restart();
                    IndexElement* gone = newIndexElement(place);
                    ObjectLstSet one;
                    // If the append fails the list does not hold the element, hence the delete. If
                    // it succeeds the list keeps the pointer, so the fields filled in afterwards
                    // still reach the handler.
                    if (gone == nullptr || one.append(gone) != ObjectLstOk) {
                        delete gone;
                        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
                        result = gtmCode(GTM_MEMORY_ERROR);
                    } else {
                        gone->dn = key->dn;
                        gone->flags = INDEX_DN;
                        checkIndexList(father->handleMemberAddInfo(LOCAL_REMOVE, one), one, place);
                    }
                }
            }
            info.restart();
            // Flags of 0 mean no component was found, so the key is just freed. Once appended, the
            // key belongs to the list and checkIndexList deletes it.
            if (key->flags != 0) {
                ObjectLstSet one;
                if (one.append(key) != ObjectLstOk) {
                    delete key;
                    GtmError(gtmCode(GTM_MEMORY_ERROR), place);
                    result = gtmCode(GTM_MEMORY_ERROR);
                } else {
                    checkIndexList(father->handleIndexMembers(LOCAL_REMOVE, one), one, place);
                }
            } else {
                delete key;
            }
        }
    }
    // The names go last because the lookups above read them.
    dropString(row.memberProtocol);
    dropString(row.memberName);
    if (byName) {
        dropString(row.memberComponentName);
        if (memberKindOk(row.memberNameBinding)) {
            dropProtocol(row.memberComponentProtocol, kind);
            row.memberComponentProtocol.graph = nullptr;
        }
    }
    return result;
}
