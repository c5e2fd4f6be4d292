// The additional-members table's trap methods: a row is the placement of
// one member of a graph, named by its member index or by its own name, kept
// in the graph's member additional information.
#include <new>

#include "gtmcast.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"

using namespace trapmethod;

namespace {

// Places a member within its graph by building one IndexElement and passing it to the graph's
// handler in a list. The element is identified either by its index, when all bits of 0x7 are set,
// or by the DN of the member that the row names. Create and change differ in the operation, in the
// notes for absent fields and in the DN lookup for an index. Delete needs only the identity and
// looks objects up without making them. Until the element is in a list or passed to applyElement,
// the code here must delete it on failure.
enum : attributeBitmap {
    AM_INDEXED = 0x7, AM_NAMED = 0x703, AM_TYPE = 0x8, AM_X = 0x10, AM_Y = 0x20, AM_X_GRID = 0x40, AM_Y_GRID = 0x80,
};


// The member a row names by its own name, found or made; 5 after a failure.
int findOrCreateMember(addMembersEntryType& row, Top*& member) {
    return findOrCreateComponent(row.aMemberNameBinding, row.aMemberComponentProtocol, row.aMemberComponentName,
                                 member, "FindOrCreateMember");
}

int change(Entry& trap, bool create, const char* place) {
    addMembersEntryType& row = trap.getRow().addMembersEntry;
    attributeBitmap mask = trap.getValidAttributes();
    Top* t = nullptr;
    if (FindOrCreateFatherGraph(row, t) == 5) return currentFailure();
    auto* g = modelCast<Graph7603>(t);
    auto* el = new (std::nothrow) IndexElement;
    if (el == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        return gtmCode(GTM_MEMORY_ERROR);
    }
    // All three bits are needed: 0x7 and 0x707 go by index, while 0x703 goes by name.
    if ((mask & AM_INDEXED) == AM_INDEXED) {
        el->indexId = static_cast<int32_t>(row.aMemberIndexId);
        el->flags = INDEX_ID;
        if (create) {
            // Only a create adds the DN to the index; a change is identified by the index alone.
            // If no DN is found, the create goes on with just the index.
            if (Dn* dn = Trap_Method::GetMemberDnByIndex(g, el->indexId)) {
                el->dn = dn;
                el->flags |= INDEX_DN;
            }
        }
    } else {
        // The kind is read before findOrCreateMember gets the row by reference, so GetDN below
        // uses the kind that the trap gave.
        int kind = static_cast<int>(row.aMemberNameBinding);
        Top* member = nullptr;
        if (findOrCreateMember(row, member) == 5) {
            delete el;
            return currentFailure();
        }
        el->dn = _rootName.GetDN(static_cast<nameBinding7603Type>(kind), member);
        if (el->dn == nullptr) {
            delete el;
            GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
            return gtmCode(GTM_INTERNAL_ERROR);
        }
        el->flags = INDEX_DN;
    }
    uint32_t missing = create ? TRAP_CREATE_INCOMPLETE : TRAP_SILENT;
    // Ties a mask bit, the row's value, the target field and its flag together, so a further field
    // needs just one more line. With mask 0x37, type is noted as absent on a create, xCoordinate
    // and yCoordinate are set, and both grids are noted as absent.
    struct Field {
        attributeBitmap bit;
        gtmFixed value;
        int IndexElement::*to;
        uint32_t flag;
    } fields[] = {{AM_TYPE, row.aMemberType, &IndexElement::type, INDEX_TYPE},
                  {AM_X, row.xCoordinate, &IndexElement::xCoordinate, INDEX_X},
                  {AM_Y, row.yCoordinate, &IndexElement::yCoordinate, INDEX_Y},
                  {AM_X_GRID, row.xGrid, &IndexElement::xGrid, INDEX_X_GRID},
                  {AM_Y_GRID, row.yGrid, &IndexElement::yGrid, INDEX_Y_GRID}};
    for (const Field& f : fields) {
        if (!(mask & f.bit)) {
            noteMissing(missing, place);
            continue;
        }
        el->*f.to = static_cast<int>(f.value);
        el->flags |= f.flag;
    }
    operationType op = create ? LOCAL_ADD : LOCAL_REPLACE;
    return applyElement(el, [&](ObjectLstSet& one) { return g->handleMemberAddInfo(op, one); }, checkIndexList,
                        place);
}

}  // namespace

int FindOrCreateFatherGraph(addMembersEntryType& row, Top*& graph) {
    return findOrCreateGraph(row.aMemberProtocol, row.aMemberName, graph, "FindOrCreateFatherGraph");
}

int NewAddMember(Entry& trap) { return change(trap, true, "NewAddMember"); }

int AddMemberVariableValueChange(Entry& trap) { return change(trap, false, "AddMemberVariableValueChange"); }

int DeleteAddMember(Entry& trap) {
    const char* place = "DeleteAddMember";
    addMembersEntryType& row = trap.getRow().addMembersEntry;
    attributeBitmap mask = trap.getValidAttributes();
    if (mask & (AM_TYPE | AM_X | AM_Y)) note(TRAP_DELETE_EXTRA, place);
    bool indexed = (mask & AM_INDEXED) == AM_INDEXED;
    // A row with neither identity complete, such as mask 0x3, is neither indexed nor named; its
    // key gets no flag and nothing is removed.
    bool named = !indexed && (mask & AM_NAMED) == AM_NAMED;
    int result = 0;
    Top* t = graphNamed(row.aMemberProtocol, row.aMemberName);
    Graph7603* g = t != nullptr ? modelCast<Graph7603>(t) : nullptr;
    if (g == nullptr) {
        note(TRAP_DELETE_INEXISTENT, place);
    } else if (auto* key = new (std::nothrow) IndexElement) {
        if (indexed) {
            key->indexId = static_cast<int32_t>(row.aMemberIndexId);
            key->flags = INDEX_ID;
        } else if (named && memberKindOk(row.aMemberNameBinding)) {
            nameBinding7603Type kind = static_cast<nameBinding7603Type>(row.aMemberNameBinding);
            // The kind has passed memberKindOk by now, so the cast and the lookup work on an
            // accepted binding.
            if (Top* member = _rootName.getInstance(kind, row.aMemberComponentProtocol, row.aMemberComponentName)) {
                key->dn = _rootName.GetDN(kind, member);
                if (key->dn == nullptr) {
                    GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
                    result = gtmCode(GTM_INTERNAL_ERROR);
                } else {
                    key->flags = INDEX_DN;
                }
            } else {
                note(TRAP_DELETE_INEXISTENT, place);
            }
        }
        ObjectLstSet one;
        // Zero flags mean that the key identifies nothing: no complete identity, a refused kind,
        // an unknown member or no DN. Handing it on would ask for a removal without a target. This
        // counts on a new IndexElement starting with zero flags.
        if (key->flags == 0) {
            delete key;
        } else if (one.append(key) != ObjectLstOk) {
            // The failed append did not take the key, so it is deleted here; after a successful
            // one the list holds it.
            delete key;
            GtmError(gtmCode(GTM_MEMORY_ERROR), place);
            result = gtmCode(GTM_MEMORY_ERROR);
        } else {
            checkIndexList(g->handleMemberAddInfo(LOCAL_REMOVE, one), one, place);
        }
    } else {
        // Reached when the graph exists but the allocation of the key gave null.
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        result = gtmCode(GTM_MEMORY_ERROR);
    }
    dropString(row.aMemberProtocol);
    dropString(row.aMemberName);
    // The row's strings are released only now because the member lookup above reads them. What the
    // protocol holds depends on the kind, so a refused kind is not passed to dropProtocol.
    if (named) {
        dropString(row.aMemberComponentName);
        if (memberKindOk(row.aMemberNameBinding)) {
            dropProtocol(row.aMemberComponentProtocol, static_cast<int>(row.aMemberNameBinding));
            row.aMemberComponentProtocol.graph = nullptr;
        }
    }
    return result;
}
