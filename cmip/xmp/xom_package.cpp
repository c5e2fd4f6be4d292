// The XOM package: the root class of every object and the encoding and
// EXTERNAL classes of the object-management interface, with the encoding
// class's init and rules routines.
#include "mpapi_int.h"

extern "C" {

// The class entries below give these identifiers a length of 6, so the seventh octet, a zero, is
// not part of the identifier. The sixth octet is the one that tells the three classes apart.
const OM_uint8 IMP_D_OM_C_ENCODING[7] = {0x56, 0x06, 0x01, 0x02, 0x04, 0x01, 0x00};
const OM_uint8 IMP_D_OM_C_EXTERNAL[7] = {0x56, 0x06, 0x01, 0x02, 0x04, 0x02, 0x00};
const OM_uint8 IMP_D_OM_C_OBJECT[7] = {0x56, 0x06, 0x01, 0x02, 0x04, 0x03, 0x00};

}  // extern "C"

namespace {

const OM_uint8 kXomPackage[6] = {0x56, 0x06, 0x01, 0x02, 0x04, 0x00};
// The Basic Encoding Rules, {2 1 1}.
const OM_uint8 kBerRules[3] = {0x51, 0x01, 0x00};

// Fills the members that no attribute of this package uses: one zero and four null pointers
// between the limits and the verify routine. The initialiser is positional, so its order has to
// follow IMP_ATTRIBUTE.
#define ATTR(type, syntax, name, limits, verify, expand, tag_type, tag_value) \
    {type, syntax, name, limits, 0, nullptr, nullptr, nullptr, nullptr, verify, expand, tag_type, tag_value}

// The leading 3 is the row count of _encoding_attribute_table and must change with it. The init
// routine is hooked in here, and it supplies the default for OM_RULES.
const IMP_CONCRETE_DATA encoding_concrete = {
    3, _encoding_attribute_table, 0x57D, nullptr, nullptr, nullptr, nullptr, _xom_encoding_init,
    nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_CONCRETE_DATA external_concrete = {
    6, _external_attribute_table, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, IMP_CLASS_EXTERNAL};

}  // namespace

extern "C" {

const IMP_ATTRIBUTE _encoding_attribute_table[3] = {
    ATTR(OM_OBJECT_CLASS, OM_S_OBJECT_IDENTIFIER_STRING | IMP_MANDATORY, "OM_OBJECT_CLASS",
         IMP_ATTR_LIMITS(), nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(OM_OBJECT_ENCODING, OM_S_ENCODING_STRING | IMP_MANDATORY, "OM_OBJECT_ENCODING",
         IMP_ATTR_LIMITS(), nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(OM_RULES, OM_S_OBJECT_IDENTIFIER_STRING | IMP_MANDATORY, "OM_RULES", IMP_ATTR_LIMITS(),
         _xom_encoding_rules_verify, OM_TRUE, IMP_NO_TAG, 0),
};

// The last three rows are each mandatory and exclusive, so together they form a choice of one
// encoding. Their tag numbers 0, 1 and 2 name the alternative. The type 0xA0 is the context class
// 0x80 with the constructed bit 0x20 added; the other two alternatives are primitive.
const IMP_ATTRIBUTE _external_attribute_table[6] = {
    ATTR(OM_DIRECT_REFERENCE, OM_S_OBJECT_IDENTIFIER_STRING, "OM_DIRECT_REFERENCE", IMP_ATTR_LIMITS(),
         nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(OM_INDIRECT_REFERENCE, OM_S_INTEGER, "OM_INDIRECT_REFERENCE", IMP_ATTR_LIMITS(), nullptr,
         OM_TRUE, IMP_NO_TAG, 0),
    ATTR(OM_DATA_VALUE_DESCRIPTOR, OM_S_OBJECT_DESCRIPTOR_STRING, "OM_DATA_VALUE_DESCRIPTOR",
         IMP_ATTR_LIMITS(), nullptr, OM_TRUE, IMP_NO_TAG, 0),
    ATTR(OM_ASN1_ENCODING, OM_S_ENCODING_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "OM_ASN1_ENCODING",
         IMP_ATTR_LIMITS(), nullptr, OM_FALSE, 0xA0, 0),
    ATTR(OM_OCTET_ALIGNED_ENCODING, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE,
         "OM_OCTET_ALIGNED_ENCODING", IMP_ATTR_LIMITS(), nullptr, OM_FALSE, 0x80, 1),
    ATTR(OM_ARBITRARY_ENCODING, OM_S_BIT_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, "OM_ARBITRARY_ENCODING",
         IMP_ATTR_LIMITS(), nullptr, OM_FALSE, 0x80, 2),
};

const IMP_PACKAGE_CLASS_ENTRY _encoding_class_entry = {
    IMP_OID(IMP_D_OM_C_ENCODING, 6), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OM_C_ENCODING", &encoding_concrete};
const IMP_PACKAGE_CLASS_ENTRY _external_class_entry = {
    IMP_OID(IMP_D_OM_C_EXTERNAL, 6), IMP_OID(IMP_D_OM_C_OBJECT, 6), "OM_C_EXTERNAL", &external_concrete};
// The root of the class tree: its parent identifier has length zero, and it has no concrete data
// because it adds no attributes of its own.
const IMP_PACKAGE_CLASS_ENTRY _object_class_entry = {
    IMP_OID(IMP_D_OM_C_OBJECT, 6), OM_object_identifier{0, nullptr}, "OM_C_OBJECT", nullptr};

// The package entry below repeats the size 3 of this table, so a new class has to be counted in
// both places.
const IMP_PACKAGE_CLASS_ENTRY* const _xom_class_table[3] = {&_encoding_class_entry, &_external_class_entry,
                                                           &_object_class_entry};

const IMP_PACKAGE_ENTRY _xom_pkg_table = {
    LINK_element{}, 0xC0000100u, "XOM", IMP_OID(kXomPackage, 5),
    1, 3, _xom_class_table,
    0, 0, nullptr,
    0, 0, nullptr,
    0, 0, nullptr,
    0, 0, nullptr};

OM_return_code _xom_encoding_init(IMP_OBJECT* pobj) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    // An object without a slot for OM_RULES is not an error: there is nothing to default, and the
    // init succeeds.
    if (_mp_type_query(pobj, OM_RULES, &index, &present, &slot) != OM_SUCCESS) return OM_SUCCESS;
    OM_object_identifier rules = {2, const_cast<OM_uint8*>(kBerRules)};
    // The copy comes before the present mark, so a failed copy never leaves the attribute marked
    // present without a value.
    if (_mp_om_str_cpy(&rules, static_cast<OM_string*>(slot)) != OM_SUCCESS) return OM_MEMORY_INSUFFICIENT;
    _mp_attr_set_present(pobj, index, OM_TRUE);
    return OM_SUCCESS;
}

// Rules other than BER are refused by om_encode itself; a put takes any.
OM_return_code _xom_encoding_rules_verify(OM_uint32, const IMP_ATTRIBUTE*, IMP_PUTSTRUCT*) {
    return OM_SUCCESS;
}

}  // extern "C"
