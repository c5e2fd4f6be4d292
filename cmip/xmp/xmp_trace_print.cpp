// Trace value printers and the name tables of the OM and XMP codes: a code
// is always shown by its symbolic name, one without a name by a fixed text
// with the number. Nothing here allocates: prefixes are built in a fixed
// buffer, clamped to its size.
#include "xmp_trace_print.h"

#include "xmp_tables.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

using Prefix = mpapi::TracePrefix;

// The temporary Prefix lives until the end of the full expression, so its text stays valid for the
// whole fprintf call. The printers below report a null argument through this function and then
// return, which keeps the trace running.
void nullLine(FILE* f, OM_uint32 column) { std::fprintf(f, "%sERROR a NULL pointer was passed\n", Prefix(column).c_str()); }

// Indexed directly by the return code, so position is meaning: OM_SUCCESS is 0, OM_NO_SUCH_CLASS
// is 6 and OM_WRONG_VALUE_TYPE, the last, is 30. A name inserted in the middle would shift the
// names of the codes behind it.
const char* const kOmReturn[] = {
    "OM_SUCCESS",           "OM_ENCODING_INVALID",     "OM_FUNCTION_DECLINED",   "OM_FUNCTION_INTERRUPTED",
    "OM_MEMORY_INSUFFICIENT", "OM_NETWORK_ERROR",      "OM_NO_SUCH_CLASS",       "OM_NO_SUCH_EXCLUSION",
    "OM_NO_SUCH_MODIFICATION", "OM_NO_SUCH_OBJECT",    "OM_NO_SUCH_RULES",       "OM_NO_SUCH_SYNTAX",
    "OM_NO_SUCH_TYPE",      "OM_NO_SUCH_WORKSPACE",    "OM_NOT_AN_ENCODING",     "OM_NOT_CONCRETE",
    "OM_NOT_PRESENT",       "OM_NOT_PRIVATE",          "OM_NOT_THE_SERVICES",    "OM_PERMANENT_ERROR",
    "OM_POINTER_INVALID",   "OM_SYSTEM_ERROR",         "OM_TEMPORARY_ERROR",     "OM_TOO_MANY_VALUES",
    "OM_VALUES_NOT_ADJACENT", "OM_WRONG_VALUE_LENGTH", "OM_WRONG_VALUE_MAKEUP",  "OM_WRONG_VALUE_NUMBER",
    "OM_WRONG_VALUE_POSITION", "OM_WRONG_VALUE_SYNTAX", "OM_WRONG_VALUE_TYPE"};

// Serves two kinds of table. In kSyntaxes the code is compared for equality; in the mask, flag,
// role and exclusion tables it is a bit that is tested with a bitwise and, so several entries can
// match one value.
struct Named {
    OM_uint32 code;
    const char* name;
};

// Kept as pairs and searched, because the codes have gaps: nothing is named from 11 to 17, at 28,
// or between 29 and 120.
const Named kSyntaxes[] = {{0, "OM_S_NO_MORE_SYNTAXES"},
                           {1, "OM_S_BOOLEAN"},
                           {2, "OM_S_INTEGER"},
                           {3, "OM_S_BIT_STRING"},
                           {4, "OM_S_OCTET_STRING"},
                           {5, "OM_S_NULL"},
                           {6, "OM_S_OBJECT_IDENTIFIER_STRING"},
                           {7, "OM_S_OBJECT_DESCRIPTOR_STRING"},
                           {8, "OM_S_ENCODING_STRING"},
                           {9, "OM_S_REAL"},
                           {10, "OM_S_ENUMERATION"},
                           {18, "OM_S_NUMERIC_STRING"},
                           {19, "OM_S_PRINTABLE_STRING"},
                           {20, "OM_S_TELETEX_STRING"},
                           {21, "OM_S_VIDEOTEX_STRING"},
                           {22, "OM_S_IA5_STRING"},
                           {23, "OM_S_UTC_TIME_STRING"},
                           {24, "OM_S_GENERALISED_TIME_STRING"},
                           {25, "OM_S_GRAPHIC_STRING"},
                           {26, "OM_S_VISIBLE_STRING"},
                           {27, "OM_S_GENERAL_STRING"},
                           {29, "OM_S_UNLIMITED_INTEGER"},
                           {120, "IMP_S_TIME_T"},
                           {121, "IMP_S_PLL_HEAD"},
                           {127, "OM_S_OBJECT"}};

// Attribute types come in runs of consecutive codes.
const char* const kTypesOm[] = {"OM_NO_MORE_TYPES",        "OM_ARBITRARY_ENCODING", "OM_ASN1_ENCODING",
                                "OM_CLASS",                "OM_DATA_VALUE_DESCRIPTOR", "OM_DIRECT_REFERENCE",
                                "OM_INDIRECT_REFERENCE",   "OM_OBJECT_CLASS",       "OM_OBJECT_ENCODING",
                                "OM_OCTET_ALIGNED_ENCODING", "OM_PRIVATE_OBJECT",   "OM_RULES"};
// These names cover codes 33 to 41, so SET_ID is 33 and PIND_QHEAD is 41.
const char* const kTypesOwn[] = {"SET_ID",     "MSG_ID",     "ERR_TIME",   "CHARACTERISTICS", "MY_NAME",
                                 "BIND_ID",    "TERMINATED", "PCON_QHEAD", "PIND_QHEAD"};
// Covers 1001 to 1043 by position alone; MP_MODE, at index 20, is 1021. An entry can be appended
// freely, but one added or removed further up renames the codes after it.
const char* const kTypes1001[] = {
    "MP_ACCESS_CONTROL",  "MP_AE_INVOCATION",     "MP_AE_QUALIFIER_FORM1", "MP_AE_QUALIFIER_FORM2",
    "MP_AP_INVOCATION",   "MP_AP_TITLE_FORM1",    "MP_AP_TITLE_FORM2",     "MP_ASYNCHRONOUS",
    "MP_AVAS",            "MP_COMMUNITY",         "MP_CRITICAL",           "MP_ENTITY",
    "MP_EXTENSIONS",      "MP_EXTERNAL_AC",       "MP_FILE_DESCRIPTOR",    "MP_FUNCTIONAL_UNITS",
    "MP_IDENTIFIER",      "MP_IP_ADDRESS",        "MP_ITEM_PARAMETERS",    "MP_KERBEROS_TICKET",
    "MP_MODE",            "MP_NAME_STRING",       "MP_NAMING_ATTRIBUTE_ID", "MP_NAMING_ATTRIBUTE_VALUE",
    "MP_N_ADDRESSES",     "MP_OBJECT_NAME",       "MP_PARAMETER",          "MP_PASSWORD",
    "MP_PRIORITY",        "MP_PROBLEM",           "MP_P_SELECTOR",         "MP_RDNS",
    "MP_REQUESTOR_ADDRESS", "MP_REQUESTOR_TITLE", "MP_RESPONDER_ADDRESS",  "MP_RESPONDER_TITLE",
    "MP_ROLE",            "MP_SIZE_LIMIT",        "MP_STRING",             "MP_S_SELECTOR",
    "MP_TIME_LIMIT",      "MP_T_SELECTOR",        "MP_USER"};
// Covers 2001 to 2080. MP_GLOBAL_FORM at index 48 is 2049 and MP_LOCAL_FORM at index 55 is 2056,
// the two values that _mp_debug_defined_by_dump compares with as plain numbers, so the order here
// and those numbers have to agree.
const char* const kTypes2001[] = {
    "MP_ACTION_ARGUMENT",  "MP_ACTION_ERROR",      "MP_ACTION_ERROR_INFO",   "MP_ACTION_ID",
    "MP_ACTION_INFO",      "MP_ACTION_INFO_ARG",   "MP_ACTION_REPLY",        "MP_ACTION_REPLY_INFO",
    "MP_ACTION_RESULT",    "MP_ACTION_TYPE",       "MP_ACTION_VALUE",        "MP_AND",
    "MP_ANY_STRING",       "MP_ARGUMENT_VALUE",    "MP_ATTRIBUTE",           "MP_ATTRIBUTE_ERROR",
    "MP_ATTRIBUTE_ID",     "MP_ATTRIBUTE_IDS",     "MP_ATTRIBUTE_ID_ERROR",  "MP_ATTRIBUTE_ID_LIST",
    "MP_ATTRIBUTE_LIST",   "MP_ATTRIBUTE_VALUE",   "MP_BASE_MANAGED_OBJECT_CLASS", "MP_BASE_MANAGED_OBJECT_INSTANCE",
    "MP_BASE_TO_NTH_LEVEL", "MP_CREATE_OBJECT_INSTANCE", "MP_CURRENT_TIME",  "MP_DELETE_ERROR",
    "MP_DELETE_ERROR_INFO", "MP_DELETE_RESULT",    "MP_DISTINGUISHED_NAME",  "MP_EQUALITY",
    "MP_ERROR_ID",         "MP_ERROR_INFO",        "MP_ERROR_STATUS",        "MP_EVENT_ID",
    "MP_EVENT_INFO",       "MP_EVENT_REPLY",       "MP_EVENT_REPLY_INFO",    "MP_EVENT_TIME",
    "MP_EVENT_TYPE",       "MP_EVENT_VALUE",       "MP_FILTER",              "MP_FINAL_STRING",
    "MP_GET_INFO_LIST",    "MP_GET_INVOKE_ID",     "MP_GET_LIST_ERROR",      "MP_GET_RESULT",
    "MP_GLOBAL_FORM",      "MP_GREATER_OR_EQUAL",  "MP_INDIVIDUAL_LEVELS",   "MP_INITIAL_STRING",
    "MP_ITEM",             "MP_LESS_OR_EQUAL",     "MP_LOCAL_DN",            "MP_LOCAL_FORM",
    "MP_MANAGED_OBJECT_CLASS", "MP_MANAGED_OBJECT_INSTANCE", "MP_MODIFICATION_LIST", "MP_MODIFY_OPERATOR",
    "MP_NAMED_NUMBERS",    "MP_NON_NULL_SET_INTERSECTION", "MP_NON_SPECIFIC_FORM", "MP_NOT",
    "MP_OR",               "MP_PRESENT",           "MP_PROCESSING_FAILURE",  "MP_REFERENCE_OBJECT_INSTANCE",
    "MP_REPLIES",          "MP_SCOPE",             "MP_SET_INFO_LIST",       "MP_SET_LIST_ERROR",
    "MP_SET_OF_ATTRIBUTE_ID", "MP_SET_RESULT",     "MP_SPECIFIC_ERROR_INFO", "MP_SUBSET_OF",
    "MP_SUBSTRINGS",       "MP_SUPERIOR_OBJECT_INSTANCE", "MP_SUPERSET_OF",  "MP_SYNCHRONIZATION"};
// Covers 3001 to 3022, from MP_ADDRESS to MP_VAR_ID_LIST.
const char* const kTypes3001[] = {"MP_ADDRESS",     "MP_AGENT_ADDR",  "MP_APPLICATION_WIDE", "MP_ARBITRARY",
                                  "MP_COUNTER",     "MP_EMPTY",       "MP_ENTERPRISE",       "MP_ERROR_INDEX",
                                  "MP_GAUGE",       "MP_GENERIC_TRAP", "MP_NAME",            "MP_NUMBER",
                                  "MP_OBJECT",      "MP_RESPONDER_ID_ADDRESS", "MP_SEQUENCE_OF", "MP_SIMPLE",
                                  "MP_SPECIFIC_TRAP", "MP_TICKS",     "MP_TIME_STAMP",       "MP_VALUE",
                                  "MP_VAR_BIND_LIST", "MP_VAR_ID_LIST"};

// One run covers the half-open range from first up to, but not including, first + count, and
// names[0] belongs to the code first.
struct TypeRun {
    OM_uint32 first;
    const char* const* names;
    OM_uint32 count;
};

// Takes the count from the array itself, so a run grows with its table. The second argument must
// be a true array: with a pointer the sizeof division would give a wrong count.
#define RUN(first, table) {first, table, sizeof(table) / sizeof(table[0])}
// The ranges do not overlap, so the order of the runs does not affect which name is found. A table
// that grows must stay below the first code of the next run; kTypesOm, for instance, ends at 11
// and the next run starts at 33.
const TypeRun kTypeRuns[] = {RUN(0, kTypesOm), RUN(33, kTypesOwn), RUN(1001, kTypes1001), RUN(2001, kTypes2001),
                             RUN(3001, kTypes3001)};
#undef RUN

// Public-mask lines in the order they are printed: read shares get's bit,
// write put's.
const Named kMaskLines[] = {{0x1, "OM_COPY"},      {0x2, "OM_COPY_VALUE"}, {0x4, "OM_CREATE"},
                            {0x8, "OM_DECODE"},    {0x10, "OM_DELETE"},    {0x20, "OM_ENCODE"},
                            {0x40, "OM_GET"},      {0x80, "OM_INSTANCE"},  {0x100, "OM_PUT"},
                            {0x40, "OM_READ"},     {0x400, "OM_REMOVE"},   {0x100, "OM_WRITE"},
                            {0x80000000u, "ERROR CLASS"}};

}  // namespace

extern "C" {

// Returns nullptr for a code past the table, 31 or higher, so a caller has to test the result
// before printing it, as _mp_debug_om_error_dump does. The code is unsigned, which makes the upper
// bound the only check needed.
const char* _mp_debug_om_return_name(OM_uint32 code) {
    return code < sizeof kOmReturn / sizeof kOmReturn[0] ? kOmReturn[code] : nullptr;
}

const char* _mp_debug_syntax_name(OM_uint32 syntax) {
    // The low ten bits hold the syntax code and the bits above them hold flags, which would
    // otherwise defeat the comparison. For example 0x4016 is reduced to 0x16, which is 22, and
    // yields OM_S_IA5_STRING although OM_S_NO_VALUE is set.
    OM_uint32 code = syntax & 0x3FFu;
    for (const Named& n : kSyntaxes)
        if (n.code == code) return n.name;
    // Reached for the gaps in the table, such as 11 or 28; _mp_debug_print_syntax then prints the
    // number instead.
    return nullptr;
}

const char* _mp_debug_type_name(OM_uint32 type) {
    // Only the low 16 bits take part in the lookup, and _mp_debug_print_type applies the same mask
    // to the number it prints for an unnamed type.
    OM_uint32 t = type & 0xFFFFu;
    // The lower bound is tested first, so the subtraction cannot wrap. Type 2049 fails the runs at
    // 0, 33 and 1001, then fits the run at 2001 and gives names[48], MP_GLOBAL_FORM.
    for (const TypeRun& r : kTypeRuns)
        if (t >= r.first && t < r.first + r.count) return r.names[t - r.first];
    // A code between two runs, such as 50, has no name.
    return nullptr;
}

// Completes a line whose label the caller has already written, hence no column. Format 1 is
// hexadecimal, 2 octal and 3 unsigned decimal, so 26 is shown as 0x0000001A, 32 or 26. Another
// format writes nothing, not even the newline.
void _mp_debug_int_dump(FILE* f, OM_uint32 value, OM_uint32 format) {
    switch (format) {
        case 1: std::fprintf(f, "0x%08X\n", value); break;
        case 2: std::fprintf(f, "%0o\n", value); break;
        case 3: std::fprintf(f, "%0u\n", value); break;
        default: break;
    }
}

// Any nonzero value counts as true, not just 1.
void _mp_debug_boolean_dump(FILE* f, OM_uint32 value) { std::fputs(value ? "TRUE\n" : "FALSE\n", f); }

// Takes the value by pointer, so it can be handed a null; the message then goes out at column 0,
// because the caller's label already stands on the line.
void _mp_debug_real_dump(FILE* f, const double* pvalue) {
    if (pvalue == nullptr) {
        nullLine(f, 0);
        return;
    }
    // Six digits follow the point, so 1.5 is written as 1.500000e+00.
    std::fprintf(f, "%.6e\n", *pvalue);
}

// Writes the octets of the value in hexadecimal, in storage order, onto the line the caller has
// begun. A string without elements counts as length 0 and leaves just the newline.
void _mp_debug_unlimited_int_dump(FILE* f, const OM_string* pvalue) {
    if (pvalue == nullptr) {
        nullLine(f, 0);
        return;
    }
    // An unspecified length counts up to the first zero octet, which is
    // where the value's own terminator lies; no octet past it is read.
    OM_uint32 n = pvalue->elements ? _mp_om_str_len(pvalue) : 0;
    // Reading the octets as unsigned keeps 0xFF from being sign-extended to FFFFFFFF when it is
    // passed to fprintf.
    const unsigned char* p = static_cast<const unsigned char*>(pvalue->elements);
    for (OM_uint32 i = 0; i < n; ++i) std::fprintf(f, "%X", p[i]);
    std::fputc('\n', f);
}

// The unnamed third parameter is ignored, so it does not limit the output; str must end with a
// zero character.
void _mp_debug_string_dump(FILE* f, const char* str, OM_uint32, OM_uint32 column) {
    if (str == nullptr) {
        nullLine(f, column);
        return;
    }
    // The brackets make an empty string visible as [] and show leading or trailing blanks.
    std::fprintf(f, "%s[%s]\n", Prefix(column).c_str(), str);
}

// Here depth is the number of octets to print, not a nesting level. The caller must guarantee that
// buf has that many readable octets, because nothing in this function can check it.
void _mp_debug_addr_dump(FILE* f, const void* buf, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    if (buf == nullptr) {
        nullLine(f, column);
        return;
    }
    std::fprintf(f, "%saddress  : 0x%8.8lX", prefix.c_str(), static_cast<unsigned long>(reinterpret_cast<uintptr_t>(buf)));
    const unsigned char* p = static_cast<const unsigned char*>(buf);
    for (OM_uint32 i = 0; i < depth; ++i) {
        // A new row starts before octets 0, 8, 16 and so on, so ten octets give a row of eight and
        // a row of two. The row break comes before the octet, which is why the address line above
        // is left open.
        if (i % 8 == 0) std::fprintf(f, "\n  %s", prefix.c_str());
        std::fprintf(f, "0x%02X ", p[i]);
    }
    // Closes the last row, or the address line itself when depth is 0.
    std::fputc('\n', f);
}

// Prints the length, the text in brackets and then the raw octets through _mp_debug_addr_dump. The
// count settled in the first step governs both later ones.
void _mp_debug_om_string_dump(FILE* f, const OM_string* str, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    if (str == nullptr) {
        nullLine(f, column);
        return;
    }
    OM_uint32 count;
    std::fprintf(f, "%slength   : ", prefix.c_str());
    // A stated length is used as it is, so zero octets inside the value are shown too. Only an
    // unspecified length has to be measured, and that needs elements to measure.
    if (str->length != OM_LENGTH_UNSPECIFIED) {
        std::fprintf(f, "%d\n", static_cast<int>(str->length));
        count = str->length;
    } else if (str->elements != nullptr) {
        count = _mp_om_str_len(str);
        std::fprintf(f, "%d \n", static_cast<int>(count));
    } else {
        std::fputs("OM_LENGTH_UNSPECIFIED\n", f);
        count = 0;
    }
    // Tested after the length line, so a string with a stated length but no elements still shows
    // that length before stopping here.
    if (str->elements == nullptr) {
        std::fprintf(f, "%selements : OM_ELEMENTS_UNSPECIFIED\n", prefix.c_str());
        return;
    }
    // Depth works as a switch and not as a limit: zero leaves empty brackets and a bare address
    // line, and any other value prints the full count. _mp_debug_mva_dump passes 0 to keep its
    // list short.
    if (depth == 0) count = 0;
    const unsigned char* p = static_cast<const unsigned char*>(str->elements);
    std::fprintf(f, "%s  [", prefix.c_str());
    // Each octet yields exactly one character, so 41 00 42 becomes [A.B] and positions match the
    // hexadecimal rows below. isprint requires a value in the range of unsigned char, which the
    // type of p ensures.
    for (OM_uint32 i = 0; i < count; ++i) std::fputc(std::isprint(p[i]) ? p[i] : '.', f);
    std::fputs("]\n", f);
    _mp_debug_addr_dump(f, str->elements, count, column);
}

// Depth is the number of array entries, which the caller must know; with 0 nothing is printed.
void _mp_debug_dec_array_dump(FILE* f, const OM_uint32* intarray, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    if (intarray == nullptr) {
        nullLine(f, column);
        return;
    }
    for (OM_uint32 i = 0; i < depth; ++i) std::fprintf(f, "%s[%02u] %u\n", prefix.c_str(), i, intarray[i]);
}

// Hands over to the library's own decoder. _mp_debug_print_oid does not use it, since this
// interface takes no end pointer and that printer has to stop at the stated length.
const unsigned char* _mp_debug_oid_decode(const unsigned char* ptr, OM_uint32* pvalue) {
    return _mp_oid_decode(ptr, pvalue);
}

// Writes the identifier in dotted form. Octets 2A 86 48 decode to 42 and then to 6 * 128 + 72 =
// 840, and the split of the first subidentifier turns this into 1.2.840.
void _mp_debug_print_oid(FILE* f, const OM_string* pobj_id, OM_uint32 column) {
    Prefix prefix(column);
    // Missing elements are reported like a missing string, whereas elements of length 0 get the
    // separate NULL line below.
    if (pobj_id == nullptr || pobj_id->elements == nullptr) {
        nullLine(f, column);
        return;
    }
    OM_uint32 n = _mp_om_str_len(pobj_id);
    if (n == 0) {
        std::fprintf(f, "%sNULL\n", prefix.c_str());
        return;
    }
    const unsigned char* p = static_cast<const unsigned char*>(pobj_id->elements);
    const unsigned char* end = p + n;
    // A subidentifier is decoded only while its octets lie within the
    // length: an unterminated last one ends the line.
    auto next = [&](OM_uint32* v) {
        OM_uint32 value = 0;
        // Each octet adds seven bits, and a set high bit means another octet follows. The captured
        // p moves on with every call, so successive calls return successive subidentifiers.
        while (p < end) {
            unsigned char octet = *p++;
            value = (value << 7) | (octet & 0x7Fu);
            if (octet < 0x80) {
                *v = value;
                return true;
            }
        }
        // The octets ran out before one with a clear high bit was met. The output variable is left
        // untouched and the incomplete value is not printed.
        return false;
    };
    OM_uint32 v = 0;
    if (next(&v)) {
        // The first subidentifier packs two arcs as 40 * first + second. Only arc 2 may have a
        // second arc of 40 or more, so 80 and above all belong to it: 5 gives 0.5, 42 gives 1.2
        // and 120 gives 2.40.
        if (v < 40)
            std::fprintf(f, "%s0.%u", prefix.c_str(), v);
        else if (v < 80)
            std::fprintf(f, "%s1.%u", prefix.c_str(), v - 40);
        else
            std::fprintf(f, "%s2.%u", prefix.c_str(), v - 80);
        while (next(&v)) std::fprintf(f, ".%u", v);
    } else {
        // Not even the first subidentifier was complete, so the line holds the prefix alone.
        std::fputs(prefix.c_str(), f);
    }
    std::fputc('\n', f);
}

// A nonzero formatted selects the dotted form, zero the raw octets. The unnamed third parameter is
// ignored, so the depth a caller passes does not shorten the output.
void _mp_debug_oid_dump(FILE* f, const OM_object_identifier* poi, OM_uint32, OM_uint32 formatted, OM_uint32 column) {
    if (poi == nullptr) {
        nullLine(f, column);
        return;
    }
    // The length is measured only when elements exist. Without them both branches end in the null
    // message, one from _mp_debug_print_oid and the other from _mp_debug_addr_dump.
    if (formatted)
        _mp_debug_print_oid(f, poi, column);
    else
        _mp_debug_addr_dump(f, poi->elements, poi->elements ? _mp_om_str_len(poi) : 0, column);
}

void _mp_debug_print_type(FILE* f, OM_uint32 type, OM_uint32 column) {
    const char* name = _mp_debug_type_name(type);
    if (name)
        std::fprintf(f, "%s%s\n", Prefix(column).c_str(), name);
    else
        std::fprintf(f, "%sunknown type [%d]\n", Prefix(column).c_str(), static_cast<int>(type & 0xFFFFu));
}

// The list ends with type 0, and the unnamed third parameter puts no bound on it, so an array
// without that end mark would be read past its end. A null list is not an error here: it prints
// OM_NO_MORE_TYPES, just as an empty list does.
void _mp_debug_typelist_dump(FILE* f, const OM_type* ptypes, OM_uint32, OM_uint32 column) {
    if (ptypes == nullptr) {
        _mp_debug_print_type(f, 0, column);
        return;
    }
    // The test follows the print so that the end mark is shown as well: a list of 1021 and 0 gives
    // MP_MODE and OM_NO_MORE_TYPES.
    for (;; ++ptypes) {
        _mp_debug_print_type(f, *ptypes, column);
        if (*ptypes == 0) break;
    }
}

void _mp_debug_om_error_dump(FILE* f, OM_uint32 error_num) {
    const char* name = _mp_debug_om_return_name(error_num);
    if (name)
        std::fprintf(f, "%s\n", name);
    else
        std::fprintf(f, "UNKNOWN OM RETURN CODE [%d]\n", static_cast<int>(error_num));
}

void _mp_debug_print_syntax(FILE* f, OM_uint32 syntax, OM_uint32 column) {
    const char* name = _mp_debug_syntax_name(syntax);
    if (name)
        std::fprintf(f, "%s%s\n", Prefix(column).c_str(), name);
    else
        std::fprintf(f, "%ssyntax unknown [%d]\n", Prefix(column).c_str(), static_cast<int>(syntax & 0x3FFu));
}

// Prints one line for each flag set, from the highest bit down, so 0x9004 gives OM_S_LONG_STRING
// and OM_S_SERVICE_GENERATED. The syntax code in the low ten bits is left to
// _mp_debug_print_syntax.
void _mp_debug_print_syntax_flags(FILE* f, OM_uint32 syntax, OM_uint32 column) {
    static const Named flags[] = {{0x8000, "OM_S_LONG_STRING"},
                                  {0x4000, "OM_S_NO_VALUE"},
                                  {0x2000, "OM_S_LOCAL_STRING"},
                                  {0x1000, "OM_S_SERVICE_GENERATED"},
                                  {0x0800, "OM_S_PRIVATE"}};
    if ((syntax & 0xFC00u) == 0) return;
    Prefix prefix(column);
    for (const Named& n : flags)
        if (syntax & n.code) std::fprintf(f, "%s%s\n", prefix.c_str(), n.name);
}

void _mp_debug_modification_dump(FILE* f, OM_uint32 mod, OM_uint32 column) {
    static const char* const names[] = {"OM_INSERT_AT_BEGINNING", "OM_INSERT_AT_CERTAIN_POINT", "OM_INSERT_AT_END",
                                        "OM_REPLACE_ALL", "OM_REPLACE_CERTAIN_VALUES"};
    // Modification codes start at 1, so the index is one lower: 4 selects OM_REPLACE_ALL. Zero
    // takes the unknown branch, which also keeps mod - 1 from wrapping.
    if (mod >= 1 && mod <= 5)
        std::fprintf(f, "%s%s\n", Prefix(column).c_str(), names[mod - 1]);
    else
        std::fprintf(f, "%sunknown modification [%d]\n", Prefix(column).c_str(), static_cast<int>(mod));
}

// Roles are bits and can be combined: 5 prints MP_T_MANAGING and MP_T_PERFORMING. Zero prints
// nothing, and bits without a name are passed over.
void _mp_debug_role_dump(FILE* f, OM_uint32 role, OM_uint32 column) {
    static const Named roles[] = {
        {1, "MP_T_MANAGING"}, {2, "MP_T_MONITORING"}, {4, "MP_T_PERFORMING"}, {8, "MP_T_REPORTING"}};
    Prefix prefix(column);
    for (const Named& n : roles)
        if (role & n.code) std::fprintf(f, "%s%s\n", prefix.c_str(), n.name);
}

void _mp_debug_exclusions_dump(FILE* f, OM_uint32 exclusions, OM_uint32 column) {
    // The third name is spelt as the trace has always written it.
    static const Named names[] = {{1, "OM_EXCLUDE_ALL_BUT_THESE_TYPES"},
                                  {2, "OM_EXCLUDE_ALL_BUT_THESE_VALUES"},
                                  {4, "OM_EXCLUDE_MULITPLES"},
                                  {8, "OM_EXCLUDE_SUBOBJECTS"},
                                  {16, "OM_EXCLUDE_VALUES"},
                                  {32, "OM_EXCLUDE_DESCRIPTORS"}};
    Prefix prefix(column);
    // Zero has no bit for the loop to find, so it needs a line of its own.
    if (exclusions == 0) {
        std::fprintf(f, "%s OM_NO_EXCLUSIONS\n", prefix.c_str());
        return;
    }
    // Exclusions combine, so 20, which is 4 + 16, prints two lines.
    for (const Named& n : names)
        if (exclusions & n.code) std::fprintf(f, "%s %s\n", prefix.c_str(), n.name);
}

// The mode is a plain number and not a set of bits, so 3 is reported as unknown and not as both
// modes.
void _mp_debug_mode_dump(FILE* f, OM_uint32 mode, OM_uint32, OM_uint32 column) {
    Prefix prefix(column);
    if (mode == 1)
        std::fprintf(f, "%sMP_T_CONFIRMED\n", prefix.c_str());
    else if (mode == 2)
        std::fprintf(f, "%sMP_T_NON_CONFIRMED\n", prefix.c_str());
    else
        std::fprintf(f, "%sunknown mode %d\n", prefix.c_str(), static_cast<int>(mode));
}

void _mp_debug_priority_dump(FILE* f, OM_uint32 priority, OM_uint32, OM_uint32 column) {
    static const char* const names[] = {"MP_T_HIGH", "MP_T_LOW", "MP_T_MEDIUM"};
    Prefix prefix(column);
    // The names follow the code and not the urgency: 1 is high, 2 is low and 3 is medium.
    if (priority >= 1 && priority <= 3)
        std::fprintf(f, "%s%s\n", prefix.c_str(), names[priority - 1]);
    else
        std::fprintf(f, "%sunknown priority %d\n", prefix.c_str(), static_cast<int>(priority));
}

void _mp_debug_util_ret_dump(FILE* f, OM_uint32 ret) {
    static const char* const names[] = {"UTIL_E_SUCCESS", "UTIL_E_NO_MORE_CLASSES", "UTIL_E_PACKAGE_NOT_SUPPORTED"};
    std::fprintf(f, "%s\n", ret <= 2 ? names[ret] : "UNKNOWN VALUE");
}

// The argument is pointer-sized because it carries either a small status code or the address of an
// object. Values 0 to 3 are named, and anything larger is written in hexadecimal.
void _mp_debug_mp_status_dump(FILE* f, uintptr_t pobject, OM_uint32, OM_uint32 column) {
    static const char* const names[] = {"MP_SUCCESS", "MP_NO_WORKSPACE", "MP_INVALID_SESSION",
                                        "MP_INSUFFICIENT_RESOURCES"};
    Prefix prefix(column);
    if (pobject <= 3)
        std::fprintf(f, "%s%s\n", prefix.c_str(), names[pobject]);
    else
        std::fprintf(f, "%s0x%08lX\n", prefix.c_str(), static_cast<unsigned long>(pobject));
}

// One bit can give two lines, since OM_READ shares 0x40 with OM_GET and OM_WRITE shares 0x100 with
// OM_PUT. Mask 0x140 therefore prints OM_GET, OM_PUT, OM_READ and OM_WRITE, in table order.
void _mp_debug_public_mask_dump(FILE* f, OM_uint32 mask, OM_uint32 column) {
    Prefix prefix(column);
    for (const Named& n : kMaskLines)
        if (mask & n.code) std::fprintf(f, "%s: %s\n", prefix.c_str(), n.name);
}

}  // extern "C"
