// The name-part forms of the naming tree's operations: each builds a name
// for its arguments and calls the operation on a name.
#include <new>

#include "gtmnametree.h"

namespace {

// The two error labels a form hands to buildDn. One constant per operation keeps a report naming
// the call that was made, although all forms share the same building code.
struct FormLabels {
    const char* group;    // a binding outside the form's group
    const char* forward;  // a gtm error pending once the name is filled
};
const FormLabels kCreate = {"NameTree:: createOrGetInstance", "NameTree::createOrGetInstance"};
const FormLabels kDelete = {"NameTree:: deleteInstance", "NameTree::deleteInstance"};
const FormLabels kGet = {"NameTree:: getInstance", "NameTree::getInstancePtr"};

// Records start zeroed, so a name that setIndex refused or only partly
// filled still releases exactly the strings it holds.
void dropDn(Dn* dn) {
    // The value is released first, as it can only be reached through dn; dn itself must not be
    // null.
    if (dn->udn.any != nullptr) dn->deleteDnValue();
    delete dn;
}

// A name of binding b filled by fill, or null after a report. lo and hi
// bound the group of the form; lo < 0 leaves the check to setIndex.
template <typename Fill>
Dn* buildDn(nameBinding7603Type b, int lo, int hi, const FormLabels& labels, Fill fill) {
    // A failed allocation becomes a report and a null result here, so the forms need to handle
    // only one kind of failure.
    Dn* dn = new (std::nothrow) Dn(b);
    if (dn == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "NameTree:: createOrGetInstancePtr");
        return nullptr;
    }
    // Each form knows just one shape of arguments, so a binding of another shape must stop before
    // fill reads them. With lo 2 and hi 3, binding 5 is reported and gives null; with lo -1 the
    // test is skipped and labels.group goes unused.
    if (lo >= 0 && (b < lo || b > hi)) {
        GtmError(gtmCode(GTM_INVALID_NAME_BINDING), labels.group);
        dropDn(dn);
        return nullptr;
    }
    // Whatever fill's setIndex returns is not looked at; a refusal shows only through the pending
    // gtm error read next.
    fill(*dn);
    // Also a report still pending from before the call refuses the form.
    if (GtmGetError() != 0) {
        GtmForwardError(labels.forward);
        dropDn(dn);
        return nullptr;
    }
    // From here the caller owns the name: deleteFilled and getFilled drop it, createFilled passes
    // it on.
    return dn;
}

// Reads only the member of p that matches the binding, because graphEnd and vertexEnd set just
// one. The range 0 to 1 checked by buildDn leaves a single other binding for the else.
void fillEnd(Dn& dn, endpointProtocol7603Type p, OctetString* name) {
    if (dn.nameBinding == GRAPH_NAME_BINDING) dn.setIndex(p.graph, name);
    else dn.setIndex(p.vertex, name);
}

// Same choice as fillEnd for the group 2 to 3, with the connection's index added to the name.
void fillConn(Dn& dn, endpointProtocol7603Type p, OctetString* name, index7603Type index) {
    if (dn.nameBinding == SIMPLE_CONN_GRAPH_NAME_BINDING) dn.setIndex(p.graph, name, index);
    else dn.setIndex(p.vertex, name, index);
}

// The a end and the z end are chosen independently, so two kinds of end give four bindings, each
// with its own setIndex overload.
void fillArc(Dn& dn, endpointProtocol7603Type aP, OctetString* aN, endpointProtocol7603Type zP, OctetString* zN,
             index7603Type index) {
    switch (dn.nameBinding) {
        case ARC_GRAPH_GRAPH_NAME_BINDING: dn.setIndex(aP.graph, aN, zP.graph, zN, index); break;
        case ARC_GRAPH_VERTEX_NAME_BINDING: dn.setIndex(aP.graph, aN, zP.vertex, zN, index); break;
        case ARC_VERTEX_GRAPH_NAME_BINDING: dn.setIndex(aP.vertex, aN, zP.graph, zN, index); break;
        // Takes the vertex to vertex arc. buildDn has already refused bindings outside 4 to 7, so
        // no foreign binding falls in here.
        default: dn.setIndex(aP.vertex, aN, zP.vertex, zN, index); break;
    }
}

// Sets the graph member alone, so the result must travel with a binding for which the fill
// functions read graph.
endpointProtocol7603Type graphEnd(graphProtocol7603Type* p) {
    endpointProtocol7603Type e;
    e.graph = p;
    return e;
}
// Counterpart for a vertex protocol number; pair it with a vertex binding.
endpointProtocol7603Type vertexEnd(long p) {
    endpointProtocol7603Type e;
    e.vertex = p;
    return e;
}

}  // namespace

// A null dn means buildDn has already reported, so 5 is returned without a second report. Unlike
// deleteFilled and getFilled, this does not drop the name after the call: dn is given to
// createOrGetInstance and not touched here again.
int NameTree::createFilled(Dn* dn, Top*& instance) { return dn != nullptr ? createOrGetInstance(dn, instance) : 5; }

int NameTree::deleteFilled(Dn* dn) {
    if (dn == nullptr) return 5;
    // The name serves only to find the node, so it is dropped whether or not the deletion worked;
    // rc is kept across that.
    int rc = deleteInstance(dn);
    dropDn(dn);
    return rc;
}

// A refused name gives null, after buildDn's report. Otherwise the result is what the search by
// name returned, fetched before the name goes.
Top* NameTree::getFilled(Dn* dn) {
    if (dn == nullptr) return nullptr;
    Top* t = getInstance(dn);
    dropDn(dn);
    return t;
}

int NameTree::createOrGetInstance(nameBinding7603Type b, endpointProtocol7603Type protocol, OctetString* name,
                                  Top*& instance) {
    // Cleared first because createFilled leaves instance alone when there is no name; the caller
    // then sees null along with the 5.
    instance = nullptr;
    // The lambda may capture the arguments by reference, since buildDn calls it before returning
    // and does not keep it.
    return createFilled(buildDn(b, 0, 1, kCreate, [&](Dn& d) { fillEnd(d, protocol, name); }), instance);
}

int NameTree::createOrGetInstance(nameBinding7603Type b, long protocol, OctetString* nameOrAddress,
                                  Top*& instance) {
    instance = nullptr;
    // No group is given, as bounds of -1 leave it to setIndex to accept or refuse this binding
    // with a plain number and a string.
    return createFilled(buildDn(b, -1, -1, kCreate, [&](Dn& d) { d.setIndex(protocol, nameOrAddress); }),
                        instance);
}

// Fixes the binding so that it agrees with graphEnd; the form called clears instance and checks
// the range.
int NameTree::createOrGetInstance(graphProtocol7603Type* protocol, OctetString* name, Top*& instance) {
    return createOrGetInstance(GRAPH_NAME_BINDING, graphEnd(protocol), name, instance);
}

int NameTree::createOrGetInstance(long protocol, OctetString* name, Top*& instance) {
    return createOrGetInstance(VERTEX_NAME_BINDING, vertexEnd(protocol), name, instance);
}

int NameTree::createOrGetInstance(nameBinding7603Type b, endpointProtocol7603Type protocol, OctetString* name,
                                  index7603Type index, Top*& instance) {
    instance = nullptr;
    // Bounds 2 and 3 admit the two simple connection bindings that fillConn tells apart.
    return createFilled(buildDn(b, 2, 3, kCreate, [&](Dn& d) { fillConn(d, protocol, name, index); }), instance);
}

int NameTree::createOrGetInstance(graphProtocol7603Type* protocol, OctetString* name, index7603Type index,
                                  Top*& instance) {
    return createOrGetInstance(SIMPLE_CONN_GRAPH_NAME_BINDING, graphEnd(protocol), name, index, instance);
}

int NameTree::createOrGetInstance(long protocol, OctetString* name, index7603Type index, Top*& instance) {
    return createOrGetInstance(SIMPLE_CONN_VERTEX_NAME_BINDING, vertexEnd(protocol), name, index, instance);
}

int NameTree::createOrGetInstance(nameBinding7603Type b, endpointProtocol7603Type aProtocol, OctetString* aName,
                                  endpointProtocol7603Type zProtocol, OctetString* zName, index7603Type index,
                                  Top*& instance) {
    instance = nullptr;
    // Bounds 4 and 7 admit the four arc bindings that fillArc tells apart.
    return createFilled(
        buildDn(b, 4, 7, kCreate, [&](Dn& d) { fillArc(d, aProtocol, aName, zProtocol, zName, index); }), instance);
}

int NameTree::deleteInstance(nameBinding7603Type b, endpointProtocol7603Type protocol, OctetString* name) {
    // The bounds must stay the same as in the create form with these arguments, or a name that can
    // be created could not be deleted.
    return deleteFilled(buildDn(b, 0, 1, kDelete, [&](Dn& d) { fillEnd(d, protocol, name); }));
}

int NameTree::deleteInstance(nameBinding7603Type b, long protocol, OctetString* nameOrAddress) {
    return deleteFilled(buildDn(b, -1, -1, kDelete, [&](Dn& d) { d.setIndex(protocol, nameOrAddress); }));
}

int NameTree::deleteInstance(nameBinding7603Type b, endpointProtocol7603Type protocol, OctetString* name,
                             index7603Type index) {
    return deleteFilled(buildDn(b, 2, 3, kDelete, [&](Dn& d) { fillConn(d, protocol, name, index); }));
}

int NameTree::deleteInstance(nameBinding7603Type b, endpointProtocol7603Type aProtocol, OctetString* aName,
                             endpointProtocol7603Type zProtocol, OctetString* zName, index7603Type index) {
    return deleteFilled(
        buildDn(b, 4, 7, kDelete, [&](Dn& d) { fillArc(d, aProtocol, aName, zProtocol, zName, index); }));
}

Top* NameTree::getInstance(nameBinding7603Type b, endpointProtocol7603Type protocol, OctetString* name) {
    return getFilled(buildDn(b, 0, 1, kGet, [&](Dn& d) { fillEnd(d, protocol, name); }));
}

Top* NameTree::getInstance(nameBinding7603Type b, long protocol, OctetString* nameOrAddress) {
    // As in the matching create and delete forms, only setIndex judges the binding here.
    return getFilled(buildDn(b, -1, -1, kGet, [&](Dn& d) { d.setIndex(protocol, nameOrAddress); }));
}

Top* NameTree::getInstance(nameBinding7603Type b, endpointProtocol7603Type protocol, OctetString* name,
                           index7603Type index) {
    return getFilled(buildDn(b, 2, 3, kGet, [&](Dn& d) { fillConn(d, protocol, name, index); }));
}

Top* NameTree::getInstance(nameBinding7603Type b, endpointProtocol7603Type aProtocol, OctetString* aName,
                           endpointProtocol7603Type zProtocol, OctetString* zName, index7603Type index) {
    return getFilled(
        buildDn(b, 4, 7, kGet, [&](Dn& d) { fillArc(d, aProtocol, aName, zProtocol, zName, index); }));
}
