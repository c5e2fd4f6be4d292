// The library's error objects and their texts: _mp_error_obj_build makes
// an error object of a set's class, and mp_error_message renders any
// MP_status through the catalogue "xmp.cat", falling back on built-in texts.
//
// A catalogue text is read from a file outside the library, so it is never
// used as a printf format: only the two positional markers "%1$s" (the
// error's time) and "%2$s" (its number) and "%%" are replaced; any other "%"
// stands for itself.
#include <qzcat.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "mpapi_int.h"
#include "xmp_saf.h"

// Records a failure in an error object as a problem, a set and a message number, and later turns
// those numbers into text. Sets 1 to 5 index both default_msg_text and kSetClasses, and the same
// numbers are used to ask the catalogue, so all three must agree in order. _mp_error_obj_build
// fills the object's hidden slots; mp_error_message reads them back, deriving the set from the
// class where it is absent. Status values 0 to 3 are not objects and map straight to texts of set
// 5. The chosen text passes through substitute and copyCut into the caller's buffer.
QZ_DEFINE_MSG_CATALOG(_xmpMsg, "xmp.cat", Tools)

namespace {

constexpr int kSets = 5;
// The length of the longest set, the third. A longer set will not compile until this grows.
constexpr int kSlots = 26;

// default_msg_text[set - 1][message - 1]; empty slots are null.
const char* const default_msg_text[kSets][kSlots] = {
    {"%1$s COMMUNICATIONS_PROBLEM %2$s"},
    {"%1$s BAD_ADDRESS", "%1$s BAD_ARGUMENT", "%1$s BAD_CLASS", "%1$s BAD_CONTEXT", "%1$s BAD_ERROR",
     "%1$s BAD_LINKED_REPLY", "%1$s BAD_PROCEDURAL_USE", "%1$s BAD_RESULT", "%1$s BAD_SESSION", "%1$s BAD_TITLE",
     "%1$s BAD_WORKSAPCE", "%1$s -----", "%1$s MISCELLANEOUS", "%1$s NOT_SUPPORTED", "%1$s NO_SUCH_OPERATION",
     "%1$s SESSION_TERMINATED", "%1$s SIZE_LIMIT_EXCEEDED", "%1$s TIME_LIMIT_EXCEEDED", "%1$s TOO_MANY_OPERATIONS",
     "%1$s TOO_MANY_SESSIONS"},
    {"%1$s NO_SUCH_OBJECT_CLASS", "%1$s NO_SUCH_OBJECT_INSTANCE", "%1$s ACCESS_DENIED",
     "%1$s SYNCHRONIZATION_NOT_SUPPORTED", "%1$s INVALID_FILTER", "%1$s NO_SUCH_ATTRIBUTE",
     "%1$s INVALID_ATTRIBUTE_VALUE", "%1$s GET_LIST_ERROR", "%1$s SET_LIST_ERROR", "%1$s NO_SUCH_ACTION",
     "%1$s PROCESSING_FAILURE", "%1$s DUPLICATE_MANAGED_OBJECT_INSTANCE", "%1$s NO_SUCH_REFERENCE_OBJECT",
     "%1$s NO_SUCH_EVENT_TYPE", "%1$s NO_SUCH_ARGUMENT", "%1$s INVALID_ARGUMENT_VALUE", "%1$s INVALID_SCOPE",
     "%1$s INVALID_OBJECT_INSTANCE", "%1$s MISSING_ATTRIBUTE_VALUE", "%1$s CLASS_INSTANCE_CONFLICT",
     "%1$s COMPLEXITY_LIMITATION", "%1$s MISTYPED_OPERATION", "%1$s NO_SUCH_INVOKE_ID", "%1$s OPERATION_CANCELLED",
     "%1$s INVALID_OPERATION", "%1$s INVALID_OPERATOR"},
    {"%1$s BAD_VALUE", "%1$s GEN_ERR", "%1$s NO_SUCH_NAME", "%1$s READ_ONLY", "%1$s TOO_BIG"},
    {"%1$s SYSTEM_ERROR %2$s", "Success", "Invalid workspace parameter", "Invalid session object parameter",
     "Insufficient system resources to perform the requested function",
     "Input error object is not a valid private object",
     "Input error object is not an instance of the Error class"},
};

// Stands in when the work buffer cannot be allocated, so it is copied without substitution and
// holds no markers.
const char insufficient_resources_msg[] = "Insufficient system resources to perform the requested function";

const OM_uint8 kCmisServiceError[10] = IMP_PKG_CLASS_OID(2, 2026);
const OM_uint8 kSnmpServiceError[10] = IMP_PKG_CLASS_OID(3, 3007);

// Ties a set to the class of its error objects and to the rule that turns a problem into a message
// number counted from 1.
struct SetClass {
    const OM_uint8* id;
    OM_sint32 (*message)(OM_sint32 problem);
};
// Problem 1003 in set 2 gives message 3, BAD_CLASS; problem 0 in set 3 gives message 1; problem
// 3005 in set 4 gives message 5, TOO_BIG. Sets 1 and 5 give message 1 for any problem and leave
// the detail to the number marker.
const SetClass kSetClasses[kSets] = {
    {IMP_D_MP_C_COMMUNICATIONS_ERROR, [](OM_sint32) { return 1; }},
    {IMP_D_MP_C_LIBRARY_ERROR, [](OM_sint32 p) { return p - 1000; }},
    {kCmisServiceError, [](OM_sint32 p) { return p + 1; }},
    {kSnmpServiceError, [](OM_sint32 p) { return p - 3000; }},
    {IMP_D_MP_C_SYSTEM_ERROR, [](OM_sint32) { return 1; }},
};

// The id must be ten octets long. The result points at those octets and does not copy them, so
// they must outlive it.
OM_object_identifier classId(const OM_uint8* id) { return OM_object_identifier{10, const_cast<OM_uint8*>(id)}; }

// Returns the slot even when its value is not marked present, so a caller that cares must ask for
// the flag. A null result means the query failed, and then the index is of no use.
void* hiddenSlot(IMP_OBJECT* o, OM_type t, OM_uint32* pindex, bool* present) {
    OM_uint32 index = 0, p = 0;
    void* slot = nullptr;
    if (_mp_hidden_type_query(o, t, &index, &p, &slot) != OM_SUCCESS) slot = nullptr;
    if (pindex) *pindex = index;
    if (present) *present = slot && p;
    return slot;
}

// T must be the type the slot is laid out for, since the value is written through a cast. An
// attribute the object does not have is passed over silently.
template <class T>
void store(IMP_OBJECT* o, OM_type t, T value) {
    OM_uint32 index = 0;
    if (void* s = hiddenSlot(o, t, &index, nullptr)) {
        *static_cast<T*>(s) = value;
        // Without this mark a reader that checks presence, as mp_error_message does for the set,
        // would ignore the stored value.
        _mp_attr_set_present(o, index, OM_TRUE);
    }
}

const char* defaultText(int set, int msg) {
    // The numbers can come from an object's slots and need not be in range: problem 5 in set 2
    // gives message -995, which ends here as null.
    if (set < 1 || set > kSets || msg < 1 || msg > kSlots) return nullptr;
    return default_msg_text[set - 1][msg - 1];
}

// The text with its positional markers replaced, into out of room octets
// (room >= 1), cut and terminated; the number of octets written.
size_t substitute(const char* text, const std::string& first, const std::string& second, char* out, size_t room) {
    size_t n = 0;
    auto put = [&](const char* p, size_t len) {
        // n never exceeds room - 1, so the subtraction cannot wrap and one octet is left for the
        // terminator.
        size_t keep = len < room - 1 - n ? len : room - 1 - n;
        memcpy(out + n, p, keep);
        n += keep;
    };
    for (const char* p = text; *p; p++) {
        if (p[0] == '%' && p[1] == '%') {
            put(p, 1);
            p++;
        } else if (p[0] == '%' && (p[1] == '1' || p[1] == '2') && p[2] == '$' && p[3] == 's') {
            // The argument is copied without being scanned, so a "%" inside the time text is never
            // taken for a marker.
            const std::string& arg = p[1] == '1' ? first : second;
            put(arg.data(), arg.size());
            // Three here and one from the loop step over the four characters of the marker.
            p += 3;
        } else {
            put(p, 1);
        }
    }
    out[n] = 0;
    return n;
}

// Needs length >= 1, since length - 1 would wrap at zero. With n = 12 and length = 8 it keeps
// seven octets and puts the terminator in the eighth.
void copyCut(const char* text, size_t n, OM_uint32 length, unsigned char* pbuf) {
    size_t keep = n < length - 1 ? n : length - 1;
    memcpy(pbuf, text, keep);
    pbuf[keep] = 0;
}

}  // namespace

extern "C" {

// Returns the handle of a new error object, or a plain status constant when none can be built.
// Every failure after the creation deletes the object, so the caller has nothing to release.
MP_status _mp_error_obj_build(IMP_WS_TABLE* pws, OM_sint32 setid, OM_enumeration problem,
                              const OM_descriptor* pparameter) {
    MPT_ENTRY1(LEVEL_MP, "_mp_error_obj_build", DT_INT_DEC, setid);
    if (!pws || !_mp_ws_valid(pws)) return MP_NO_WORKSPACE;
    if (setid < 1 || setid > kSets) return MP_INSUFFICIENT_RESOURCES;
    const SetClass& sc = kSetClasses[setid - 1];
    OM_object_identifier cls = classId(sc.id);
    IMP_OBJECT* o = nullptr;
    OM_return_code rc = _mp_internal_create(&cls, OM_FALSE, pws, &o, OM_FALSE, OM_TRUE);
    if (rc != OM_SUCCESS) {
        MPT_RC(LEVEL_MP, "_mp_error_obj_build", rc);
        return rc == OM_NO_SUCH_WORKSPACE ? MP_NO_WORKSPACE : MP_INSUFFICIENT_RESOURCES;
    }
    store<OM_sint32>(o, MP_PROBLEM, problem);
    // The object owns its parameter: deleting it must not free what the caller holds.
    OM_uint32 pindex = 0;
    // With no parameter given, or a class that lacks the attribute, pslot stays null and the error
    // is built without one.
    void* pslot = pparameter ? hiddenSlot(o, MP_PARAMETER, &pindex, nullptr) : nullptr;
    // A parameter of a given class sits in a slot of one handle, any other
    // in a slot of a whole descriptor.
    const IMP_ATTRIBUTE* pattr = pslot ? _mp_obj_attr(o, pindex) : nullptr;
    if (pattr && mpapi::tableSyntax(pattr) == OM_S_OBJECT) {
        // The copy goes through a local descriptor because the slot has room for one handle only;
        // copying straight into it would write past its end.
        OM_descriptor copy{};
        if (mpapi::syntaxNumber(pparameter->syntax) != OM_S_OBJECT || !pparameter->value.object.object ||
            _mp_any_copy(pparameter, &copy) != OM_SUCCESS) {
            // The parameter is not marked present until its copy has succeeded, so this delete
            // does not meet a half-made value.
            _mp_internal_delete(o, OM_TRUE);
            MPT_RC(LEVEL_MP, "_mp_error_obj_build", OM_WRONG_VALUE_SYNTAX);
            return MP_INSUFFICIENT_RESOURCES;
        }
        *static_cast<OM_object*>(pslot) = copy.value.object.object;
        _mp_attr_set_present(o, pindex, OM_TRUE);
    } else if (pslot) {
        if (_mp_any_copy(pparameter, static_cast<OM_descriptor*>(pslot)) != OM_SUCCESS) {
            _mp_internal_delete(o, OM_TRUE);
            MPT_RC(LEVEL_MP, "_mp_error_obj_build", OM_MEMORY_INSUFFICIENT);
            return MP_INSUFFICIENT_RESOURCES;
        }
        _mp_attr_set_present(o, pindex, OM_TRUE);
    }
    store<OM_sint32>(o, IMP_ERR_SET_ID, setid);
    store<OM_sint32>(o, IMP_ERR_MSG_ID, sc.message(problem));
    // The time of building is kept, so the text tells when the error arose and not when it was
    // rendered.
    store<time_t>(o, IMP_ERR_TIME, time(nullptr));
    MPT_EXIT(LEVEL_MP, "_mp_error_obj_build");
    return mpapi::handleOf(o);
}

OM_uint32 mp_error_message(MP_status peext, OM_uint32 length, unsigned char* pbuf) {
    MPT_ENTRY(LEVEL_MP, "mp_error_message");
    std::string timeText, numberText;
    int set = 5, msg = 0;
    uintptr_t small = reinterpret_cast<uintptr_t>(peext);
    if (small <= 3) {
        // Status 0 gives message 2, "Success", and status 3 gives message 5, the text on
        // insufficient resources.
        msg = static_cast<int>(small) + 2;
    } else {
        IMP_OBJECT* o = _mp_handle_obj(peext);
        OM_boolean instance = OM_FALSE;
        OM_object_identifier errorClass = classId(IMP_D_MP_C_ERROR);
        // Both this test and the class test must pass before any slot is read; their failures have
        // texts of their own in set 5.
        if (!o || _mp_priv_obj_valid(o) != OM_SUCCESS) {
            msg = 6;
        } else if (_mp_internal_instance(_mp_obj_ws(o), o, &errorClass, &instance) != OM_SUCCESS || !instance) {
            msg = 7;
        } else {
            void* problemSlot = hiddenSlot(o, MP_PROBLEM, nullptr, nullptr);
            OM_sint32 problem = problemSlot ? *static_cast<OM_sint32*>(problemSlot) : 0;
            bool paramPresent = false, setPresent = false;
            auto* param = static_cast<OM_descriptor*>(hiddenSlot(o, MP_PARAMETER, nullptr, &paramPresent));
            auto* setSlot = static_cast<OM_sint32*>(hiddenSlot(o, IMP_ERR_SET_ID, nullptr, &setPresent));
            auto* msgSlot = static_cast<OM_sint32*>(hiddenSlot(o, IMP_ERR_MSG_ID, nullptr, nullptr));
            auto* timeSlot = static_cast<time_t*>(hiddenSlot(o, IMP_ERR_TIME, nullptr, nullptr));
            // An object with no stored set and of neither class tested below stays at set 0, which
            // yields the empty text.
            set = 0;
            if (setPresent) {
                set = *setSlot;
                msg = msgSlot ? *msgSlot : 0;
            } else {
                const OM_object_identifier cmis = classId(kCmisServiceError), snmp = classId(kSnmpServiceError);
                if (o->pri.pce && _mp_oid_match(&o->pri.pce->subclass, &cmis)) set = 3;
                else if (o->pri.pce && _mp_oid_match(&o->pri.pce->subclass, &snmp)) set = 4;
                if (set) {
                    msg = kSetClasses[set - 1].message(problem);
                    // Rendering writes to the object here: the derived numbers are kept, and the
                    // next call finds the set present.
                    store<OM_sint32>(o, IMP_ERR_SET_ID, set);
                    store<OM_sint32>(o, IMP_ERR_MSG_ID, msg);
                }
            }
            if (timeSlot) {
                struct tm tmv;
                char buf[100];
                // When strftime returns 0 the contents of buf are undefined, so the time is left
                // empty.
                if (localtime_r(timeSlot, &tmv) && strftime(buf, sizeof buf, "%c", &tmv) > 0) timeText = buf;
            }
            char num[32];
            // Set 1 shows its integer parameter and set 5 the problem itself; for other sets the
            // number marker becomes nothing. The width of 7 pads 42 with five blanks.
            if (set == 1 && param && paramPresent && mpapi::syntaxNumber(param->syntax) == OM_S_INTEGER) {
                snprintf(num, sizeof num, "%7d", static_cast<int>(param->value.integer));
                numberText = num;
            } else if (set == 5) {
                snprintf(num, sizeof num, "%7d", static_cast<int>(problem));
                numberText = num;
            }
        }
    }
    // A set and message with neither a catalogue text nor a built-in one: the empty text.
    const char* dflt = defaultText(set, msg);
    const char* text = dflt;
    // A message beyond the built-in table can still have a catalogue text, so the catalogue is
    // asked even when dflt is null.
    if (set >= 1 && msg >= 1) text = _xmpMsg(set, msg, dflt ? dflt : "");
    if (!text) text = "";
    // The markers are counted along with what replaces them, so this usually exceeds the need:
    // "%1$s BAD_CLASS" with a time of 24 characters gives 14 + 24 + 1 = 39, while 35 octets are
    // used.
    OM_uint32 size = static_cast<OM_uint32>(strlen(text) + numberText.size() + timeText.size() + 1);
    // A null buffer or a zero length only asks for the size, and this test also keeps copyCut from
    // a length of zero.
    if (pbuf && length) {
        auto* work = static_cast<char*>(_mp_malloc(size, OM_FALSE));
        if (work) {
            size_t n = substitute(text, timeText, numberText, work, size);
            copyCut(work, n, length, pbuf);
            _mp_free(work);
        } else {
            copyCut(insufficient_resources_msg, sizeof insufficient_resources_msg - 1, length, pbuf);
        }
    }
    MPT_EXIT(LEVEL_MP, "mp_error_message");
    return size;
}

}  // extern "C"
