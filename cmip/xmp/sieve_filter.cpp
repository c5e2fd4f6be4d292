// QZeFilterAttr: a filter text parsed and converted by libems, its value
// encoded by libqzcmapi, and the encoding put into a filter attribute
// object under the sieve-construct attribute identifier.
//
// The conversion and encoding buffers start at 2048 octets and double while
// the callee asks for more room, up to a bound: a filter no sieve could
// hold never makes the library allocate without end.
#include <qzcmapi.h>

#include <cstdlib>

#include "mpapi_int.h"
#include "xmp_at.h"
#include "xmp_cmis.h"
#include "xmp_sieve.h"

namespace {

constexpr size_t kFirstRoom = 2048;
constexpr size_t kMostRoom = 16u << 20;

struct Buffer {
    void* p = nullptr;
    ~Buffer() { std::free(p); }
    // A fresh zero-filled buffer of n octets, 8-aligned as calloc's are.
    bool make(size_t n) {
        std::free(p);
        p = std::calloc(1, n);
        return p != nullptr;
    }
};

struct Oid {
    OM_object_identifier id{0, nullptr};
    ~Oid() {
        if (id.elements) at_free(id.elements);
    }
};

// Calls f(buffer, room) with buffers from 2048 octets, doubled while f
// answers `more`; f's answer, or QZE_CONV_NO_MEMORY.
template <class F>
int withRoom(Buffer* b, int more, F f) {
    int n = more;
    for (size_t room = kFirstRoom; n == more; room *= 2) {
        if (room > kMostRoom || !b->make(room)) return QZE_CONV_NO_MEMORY;
        n = f(b->p, static_cast<int>(room));
    }
    return n;
}

}  // namespace

extern "C" {

OM_sint32 QZeFilterAttr(OM_workspace workspace, const char* filter_string, OM_private_object* out_filter_attribute,
                        QZeFilterError* err_ptr, OM_return_code* om_error) {
    OM_return_code ignored = OM_SUCCESS;
    OM_return_code& omError = om_error ? *om_error : ignored;
    omError = OM_SUCCESS;
    if (!out_filter_attribute) return QZE_NULL_ARGUMENT;
    Oid attrId;
    if (at_array_to_oid(11, SIEVE_CONSTRUCT_ATTRIBUTE_ID, &attrId.id) != OM_SUCCESS) return QZE_CONV_BAD_OID;

    QZcFilter* tree = nullptr;
    int rc = QZeDefineFilter(filter_string, &tree, err_ptr);
    if (rc != 0) return rc;
    Buffer converted, encoded;
    QZcAttribute* attr = nullptr;
    int n = withRoom(&converted, QZE_ROOM,
                     [&](void* p, int room) { return QZeCnvFilter(tree, p, room, &attr); });
    QZeFreeFilter(tree);
    if (n == QZE_CONV_NO_MEMORY) return n;
    if (n < 0 || !attr) {
        omError = OM_WRONG_VALUE_MAKEUP;
        return QZE_CONV_BAD_FILTER;
    }
    int length = withRoom(&encoded, QZC_MAPI_ENCODE_ROOM, [&](void* p, int room) {
        return QZcEncode(&attr->attributeValue, static_cast<unsigned char*>(p), room);
    });
    if (length == QZE_CONV_NO_MEMORY) return length;
    if (length < 0) {
        omError = OM_WRONG_VALUE_MAKEUP;
        return QZE_CONV_BAD_FILTER;
    }

    const OM_uint8 attributeClass[10] = XMP_CMIS_CLASS_OID(XMP_CMIS_ATTRIBUTE);
    const OM_uint8 attributeIdClass[10] = XMP_CMIS_CLASS_OID(XMP_CMIS_ATTRIBUTE_ID);
    OM_private_object out = nullptr;
    omError = om_create(OM_object_identifier{10, const_cast<OM_uint8*>(attributeClass)}, OM_FALSE, workspace, &out);
    if (omError != OM_SUCCESS) return QZE_CONV_CREATE_ATTR;
    OM_descriptor id[] = {
        {OM_CLASS, OM_S_OBJECT_IDENTIFIER_STRING, {}},
        {MP_GLOBAL_FORM, OM_S_OBJECT_IDENTIFIER_STRING, {}},
        {OM_NO_MORE_TYPES, OM_S_NO_MORE_SYNTAXES, {}},
    };
    id[0].value.string = OM_string{10, const_cast<OM_uint8*>(attributeIdClass)};
    id[1].value.string = OM_string{attrId.id.length, attrId.id.elements};
    OM_descriptor values[] = {
        {MP_ATTRIBUTE_ID, OM_S_OBJECT, {}},
        {MP_ATTRIBUTE_VALUE, OM_S_ENCODING_STRING, {}},
        {OM_NO_MORE_TYPES, OM_S_NO_MORE_SYNTAXES, {}},
    };
    values[0].value.object = OM_padded_object{0, id};
    values[1].value.string = OM_string{static_cast<OM_uint32>(length), encoded.p};
    omError = om_put(out, OM_INSERT_AT_END, values, nullptr, 0, 0);
    if (omError != OM_SUCCESS) {
        om_delete(out);
        return QZE_CONV_PUT_ATTR;
    }
    *out_filter_attribute = out;
    return 0;
}

}  // extern "C"
