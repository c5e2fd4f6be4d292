// The searches of the naming tree and its core operations on a name.
#include "gtmnametree.h"

#include <new>
#include <type_traits>

#include "avaindex.h"

// Keeps objects in a tree addressed by relative names, and finds, creates and deletes them by Dn.
// Levels alternate: a value node holds schemes, a scheme holds the value nodes of one attribute,
// and objects hang on value nodes. An operation validates the name, searchByBinding picks the path
// for its binding, and the path goes down one step per name part. A status word travels along:
// SEARCH_CREATE lets missing nodes be added, other values just look up, and on success it tells
// whether the last node was found or added. createOrGetInstance takes over the name it is given.
NameTree _rootName;

namespace {

// A value node joins its scheme's list and, past the threshold, its index.
bool attachValue(SchemeComponent* scheme, AvaComponent* node) {
    // The list is the authority and the index an aid that may be missing, so a failed append is
    // the one failure returned to the caller.
    if (scheme->avaLst.append(node) != ObjectLstOk) return false;
    node->fatherScheme = scheme;
    if (scheme->index != nullptr) {
        // valueStep does not walk the list while an index exists, so an index lacking this node
        // would hide it. Dropping the index brings the walks back, and a later append tries to
        // build it anew if the list is long enough.
        if (!scheme->index->add(node)) {
            delete scheme->index;
            scheme->index = nullptr;
        }
    } else if (static_cast<unsigned int>(scheme->avaLst.length()) >= AvaIndex::kThreshold) {
        // The node is already in the list, so an index built from the scheme takes it in. A null
        // result is no failure: searches go on walking.
        scheme->index = AvaIndex::build(*scheme);
    }
    return true;
}

template <typename Match>
AvaComponent* walkValues(const SchemeComponent* scheme, Match match) {
    for (ObjectListElement* c = scheme->avaLst.firstCell(); c != nullptr; c = c->next) {
        AvaComponent* a = static_cast<AvaComponent*>(c->elementPtr);
        if (match(a)) return a;
    }
    return nullptr;
}

// A non-null string makes a string value and number is ignored; a null string makes a numeric
// value.
AvaComponent* newValueNode(SchemeComponent* scheme, long number, const OctetString* string) {
    AvaComponent* node = new (std::nothrow) AvaComponent;
    if (node == nullptr) return nullptr;
    if (string != nullptr) {
        node->value.name = new (std::nothrow) OctetString(*string);
        // A copy that comes out empty from a source that was not empty counts as a failed one:
        // length 5 copied to length 0 is refused, while length 0 copied to length 0 passes.
        if (node->value.name == nullptr || (string->getLen() != 0 && node->value.name->getLen() == 0)) {
            delete node->value.name;
            delete node;
            return nullptr;
        }
    } else {
        node->value.indexId = number;
    }
    // The value is filled in before this call, because the index is handed just the node and has
    // to find it by its value later.
    if (!attachValue(scheme, node)) {
        if (string != nullptr) delete node->value.name;
        delete node;
        return nullptr;
    }
    return node;
}

// A null string means a search by number, so an actual string search must never arrive here with
// null. The values of one scheme are all of one kind, as the paths below use a given attribute
// either with strings or with numbers.
AvaComponent* valueStep(SchemeComponent* scheme, long number, const OctetString* string, int* status) {
    AvaComponent* found;
    if (scheme->index != nullptr)
        found = string != nullptr ? scheme->index->find(*string) : scheme->index->find(number);
    else if (string != nullptr)
        found =
            walkValues(scheme, [&](AvaComponent* a) { return a->value.name != nullptr && *a->value.name == *string; });
    else
        found = walkValues(scheme, [&](AvaComponent* a) { return a->value.indexId == number; });
    if (found != nullptr) {
        *status = SEARCH_FOUND;
        return found;
    }
    // A miss leaves the status word untouched, so callers must judge by the returned pointer and
    // read the word after a success.
    if (*status != SEARCH_CREATE) return nullptr;
    AvaComponent* node = newValueNode(scheme, number, string);
    if (node == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "NameTree::searchRdnInAvaLst");
        return nullptr;
    }
    *status = SEARCH_ADDED;
    return node;
}

// One relative name: a scheme search and a value search. Only the last step
// of a path reports to the caller's word; earlier ones work on a copy.
AvaComponent* step(AvaComponent* node, rdnAttr7603Type attr, long number, const OctetString* string, int* status,
                   bool last) {
    // A null node passes straight through, which lets the paths chain their steps and test nothing
    // in between.
    if (node == nullptr) return nullptr;
    // The scheme search overwrites its word with found or added. On the caller's own word,
    // SEARCH_CREATE would be lost here and the value search after it could no longer create.
    int schemeWord = *status;
    SchemeComponent* scheme = NameTree::searchRdnInSchemeLst(node, attr, &schemeWord);
    if (scheme == nullptr) return nullptr;
    int valueWord = *status;
    int* word = last ? status : &valueWord;
    return string != nullptr ? NameTree::searchRdnInAvaLst(scheme, string, word)
                             : NameTree::searchRdnInAvaLst(scheme, number, word);
}

// A string part must be present to be searched for; a missing one finds
// nothing.
AvaComponent* stringStep(AvaComponent* node, rdnAttr7603Type attr, const OctetString* s, int* status, bool last) {
    if (s == nullptr) return nullptr;
    return step(node, attr, 0, s, status, last);
}

// Two steps: the protocol value under start, then the name value under that protocol. When a
// second graph shares the protocol of the first, the protocol node is found and just the name node
// is added, so the caller's word ends as SEARCH_ADDED.
AvaComponent* graphPath(AvaComponent* start, const dnGraph7603Type& v, int* status) {
    AvaComponent* p = stringStep(start, GRAPH_PROTOCOL_RDN, v.protocol, status, false);
    return stringStep(p, GRAPH_NAME_RDN, v.name, status, true);
}

AvaComponent* vertexPath(AvaComponent* start, const dnVertex7603Type& v, int* status) {
    AvaComponent* p = step(start, VERTEX_PROTOCOL_RDN, v.protocol, nullptr, status, false);
    return stringStep(p, VERTEX_NAME_RDN, v.name, status, true);
}

AvaComponent* endPath(AvaComponent* start, const dnGraph7603Type& v, int* status) {
    return graphPath(start, v, status);
}
AvaComponent* endPath(AvaComponent* start, const dnVertex7603Type& v, int* status) {
    return vertexPath(start, v, status);
}

// The a end is looked up from start and must exist already, even when the arc is being created.
// The z end is then searched below the a end, so its nodes are separate from those the same name
// has directly under the root. A vertex to vertex arc takes five steps: two for each end and one
// for the index.
template <typename R>
AvaComponent* arcPath(AvaComponent* start, const R& v, int* status) {
    int lookup = SEARCH_FOUND;
    AvaComponent* aEnd = endPath(start, v.aArc, &lookup);
    if (aEnd == nullptr) return nullptr;
    // A copy keeps SEARCH_CREATE alive for the index step, as the last step of the z path writes
    // its own outcome into the word it gets.
    int zWord = *status;
    AvaComponent* zEnd = endPath(aEnd, v.zArc, &zWord);
    return step(zEnd, ARC_INDEX_RDN, v.indexId, nullptr, status, true);
}

// As with arcs, the local end has to be in the tree beforehand; SEARCH_CREATE applies to the index
// node alone.
template <typename R>
AvaComponent* connPath(AvaComponent* start, const R& v, int* status) {
    int lookup = SEARCH_FOUND;
    AvaComponent* local = endPath(start, v.local, &lookup);
    return step(local, SIMPLE_CONN_INDEX_RDN, v.indexId, nullptr, status, true);
}

}  // namespace

// Walks the schemes of a node, which must not be null, and adds one for the attribute when the
// word allows it.
SchemeComponent* NameTree::searchRdnInSchemeLst(AvaComponent* node, rdnAttr7603Type attr, int* status) {
    for (ObjectListElement* c = node->schemeLst.firstCell(); c != nullptr; c = c->next) {
        SchemeComponent* s = static_cast<SchemeComponent*>(c->elementPtr);
        if (s->attr == attr) {
            *status = SEARCH_FOUND;
            return s;
        }
    }
    if (*status != SEARCH_CREATE) return nullptr;
    SchemeComponent* s = new (std::nothrow) SchemeComponent;
    // Both failures share one exit: delete accepts null, and after a failed append the list does
    // not hold the scheme.
    if (s == nullptr || node->schemeLst.append(s) != ObjectLstOk) {
        delete s;
        GtmError(gtmCode(GTM_MEMORY_ERROR), "NameTree::searchRdnInSchemeLst");
        return nullptr;
    }
    s->attr = attr;
    s->fatherAva = node;
    *status = SEARCH_ADDED;
    return s;
}

AvaComponent* NameTree::searchRdnInAvaLst(SchemeComponent* scheme, long number, int* status) {
    return valueStep(scheme, number, nullptr, status);
}

AvaComponent* NameTree::searchRdnInAvaLst(SchemeComponent* scheme, const OctetString* value, int* status) {
    // Passed on, a null would be taken by valueStep as a search for the number 0.
    if (value == nullptr) return nullptr;
    return valueStep(scheme, 0, value, status);
}

AvaComponent* NameTree::searchGraph(AvaComponent* start, const dnGraph7603Type& v, int* status) {
    return graphPath(start, v, status);
}
AvaComponent* NameTree::searchVertex(AvaComponent* start, const dnVertex7603Type& v, int* status) {
    return vertexPath(start, v, status);
}
AvaComponent* NameTree::searchSap(AvaComponent* start, const dnSap7603Type& v, int* status) {
    AvaComponent* p = step(start, SAP_PROTOCOL_RDN, v.protocol, nullptr, status, false);
    return stringStep(p, SAP_ADDRESS_RDN, v.address, status, true);
}
AvaComponent* NameTree::searchSimpleConnGraph(AvaComponent* start, const dnSimpleConnGraph7603Type& v, int* status) {
    return connPath(start, v, status);
}
AvaComponent* NameTree::searchSimpleConnVertex(AvaComponent* start, const dnSimpleConnVertex7603Type& v, int* status) {
    return connPath(start, v, status);
}
AvaComponent* NameTree::searchArcGraphGraph(AvaComponent* start, const dnArcGraphGraph7603Type& v, int* status) {
    return arcPath(start, v, status);
}
AvaComponent* NameTree::searchArcGraphVertex(AvaComponent* start, const dnArcGraphVertex7603Type& v, int* status) {
    return arcPath(start, v, status);
}
AvaComponent* NameTree::searchArcVertexGraph(AvaComponent* start, const dnArcVertexGraph7603Type& v, int* status) {
    return arcPath(start, v, status);
}
AvaComponent* NameTree::searchArcVertexVertex(AvaComponent* start, const dnArcVertexVertex7603Type& v, int* status) {
    return arcPath(start, v, status);
}

// Dereferences the record without a test, so the callers check isValid first. The search starts at
// this tree, which is itself the topmost value node.
AvaComponent* NameTree::searchByBinding(const Dn* dn, int* status) {
    switch (dn->nameBinding) {
        case GRAPH_NAME_BINDING:
            return searchGraph(this, *dn->udn.graph, status);
        case VERTEX_NAME_BINDING:
            return searchVertex(this, *dn->udn.vertex, status);
        case SIMPLE_CONN_GRAPH_NAME_BINDING:
            return searchSimpleConnGraph(this, *dn->udn.simpleConnGraph, status);
        case SIMPLE_CONN_VERTEX_NAME_BINDING:
            return searchSimpleConnVertex(this, *dn->udn.simpleConnVertex, status);
        case ARC_GRAPH_GRAPH_NAME_BINDING:
            return searchArcGraphGraph(this, *dn->udn.arcGraphGraph, status);
        case ARC_GRAPH_VERTEX_NAME_BINDING:
            return searchArcGraphVertex(this, *dn->udn.arcGraphVertex, status);
        case ARC_VERTEX_GRAPH_NAME_BINDING:
            return searchArcVertexGraph(this, *dn->udn.arcVertexGraph, status);
        case ARC_VERTEX_VERTEX_NAME_BINDING:
            return searchArcVertexVertex(this, *dn->udn.arcVertexVertex, status);
        case SAP_NAME_BINDING:
            return searchSap(this, *dn->udn.sap, status);
        default:
            return nullptr;
    }
}

// The binding decides the class: both simple connection bindings share one class and the four arc
// bindings another. getInstancePtr casts by the same table, so the two switches must change
// together.
void NameTree::allocInstance(AvaComponent* node, Dn* dn) {
    node->dn = dn;
    Top* made = nullptr;
    switch (dn->nameBinding) {
        case GRAPH_NAME_BINDING:
            made = new (std::nothrow) Graph7603(dn);
            break;
        case VERTEX_NAME_BINDING:
            made = new (std::nothrow) Vertex7603(dn);
            break;
        case SIMPLE_CONN_GRAPH_NAME_BINDING:
        case SIMPLE_CONN_VERTEX_NAME_BINDING:
            made = new (std::nothrow) SimpleConnection7603(dn);
            break;
        case ARC_GRAPH_GRAPH_NAME_BINDING:
        case ARC_GRAPH_VERTEX_NAME_BINDING:
        case ARC_VERTEX_GRAPH_NAME_BINDING:
        case ARC_VERTEX_VERTEX_NAME_BINDING:
            made = new (std::nothrow) Arc7603(dn);
            break;
        case SAP_NAME_BINDING:
            made = new (std::nothrow) Sap2(dn);
            break;
        default:
            GtmError(gtmCode(GTM_INVALID_NAME_BINDING), "NameTree:: allocInstance");
            return;
    }
    if (made == nullptr) GtmError(gtmCode(GTM_INSTANCE_ALLOCATION), "NameTree:: allocInstance");
    node->instance = made;
    // Set only once the object exists. It is the back link that lets getInstance skip the search
    // for an object's own name.
    if (made != nullptr) dn->heldBy = node;
}

// The name belongs to the tree from the call on: it is kept with a new object and released in the
// other cases, so the caller must not free it. Returns 0 when the object existed, the status word
// when it was made now, and 5 on failure with instance null.
int NameTree::createOrGetInstance(Dn* dn, Top*& instance) {
    int status = SEARCH_CREATE;
    instance = nullptr;
    if (dn == nullptr || !dn->isValid()) {
        // Taken over in every case: a refused name goes too.
        if (dn != nullptr && dn->udn.any != nullptr)
            releaseDn(dn);
        else
            delete dn;
        GtmError(gtmCode(GTM_INVALID_DN), "NameTree:: createOrGetInstance");
        return 5;
    }
    AvaComponent* node = searchByBinding(dn, &status);
    // Also reached when a connection's local end or an arc's a end is not in the tree, since those
    // are looked up and never created.
    if (node == nullptr) {
        releaseDn(dn);
        GtmError(gtmCode(GTM_INTERNAL_ERROR), "NameTree:: createOrGetInstance");
        return 5;
    }
    if (node->instance != nullptr) {
        instance = node->instance;
        // The existing object already has its own name, so this equal one is surplus.
        releaseDn(dn);
        return 0;
    }
    allocInstance(node, dn);
    if (node->instance != nullptr) {
        instance = node->instance;
        return status;
    }
    // allocInstance stored the name in the node before trying to make the object. The link is cut
    // before the name is freed, so that the node is not deleted with a pointer to released memory.
    node->dn = nullptr;
    releaseDn(dn);
    delete node;
    return 5;
}

// Returns 5 for an invalid name, 4 when nothing is found and 3 once the node is deleted. The
// caller keeps the name it passed, which is only read.
int NameTree::deleteInstance(const Dn* dn) {
    int status = SEARCH_LOOKUP;
    if (dn == nullptr || !dn->isValid()) {
        GtmError(gtmCode(GTM_INVALID_DN), "NameTree:: deleteInstance");
        return 5;
    }
    AvaComponent* node = searchByBinding(dn, &status);
    if (node == nullptr) return 4;
    if (node->instance == nullptr) GtmError(gtmCode(GTM_INTERNAL_ERROR), "NameTree::deleteInstance");
    delete node;
    return 3;
}

// The shortcut compares addresses, not contents: it serves the very Dn kept in the node, while an
// equal copy made by a caller takes the validated search.
Top* NameTree::getInstance(const Dn* dn) {
    // An object's own name: its node is known.
    if (dn != nullptr && dn->heldBy != nullptr && dn->heldBy->dn == dn && dn->heldBy->instance != nullptr)
        return dn->heldBy->instance;
    int status = SEARCH_FOUND;
    if (dn == nullptr || !dn->isValid()) {
        GtmError(gtmCode(GTM_INVALID_DN), "NameTree:: getInstance");
        return nullptr;
    }
    AvaComponent* node = searchByBinding(dn, &status);
    if (node == nullptr) return nullptr;
    // A node can exist without an object, as the protocol steps and the z end of an arc create
    // nodes of their own.
    if (node->instance == nullptr) {
        GtmError(gtmCode(GTM_INCONSISTENT_NODE), "NameTree: getInstancePtr");
        return nullptr;
    }
    return node->instance;
}

namespace {

// The part of a class code of an instance whose class is Full, or none
// when Full has no such part.
template <class Part, class Full>
void* partOf(Full* full) {
    // The test is made at compile time because static_cast between unrelated classes would not
    // compile. The cast comes before the conversion to void because a base part may lie at another
    // address than the whole object.
    if constexpr (std::is_base_of<Part, Full>::value) return static_cast<Part*>(full);
    else return nullptr;
}

// The result is untyped, so the caller must cast it back to exactly the class that classCode
// names; another base could need a different address. Null means an unlisted code or a class
// without that part.
template <class Full>
void* viewOf(Full* full, modelClassIdType classCode) {
    switch (classCode) {
        case SINGLE_PEER_CONNECTION_ID: return partOf<SinglePeerConnection>(full);
        case COMMUNICATIONS_ENTITY_ID: return partOf<CommunicationsEntity>(full);
        case FUNCTION7603_ID: return partOf<Function7603>(full);
        case COLLECTION_ID: return partOf<Collection>(full);
        case COMMON7603_ID: return partOf<Common7603>(full);
        case SIMPLE_CONNECTION_ID: return partOf<SimpleConnection>(full);
        case ARC_ID: return partOf<Arc>(full);
        case VERTEX_ID: return partOf<Vertex>(full);
        default: return nullptr;
    }
}

}  // namespace

void* NameTree::getInstancePtr(modelClassIdType classCode, const Dn* dn) {
    Top* top = getInstance(dn);
    if (top == nullptr) return nullptr;
    // The tree made the instance by its name's binding, so the binding
    // gives its class: the whole object is found from its Top part without
    // a search of the class graph.
    void* full = dynamic_cast<void*>(top);
    void* view = nullptr;
    // An object was returned, so dn cannot be null here. The casts from void are right only for
    // the exact class allocInstance made for the binding. A SAP name has no case and ends in the
    // error report with null.
    switch (dn->nameBinding) {
        case GRAPH_NAME_BINDING: view = viewOf(static_cast<Graph7603*>(full), classCode); break;
        case VERTEX_NAME_BINDING: view = viewOf(static_cast<Vertex7603*>(full), classCode); break;
        case SIMPLE_CONN_GRAPH_NAME_BINDING:
        case SIMPLE_CONN_VERTEX_NAME_BINDING:
            view = viewOf(static_cast<SimpleConnection7603*>(full), classCode);
            break;
        case ARC_GRAPH_GRAPH_NAME_BINDING:
        case ARC_GRAPH_VERTEX_NAME_BINDING:
        case ARC_VERTEX_GRAPH_NAME_BINDING:
        case ARC_VERTEX_VERTEX_NAME_BINDING: view = viewOf(static_cast<Arc7603*>(full), classCode); break;
        default: break;
    }
    if (view == nullptr) GtmError(gtmCode(GTM_INTERNAL_ERROR), "NameTree::getInstancePtr");
    return view;
}

SinglePeerConnection* NameTree::GetSinglePeerConnectionFromDN(const Dn* dn) {
    if (dn == nullptr) {
        GtmError(gtmCode(GTM_INVALID_DN), "GetSinglePeerConnectionFromDN");
        return nullptr;
    }
    // An inclusive range that relies on the order of the codes, from the first simple connection
    // binding to the last arc binding. Graph, vertex and SAP names are refused before a search.
    if (dn->nameBinding < SIMPLE_CONN_GRAPH_NAME_BINDING || dn->nameBinding > ARC_VERTEX_VERTEX_NAME_BINDING) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), "NameTree::GetSinglePeerConnectionFromDN");
        return nullptr;
    }
    // Searches the global tree whichever tree the call was made on.
    Top* top = _rootName.getInstance(dn);
    return top != nullptr ? dynamic_cast<SinglePeerConnection*>(top) : nullptr;
}

// The binding serves as a gate, with graph and vertex let through; it is not compared with the
// instance.
Dn* NameTree::GetDN(nameBinding7603Type binding, Top* instance) {
    if (binding != GRAPH_NAME_BINDING && binding != VERTEX_NAME_BINDING) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), "NameTree::GetDN");
        return nullptr;
    }
    // The leading :: is needed, since the member of the same name hides the free function inside
    // this class.
    return instance != nullptr ? ::GetDN(instance) : nullptr;
}
