// Small steps the model classes share.
#pragma once

#include "gtmnametree.h"

namespace gtmmodel {

inline handlerReturnCode refuse(const char* label) {
    GtmMsg(gtmCode(GTM_MSG_INVALID_OPERATION), label);
    return HANDLER_INVALID_OPERATION;
}

// A stored text takes a copy of from; false, the stored text kept, when no
// memory is left for the copy (a plain assignment would leave it empty).
inline bool copyTextKeeping(OctetString& to, const OctetString& from) {
    OctetString fresh;
    if (fresh.setOct(from.getStrPtr(), from.getLen()) != 0) return false;
    to.clear();
    to.copy(fresh);
    fresh.restart();
    return true;
}

inline void notFound(const char* label) { GtmMsg(gtmCode(GTM_MSG_INSTANCE_NOT_FOUND), label); }

// The object's own name, or none after the report every routine makes.
inline Dn* ownName(TopAttr* root, const char* label) {
    Dn* dn = nullptr;
    if (root != nullptr) root->handleInternalObjectDN(GET, dn);
    if (dn == nullptr) GtmError(gtmCode(GTM_INTERNAL_ERROR), label);
    return dn;
}

// A set of one name, as the related objects' handlers take it.
class OneName : public ObjectLstSet {
public:
    explicit OneName(const Dn* dn) : held(append(dn) == ObjectLstOk) {}
    // False when the set's one cell could not be had: the set is empty.
    bool whole() const { return held; }

private:
    bool held;
};

template <typename T>
T* lookUp(modelClassIdType code, const Dn* dn) {
    return static_cast<T*>(_rootName.getInstancePtr(code, dn));
}

// The whole object a name names, when it is of class T.
template <typename T>
T* instanceOf(const Dn* dn) {
    Top* t = dn != nullptr ? _rootName.getInstance(dn) : nullptr;
    return t != nullptr ? dynamic_cast<T*>(t) : nullptr;
}

}  // namespace gtmmodel
