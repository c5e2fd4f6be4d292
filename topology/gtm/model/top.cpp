// Top and CTop: the object class, name binding, packages, allomorphs and
// internal object name every model object has.
#include <cstdint>
#include <new>

#include "gtmtop.h"

namespace {

// These values index both label tables below, so all three must keep the same order. L_PACKAGES is
// 2 and picks "Top: handlePackages" or "CTop: handlePackages", depending on the table the object
// was built with.
enum { L_OBJECT_CLASS, L_NAME_BINDING, L_PACKAGES, L_ALLOMORPHS, L_INTERNAL_DN, L_CONSTRUCTOR, L_DESTRUCTOR };

const char* const kTopLabels[] = {"Top: handleObjectClass", "Top: handleNameBinding", "Top: handlePackages",
                                  "Top: handleAllomorphs", "Top: handleInternalObjectDN", "Top: constructor",
                                  "Top: destructor"};
const char* const kCTopLabels[] = {"CTop: handleObjectClass", "CTop: handleNameBinding", "CTop: handlePackages",
                                   "CTop: handleAllomorphs", "CTop: handleInternalObjectDN", "CTop: constructor",
                                   "CTop: destructor"};

handlerReturnCode refuse(const char* label) {
    GtmMsg(gtmCode(GTM_MSG_INVALID_OPERATION), label);
    return HANDLER_INVALID_OPERATION;
}

// Takes the pointer by reference so that it is null afterwards; a second call, or one on a list
// never created, does nothing.
void releaseSet(ObjectLstSet*& s) {
    delete s;
    s = nullptr;
}

}  // namespace

// Looks at the binding alone, so several bindings share a class: the four arc bindings give
// ARC7603_ID and the two simple-connection ones SIMPLE_CONNECTION7603_ID. A null name or any other
// binding gives UNKNOWN_CLASS_ID.
modelClassIdType TopAttr::objectClassFromDn(const Dn* dn) {
    if (dn == nullptr) return UNKNOWN_CLASS_ID;
    switch (dn->nameBinding) {
        case GRAPH_NAME_BINDING: return GRAPH7603_ID;
        case VERTEX_NAME_BINDING: return VERTEX7603_ID;
        case SIMPLE_CONN_GRAPH_NAME_BINDING:
        case SIMPLE_CONN_VERTEX_NAME_BINDING: return SIMPLE_CONNECTION7603_ID;
        case ARC_GRAPH_GRAPH_NAME_BINDING:
        case ARC_GRAPH_VERTEX_NAME_BINDING:
        case ARC_VERTEX_GRAPH_NAME_BINDING:
        case ARC_VERTEX_VERTEX_NAME_BINDING: return ARC7603_ID;
        case SAP_NAME_BINDING: return SAP2_ID;
        default: return UNKNOWN_CLASS_ID;
    }
}

void TopAttr::construct(Dn* dn) {
    internalObjectDN = dn;
    ObjectLstSet one;
    // The cell holds the class id itself, widened to pointer size, and not an address. A reader
    // must cast it back the same way and never follow or free it.
    one.append(reinterpret_cast<void*>(static_cast<intptr_t>(objectClassFromDn(dn))));
    handleObjectClass(INITIALIZE, one);
}

// Without a deletion record to take them, the object releases its values
// itself, its name with them: nothing else refers to it once the object is
// gone from the naming tree.
void TopAttr::destruct() {
    objectClass.clearList();
    nameBinding.clearList();
    releaseSet(packages);
    releaseSet(allomorphs);
    // An object built from both a Top and a CTop holds its name in each part. Just one may release
    // it, which is why SimpleConnection7603 passes false to Top while CTop sets true.
    if (ownsName_) releaseDn(internalObjectDN);
    internalObjectDN = nullptr;
}

// Releases no values through destruct; ~Top and ~CTop call that themselves, and any further class
// derived directly from TopAttr has to do the same.
TopAttr::~TopAttr() = default;

handlerReturnCode TopAttr::handleObjectClass(operationType op, ObjectLstSet& value) {
    switch (op) {
        case GET: value.viewHeader(objectClass); return HANDLER_DONE;
        case INITIALIZE:
            objectClass.clearList();
            objectClass.takeHeader(value);
            return HANDLER_DONE;
        default: return refuse(labels_[L_OBJECT_CLASS]);
    }
}

handlerReturnCode TopAttr::handleNameBinding(operationType op, ObjectLstSet& value) {
    switch (op) {
        case GET: value.viewHeader(nameBinding); return HANDLER_DONE;
        case INITIALIZE:
            // The old cells stay where they are: a caller initialises a
            // binding list once, on a new object.
            nameBinding.restart();
            nameBinding.takeHeader(value);
            return HANDLER_DONE;
        default: return refuse(labels_[L_NAME_BINDING]);
    }
}

// Serves the two lists an object may lack. GET on a missing one reports no such attribute and
// leaves the caller's value untouched. INITIALIZE drops the old list first, so a failed allocation
// leaves the attribute absent. The label is an index, so the trace names Top or CTop as fits the
// object.
handlerReturnCode TopAttr::handleOptional(operationType op, ObjectLstSet*& attr, ObjectLstSet& value, int label) {
    switch (op) {
        case GET:
            if (attr == nullptr) {
                GtmMsg(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), labels_[label]);
                return HANDLER_NO_SUCH_ATTRIBUTE;
            }
            value.viewHeader(*attr);
            return HANDLER_DONE;
        case INITIALIZE:
            releaseSet(attr);
            attr = new (std::nothrow) ObjectLstSet;
            if (attr == nullptr) {
                GtmError(gtmCode(GTM_MEMORY_ERROR), labels_[label]);
                return HANDLER_CANNOT;
            }
            attr->takeHeader(value);
            return HANDLER_DONE;
        default: return refuse(labels_[label]);
    }
}

handlerReturnCode TopAttr::handlePackages(operationType op, ObjectLstSet& value) {
    return handleOptional(op, packages, value, L_PACKAGES);
}

handlerReturnCode TopAttr::handleAllomorphs(operationType op, ObjectLstSet& value) {
    return handleOptional(op, allomorphs, value, L_ALLOMORPHS);
}

// GET gives out the stored pointer itself, which still belongs to the object, so a caller must not
// release it. INITIALIZE overwrites the field without releasing the earlier name.
handlerReturnCode TopAttr::handleInternalObjectDN(operationType op, Dn*& value) {
    switch (op) {
        case GET: value = internalObjectDN; return HANDLER_DONE;
        case INITIALIZE: internalObjectDN = value; return HANDLER_DONE;
        default: return refuse(labels_[L_INTERNAL_DN]);
    }
}

Top::Top(Dn* dn, bool ownsName) : TopAttr(kTopLabels, ownsName) { construct(dn); }
Top::~Top() { destruct(); }

CTop::CTop(Dn* dn) : TopAttr(kCTopLabels, true) { construct(dn); }
CTop::~CTop() { destruct(); }

namespace {
// Null comes back for a null object, for a failed GET and for an object whose stored name is null;
// only the failed GET is traced.
Dn* dnOf(TopAttr* object) {
    if (object == nullptr) return nullptr;
    Dn* dn = nullptr;
    if (object->handleInternalObjectDN(GET, dn) != HANDLER_DONE) {
        GtmForwardError("GetDN");
        return nullptr;
    }
    return dn;
}
}  // namespace

// Two overloads, because Top and CTop each bring their own TopAttr. For an object with both parts
// the caller has to cast to one of them to make the call unambiguous.
Dn* GetDN(Top* object) { return dnOf(object); }
Dn* GetDN(CTop* object) { return dnOf(object); }
