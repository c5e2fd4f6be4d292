// Field ids: the known fields by index, resolved once and cached, and any
// field resolved by name or created as a copy of a reference field.
#include <cstdlib>

#include "Fields.h"
#include "vadodebug.h"

// The position is the index: field_id, fv and fb are read with the same findex, so a name inserted
// or moved here needs the same change in the enumeration.
const char* const Fields::field_name[LAST_INDEX] = {
    "null_field", "isSimpleConnection", "XXMAP Protocol List", "XXMAP Status", "XXMAP Operational State",
    "XXMAP Unknown Status", "XXMAP Availability Status", "XXMAP Alarm Status", "XXMAP Management Extension",
    "XXMAP Management Address", "isArc", "isInterface", "SNMP ifType", "XXMAP Location", "isNode", "isGraph",
    "isRootGraph", "Selection Name", "IP Status", "IP Segment Name", "IP Subnet Mask", "isSNMPSupported",
    "XXMAP SAPs Used List", "TopM Node ID", "SNMP ifPhysAddr", "XXMAP Protocol Members", "XXMAP isDeleted",
    "XXMAP isMerged", "isIP", "isVertex", "isBox", "XXMAP Protocol", "XXMAP Protocol z", "XXMAP Index Id",
    "XXMAP Name Binding", "XXMAP Name a", "XXMAP Name z", "XXMAP Layout Algorithm", "XXMAP Merged List",
    "QZW Maps Exists", "QZW Maps Managed", "QZW isMetaConn", "isXXMAP", "XXMAP Merged By IP", "XXMAP isIP",
    "XXMAP Gen SAPs Used List"};

QZwFieldId Fields::field_id[LAST_INDEX];
QZwFieldValue Fields::fv[LAST_INDEX];
QZwFieldBinding Fields::fb[LAST_INDEX];
QZwFieldBindList Fields::fbl = {0, Fields::fb};

// A name the database does not know leaves id 0 and is only noted; GetFid asks for it again later.
// Each binding is tied to the value slot of its own index.
void Fields::initStatics() {
    for (int i = 0; i < LAST_INDEX; ++i) {
        field_id[i] = QZwDbFieldNameToFieldId(field_name[i]);
        if (field_id[i] == 0) QZwDebugNF(__FILE__, __LINE__);
        fb[i].field_id = 0;
        fb[i].field_val = &fv[i];
    }
    fbl.count = 0;
    fbl.fields = fb;
    // This one field decides whether the field definitions count as loaded; without it the process
    // ends.
    if (field_id[SNMP_ifType_index] == 0) {
        Dbg(__FILE__, __LINE__, "Fields::initStatics", "Field not defined.  Try running qzw -fields.", 4);
        exit(1);
    }
}

// An index out of range gives 0, the same answer as a field not resolved.
QZwFieldId Fields::lookupId(findex i) { return i >= 0 && i < LAST_INDEX ? field_id[i] : 0; }

const char* Fields::lookupName(findex i) { return i >= 0 && i < LAST_INDEX ? field_name[i] : nullptr; }

// The name counts only with null_index. An id found late is returned but not cached, so the next
// call asks the database again.
QZwFieldId Fields::GetFid(findex i, const char* name) {
    if (QZwFieldId cached = lookupId(i)) return cached;
    const char* n = i != null_index ? lookupName(i) : name;
    if (n == nullptr) return 0;
    QZwFieldId id = QZwDbFieldNameToFieldId(n);
    if (id == 0) QZwDebugNF(__FILE__, __LINE__);
    return id;
}

QZwFieldId Fields::GetFid(findex i, const char* name, findex ref) {
    if (QZwFieldId cached = lookupId(i)) return cached;
    QZwFieldId id = getFieldId(i != null_index ? lookupName(i) : name, ref);
    // Slot 0 stays out of the cache because all fields given by name share null_index: a stored id
    // would be returned for every other name.
    if (i != null_index && i > 0 && i < LAST_INDEX) field_id[i] = id;
    return id;
}

// An existing field is returned as it is, without comparing its type with the reference. Only a
// missing one is created, with the type and flags of ref.
QZwFieldId Fields::getFieldId(const char* name, findex ref) {
    static const char* const fn = "Fields::getFieldId";
    if (name != nullptr) {
        if (QZwFieldId id = QZwDbFieldNameToFieldId(name)) return id;
    }
    QZwFieldId refId = lookupId(ref);
    if (name == nullptr || ref == null_index || refId == 0) {
        // A name without a reference index gives the first text, a usable reference without a name
        // the third.
        const char* why = name != nullptr ? (ref == null_index ? "Reference index needed to create field."
                                                               : "Reference index has a null field id.")
                                          : (ref != null_index && refId != 0 ? "Field name needed to create a field."
                                                                             : "Reference index and field id needed.");
        Dbg(__FILE__, __LINE__, fn, why, 4);
        return 0;
    }
    QZwFieldInfo* info = QZwDbGetFieldInfo(refId);
    if (info == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return 0;
    }
    QZwFieldId id = QZwDbCreateField(name, info->field_type, info->field_flags);
    if (id == 0) {
        QZwDebug(__FILE__, __LINE__);
    } else if (info->field_type == qzwEnumField) {
        // An enumeration also needs its constants copied. A failure here is only noted, and the
        // new id is still returned.
        QZwEnumConstants* names = QZwDbGetEnumConstants(refId);
        if (names == nullptr) {
            QZwDebug(__FILE__, __LINE__);
        } else {
            if (QZwDbSetEnumConstants(id, names) < 0) QZwDebug(__FILE__, __LINE__);
            QZwDbFreeEnumConstants(names);
        }
    }
    QZwDbFreeFieldInfo(info);
    return id;
}
