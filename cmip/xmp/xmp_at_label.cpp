// Lookups between identifiers and the labels (pname texts) that the package
// tables give to packages, classes, attributes, actions, events and
// parameters, and the attribute type and syntax queries on a class.
#include <cstdlib>
#include <cstring>

#include "xmp_at.h"
#include "xmp_util_int.h"

namespace {

// The block comes from std::malloc because the texts are handed to applications, which can release
// them with at_free. The result is null when memory runs out.
char* copyText(const char* text) {
    size_t n = std::strlen(text);
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (out) std::memcpy(out, text, n + 1);
    return out;
}

// A copy of an identifier, with a zero octet after its length.
OM_return_code copyOid(const OM_object_identifier* from, OM_object_identifier* to) {
    // Resolving the length here lets a table identifier of unspecified length come out with a
    // counted one. The added zero octet is not part of to->length, and *to is untouched when the
    // allocation fails.
    OM_uint32 n = _mp_om_str_len(from);
    auto* octets = static_cast<OM_uint8*>(std::malloc(n + 1));
    if (octets == nullptr) return OM_MEMORY_INSUFFICIENT;
    if (n) std::memcpy(octets, from->elements, n);
    octets[n] = 0;
    to->length = n;
    to->elements = octets;
    return OM_SUCCESS;
}

// The description an action or event entry is known by: its information's,
// or its reply's when it has none (or that one has no name).
const IMP_ATTRIBUTE* actionDescription(const IMP_PACKAGE_ACTION_ENTRY* e) {
    // The name is tested only for pinfo. A reply may be returned without a name, or as null, so
    // callers check both the pointer and its pname.
    if (e->pinfo && e->pinfo->pname) return e->pinfo;
    return e->preply;
}

// The type field decides what h->poid points to, so each case must cast to the entry kind of its
// own table. A package has its name taken through h->pwp instead. The text belongs to the package
// tables, and null means that there is no label.
const char* labelOf(const IMP_OIDHASH* h) {
    switch (h->type) {
        case IMP_OID_ACTION:
        case IMP_OID_EVENT: {
            const IMP_ATTRIBUTE* a = actionDescription(static_cast<const IMP_PACKAGE_ACTION_ENTRY*>(h->poid));
            return a ? a->pname : nullptr;
        }
        case IMP_OID_ATTRIBUTE:
        case IMP_OID_PARAMETER: {
            const IMP_ATTRIBUTE* a = static_cast<const IMP_PACKAGE_ATTR_ENTRY*>(h->poid)->pdata;
            return a ? a->pname : nullptr;
        }
        case IMP_OID_CLASS: return static_cast<const IMP_PACKAGE_CLASS_ENTRY*>(h->poid)->pname;
        case IMP_OID_PACKAGE: return h->pwp->ppt ? h->pwp->ppt->pname : nullptr;
        default: return nullptr;
    }
}

// Traces the result, as an exit on success and as an error otherwise, and hands it back, so that a
// return statement can report and leave in one step.
OM_return_code leave(const char* name, OM_return_code rc) {
    MPU_TRACE1(LEVEL_CONV, rc == OM_SUCCESS ? DEBUG_EXIT : DEBUG_ERROR, name, DT_OM_RETURN, rc, 1);
    return rc;
}

// A null on either side never matches, not even another null, so entries without a name are passed
// over in searches.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The first entry of the package labelled `label` among the kinds selected.
const OM_object_identifier* findLabel(const IMP_PACKAGE_ENTRY* t, const char* label, OM_uint32 kind) {
    // Kind 0 selects everything, and the order of the blocks then settles ties: package, class,
    // attribute, action, event, parameter. If a class and an attribute share a label, kind 0
    // yields the class, and the attribute is reached only with IMP_OID_ATTRIBUTE. The result
    // points into the package table.
    auto wants = [kind](OM_uint32 k) { return kind == 0 || kind == k; };
    if (wants(IMP_OID_PACKAGE) && same(t->pname, label)) return &t->oid;
    // Within a kind the lowest index wins. The class entry's own identifier is its subclass field,
    // while superclass names its parent.
    if (wants(IMP_OID_CLASS))
        for (OM_uint32 i = 0; i < t->num_class; ++i)
            if (same(t->pclass_tbl[i]->pname, label)) return &t->pclass_tbl[i]->subclass;
    if (wants(IMP_OID_ATTRIBUTE))
        for (OM_uint32 i = 0; i < t->num_attr; ++i)
            if (t->pattr_tbl[i]->pdata && same(t->pattr_tbl[i]->pdata->pname, label)) return &t->pattr_tbl[i]->oid;
    auto actionLike = [label](OM_uint32 n, IMP_ACTION_TABLE table) -> const OM_object_identifier* {
        for (OM_uint32 i = 0; i < n; ++i) {
            const IMP_ATTRIBUTE* a = table[i]->pinfo ? table[i]->pinfo : table[i]->preply;
            if (a && same(a->pname, label)) return &table[i]->oid;
        }
        return nullptr;
    };
    // Returns only on a hit, so that with kind 0 a miss among the actions goes on to the events
    // and parameters.
    if (wants(IMP_OID_ACTION))
        if (const OM_object_identifier* o = actionLike(t->num_action, t->paction_tbl)) return o;
    if (wants(IMP_OID_EVENT))
        if (const OM_object_identifier* o = actionLike(t->num_event, t->pevent_tbl)) return o;
    if (wants(IMP_OID_PARAMETER))
        for (OM_uint32 i = 0; i < t->num_param; ++i)
            if (t->pparam_tbl[i]->pdata && same(t->pparam_tbl[i]->pdata->pname, label))
                return &t->pparam_tbl[i]->oid;
    return nullptr;
}

// The class's own attribute of the type or label, or null; *err the code
// when the class is not found (6) or abstract (15).
const IMP_ATTRIBUTE* classAttribute(OM_workspace ws, const OM_object_identifier* poi, OM_return_code* err,
                                    const IMP_CONCRETE_DATA** data) {
    // What comes back is the start of the class's whole attribute table, not one chosen attribute.
    // The callers search it themselves, up to (*data)->num_attr. *data is set only on success, so
    // *err must be looked at first.
    const IMP_PACKAGE_CLASS_ENTRY* ce = at_get_om_class_desc(ws, poi);
    if (ce == nullptr) {
        *err = OM_NO_SUCH_CLASS;
        return nullptr;
    }
    // Without concrete data there is no attribute table to search, which is reported apart from an
    // unknown class.
    if (ce->pdata == nullptr) {
        *err = OM_NOT_CONCRETE;
        return nullptr;
    }
    *err = OM_SUCCESS;
    *data = ce->pdata;
    return ce->pdata->pattr_table;
}

}  // namespace

extern "C" {

// Goes from the identifier to its attribute entry and reads the syntax there. An unknown
// identifier gives OM_NOT_PRESENT, while a known one of another kind, such as a class, gives
// OM_WRONG_VALUE_MAKEUP. For object syntaxes the class of the object is delivered too.
OM_return_code at_get_syntax(OM_workspace workspace, const OM_object_identifier* poid, OM_syntax* psyntax,
                             OM_object_identifier* pobj_oid) {
    MPU_TRACE1(LEVEL_CONV, DEBUG_ENTRY, "at_get_syntax", DT_OID, poid, 1);
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(workspace);
    if (!_mp_ws_started(pws)) return leave("at_get_syntax", OM_NO_SUCH_WORKSPACE);
    const IMP_OIDHASH* h = _mp_locate_oid(pws, poid);
    if (h == nullptr) return leave("at_get_syntax", OM_NOT_PRESENT);
    if (h->type != IMP_OID_ATTRIBUTE) return leave("at_get_syntax", OM_WRONG_VALUE_MAKEUP);
    const IMP_ATTRIBUTE* a = static_cast<const IMP_PACKAGE_ATTR_ENTRY*>(h->poid)->pdata;
    if (a == nullptr) return leave("at_get_syntax", OM_NOT_PRESENT);
    if (psyntax == nullptr) return leave("at_get_syntax", OM_POINTER_INVALID);
    *psyntax = static_cast<OM_syntax>(a->attr_syntax & 0x3FFu);
    // pobj_oid is needed only for an object syntax and may be null otherwise. *psyntax is already
    // written at this point, even when the null check below then refuses the call.
    if (*psyntax != OM_S_OBJECT) return leave("at_get_syntax", OM_SUCCESS);
    if (pobj_oid == nullptr) return leave("at_get_syntax", OM_POINTER_INVALID);
    // The caller gets its own copy of the class identifier, so the package table's octets are not
    // shared. A failed copy becomes the result of the call.
    return leave("at_get_syntax", _mp_om_str_cpy(&a->limits.root_class.oid, pobj_oid));
}

// Searches the workspace's packages in list order and stops at the first that has the label. A
// null package name or "*" takes in all of them, and label_type 0 all kinds of entry. On success
// poid owns octets allocated by copyOid.
OM_return_code at_label_to_oid(OM_workspace pws, const char* ppkg_name, const char* plabel_name,
                               OM_uint32 label_type, OM_object_identifier* poid) {
    MPU_TRACE2(LEVEL_CONV, DEBUG_ENTRY, "at_label_to_oid", DT_STRING, plabel_name, 1, DT_INT_DEC, label_type, 1);
    auto* ws = reinterpret_cast<IMP_WS_TABLE*>(pws);
    if (!_mp_ws_started(ws)) return leave("at_label_to_oid", OM_NO_SUCH_WORKSPACE);
    if (plabel_name == nullptr || poid == nullptr) return leave("at_label_to_oid", OM_POINTER_INVALID);
    // The lock keeps the list stable during the walk. mp_shutdown takes the same lock when it
    // frees the list's elements.
    if (_mp_link_lock(ws->ppackage_ll, IMP_LOCK_TIMEOUT) != OM_SUCCESS) return leave("at_label_to_oid", OM_NOT_PRESENT);
    bool all = ppkg_name == nullptr || std::strcmp(ppkg_name, "*") == 0;
    const OM_object_identifier* found = nullptr;
    for (LINK_element* e = ws->ppackage_ll->next; e && !found; e = e->next) {
        // The cast relies on the list link standing at the very start of IMP_PACKAGE_FEATURE.
        const IMP_PACKAGE_ENTRY* t = reinterpret_cast<IMP_PACKAGE_FEATURE*>(e)->ppt;
        if (t == nullptr || (!all && !same(t->pname, ppkg_name))) continue;
        found = findLabel(t, plabel_name, label_type);
    }
    OM_return_code rc = OM_NOT_PRESENT;
    // found still points into a package's table, so the copy is made before the lock is given up.
    // Running out of memory replaces the default OM_NOT_PRESENT.
    if (found) rc = copyOid(found, poid);
    _mp_link_unlock(ws->ppackage_ll);
    return leave("at_label_to_oid", rc);
}

// Looks the identifier up and returns copies of its label and of the name of the package that
// holds it. An entry without a label counts as not present, whereas a package without a name
// yields an empty text.
OM_return_code at_oid_to_label(OM_workspace pws, const OM_object_identifier* poid, char** pppkg_name,
                               char** pplabel_name, OM_uint32* plabel_type) {
    MPU_TRACE1(LEVEL_CONV, DEBUG_ENTRY, "at_oid_to_label", DT_OID, poid, 1);
    auto* ws = reinterpret_cast<IMP_WS_TABLE*>(pws);
    if (!_mp_ws_started(ws)) return leave("at_oid_to_label", OM_NOT_PRESENT);
    const IMP_OIDHASH* h = _mp_locate_oid(ws, poid);
    if (h == nullptr) return leave("at_oid_to_label", OM_NOT_PRESENT);
    const char* label = labelOf(h);
    if (label == nullptr) return leave("at_oid_to_label", OM_NOT_PRESENT);
    const char* pkg = h->pwp->ppt && h->pwp->ppt->pname ? h->pwp->ppt->pname : "";
    // All three outputs are required. They are checked only after the lookup, so an unknown
    // identifier gives OM_NOT_PRESENT even when an output pointer is null.
    if (pppkg_name == nullptr || pplabel_name == nullptr || plabel_type == nullptr) return leave("at_oid_to_label", OM_POINTER_INVALID);
    // Both copies are made before any output is written, so a failure changes nothing for the
    // caller. std::free accepts null, so whichever copy did succeed is released without asking
    // which.
    char* l = copyText(label);
    char* p = copyText(pkg);
    if (l == nullptr || p == nullptr) {
        std::free(l);
        std::free(p);
        return leave("at_oid_to_label", OM_MEMORY_INSUFFICIENT);
    }
    *pplabel_name = l;
    *pppkg_name = p;
    *plabel_type = h->type;
    return leave("at_oid_to_label", OM_SUCCESS);
}

// Returns the table's own entry, which the caller must neither change nor free. Null stands alike
// for an unusable workspace, an unknown identifier and an identifier that is not a class.
const IMP_PACKAGE_CLASS_ENTRY* at_get_om_class_desc(OM_workspace ws, const OM_object_identifier* poi) {
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(ws);
    if (!_mp_ws_started(pws)) return nullptr;
    const IMP_OIDHASH* h = _mp_locate_oid(pws, poi);
    if (h == nullptr || h->type != IMP_OID_CLASS) return nullptr;
    return static_cast<const IMP_PACKAGE_CLASS_ENTRY*>(h->poid);
}

// Finds the package with a walk of the list under its lock. poi->length is compared as it stands,
// not through _mp_om_str_len, so the caller has to pass a counted length. The result is the
// package's own table and not a copy.
const IMP_PACKAGE_ENTRY* at_get_pkg_desc(OM_workspace pws, const OM_object_identifier* poi) {
    auto* ws = reinterpret_cast<IMP_WS_TABLE*>(pws);
    if (!_mp_ws_started(ws) || poi == nullptr) return nullptr;
    if (_mp_link_lock(ws->ppackage_ll, IMP_LOCK_TIMEOUT) != OM_SUCCESS) return nullptr;
    const IMP_PACKAGE_ENTRY* found = nullptr;
    for (LINK_element* e = ws->ppackage_ll->next; e && !found; e = e->next) {
        const IMP_PACKAGE_ENTRY* t = reinterpret_cast<IMP_PACKAGE_FEATURE*>(e)->ppt;
        if (t && t->oid.length == poi->length &&
            (t->oid.length == 0 || std::memcmp(t->oid.elements, poi->elements, t->oid.length) == 0))
            found = t;
    }
    _mp_link_unlock(ws->ppackage_ll);
    return found;
}

// The class's own attributes come first, and the two types known by fixed names are tried only
// when the table gives no label. On success the caller owns the text in *pplabel.
OM_return_code at_type_to_label(OM_workspace ws, const OM_object_identifier* poi, OM_type type, char** pplabel) {
    MPU_TRACE1(LEVEL_CONV, DEBUG_ENTRY, "at_type_to_label", DT_TYPE, type, 1);
    OM_return_code err;
    const IMP_CONCRETE_DATA* data = nullptr;
    const IMP_ATTRIBUTE* attrs = classAttribute(ws, poi, &err, &data);
    if (err != OM_SUCCESS) return leave("at_type_to_label", err);
    if (pplabel == nullptr) return leave("at_type_to_label", OM_POINTER_INVALID);
    const char* label = nullptr;
    // Both types are cut to 16 bits, so a difference in how the two declarations widen or sign
    // them cannot prevent a match. A matching attribute without a name leaves label null and the
    // search goes on.
    for (OM_uint32 i = 0; i < data->num_attr && !label; ++i)
        if (static_cast<OM_uint16>(attrs[i].attr_type) == static_cast<OM_uint16>(type)) label = attrs[i].pname;
    if (label == nullptr && type == OM_CLASS) label = "OM_CLASS";
    if (label == nullptr && type == OM_NO_MORE_TYPES) label = "OM_NO_MORE_TYPES";
    if (label == nullptr) return leave("at_type_to_label", OM_NO_SUCH_TYPE);
    // The fixed names are copied as well, so the caller can release the result the same way
    // wherever it came from.
    char* out = copyText(label);
    if (out == nullptr) return leave("at_type_to_label", OM_MEMORY_INSUFFICIENT);
    *pplabel = out;
    return leave("at_type_to_label", OM_SUCCESS);
}

// The reverse of at_type_to_label, with the same order: the class's table first, then the two
// fixed names. The comparison is exact, including case, and *ptype is written only on success.
OM_return_code at_label_to_type(OM_workspace ws, const OM_object_identifier* poi, const char* plabel,
                                OM_type* ptype) {
    MPU_TRACE1(LEVEL_CONV, DEBUG_ENTRY, "at_label_to_type", DT_STRING, plabel, 1);
    OM_return_code err;
    const IMP_CONCRETE_DATA* data = nullptr;
    const IMP_ATTRIBUTE* attrs = classAttribute(ws, poi, &err, &data);
    if (err != OM_SUCCESS) return leave("at_label_to_type", err);
    if (plabel == nullptr || ptype == nullptr) return leave("at_label_to_type", OM_POINTER_INVALID);
    for (OM_uint32 i = 0; i < data->num_attr; ++i)
        if (same(attrs[i].pname, plabel)) {
            *ptype = attrs[i].attr_type;
            return leave("at_label_to_type", OM_SUCCESS);
        }
    // Reached only when no attribute of the class has this label, so a table entry of the same
    // name takes precedence.
    if (std::strcmp(plabel, "OM_CLASS") == 0) {
        *ptype = OM_CLASS;
        return leave("at_label_to_type", OM_SUCCESS);
    }
    if (std::strcmp(plabel, "OM_NO_MORE_TYPES") == 0) {
        *ptype = OM_NO_MORE_TYPES;
        return leave("at_label_to_type", OM_SUCCESS);
    }
    return leave("at_label_to_type", OM_NO_SUCH_TYPE);
}

// The sense is inverted: a true flag stores 0, which turns the confirmation of the requesting
// thread off, and a false flag stores 1, the value it starts with.
void at_receive_any_thread(OM_boolean flag) { mpP_confirm_requestor_thread = flag ? 0 : 1; }

}  // extern "C"
