// The CMIS package's constant tables: the package entry the registry takes
// from this module, the class table in the order of the class names, the
// class entries, one attribute table per class and the 55 class
// identifiers. Classes are found by identifier, never by position: from
// MP_C_SETOF_CMIS_FILTER on, position and sub-identifier part company.
#include "cmis_int.h"

namespace {

// Fills an IMP_ATTRIBUTE by position, with the four pointers between mva and verify always null.
// The name is passed as a separate string because type is an ordinary macro argument. The mva
// column is nonzero for every multivalued attribute and 0 for the single-valued ones, apart from
// the four in the filter table.
#define ATTR(type, syntax, name, limits, mva, verify, expand, tag_type, tag_value) \
    {type, syntax, name, limits, mva, nullptr, nullptr, nullptr, nullptr, verify, expand, tag_type, tag_value}
// Stands for default-constructed limits, where neither a range, an any-definition nor a class
// applies. Values that still need checking then rely on the verify column, as MP_PROBLEM and the
// error statuses do.
#define NOLIM IMP_ATTR_LIMITS()
// Both bounds belong to the range: RANGE(0, 3) covers four values, and the RANGE(2, 2) of the
// delete error leaves the single value 2.
#define RANGE(a, b) IMP_ATTR_LIMITS(IMP_LIMITS{a, b})
// Goes with syntax 0: each attribute whose value type is not fixed by its table row uses this
// form, and no attribute with a fixed syntax does.
#define ANY(t, by, ctl) IMP_ATTR_LIMITS(IMP_ANY_DEF{t, by, ctl})
// Names the class that an OM_S_OBJECT value must belong to. The identifier refers to the octet
// array and copies nothing, so the array must outlive the table; the cast is needed because the
// structure holds a non-const pointer. Of the eleven octets declared for a class identifier, ten
// are counted.
#define CLASS_OF(oid) IMP_ATTR_LIMITS(IMP_PADDED_OID{0, OM_object_identifier{10, const_cast<OM_uint8*>(oid)}})
// Takes the place of a BER class octet such as 0x80 (context, primitive) or 0xA0 (context,
// constructed). It is paired with tag value 0 in every row. An untagged attribute shows the tags
// of its own value on the wire, so those must differ from the tags of its neighbours.
#define NO_TAG 0xFFu
// One alternative of a choice. Mandatory here goes together with exclusive: the rows of a choice
// table all carry both, which asks for one of them and not for each.
#define CHOICE_ALT (IMP_EXCLUSIVE | IMP_MANDATORY)
// An alternative that is itself a list. MP_SUBSTRINGS in the filter item is the one attribute that
// needs it.
#define CHOICE_LIST (IMP_MULTIVALUE | IMP_EXCLUSIVE | IMP_MANDATORY)
// A list that has to be present. Lists that may be left out, such as MP_ATTRIBUTE_LIST, use
// IMP_MULTIVALUE without this macro.
#define LIST (IMP_MULTIVALUE | IMP_MANDATORY)

// The length is repeated as a literal 8 in _cmis_pkg_table, so the two must change together.
const OM_uint8 kPackageOid[8] = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x02};

// Gives the ten-octet identifiers of the class entries. It is an ordinary function and not
// constexpr, so entries built with it may be filled in by an initialiser that runs at load time,
// in the order of their definitions.
OM_object_identifier id10(const OM_uint8* octets) { return OM_object_identifier{10, const_cast<OM_uint8*>(octets)}; }

}  // namespace

// The module's exported data: its tables and class identifiers.
#pragma GCC visibility push(default)
extern "C" {

// s is the class's last sub-identifier. Because name is an operand of ##, it is pasted as spelled,
// even if the class name is itself a macro. The resulting IMP_D_ name is what CLASS_OF and ENTRY
// refer to.
#define CMIS_CLASS_ID(name, s) const OM_uint8 IMP_D_##name[11] = XMP_CMIS_CLASS_OID(s)
// From here the sub-identifiers follow the alphabetical order of the names without a gap up to
// 2051, so for these 51 classes the table index is the sub-identifier less 2001.
CMIS_CLASS_ID(MP_C_ACTION_ERROR, 2001);
CMIS_CLASS_ID(MP_C_ACTION_ERROR_INFO, 2002);
CMIS_CLASS_ID(MP_C_ACTION_INFO, 2003);
CMIS_CLASS_ID(MP_C_ACTION_REPLY, 2004);
CMIS_CLASS_ID(MP_C_ACTION_TYPE_ID, 2005);
CMIS_CLASS_ID(MP_C_ATTRIBUTE, 2006);
CMIS_CLASS_ID(MP_C_ATTRIBUTE_ERROR, 2007);
CMIS_CLASS_ID(MP_C_ATTRIBUTE_ID, 2008);
CMIS_CLASS_ID(MP_C_ATTRIBUTE_ID_ERROR, 2009);
CMIS_CLASS_ID(MP_C_ATTRIBUTE_ID_LIST, 2010);
CMIS_CLASS_ID(MP_C_BASE_MANAGED_OBJECT_ID, 2011);
CMIS_CLASS_ID(MP_C_CMIS_ACTION_ARGUMENT, 2012);
CMIS_CLASS_ID(MP_C_CMIS_ACTION_RESULT, 2013);
CMIS_CLASS_ID(MP_C_CMIS_CANCEL_GET_ARGUMENT, 2014);
CMIS_CLASS_ID(MP_C_CMIS_CREATE_ARGUMENT, 2015);
CMIS_CLASS_ID(MP_C_CMIS_CREATE_RESULT, 2016);
CMIS_CLASS_ID(MP_C_CMIS_DELETE_ARGUMENT, 2017);
CMIS_CLASS_ID(MP_C_CMIS_DELETE_RESULT, 2018);
CMIS_CLASS_ID(MP_C_CMIS_EVENT_REPORT_ARGUMENT, 2019);
CMIS_CLASS_ID(MP_C_CMIS_EVENT_REPORT_RESULT, 2020);
CMIS_CLASS_ID(MP_C_CMIS_FILTER, 2021);
CMIS_CLASS_ID(MP_C_CMIS_GET_ARGUMENT, 2022);
CMIS_CLASS_ID(MP_C_CMIS_GET_LIST_ERROR, 2023);
CMIS_CLASS_ID(MP_C_CMIS_GET_RESULT, 2024);
CMIS_CLASS_ID(MP_C_CMIS_LINKED_REPLY_ARGUMENT, 2025);
CMIS_CLASS_ID(MP_C_CMIS_SERVICE_ERROR, 2026);
CMIS_CLASS_ID(MP_C_CMIS_SET_ARGUMENT, 2027);
CMIS_CLASS_ID(MP_C_CMIS_SET_LIST_ERROR, 2028);
CMIS_CLASS_ID(MP_C_CMIS_SET_RESULT, 2029);
CMIS_CLASS_ID(MP_C_COMPLEXITY_LIMITATION, 2030);
CMIS_CLASS_ID(MP_C_CREATE_OBJECT_INSTANCE, 2031);
CMIS_CLASS_ID(MP_C_DELETE_ERROR, 2032);
CMIS_CLASS_ID(MP_C_ERROR_INFO, 2033);
CMIS_CLASS_ID(MP_C_EVENT_REPLY, 2034);
CMIS_CLASS_ID(MP_C_EVENT_TYPE_ID, 2035);
CMIS_CLASS_ID(MP_C_FILTER_ITEM, 2036);
CMIS_CLASS_ID(MP_C_GET_INFO_STATUS, 2037);
CMIS_CLASS_ID(MP_C_INVALID_ARGUMENT_VALUE, 2038);
CMIS_CLASS_ID(MP_C_MISSING_ATTRIBUTE_VALUE, 2039);
CMIS_CLASS_ID(MP_C_MODIFICATION, 2040);
CMIS_CLASS_ID(MP_C_MULTIPLE_REPLY, 2041);
CMIS_CLASS_ID(MP_C_NO_SUCH_ACTION, 2042);
CMIS_CLASS_ID(MP_C_NO_SUCH_ACTION_ID, 2043);
CMIS_CLASS_ID(MP_C_NO_SUCH_ARGUMENT, 2044);
CMIS_CLASS_ID(MP_C_NO_SUCH_EVENT_ID, 2045);
CMIS_CLASS_ID(MP_C_NO_SUCH_EVENT_TYPE, 2046);
CMIS_CLASS_ID(MP_C_OBJECT_CLASS, 2047);
CMIS_CLASS_ID(MP_C_OBJECT_INSTANCE, 2048);
CMIS_CLASS_ID(MP_C_PROCESSING_FAILURE, 2049);
CMIS_CLASS_ID(MP_C_SCOPE, 2050);
CMIS_CLASS_ID(MP_C_SET_INFO_STATUS, 2051);
// Holds index 51 by name but has the last number, 2055. The three classes after it therefore sit
// one place later than their numbers suggest: 2052 is at index 52, where 2001 plus the index would
// give 2053. Sorting these lines by number would break the order by name.
CMIS_CLASS_ID(MP_C_SETOF_CMIS_FILTER, 2055);
CMIS_CLASS_ID(MP_C_SPECIFIC_ERROR_INFO, 2052);
CMIS_CLASS_ID(MP_C_SUBSTRING, 2053);
CMIS_CLASS_ID(MP_C_SUBSTRINGS, 2054);

// The explicit extern gives the const table external linkage, which a const at namespace scope
// does not have by default. Class, instance and current time form a head that the results and list
// errors repeat: the class's own tags are 0 and 1, the instance's 2 to 4, and the time takes 5, so
// the information proper starts at 6.
extern const IMP_ATTRIBUTE _act_err_attribute_table[4] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT, "MP_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, "MP_CURRENT_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x80, 5),
    ATTR(MP_ACTION_ERROR_INFO, OM_S_OBJECT | IMP_MANDATORY, "MP_ACTION_ERROR_INFO", CLASS_OF(IMP_D_MP_C_ACTION_ERROR_INFO), 0, nullptr, OM_TRUE, 0xA0, 6),
};
// MP_ERROR_STATUS appears in three classes, each with its own _error_status_verify in a separate
// namespace (a_err_i, attr_err and aid_err). A row copied from one table to another must have its
// namespace changed, or it would check the status against another class's values.
extern const IMP_ATTRIBUTE _action_error_info_attribute_table[2] = {
    ATTR(MP_ERROR_STATUS, OM_S_ENUMERATION | IMP_MANDATORY, "MP_ERROR_STATUS", NOLIM, 0, a_err_i::_error_status_verify, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ERROR_INFO, OM_S_OBJECT | IMP_MANDATORY, "MP_ERROR_INFO", CLASS_OF(IMP_D_MP_C_ERROR_INFO), 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// The action type has no tag of its own and shows tag 2 or 3 from its choice, so the argument
// takes 4. The argument is optional, for actions that need none.
extern const IMP_ATTRIBUTE _action_info_attribute_table[2] = {
    ATTR(MP_ACTION_TYPE, OM_S_OBJECT, "MP_ACTION_TYPE", CLASS_OF(IMP_D_MP_C_ACTION_TYPE_ID), 0, nullptr, OM_FALSE, NO_TAG, 0),
    ATTR(MP_ACTION_INFO_ARG, 0, "MP_ACTION_INFO_ARG", ANY(2, 2010, 1), 0, nullptr, OM_TRUE, 0xA0, 4),
};
// Uses the same tags as the action information, but here the value is mandatory: an action with
// nothing to report leaves out the whole MP_ACTION_REPLY in its result and does not send an empty
// one.
extern const IMP_ATTRIBUTE _action_reply_attribute_table[2] = {
    ATTR(MP_ACTION_TYPE, OM_S_OBJECT | IMP_MANDATORY, "MP_ACTION_TYPE", CLASS_OF(IMP_D_MP_C_ACTION_TYPE_ID), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ACTION_REPLY_INFO, 0 | IMP_MANDATORY, "MP_ACTION_REPLY_INFO", ANY(2, 2010, 2), 0, nullptr, OM_TRUE, 0xA0, 4),
};
// The alternatives are tagged 2 and 3, not 0 and 1, so that an untagged action type can stand next
// to an untagged object class, as in _no_such_action_attribute_table, and still be told apart from
// it.
extern const IMP_ATTRIBUTE _action_type_id_attribute_table[2] = {
    ATTR(MP_GLOBAL_FORM, OM_S_OBJECT_IDENTIFIER_STRING | CHOICE_ALT, "MP_GLOBAL_FORM", NOLIM, 0, nullptr, OM_FALSE, 0x80, 2),
    ATTR(MP_LOCAL_FORM, OM_S_INTEGER | CHOICE_ALT, "MP_LOCAL_FORM", NOLIM, 0, nullptr, OM_FALSE, 0x80, 3),
};
// An identifier and a value whose syntax the row leaves open. The value is not mandatory, so an
// object with the identifier alone still meets this table.
extern const IMP_ATTRIBUTE _attribute_attribute_table[2] = {
    ATTR(MP_ATTRIBUTE_ID, OM_S_OBJECT | IMP_MANDATORY, "MP_ATTRIBUTE_ID", CLASS_OF(IMP_D_MP_C_ATTRIBUTE_ID), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ATTRIBUTE_VALUE, 0, "MP_ATTRIBUTE_VALUE", ANY(2, 2017, 8192), 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// The operator takes tag 2 because the untagged attribute identifier next to it shows 0 or 1.
// Besides the row checks, this class has a validation method, _cmis_attribute_error_validation,
// set in k_attribute_error.
extern const IMP_ATTRIBUTE _attribute_error_attribute_table[4] = {
    ATTR(MP_ERROR_STATUS, OM_S_ENUMERATION | IMP_MANDATORY, "MP_ERROR_STATUS", NOLIM, 0, attr_err::_error_status_verify, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MODIFY_OPERATOR, OM_S_ENUMERATION, "MP_MODIFY_OPERATOR", RANGE(0, 3), 0, nullptr, OM_FALSE, 0x80, 2),
    ATTR(MP_ATTRIBUTE_ID, OM_S_OBJECT | IMP_MANDATORY, "MP_ATTRIBUTE_ID", CLASS_OF(IMP_D_MP_C_ATTRIBUTE_ID), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ATTRIBUTE_VALUE, 0, "MP_ATTRIBUTE_VALUE", ANY(2, 2017, 8192), 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// Has the same rows and tags as the object class table, which lets packForm serve both. Tags 0 and
// 1 are the ones it writes as kGlobalForm (0x4000) and kLocalForm (0x4001), so a change here must
// be made there too.
extern const IMP_ATTRIBUTE _attribute_id_attribute_table[2] = {
    ATTR(MP_GLOBAL_FORM, OM_S_OBJECT_IDENTIFIER_STRING | CHOICE_ALT, "MP_GLOBAL_FORM", NOLIM, 0, nullptr, OM_FALSE, 0x80, 0),
    ATTR(MP_LOCAL_FORM, OM_S_INTEGER | CHOICE_ALT, "MP_LOCAL_FORM", NOLIM, 0, nullptr, OM_FALSE, 0x80, 1),
};
// Unlike an attribute error it has neither operator nor value: it reports an attribute that could
// not be read, through MP_C_GET_INFO_STATUS. Its status goes through the aid_err check.
extern const IMP_ATTRIBUTE _attribute_id_error_attribute_table[2] = {
    ATTR(MP_ERROR_STATUS, OM_S_ENUMERATION | IMP_MANDATORY, "MP_ERROR_STATUS", NOLIM, 0, aid_err::_error_status_verify, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ATTRIBUTE_ID, OM_S_OBJECT | IMP_MANDATORY, "MP_ATTRIBUTE_ID", CLASS_OF(IMP_D_MP_C_ATTRIBUTE_ID), 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// The list is not mandatory, so an object without any identifier is still valid. The row is
// untagged because the class is a set and its elements are the identifiers themselves.
extern const IMP_ATTRIBUTE _aid_list_attribute_table[1] = {
    ATTR(MP_ATTRIBUTE_IDS, OM_S_OBJECT | IMP_MULTIVALUE, "MP_ATTRIBUTE_IDS", CLASS_OF(IMP_D_MP_C_ATTRIBUTE_ID), 128, nullptr, OM_TRUE, NO_TAG, 0),
};
// Both attributes are untagged and follow one another, which works because the class shows tag 0
// or 1 and the instance 2, 3 or 4. The action, delete, get and set arguments repeat these two rows
// and do not nest an object of this class; packBase reads them directly from the argument.
extern const IMP_ATTRIBUTE _base_managed_object_id_attribute_table[2] = {
    ATTR(MP_BASE_MANAGED_OBJECT_CLASS, OM_S_OBJECT | IMP_MANDATORY, "MP_BASE_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_BASE_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT | IMP_MANDATORY, "MP_BASE_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// The tags fill 0 to 12 without overlap: class 0 and 1, instance 2 to 4, access control 5,
// synchronization 6, scope 7, then the untagged filter with its own 8 to 11, and the action
// information at 12. A new attribute must avoid the numbers hidden in the untagged choices.
// MP_C_EXTERNAL_AC is not one of this package's 55 classes.
extern const IMP_ATTRIBUTE _cmis_action_argument_attribute_table[7] = {
    ATTR(MP_BASE_MANAGED_OBJECT_CLASS, OM_S_OBJECT | IMP_MANDATORY, "MP_BASE_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_BASE_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT | IMP_MANDATORY, "MP_BASE_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ACCESS_CONTROL, OM_S_OBJECT, "MP_ACCESS_CONTROL", CLASS_OF(IMP_D_MP_C_EXTERNAL_AC), 0, nullptr, OM_TRUE, 0xA0, 5),
    ATTR(MP_SYNCHRONIZATION, OM_S_ENUMERATION, "MP_SYNCHRONIZATION", RANGE(0, 1), 0, nullptr, OM_FALSE, 0x80, 6),
    ATTR(MP_SCOPE, OM_S_OBJECT, "MP_SCOPE", CLASS_OF(IMP_D_MP_C_SCOPE), 0, nullptr, OM_FALSE, 0xA0, 7),
    ATTR(MP_FILTER, OM_S_OBJECT, "MP_FILTER", CLASS_OF(IMP_D_MP_C_CMIS_FILTER), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ACTION_INFO, OM_S_OBJECT | IMP_MANDATORY, "MP_ACTION_INFO", CLASS_OF(IMP_D_MP_C_ACTION_INFO), 0, nullptr, OM_FALSE, 0xA0, 12),
};
// No row is mandatory, so an empty object is a valid result. The reply is the part that carries
// data, under tag 6, the first one free after the common head.
extern const IMP_ATTRIBUTE _cmis_action_result_attribute_table[4] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT, "MP_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, "MP_CURRENT_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x80, 5),
    ATTR(MP_ACTION_REPLY, OM_S_OBJECT, "MP_ACTION_REPLY", CLASS_OF(IMP_D_MP_C_ACTION_REPLY), 0, nullptr, OM_FALSE, 0xA0, 6),
};
// The argument is a bare integer. Its class data therefore has type IMP_CLASS_NONE, with no
// sequence around the value, and _cmis_canget_pack reads it straight into cancelGetId.
extern const IMP_ATTRIBUTE _cmis_cancel_get_arg_attribute_table[1] = {
    ATTR(MP_GET_INVOKE_ID, OM_S_INTEGER | IMP_MANDATORY, "MP_GET_INVOKE_ID", NOLIM, 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// The optional instance is an untagged choice that can show 2 to 4 for a managed instance or 8 for
// a superior one. The number 8 comes from this table: 5, 6 and 7 are already taken by access
// control, reference instance and attribute list.
extern const IMP_ATTRIBUTE _cmis_create_argument_attribute_table[5] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT | IMP_MANDATORY, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_CREATE_OBJECT_INSTANCE, OM_S_OBJECT, "MP_CREATE_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_CREATE_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ACCESS_CONTROL, OM_S_OBJECT, "MP_ACCESS_CONTROL", CLASS_OF(IMP_D_MP_C_EXTERNAL_AC), 0, nullptr, OM_TRUE, 0xA0, 5),
    ATTR(MP_REFERENCE_OBJECT_INSTANCE, OM_S_OBJECT, "MP_REFERENCE_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, 0xA0, 6),
    ATTR(MP_ATTRIBUTE_LIST, OM_S_OBJECT | IMP_MULTIVALUE, "MP_ATTRIBUTE_LIST", CLASS_OF(IMP_D_MP_C_ATTRIBUTE), 128, nullptr, OM_TRUE, 0xA0, 7),
};
// The attribute list is tagged 6 here but 7 in the create argument, so a tag belongs to the pair
// of class and attribute and cannot be looked up by attribute alone. The get and set results have
// these same four rows, and a change to one usually concerns all three.
extern const IMP_ATTRIBUTE _cmis_create_result_attribute_table[4] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT, "MP_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, "MP_CURRENT_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x80, 5),
    ATTR(MP_ATTRIBUTE_LIST, OM_S_OBJECT | IMP_MULTIVALUE, "MP_ATTRIBUTE_LIST", CLASS_OF(IMP_D_MP_C_ATTRIBUTE), 128, nullptr, OM_TRUE, 0xA0, 6),
};
// Stops at the filter: a delete has nothing to list after choosing its objects, so tag 12 is not
// used. _cmis_delete_argument_pack reads the first two rows and the presence of scope and filter.
extern const IMP_ATTRIBUTE _cmis_delete_argument_attribute_table[6] = {
    ATTR(MP_BASE_MANAGED_OBJECT_CLASS, OM_S_OBJECT | IMP_MANDATORY, "MP_BASE_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_BASE_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT | IMP_MANDATORY, "MP_BASE_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ACCESS_CONTROL, OM_S_OBJECT, "MP_ACCESS_CONTROL", CLASS_OF(IMP_D_MP_C_EXTERNAL_AC), 0, nullptr, OM_TRUE, 0xA0, 5),
    ATTR(MP_SYNCHRONIZATION, OM_S_ENUMERATION, "MP_SYNCHRONIZATION", RANGE(0, 1), 0, nullptr, OM_FALSE, 0x80, 6),
    ATTR(MP_SCOPE, OM_S_OBJECT, "MP_SCOPE", CLASS_OF(IMP_D_MP_C_SCOPE), 0, nullptr, OM_TRUE, 0xA0, 7),
    ATTR(MP_FILTER, OM_S_OBJECT, "MP_FILTER", CLASS_OF(IMP_D_MP_C_CMIS_FILTER), 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// Just the common head, with every row optional. When a scope selects several objects, class and
// instance are what tell their results apart.
extern const IMP_ATTRIBUTE _cmis_delete_result_attribute_table[3] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT, "MP_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, "MP_CURRENT_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x80, 5),
};
// Event types show tag 6 or 7 from their own choice, which fits them between the time at 5 and the
// information at 8. Class, instance and type are mandatory; time and information are not. The
// class has no pack method, so no routing record is written for it here.
extern const IMP_ATTRIBUTE _cmis_event_report_argument_attribute_table[5] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT | IMP_MANDATORY, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT | IMP_MANDATORY, "MP_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_EVENT_TIME, OM_S_GENERALISED_TIME_STRING, "MP_EVENT_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x80, 5),
    ATTR(MP_EVENT_TYPE, OM_S_OBJECT | IMP_MANDATORY, "MP_EVENT_TYPE", CLASS_OF(IMP_D_MP_C_EVENT_TYPE_ID), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_EVENT_INFO, 0, "MP_EVENT_INFO", ANY(2, 2041, 4100), 0, nullptr, OM_TRUE, 0xA0, 8),
};
// The reply carries no context tag. Its class is a sequence, so it starts with the sequence tag,
// which cannot be mistaken for the context tags 0 to 5 of the rows before it.
extern const IMP_ATTRIBUTE _cmis_event_report_result_attribute_table[4] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT, "MP_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, "MP_CURRENT_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x80, 5),
    ATTR(MP_EVENT_REPLY, OM_S_OBJECT, "MP_EVENT_REPLY", CLASS_OF(IMP_D_MP_C_EVENT_REPLY), 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// The tags start at 8 because a filter stands untagged in the request arguments, after scope at 7.
// A filter is recursive: MP_NOT holds another filter directly, while MP_AND and MP_OR, being
// single-valued, hold one MP_C_SETOF_CMIS_FILTER object that carries the list.
extern const IMP_ATTRIBUTE _cmis_filter_attribute_table[4] = {
    ATTR(MP_ITEM, OM_S_OBJECT | CHOICE_ALT, "MP_ITEM", CLASS_OF(IMP_D_MP_C_FILTER_ITEM), 0xFFFFFFFFu, nullptr, OM_TRUE, 0xA0, 8),
    ATTR(MP_AND, OM_S_OBJECT | CHOICE_ALT, "MP_AND", CLASS_OF(IMP_D_MP_C_SETOF_CMIS_FILTER), 0xFFFFFFFFu, nullptr, OM_FALSE, 0xA0, 9),
    ATTR(MP_OR, OM_S_OBJECT | CHOICE_ALT, "MP_OR", CLASS_OF(IMP_D_MP_C_SETOF_CMIS_FILTER), 0xFFFFFFFFu, nullptr, OM_FALSE, 0xA0, 10),
    ATTR(MP_NOT, OM_S_OBJECT | CHOICE_ALT, "MP_NOT", CLASS_OF(IMP_D_MP_C_CMIS_FILTER), 0xFFFFFFFFu, nullptr, OM_TRUE, 0xA0, 11),
};
// Shares its first six attributes with the action and set arguments. The attribute list comes
// after the filter's 8 to 11 at tag 12, is optional, and is a single object wrapping the
// identifiers, not a multivalued attribute.
extern const IMP_ATTRIBUTE _cmis_getarg_attribute_table[7] = {
    ATTR(MP_BASE_MANAGED_OBJECT_CLASS, OM_S_OBJECT | IMP_MANDATORY, "MP_BASE_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_BASE_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT | IMP_MANDATORY, "MP_BASE_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ACCESS_CONTROL, OM_S_OBJECT, "MP_ACCESS_CONTROL", CLASS_OF(IMP_D_MP_C_EXTERNAL_AC), 0, nullptr, OM_TRUE, 0xA0, 5),
    ATTR(MP_SYNCHRONIZATION, OM_S_ENUMERATION, "MP_SYNCHRONIZATION", RANGE(0, 1), 0, nullptr, OM_FALSE, 0x80, 6),
    ATTR(MP_SCOPE, OM_S_OBJECT, "MP_SCOPE", CLASS_OF(IMP_D_MP_C_SCOPE), 0, nullptr, OM_FALSE, 0xA0, 7),
    ATTR(MP_FILTER, OM_S_OBJECT, "MP_FILTER", CLASS_OF(IMP_D_MP_C_CMIS_FILTER), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ATTRIBUTE_ID_LIST, OM_S_OBJECT, "MP_ATTRIBUTE_ID_LIST", CLASS_OF(IMP_D_MP_C_ATTRIBUTE_ID_LIST), 0, nullptr, OM_FALSE, 0xA0, 12),
};
// Reports a get that succeeded in part: each value of the mandatory list is either an attribute
// that was read or the error for one that was not.
extern const IMP_ATTRIBUTE _cmis_get_list_error_attribute_table[4] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT, "MP_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, "MP_CURRENT_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x80, 5),
    ATTR(MP_GET_INFO_LIST, OM_S_OBJECT | LIST, "MP_GET_INFO_LIST", CLASS_OF(IMP_D_MP_C_GET_INFO_STATUS), 128, nullptr, OM_FALSE, 0xA0, 6),
};
// Here the attributes that were read are listed directly. As soon as one of them failed, the
// answer is the list error above, whose values can also express errors.
extern const IMP_ATTRIBUTE _cmis_get_result_attribute_table[4] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT, "MP_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, "MP_CURRENT_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x80, 5),
    ATTR(MP_ATTRIBUTE_LIST, OM_S_OBJECT | IMP_MULTIVALUE, "MP_ATTRIBUTE_LIST", CLASS_OF(IMP_D_MP_C_ATTRIBUTE), 128, nullptr, OM_TRUE, 0xA0, 6),
};
// One alternative for each kind of partial answer, in tag order from 0 to 8. Each value is a
// complete result or error object and has a tag of its own, so the tags inside those objects need
// not be distinct from these.
extern const IMP_ATTRIBUTE _cmis_linked_reply_argument_attribute_table[9] = {
    ATTR(MP_GET_RESULT, OM_S_OBJECT | CHOICE_ALT, "MP_GET_RESULT", CLASS_OF(IMP_D_MP_C_CMIS_GET_RESULT), 0, nullptr, OM_FALSE, 0xA0, 0),
    ATTR(MP_GET_LIST_ERROR, OM_S_OBJECT | CHOICE_ALT, "MP_GET_LIST_ERROR", CLASS_OF(IMP_D_MP_C_CMIS_GET_LIST_ERROR), 0, nullptr, OM_FALSE, 0xA0, 1),
    ATTR(MP_SET_RESULT, OM_S_OBJECT | CHOICE_ALT, "MP_SET_RESULT", CLASS_OF(IMP_D_MP_C_CMIS_SET_RESULT), 0, nullptr, OM_FALSE, 0xA0, 2),
    ATTR(MP_SET_LIST_ERROR, OM_S_OBJECT | CHOICE_ALT, "MP_SET_LIST_ERROR", CLASS_OF(IMP_D_MP_C_CMIS_SET_LIST_ERROR), 0, nullptr, OM_FALSE, 0xA0, 3),
    ATTR(MP_ACTION_RESULT, OM_S_OBJECT | CHOICE_ALT, "MP_ACTION_RESULT", CLASS_OF(IMP_D_MP_C_CMIS_ACTION_RESULT), 0, nullptr, OM_FALSE, 0xA0, 4),
    ATTR(MP_PROCESSING_FAILURE, OM_S_OBJECT | CHOICE_ALT, "MP_PROCESSING_FAILURE", CLASS_OF(IMP_D_MP_C_PROCESSING_FAILURE), 0, nullptr, OM_FALSE, 0xA0, 5),
    ATTR(MP_DELETE_RESULT, OM_S_OBJECT | CHOICE_ALT, "MP_DELETE_RESULT", CLASS_OF(IMP_D_MP_C_CMIS_DELETE_RESULT), 0, nullptr, OM_FALSE, 0xA0, 6),
    ATTR(MP_ACTION_ERROR, OM_S_OBJECT | CHOICE_ALT, "MP_ACTION_ERROR", CLASS_OF(IMP_D_MP_C_ACTION_ERROR), 0, nullptr, OM_FALSE, 0xA0, 7),
    ATTR(MP_DELETE_ERROR, OM_S_OBJECT | CHOICE_ALT, "MP_DELETE_ERROR", CLASS_OF(IMP_D_MP_C_DELETE_ERROR), 0, nullptr, OM_FALSE, 0xA0, 8),
};
// The last three rows are hidden and use application tags (class octet 0x40) where other rows use
// context tags. The class is also the one with an init method, and its problem number is checked
// by _cmis_prob_num_verify because no range is given.
extern const IMP_ATTRIBUTE _cmis_service_error_attribute_table[5] = {
    ATTR(MP_PROBLEM, OM_S_ENUMERATION | IMP_MANDATORY, "MP_PROBLEM", NOLIM, 0, _cmis_prob_num_verify, OM_TRUE, NO_TAG, 0),
    ATTR(MP_PARAMETER, 0, "MP_PARAMETER", ANY(8, 1030, 32), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(IMP_ERR_SET_ID, OM_S_INTEGER | IMP_HIDDEN, "IMP_ERR_SET_ID", NOLIM, 0, nullptr, OM_FALSE, 0x40, 2),
    ATTR(IMP_ERR_MSG_ID, OM_S_INTEGER | IMP_HIDDEN, "IMP_ERR_MSG_ID", NOLIM, 0, nullptr, OM_FALSE, 0x40, 3),
    ATTR(IMP_ERR_TIME, IMP_S_TIME_T | IMP_HIDDEN, "IMP_ERR_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x40, 4),
};
// The modification list takes tag 12, the place of the attribute identifier list in a get, but it
// is mandatory: a set without anything to change is not a valid argument.
extern const IMP_ATTRIBUTE _cmis_set_argument_attribute_table[7] = {
    ATTR(MP_BASE_MANAGED_OBJECT_CLASS, OM_S_OBJECT | IMP_MANDATORY, "MP_BASE_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_BASE_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT | IMP_MANDATORY, "MP_BASE_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ACCESS_CONTROL, OM_S_OBJECT, "MP_ACCESS_CONTROL", CLASS_OF(IMP_D_MP_C_EXTERNAL_AC), 0, nullptr, OM_TRUE, 0xA0, 5),
    ATTR(MP_SYNCHRONIZATION, OM_S_ENUMERATION, "MP_SYNCHRONIZATION", RANGE(0, 1), 0, nullptr, OM_FALSE, 0x80, 6),
    ATTR(MP_SCOPE, OM_S_OBJECT, "MP_SCOPE", CLASS_OF(IMP_D_MP_C_SCOPE), 0, nullptr, OM_FALSE, 0xA0, 7),
    ATTR(MP_FILTER, OM_S_OBJECT, "MP_FILTER", CLASS_OF(IMP_D_MP_C_CMIS_FILTER), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MODIFICATION_LIST, OM_S_OBJECT | LIST, "MP_MODIFICATION_LIST", CLASS_OF(IMP_D_MP_C_MODIFICATION), 128, nullptr, OM_TRUE, 0xA0, 12),
};
// Has the shape of the get list error, but its values are MP_C_SET_INFO_STATUS, whose error
// alternative can also name the operator and the value that failed.
extern const IMP_ATTRIBUTE _cmis_set_list_error_attribute_table[4] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT, "MP_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, "MP_CURRENT_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x80, 5),
    ATTR(MP_SET_INFO_LIST, OM_S_OBJECT | LIST, "MP_SET_INFO_LIST", CLASS_OF(IMP_D_MP_C_SET_INFO_STATUS), 128, nullptr, OM_FALSE, 0xA0, 6),
};
// Lists attributes with their values. The list is optional, so a set can be confirmed without
// returning any of them.
extern const IMP_ATTRIBUTE _cmis_set_result_attribute_table[4] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT, "MP_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, "MP_CURRENT_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x80, 5),
    ATTR(MP_ATTRIBUTE_LIST, OM_S_OBJECT | IMP_MULTIVALUE, "MP_ATTRIBUTE_LIST", CLASS_OF(IMP_D_MP_C_ATTRIBUTE), 128, nullptr, OM_TRUE, 0xA0, 6),
};
// Every row is optional; whichever are present name the parameters that made the request too
// complex. The filter is tagged 1 here although it is untagged in the arguments, and
// synchronization uses the constructed 0xA0, which wraps the value's own encoding, where the
// arguments use the primitive 0x80.
extern const IMP_ATTRIBUTE _complexity_limitation_attribute_table[3] = {
    ATTR(MP_SCOPE, OM_S_OBJECT, "MP_SCOPE", CLASS_OF(IMP_D_MP_C_SCOPE), 0, nullptr, OM_TRUE, 0xA0, 0),
    ATTR(MP_FILTER, OM_S_OBJECT, "MP_FILTER", CLASS_OF(IMP_D_MP_C_CMIS_FILTER), 0, nullptr, OM_TRUE, 0xA0, 1),
    ATTR(MP_SYNCHRONIZATION, OM_S_ENUMERATION, "MP_SYNCHRONIZATION", RANGE(0, 1), 0, nullptr, OM_TRUE, 0xA0, 2),
};
// The managed instance is untagged and shows its own 2 to 4; only the superior needs a tag, since
// both are of the same class and would otherwise look alike. Tag 8 is what _create_oi_pack writes
// as kSuperiorObjectInstance.
extern const IMP_ATTRIBUTE _create_oi_attribute_table[2] = {
    ATTR(MP_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT | CHOICE_ALT, "MP_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_SUPERIOR_OBJECT_INSTANCE, OM_S_OBJECT | CHOICE_ALT, "MP_SUPERIOR_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, 0xA0, 8),
};
// The error information is a plain enumeration with 2 as its one permitted value, not an object as
// in the action error. Its constructed tag 0xA0 wraps the encoded enumeration.
extern const IMP_ATTRIBUTE _delete_error_attribute_table[4] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT, "MP_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, "MP_CURRENT_TIME", NOLIM, 0, nullptr, OM_FALSE, 0x80, 5),
    ATTR(MP_DELETE_ERROR_INFO, OM_S_ENUMERATION, "MP_DELETE_ERROR_INFO", RANGE(2, 2), 0, nullptr, OM_TRUE, 0xA0, 6),
};
// Mixes an untagged alternative with tagged ones. The action type shows 2 or 3, so 0 and 1 are
// free for the other two; tagging a further alternative with 2 or 3 would make the choice
// ambiguous.
extern const IMP_ATTRIBUTE _error_info_attribute_table[3] = {
    ATTR(MP_ACTION_TYPE, OM_S_OBJECT | CHOICE_ALT, "MP_ACTION_TYPE", CLASS_OF(IMP_D_MP_C_ACTION_TYPE_ID), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ACTION_ARGUMENT, OM_S_OBJECT | CHOICE_ALT, "MP_ACTION_ARGUMENT", CLASS_OF(IMP_D_MP_C_NO_SUCH_ARGUMENT), 0, nullptr, OM_TRUE, 0xA0, 0),
    ATTR(MP_ARGUMENT_VALUE, OM_S_OBJECT | CHOICE_ALT, "MP_ARGUMENT_VALUE", CLASS_OF(IMP_D_MP_C_INVALID_ARGUMENT_VALUE), 0, nullptr, OM_TRUE, 0xA0, 1),
};
// The untagged event type shows 6 or 7, and the information follows at 8. These are the numbers
// the event report argument uses for the same pair.
extern const IMP_ATTRIBUTE _event_reply_attribute_table[2] = {
    ATTR(MP_EVENT_TYPE, OM_S_OBJECT | IMP_MANDATORY, "MP_EVENT_TYPE", CLASS_OF(IMP_D_MP_C_EVENT_TYPE_ID), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_EVENT_REPLY_INFO, 0, "MP_EVENT_REPLY_INFO", ANY(2, 2041, 8), 0, nullptr, OM_TRUE, 0xA0, 8),
};
// Tags 6 and 7 keep an untagged event type apart from object class (0 and 1), instance (2 to 4)
// and event time (5) in the event report argument.
extern const IMP_ATTRIBUTE _event_type_id_attribute_table[2] = {
    ATTR(MP_GLOBAL_FORM, OM_S_OBJECT_IDENTIFIER_STRING | CHOICE_ALT, "MP_GLOBAL_FORM", NOLIM, 0, nullptr, OM_FALSE, 0x80, 6),
    ATTR(MP_LOCAL_FORM, OM_S_INTEGER | CHOICE_ALT, "MP_LOCAL_FORM", NOLIM, 0, nullptr, OM_FALSE, 0x80, 7),
};
// The tags can start at 0 again because an item always stands under tag 8 of a filter. MP_PRESENT
// takes an identifier alone, since it compares no value. MP_SUBSTRINGS is a list of pieces, and
// the other alternatives take an attribute with the value to compare.
extern const IMP_ATTRIBUTE _filter_item_attribute_table[8] = {
    ATTR(MP_EQUALITY, OM_S_OBJECT | CHOICE_ALT, "MP_EQUALITY", CLASS_OF(IMP_D_MP_C_ATTRIBUTE), 0, nullptr, OM_FALSE, 0xA0, 0),
    ATTR(MP_SUBSTRINGS, OM_S_OBJECT | CHOICE_LIST, "MP_SUBSTRINGS", CLASS_OF(IMP_D_MP_C_SUBSTRINGS), 8, nullptr, OM_FALSE, 0xA0, 1),
    ATTR(MP_GREATER_OR_EQUAL, OM_S_OBJECT | CHOICE_ALT, "MP_GREATER_OR_EQUAL", CLASS_OF(IMP_D_MP_C_ATTRIBUTE), 0, nullptr, OM_FALSE, 0xA0, 2),
    ATTR(MP_LESS_OR_EQUAL, OM_S_OBJECT | CHOICE_ALT, "MP_LESS_OR_EQUAL", CLASS_OF(IMP_D_MP_C_ATTRIBUTE), 0, nullptr, OM_FALSE, 0xA0, 3),
    ATTR(MP_PRESENT, OM_S_OBJECT | CHOICE_ALT, "MP_PRESENT", CLASS_OF(IMP_D_MP_C_ATTRIBUTE_ID), 0, nullptr, OM_TRUE, 0xA0, 4),
    ATTR(MP_SUBSET_OF, OM_S_OBJECT | CHOICE_ALT, "MP_SUBSET_OF", CLASS_OF(IMP_D_MP_C_ATTRIBUTE), 0, nullptr, OM_FALSE, 0xA0, 5),
    ATTR(MP_SUPERSET_OF, OM_S_OBJECT | CHOICE_ALT, "MP_SUPERSET_OF", CLASS_OF(IMP_D_MP_C_ATTRIBUTE), 0, nullptr, OM_FALSE, 0xA0, 6),
    ATTR(MP_NON_NULL_SET_INTERSECTION, OM_S_OBJECT | CHOICE_ALT, "MP_NON_NULL_SET_INTERSECTION", CLASS_OF(IMP_D_MP_C_ATTRIBUTE), 0, nullptr, OM_FALSE, 0xA0, 7),
};
// One element of a get list error: tag 0 for an attribute that failed and tag 1 for one that was
// read, with its value.
extern const IMP_ATTRIBUTE _get_info_status_attribute_table[2] = {
    ATTR(MP_ATTRIBUTE_ID_ERROR, OM_S_OBJECT | CHOICE_ALT, "MP_ATTRIBUTE_ID_ERROR", CLASS_OF(IMP_D_MP_C_ATTRIBUTE_ID_ERROR), 0, nullptr, OM_FALSE, 0xA0, 0),
    ATTR(MP_ATTRIBUTE, OM_S_OBJECT | CHOICE_ALT, "MP_ATTRIBUTE", CLASS_OF(IMP_D_MP_C_ATTRIBUTE), 0, nullptr, OM_FALSE, 0xA0, 1),
};
// The event alternative borrows MP_C_EVENT_REPLY, because a rejected event value has the same
// shape: an event type and an optional value.
extern const IMP_ATTRIBUTE _invalid_argument_value_attribute_table[2] = {
    ATTR(MP_ACTION_VALUE, OM_S_OBJECT | CHOICE_ALT, "MP_ACTION_VALUE", CLASS_OF(IMP_D_MP_C_ACTION_INFO), 0, nullptr, OM_FALSE, 0xA0, 0),
    ATTR(MP_EVENT_VALUE, OM_S_OBJECT | CHOICE_ALT, "MP_EVENT_VALUE", CLASS_OF(IMP_D_MP_C_EVENT_REPLY), 0, nullptr, OM_FALSE, 0xA0, 1),
};
// The single untagged row makes the object itself the set of identifiers. It is tagged differently
// from the lists in the arguments only in that the set has no wrapper.
extern const IMP_ATTRIBUTE _missing_attribute_value_attribute_table[1] = {
    ATTR(MP_SET_OF_ATTRIBUTE_ID, OM_S_OBJECT | IMP_MULTIVALUE, "MP_SET_OF_ATTRIBUTE_ID", CLASS_OF(IMP_D_MP_C_ATTRIBUTE_ID), 128, nullptr, OM_FALSE, NO_TAG, 0),
};
// Operator and value are both optional in the table, so the rows alone cannot say which operators
// need a value. The class therefore has a validation method of its own, _modification_validation.
extern const IMP_ATTRIBUTE _modification_attribute_table[3] = {
    ATTR(MP_MODIFY_OPERATOR, OM_S_ENUMERATION, "MP_MODIFY_OPERATOR", RANGE(0, 3), 0, nullptr, OM_FALSE, 0x80, 2),
    ATTR(MP_ATTRIBUTE_ID, OM_S_OBJECT | IMP_MANDATORY, "MP_ATTRIBUTE_ID", CLASS_OF(IMP_D_MP_C_ATTRIBUTE_ID), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ATTRIBUTE_VALUE, 0, "MP_ATTRIBUTE_VALUE", ANY(2, 2017, 8192), 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// Collects linked replies in one set. The list must be present, and its mva entry is 0xFFFFFFFF
// where most lists have 128.
extern const IMP_ATTRIBUTE _multiple_reply_attribute_table[1] = {
    ATTR(MP_REPLIES, OM_S_OBJECT | LIST, "MP_REPLIES", CLASS_OF(IMP_D_MP_C_CMIS_LINKED_REPLY_ARGUMENT), 0xFFFFFFFFu, nullptr, OM_TRUE, NO_TAG, 0),
};
// The object class is mandatory here and optional in the table that follows, which is the only
// difference between the two; this is why they are separate classes.
extern const IMP_ATTRIBUTE _no_such_action_attribute_table[2] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT | IMP_MANDATORY, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ACTION_TYPE, OM_S_OBJECT | IMP_MANDATORY, "MP_ACTION_TYPE", CLASS_OF(IMP_D_MP_C_ACTION_TYPE_ID), 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// This variant is the action alternative of MP_C_NO_SUCH_ARGUMENT, where the object class may be
// unknown and left out.
extern const IMP_ATTRIBUTE _no_such_action_id_attribute_table[2] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ACTION_TYPE, OM_S_OBJECT | IMP_MANDATORY, "MP_ACTION_TYPE", CLASS_OF(IMP_D_MP_C_ACTION_TYPE_ID), 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// Tags 0 and 1 say whether the argument belonged to an action or to an event. They do not meet the
// class's own 0 and 1, which lie one level deeper inside the chosen object.
extern const IMP_ATTRIBUTE _no_such_argument_attribute_table[2] = {
    ATTR(MP_ACTION_ID, OM_S_OBJECT | CHOICE_ALT, "MP_ACTION_ID", CLASS_OF(IMP_D_MP_C_NO_SUCH_ACTION_ID), 0, nullptr, OM_FALSE, 0xA0, 0),
    ATTR(MP_EVENT_ID, OM_S_OBJECT | CHOICE_ALT, "MP_EVENT_ID", CLASS_OF(IMP_D_MP_C_NO_SUCH_EVENT_ID), 0, nullptr, OM_FALSE, 0xA0, 1),
};
// The event counterpart of the action identifier table: the event type is required and the object
// class may be left out.
extern const IMP_ATTRIBUTE _no_such_event_id_attribute_table[2] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_EVENT_TYPE, OM_S_OBJECT | IMP_MANDATORY, "MP_EVENT_TYPE", CLASS_OF(IMP_D_MP_C_EVENT_TYPE_ID), 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// As with the unknown action, the object class is required here, so this table cannot be merged
// with the one above.
extern const IMP_ATTRIBUTE _no_such_event_type_attribute_table[2] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT | IMP_MANDATORY, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_EVENT_TYPE, OM_S_OBJECT | IMP_MANDATORY, "MP_EVENT_TYPE", CLASS_OF(IMP_D_MP_C_EVENT_TYPE_ID), 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// The global form is an object identifier and the local form an integer; both are primitive and
// tagged in place. Object classes stand untagged in most tables, which reserves 0 and 1 in those
// sequences.
extern const IMP_ATTRIBUTE _obj_clas_attribute_table[2] = {
    ATTR(MP_GLOBAL_FORM, OM_S_OBJECT_IDENTIFIER_STRING | CHOICE_ALT, "MP_GLOBAL_FORM", NOLIM, 0, nullptr, OM_FALSE, 0x80, 0),
    ATTR(MP_LOCAL_FORM, OM_S_INTEGER | CHOICE_ALT, "MP_LOCAL_FORM", NOLIM, 0, nullptr, OM_FALSE, 0x80, 1),
};
// Tags 2, 3 and 4 match kDistinguishedName, kNonSpecificForm and kLocalDistinguishedName in the
// pack methods. The order of the rows follows the tags and is not the order of preference:
// _cmis_obj_inst_pack looks at both names before the octets. Both names are MP_C_DS_DN objects, so
// only the tag tells them apart.
extern const IMP_ATTRIBUTE _obj_inst_attribute_table[3] = {
    ATTR(MP_DISTINGUISHED_NAME, OM_S_OBJECT | CHOICE_ALT, "MP_DISTINGUISHED_NAME", CLASS_OF(IMP_D_MP_C_DS_DN), 0, nullptr, OM_FALSE, 0xA0, 2),
    ATTR(MP_NON_SPECIFIC_FORM, OM_S_OCTET_STRING | CHOICE_ALT, "MP_NON_SPECIFIC_FORM", NOLIM, 0, nullptr, OM_FALSE, 0x80, 3),
    ATTR(MP_LOCAL_DN, OM_S_OBJECT | CHOICE_ALT, "MP_LOCAL_DN", CLASS_OF(IMP_D_MP_C_DS_DN), 0, nullptr, OM_FALSE, 0xA0, 4),
};
// There is no current time in this class, so tag 5 is free for the specific error. Unlike in the
// results, the object class is mandatory; the instance is not.
extern const IMP_ATTRIBUTE _processing_failure_attribute_table[3] = {
    ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT | IMP_MANDATORY, "MP_MANAGED_OBJECT_CLASS", CLASS_OF(IMP_D_MP_C_OBJECT_CLASS), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_MANAGED_OBJECT_INSTANCE, OM_S_OBJECT, "MP_MANAGED_OBJECT_INSTANCE", CLASS_OF(IMP_D_MP_C_OBJECT_INSTANCE), 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_SPECIFIC_ERROR_INFO, OM_S_OBJECT | IMP_MANDATORY, "MP_SPECIFIC_ERROR_INFO", CLASS_OF(IMP_D_MP_C_SPECIFIC_ERROR_INFO), 0, nullptr, OM_TRUE, 0xA0, 5),
};
// The named number has the universal class octet 0x00 with tag 2, a plain INTEGER, so it does not
// clash with MP_BASE_TO_NTH_LEVEL, which has the same number 2 in the context class (0x80).
// Comparing the tag numbers without the class would confuse the two.
extern const IMP_ATTRIBUTE _scope_attribute_table[3] = {
    ATTR(MP_NAMED_NUMBERS, OM_S_ENUMERATION | CHOICE_ALT, "MP_NAMED_NUMBERS", RANGE(0, 2), 0, nullptr, OM_FALSE, 0x00, 2),
    ATTR(MP_INDIVIDUAL_LEVELS, OM_S_INTEGER | CHOICE_ALT, "MP_INDIVIDUAL_LEVELS", NOLIM, 0, nullptr, OM_FALSE, 0x80, 1),
    ATTR(MP_BASE_TO_NTH_LEVEL, OM_S_INTEGER | CHOICE_ALT, "MP_BASE_TO_NTH_LEVEL", NOLIM, 0, nullptr, OM_FALSE, 0x80, 2),
};
// One element of a set list error: tag 0 for an attribute that could not be changed, tag 1 for one
// that was.
extern const IMP_ATTRIBUTE _cmis_set_info_status_attribute_table[2] = {
    ATTR(MP_ATTRIBUTE_ERROR, OM_S_OBJECT | CHOICE_ALT, "MP_ATTRIBUTE_ERROR", CLASS_OF(IMP_D_MP_C_ATTRIBUTE_ERROR), 0, nullptr, OM_FALSE, 0xA0, 0),
    ATTR(MP_ATTRIBUTE, OM_S_OBJECT | CHOICE_ALT, "MP_ATTRIBUTE", CLASS_OF(IMP_D_MP_C_ATTRIBUTE), 0, nullptr, OM_FALSE, 0xA0, 1),
};
// Exists so that MP_AND and MP_OR can hold several filters through one object. The list is not
// mandatory, so an empty set passes the table.
extern const IMP_ATTRIBUTE _setof_cmis_filter_attribute_table[1] = {
    ATTR(MP_FILTER, OM_S_OBJECT | IMP_MULTIVALUE, "MP_FILTER", CLASS_OF(IMP_D_MP_C_CMIS_FILTER), 64, nullptr, OM_TRUE, NO_TAG, 0),
};
// MP_ERROR_INFO is an open value here but an MP_C_ERROR_INFO object in the action error
// information. The syntax of an attribute depends on the class it is found in, so look it up
// through the class.
extern const IMP_ATTRIBUTE _specific_error_info_attribute_table[2] = {
    ATTR(MP_ERROR_ID, OM_S_OBJECT_IDENTIFIER_STRING | IMP_MANDATORY, "MP_ERROR_ID", NOLIM, 0, nullptr, OM_TRUE, NO_TAG, 0),
    ATTR(MP_ERROR_INFO, 0 | IMP_MANDATORY, "MP_ERROR_INFO", ANY(2, 2033, 16), 0, nullptr, OM_TRUE, NO_TAG, 0),
};
// Adds the text to look for to the attribute it is looked for in. Of the attributes with an open
// value, MP_STRING is the only one with a verify function.
extern const IMP_ATTRIBUTE _substring_attribute_table[2] = {
    ATTR(MP_ATTRIBUTE_ID, OM_S_OBJECT | IMP_MANDATORY, "MP_ATTRIBUTE_ID", CLASS_OF(IMP_D_MP_C_ATTRIBUTE_ID), 0, nullptr, OM_FALSE, NO_TAG, 0),
    // A substring's string must be a string, and not an empty one: it is
    // what the filter looks for.
    ATTR(MP_STRING, 0 | IMP_MANDATORY, "MP_STRING", ANY(2, 2017, 8192), 0, _substring_string_verify, OM_TRUE, NO_TAG, 0),
};
// Each piece of a pattern says where it must match: at the start (0), anywhere (1) or at the end
// (2). A pattern such as ab*cd is two values, an initial string ab and a final string cd.
extern const IMP_ATTRIBUTE _substrings_attribute_table[3] = {
    ATTR(MP_INITIAL_STRING, OM_S_OBJECT | CHOICE_ALT, "MP_INITIAL_STRING", CLASS_OF(IMP_D_MP_C_SUBSTRING), 0, nullptr, OM_FALSE, 0xA0, 0),
    ATTR(MP_ANY_STRING, OM_S_OBJECT | CHOICE_ALT, "MP_ANY_STRING", CLASS_OF(IMP_D_MP_C_SUBSTRING), 0, nullptr, OM_FALSE, 0xA0, 1),
    ATTR(MP_FINAL_STRING, OM_S_OBJECT | CHOICE_ALT, "MP_FINAL_STRING", CLASS_OF(IMP_D_MP_C_SUBSTRING), 0, nullptr, OM_FALSE, 0xA0, 2),
};

}  // extern "C"
#pragma GCC visibility pop

namespace {

// The attribute count comes from sizeof, so table must be the array itself; a pointer would
// compile and give a wrong count. Rows can be added without touching a count. Arguments that a
// class does not use are passed as nullptr.
#define DATA(table, mask, init, pack, validation, type)                                                       \
    {sizeof(table) / sizeof(table[0]), table, mask, nullptr, nullptr, nullptr, nullptr, init, pack, nullptr, \
     validation, type}

// The mask has the top bit set in addition to 0x575. Six classes have it: action error, get list
// error, service error, set list error, delete error and processing failure. A new class copied
// from one of them takes the bit along.
const IMP_CONCRETE_DATA k_action_error = DATA(_act_err_attribute_table, 0x80000575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_action_error_info = DATA(_action_error_info_attribute_table, 0x565, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_action_info = DATA(_action_info_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_action_reply = DATA(_action_reply_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_action_type_id = DATA(_action_type_id_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_attribute = DATA(_attribute_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
// One of three classes with a validation method, next to the service error and the modification.
const IMP_CONCRETE_DATA k_attribute_error = DATA(_attribute_error_attribute_table, 0x575, nullptr, nullptr, _cmis_attribute_error_validation, IMP_CLASS_SEQUENCE);
// Ten classes have a pack method: the five request arguments, the cancel-get, and the identifiers
// and instances they refer to. The rest leave the slot null, as scope and filter do, whose
// presence alone is recorded.
const IMP_CONCRETE_DATA k_attribute_id = DATA(_attribute_id_attribute_table, 0x575, nullptr, _cmis_attribute_id_pack, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_attribute_id_error = DATA(_attribute_id_error_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
// Set, not sequence: the classes that are mere collections, and the complexity limitation, have
// this type.
const IMP_CONCRETE_DATA k_aid_list = DATA(_aid_list_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SET);
const IMP_CONCRETE_DATA k_base_managed_object_id = DATA(_base_managed_object_id_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_action_argument = DATA(_cmis_action_argument_attribute_table, 0x575, nullptr, _cmis_action_argument_pack, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_action_result = DATA(_cmis_action_result_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
// The one class of type IMP_CLASS_NONE, because its value is an integer without a surrounding
// structure.
const IMP_CONCRETE_DATA k_cmis_cancel_get_arg = DATA(_cmis_cancel_get_arg_attribute_table, 0x575, nullptr, _cmis_canget_pack, nullptr, IMP_CLASS_NONE);
const IMP_CONCRETE_DATA k_cmis_create_argument = DATA(_cmis_create_argument_attribute_table, 0x575, nullptr, _cmis_create_argument_pack, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_create_result = DATA(_cmis_create_result_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_delete_argument = DATA(_cmis_delete_argument_attribute_table, 0x575, nullptr, _cmis_delete_argument_pack, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_delete_result = DATA(_cmis_delete_result_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_event_report_argument = DATA(_cmis_event_report_argument_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_event_report_result = DATA(_cmis_event_report_result_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_filter = DATA(_cmis_filter_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_cmis_get_argument = DATA(_cmis_getarg_attribute_table, 0x575, nullptr, _cmis_getarg_pack, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_get_list_error = DATA(_cmis_get_list_error_attribute_table, 0x80000575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_get_result = DATA(_cmis_get_result_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_linked_reply_argument = DATA(_cmis_linked_reply_argument_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE);
// The only class with an init method, and it has a validation method as well.
const IMP_CONCRETE_DATA k_cmis_service_error = DATA(_cmis_service_error_attribute_table, 0x80000575, _cmis_service_error_init, nullptr, _cmis_service_error_validation, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_set_argument = DATA(_cmis_set_argument_attribute_table, 0x575, nullptr, _cmis_set_argument_pack, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_set_list_error = DATA(_cmis_set_list_error_attribute_table, 0x80000575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_cmis_set_result = DATA(_cmis_set_result_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_complexity_limitation = DATA(_complexity_limitation_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SET);
// _create_oi_pack writes into a record it is given, so this class can be packed only as part of a
// create argument.
const IMP_CONCRETE_DATA k_create_oi = DATA(_create_oi_attribute_table, 0x575, nullptr, _create_oi_pack, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_delete_error = DATA(_delete_error_attribute_table, 0x80000575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_error_info = DATA(_error_info_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_event_reply = DATA(_event_reply_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_event_type_id = DATA(_event_type_id_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_filter_item = DATA(_filter_item_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_get_info_status = DATA(_get_info_status_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_invalid_argument_value = DATA(_invalid_argument_value_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_missing_attribute_value = DATA(_missing_attribute_value_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SET);
const IMP_CONCRETE_DATA k_modification = DATA(_modification_attribute_table, 0x575, nullptr, nullptr, _modification_validation, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_multiple_reply = DATA(_multiple_reply_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SET);
const IMP_CONCRETE_DATA k_no_such_action = DATA(_no_such_action_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_no_such_action_id = DATA(_no_such_action_id_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_no_such_argument = DATA(_no_such_argument_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_no_such_event_id = DATA(_no_such_event_id_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_no_such_event_type = DATA(_no_such_event_type_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
// packBase passes a null target for this class, so its pack method also has to supply the record.
const IMP_CONCRETE_DATA k_obj_clas = DATA(_obj_clas_attribute_table, 0x575, nullptr, _cmis_obj_clas_pack, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_obj_inst = DATA(_obj_inst_attribute_table, 0x575, nullptr, _cmis_obj_inst_pack, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_processing_failure = DATA(_processing_failure_attribute_table, 0x80000575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_scope = DATA(_scope_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_cmis_set_info_status = DATA(_cmis_set_info_status_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE);
const IMP_CONCRETE_DATA k_setof_cmis_filter = DATA(_setof_cmis_filter_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SET);
const IMP_CONCRETE_DATA k_specific_error_info = DATA(_specific_error_info_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_substring = DATA(_substring_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE);
const IMP_CONCRETE_DATA k_substrings = DATA(_substrings_attribute_table, 0x575, nullptr, nullptr, nullptr, IMP_CLASS_CHOICE);

// The superclass of the entries that do not extend a class of the same name without CMIS_. Its
// identifier has six octets, so id10 does not fit. It is defined before the entries because they
// copy it into their own structure.
const OM_object_identifier kObjectClass{6, const_cast<OM_uint8*>(IMP_D_OM_C_OBJECT)};

}  // namespace

#pragma GCC visibility push(default)
extern "C" {

// Builds the variable name from stem, and the identifier and the text from name. Since # and ## do
// not expand their operand, the text is the class name as written here. The stem may differ from
// the class name, as aid_list and obj_clas do.
#define ENTRY(stem, name, super, data) \
    extern const IMP_PACKAGE_CLASS_ENTRY _##stem##_class_entry = {id10(IMP_D_##name), super, #name, &data}
ENTRY(action_error, MP_C_ACTION_ERROR, kObjectClass, k_action_error);
ENTRY(action_error_info, MP_C_ACTION_ERROR_INFO, kObjectClass, k_action_error_info);
ENTRY(action_info, MP_C_ACTION_INFO, kObjectClass, k_action_info);
ENTRY(action_reply, MP_C_ACTION_REPLY, kObjectClass, k_action_reply);
ENTRY(action_type_id, MP_C_ACTION_TYPE_ID, kObjectClass, k_action_type_id);
ENTRY(attribute, MP_C_ATTRIBUTE, kObjectClass, k_attribute);
ENTRY(attribute_error, MP_C_ATTRIBUTE_ERROR, kObjectClass, k_attribute_error);
ENTRY(attribute_id, MP_C_ATTRIBUTE_ID, kObjectClass, k_attribute_id);
ENTRY(attribute_id_error, MP_C_ATTRIBUTE_ID_ERROR, kObjectClass, k_attribute_id_error);
ENTRY(aid_list, MP_C_ATTRIBUTE_ID_LIST, kObjectClass, k_aid_list);
ENTRY(base_managed_object_id, MP_C_BASE_MANAGED_OBJECT_ID, kObjectClass, k_base_managed_object_id);
// The service arguments, results and errors derive from the class whose name lacks CMIS_, here
// MP_C_ACTION_ARGUMENT. Those superclasses are not among this package's 55 classes.
ENTRY(cmis_action_argument, MP_C_CMIS_ACTION_ARGUMENT, id10(IMP_D_MP_C_ACTION_ARGUMENT), k_cmis_action_argument);
ENTRY(cmis_action_result, MP_C_CMIS_ACTION_RESULT, id10(IMP_D_MP_C_ACTION_RESULT), k_cmis_action_result);
ENTRY(cmis_cancel_get_arg, MP_C_CMIS_CANCEL_GET_ARGUMENT, id10(IMP_D_MP_C_CANCEL_GET_ARGUMENT), k_cmis_cancel_get_arg);
ENTRY(cmis_create_argument, MP_C_CMIS_CREATE_ARGUMENT, id10(IMP_D_MP_C_CREATE_ARGUMENT), k_cmis_create_argument);
ENTRY(cmis_create_result, MP_C_CMIS_CREATE_RESULT, id10(IMP_D_MP_C_CREATE_RESULT), k_cmis_create_result);
ENTRY(cmis_delete_argument, MP_C_CMIS_DELETE_ARGUMENT, id10(IMP_D_MP_C_DELETE_ARGUMENT), k_cmis_delete_argument);
ENTRY(cmis_delete_result, MP_C_CMIS_DELETE_RESULT, id10(IMP_D_MP_C_DELETE_RESULT), k_cmis_delete_result);
ENTRY(cmis_event_report_argument, MP_C_CMIS_EVENT_REPORT_ARGUMENT, id10(IMP_D_MP_C_EVENT_REPORT_ARGUMENT), k_cmis_event_report_argument);
ENTRY(cmis_event_report_result, MP_C_CMIS_EVENT_REPORT_RESULT, id10(IMP_D_MP_C_EVENT_REPORT_RESULT), k_cmis_event_report_result);
// An exception among the CMIS_ names: a filter extends the general object class directly.
ENTRY(cmis_filter, MP_C_CMIS_FILTER, kObjectClass, k_cmis_filter);
ENTRY(cmis_get_argument, MP_C_CMIS_GET_ARGUMENT, id10(IMP_D_MP_C_GET_ARGUMENT), k_cmis_get_argument);
ENTRY(cmis_get_list_error, MP_C_CMIS_GET_LIST_ERROR, id10(IMP_D_MP_C_GET_LIST_ERROR), k_cmis_get_list_error);
ENTRY(cmis_get_result, MP_C_CMIS_GET_RESULT, id10(IMP_D_MP_C_GET_RESULT), k_cmis_get_result);
ENTRY(cmis_linked_reply_argument, MP_C_CMIS_LINKED_REPLY_ARGUMENT, id10(IMP_D_MP_C_LINKED_REPLY_ARGUMENT), k_cmis_linked_reply_argument);
ENTRY(cmis_service_error, MP_C_CMIS_SERVICE_ERROR, id10(IMP_D_MP_C_SERVICE_ERROR), k_cmis_service_error);
ENTRY(cmis_set_argument, MP_C_CMIS_SET_ARGUMENT, id10(IMP_D_MP_C_SET_ARGUMENT), k_cmis_set_argument);
ENTRY(cmis_set_list_error, MP_C_CMIS_SET_LIST_ERROR, id10(IMP_D_MP_C_SET_LIST_ERROR), k_cmis_set_list_error);
ENTRY(cmis_set_result, MP_C_CMIS_SET_RESULT, id10(IMP_D_MP_C_SET_RESULT), k_cmis_set_result);
ENTRY(complexity_limitation, MP_C_COMPLEXITY_LIMITATION, kObjectClass, k_complexity_limitation);
ENTRY(create_oi, MP_C_CREATE_OBJECT_INSTANCE, kObjectClass, k_create_oi);
ENTRY(delete_error, MP_C_DELETE_ERROR, kObjectClass, k_delete_error);
ENTRY(error_info, MP_C_ERROR_INFO, kObjectClass, k_error_info);
ENTRY(event_reply, MP_C_EVENT_REPLY, kObjectClass, k_event_reply);
ENTRY(event_type_id, MP_C_EVENT_TYPE_ID, kObjectClass, k_event_type_id);
ENTRY(filter_item, MP_C_FILTER_ITEM, kObjectClass, k_filter_item);
ENTRY(get_info_status, MP_C_GET_INFO_STATUS, kObjectClass, k_get_info_status);
ENTRY(invalid_argument_value, MP_C_INVALID_ARGUMENT_VALUE, kObjectClass, k_invalid_argument_value);
ENTRY(missing_attribute_value, MP_C_MISSING_ATTRIBUTE_VALUE, kObjectClass, k_missing_attribute_value);
ENTRY(modification, MP_C_MODIFICATION, kObjectClass, k_modification);
ENTRY(multiple_reply, MP_C_MULTIPLE_REPLY, kObjectClass, k_multiple_reply);
ENTRY(no_such_action, MP_C_NO_SUCH_ACTION, kObjectClass, k_no_such_action);
ENTRY(no_such_action_id, MP_C_NO_SUCH_ACTION_ID, kObjectClass, k_no_such_action_id);
ENTRY(no_such_argument, MP_C_NO_SUCH_ARGUMENT, kObjectClass, k_no_such_argument);
ENTRY(no_such_event_id, MP_C_NO_SUCH_EVENT_ID, kObjectClass, k_no_such_event_id);
ENTRY(no_such_event_type, MP_C_NO_SUCH_EVENT_TYPE, kObjectClass, k_no_such_event_type);
ENTRY(obj_clas, MP_C_OBJECT_CLASS, kObjectClass, k_obj_clas);
ENTRY(obj_inst, MP_C_OBJECT_INSTANCE, kObjectClass, k_obj_inst);
ENTRY(processing_failure, MP_C_PROCESSING_FAILURE, kObjectClass, k_processing_failure);
ENTRY(scope, MP_C_SCOPE, kObjectClass, k_scope);
// The stem has a cmis_ prefix that the class name lacks. The class table is sorted by the class
// name, so this entry stands after the scope and not among the cmis_ ones.
ENTRY(cmis_set_info_status, MP_C_SET_INFO_STATUS, kObjectClass, k_cmis_set_info_status);
ENTRY(setof_cmis_filter, MP_C_SETOF_CMIS_FILTER, kObjectClass, k_setof_cmis_filter);
ENTRY(specific_error_info, MP_C_SPECIFIC_ERROR_INFO, kObjectClass, k_specific_error_info);
ENTRY(substring, MP_C_SUBSTRING, kObjectClass, k_substring);
ENTRY(substrings, MP_C_SUBSTRINGS, kObjectClass, k_substrings);

// Holds addresses alone, so its order does not depend on when the entries are filled in. Too many
// rows for MP_CMIS_CLASS_COUNT do not compile, but too few leave null pointers at the end. A new
// class needs an identifier, an attribute table, its class data, an entry, a row here in name
// order and a higher count.
const IMP_PACKAGE_CLASS_ENTRY* const _cmis_class_table[MP_CMIS_CLASS_COUNT] = {
    &_action_error_class_entry,
    &_action_error_info_class_entry,
    &_action_info_class_entry,
    &_action_reply_class_entry,
    &_action_type_id_class_entry,
    &_attribute_class_entry,
    &_attribute_error_class_entry,
    &_attribute_id_class_entry,
    &_attribute_id_error_class_entry,
    &_aid_list_class_entry,
    &_base_managed_object_id_class_entry,
    &_cmis_action_argument_class_entry,
    &_cmis_action_result_class_entry,
    &_cmis_cancel_get_arg_class_entry,
    &_cmis_create_argument_class_entry,
    &_cmis_create_result_class_entry,
    &_cmis_delete_argument_class_entry,
    &_cmis_delete_result_class_entry,
    &_cmis_event_report_argument_class_entry,
    &_cmis_event_report_result_class_entry,
    &_cmis_filter_class_entry,
    &_cmis_get_argument_class_entry,
    &_cmis_get_list_error_class_entry,
    &_cmis_get_result_class_entry,
    &_cmis_linked_reply_argument_class_entry,
    &_cmis_service_error_class_entry,
    &_cmis_set_argument_class_entry,
    &_cmis_set_list_error_class_entry,
    &_cmis_set_result_class_entry,
    &_complexity_limitation_class_entry,
    &_create_oi_class_entry,
    &_delete_error_class_entry,
    &_error_info_class_entry,
    &_event_reply_class_entry,
    &_event_type_id_class_entry,
    &_filter_item_class_entry,
    &_get_info_status_class_entry,
    &_invalid_argument_value_class_entry,
    &_missing_attribute_value_class_entry,
    &_modification_class_entry,
    &_multiple_reply_class_entry,
    &_no_such_action_class_entry,
    &_no_such_action_id_class_entry,
    &_no_such_argument_class_entry,
    &_no_such_event_id_class_entry,
    &_no_such_event_type_class_entry,
    &_obj_clas_class_entry,
    &_obj_inst_class_entry,
    &_processing_failure_class_entry,
    &_scope_class_entry,
    &_cmis_set_info_status_class_entry,
    &_setof_cmis_filter_class_entry,
    &_specific_error_info_class_entry,
    &_substring_class_entry,
    &_substrings_class_entry};

// 2001 is the first sub-identifier and the count is that of the table: 2001 + 55 - 1 = 2055, the
// number of MP_C_SETOF_CMIS_FILTER. The numbers therefore have no gaps, although the table is not
// in their order. A further class would take 2056. The identifier length 8 matches kPackageOid,
// and the four groups of two zeros and a null at the end are empty.
const IMP_PACKAGE_ENTRY _cmis_pkg_table = {
    LINK_element{nullptr, nullptr, nullptr},
    IMP_PKG_CONTIGUOUS | IMP_PKG_MANAGEMENT | IMP_PKG_VERSION,
    "CMIS",
    OM_object_identifier{8, const_cast<OM_uint8*>(kPackageOid)},
    2001, MP_CMIS_CLASS_COUNT, _cmis_class_table,
    0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr};

}  // extern "C"
#pragma GCC visibility pop
