// The trace's value printers and name tables: every name table's edges, the
// string, byte, array and identifier printers, and the NULL line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>

#include "trace_capture.h"
#include "xmp_trace_print.h"
#include "xom.h"

namespace {

// Runs the trace's value printers against a captured stream and compares the text with exact
// expected strings. Two tables hold the cases as a label, a closure that calls a printer, and the
// wanted text; nothing prints until the loop below a table hands the closure to this capturing
// helper. The first table covers names and flag bits, whose text is the same in each run. The
// second covers printers that show pointers, so its output also goes through noAddresses before
// the comparison. The last test checks how far an oversized indentation is cut.
std::string printed(const std::function<void(FILE*)>& print) { return xmpu::captured(print); }

// Addresses vary from run to run.
std::string noAddresses(const std::string& s) { return std::regex_replace(s, std::regex("0x[0-9A-F]{8,16}"), "0xADDR"); }

// The numeric cases sit at the borders of the tables: 11 is the last type of its run and 12 is
// unknown, 1043 is named and 1044 is not, 2080 and 2081 likewise. Adding a name past such a border
// means moving the matching pair of cases.
TEST(TracePrinters, NameTables) {
    // The closures capture nothing here, so the rows stay independent of one another and can be
    // reordered freely. The label reaches the failure message, as the loop has no other way to
    // tell which row failed.
    struct Case {
        const char* what;
        std::function<void(FILE*)> print;
        const char* want;
    };
    // Bit values are split before they are named. 0x8806 is 0x8000 + 0x0800 + 6: the syntax
    // printer names the 6 and the flags printer writes one line for each of the two high bits.
    // Role 5 is 4 + 1 and gives two lines. A value of 0 differs by printer: no line for roles, but
    // OM_NO_EXCLUSIONS for exclusions. In the public mask one bit can stand for several names, so
    // the two bits of 0x140 give four lines.
    const Case cases[] = {
        {"return code 0", [](FILE* f) { _mp_debug_om_error_dump(f, 0); }, "OM_SUCCESS\n"},
        {"return code 30", [](FILE* f) { _mp_debug_om_error_dump(f, 30); }, "OM_WRONG_VALUE_TYPE\n"},
        {"return code 31", [](FILE* f) { _mp_debug_om_error_dump(f, 31); }, "UNKNOWN OM RETURN CODE [31]\n"},
        {"syntax 0x8806", [](FILE* f) { _mp_debug_print_syntax(f, 0x8806, 2); }, "  OM_S_OBJECT_IDENTIFIER_STRING\n"},
        {"syntax flags of 0x8806", [](FILE* f) { _mp_debug_print_syntax_flags(f, 0x8806, 2); },
         "  OM_S_LONG_STRING\n  OM_S_PRIVATE\n"},
        {"every syntax flag", [](FILE* f) { _mp_debug_print_syntax_flags(f, 0xFC00, 0); },
         "OM_S_LONG_STRING\nOM_S_NO_VALUE\nOM_S_LOCAL_STRING\nOM_S_SERVICE_GENERATED\nOM_S_PRIVATE\n"},
        {"syntax 0x0400 has no flag line", [](FILE* f) { _mp_debug_print_syntax_flags(f, 0x0400, 0); }, ""},
        {"syntax 120", [](FILE* f) { _mp_debug_print_syntax(f, 120, 0); }, "IMP_S_TIME_T\n"},
        {"syntax 28", [](FILE* f) { _mp_debug_print_syntax(f, 28, 0); }, "syntax unknown [28]\n"},
        {"syntax 0x047F", [](FILE* f) { _mp_debug_print_syntax(f, 0x047F, 0); }, "OM_S_OBJECT\n"},
        {"type 0", [](FILE* f) { _mp_debug_print_type(f, 0, 1); }, " OM_NO_MORE_TYPES\n"},
        {"type 11", [](FILE* f) { _mp_debug_print_type(f, 11, 0); }, "OM_RULES\n"},
        {"type 12", [](FILE* f) { _mp_debug_print_type(f, 12, 0); }, "unknown type [12]\n"},
        {"type 33", [](FILE* f) { _mp_debug_print_type(f, 33, 0); }, "SET_ID\n"},
        {"type 41", [](FILE* f) { _mp_debug_print_type(f, 41, 0); }, "PIND_QHEAD\n"},
        {"type 42", [](FILE* f) { _mp_debug_print_type(f, 42, 0); }, "unknown type [42]\n"},
        {"type 1000", [](FILE* f) { _mp_debug_print_type(f, 1000, 0); }, "unknown type [1000]\n"},
        {"type 1001", [](FILE* f) { _mp_debug_print_type(f, 1001, 0); }, "MP_ACCESS_CONTROL\n"},
        {"type 1020", [](FILE* f) { _mp_debug_print_type(f, 1020, 0); }, "MP_KERBEROS_TICKET\n"},
        {"type 1043", [](FILE* f) { _mp_debug_print_type(f, 1043, 0); }, "MP_USER\n"},
        {"type 1044", [](FILE* f) { _mp_debug_print_type(f, 1044, 0); }, "unknown type [1044]\n"},
        {"type 2019", [](FILE* f) { _mp_debug_print_type(f, 2019, 0); }, "MP_ATTRIBUTE_ID_ERROR\n"},
        {"type 2080", [](FILE* f) { _mp_debug_print_type(f, 2080, 0); }, "MP_SYNCHRONIZATION\n"},
        {"type 2081", [](FILE* f) { _mp_debug_print_type(f, 2081, 0); }, "unknown type [2081]\n"},
        {"type 3022", [](FILE* f) { _mp_debug_print_type(f, 3022, 0); }, "MP_VAR_ID_LIST\n"},
        {"type 3023", [](FILE* f) { _mp_debug_print_type(f, 3023, 0); }, "unknown type [3023]\n"},
        {"modification 3", [](FILE* f) { _mp_debug_modification_dump(f, 3, 1); }, " OM_INSERT_AT_END\n"},
        {"modification 6", [](FILE* f) { _mp_debug_modification_dump(f, 6, 0); }, "unknown modification [6]\n"},
        {"roles 5", [](FILE* f) { _mp_debug_role_dump(f, 5, 1); }, " MP_T_MANAGING\n MP_T_PERFORMING\n"},
        {"no role", [](FILE* f) { _mp_debug_role_dump(f, 0, 1); }, ""},
        {"exclusions 0", [](FILE* f) { _mp_debug_exclusions_dump(f, 0, 2); }, "   OM_NO_EXCLUSIONS\n"},
        {"exclusions 0x11", [](FILE* f) { _mp_debug_exclusions_dump(f, 0x11, 2); },
         "   OM_EXCLUDE_ALL_BUT_THESE_TYPES\n   OM_EXCLUDE_VALUES\n"},
        {"exclusions 0x4", [](FILE* f) { _mp_debug_exclusions_dump(f, 0x4, 0); }, " OM_EXCLUDE_MULITPLES\n"},
        {"mode 2", [](FILE* f) { _mp_debug_mode_dump(f, 2, 0, 1); }, " MP_T_NON_CONFIRMED\n"},
        {"mode 3", [](FILE* f) { _mp_debug_mode_dump(f, 3, 0, 1); }, " unknown mode 3\n"},
        {"priority 3", [](FILE* f) { _mp_debug_priority_dump(f, 3, 0, 0); }, "MP_T_MEDIUM\n"},
        {"priority 0", [](FILE* f) { _mp_debug_priority_dump(f, 0, 0, 0); }, "unknown priority 0\n"},
        {"utility return 2", [](FILE* f) { _mp_debug_util_ret_dump(f, 2); }, "UTIL_E_PACKAGE_NOT_SUPPORTED\n"},
        {"utility return 3", [](FILE* f) { _mp_debug_util_ret_dump(f, 3); }, "UNKNOWN VALUE\n"},
        {"status 3", [](FILE* f) { _mp_debug_mp_status_dump(f, 3, 1, 2); }, "  MP_INSUFFICIENT_RESOURCES\n"},
        {"public mask 0x140", [](FILE* f) { _mp_debug_public_mask_dump(f, 0x140, 1); },
         " : OM_GET\n : OM_PUT\n : OM_READ\n : OM_WRITE\n"},
        {"public mask of an error class", [](FILE* f) { _mp_debug_public_mask_dump(f, 0x80000410u, 0); },
         ": OM_DELETE\n: OM_REMOVE\n: ERROR CLASS\n"},
        {"boolean", [](FILE* f) { _mp_debug_boolean_dump(f, 7); }, "TRUE\n"},
        {"integers",
         [](FILE* f) {
             // The last argument picks the form: 1 is eight hexadecimal digits, 2 octal (8 becomes
             // 10), 3 unsigned decimal. The fourth call has a form outside these and must add
             // nothing, which is why four calls give three lines.
             _mp_debug_int_dump(f, 255, 1);
             _mp_debug_int_dump(f, 8, 2);
             _mp_debug_int_dump(f, 4294967295u, 3);
             _mp_debug_int_dump(f, 1, 4);
         },
         "0x000000FF\n10\n4294967295\n"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    for (const Case& c : cases) EXPECT_EQ(printed(c.print), c.want) << c.what;
}

TEST(TracePrinters, StringsBytesArraysAndIdentifiers) {
    // The NUL in the middle shows that a counted string is printed by its length, not up to the
    // first zero. The character line shows it as a dot, the byte line as 0x00.
    unsigned char aNulB[] = {0x41, 0x00, 0x42};
    OM_string threeBytes{3, aNulB};
    // With no length and no elements there is nothing to measure, so the printer must report both
    // as unspecified without reading through the pointer.
    OM_string unspecifiedNull{OM_LENGTH_UNSPECIFIED, nullptr};
    char text[] = "ab";
    // Here the length has to be found from the terminating zero: "ab" gives 2.
    OM_string zeroTerminated{OM_LENGTH_UNSPECIFIED, text};
    // One byte more than a full line of eight, so the ninth must open a second line with the same
    // indentation.
    unsigned char nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The first byte packs two arcs as 40 * first + second: 0x2B is 43, or 1 * 40 + 3, giving 1.3.
    // The bytes 6 and 1 follow as arcs of their own.
    unsigned char oid1[] = {0x2B, 0x06, 0x01};
    // A set high bit means that the arc goes on in the next byte. 0x81 0x00 gives 1 * 128 + 0 =
    // 128, and 128 - 80 = 48 under first arc 2, hence 2.48.
    unsigned char oid2[] = {0x81, 0x00};
    // 0x86 announces another byte, but the length ends there. The printer must not read on, and
    // leaves out the unfinished arc, so 1.3 remains.
    unsigned char oid3[] = {0x2B, 0x86};
    // The empty identifier keeps a valid pointer on purpose: NULL is printed because of the length
    // 0, not because of the pointer.
    OM_object_identifier internet{3, oid1}, twoFortyEight{2, oid2}, unterminated{2, oid3}, empty{0, oid1};
    OM_uint32 arcs[] = {7, 4294967295u};
    // The list carries no count and ends at type 0, which is itself printed as OM_NO_MORE_TYPES. A
    // null list prints that same closing line.
    OM_type types[] = {OM_CLASS, 2019, 0};
    double real = 1234.5;
    // Bytes are printed in hexadecimal without a leading zero: 0x01, 0xAB, 0x00 with length 3
    // become 1, AB and 0. The zero at the end doubles as the terminator when the length is
    // unspecified.
    unsigned char big[] = {0x01, 0xAB, 0x00};
    OM_string unlimited{3, big};
    // These closures capture the locals above by reference, so those values must stay alive and
    // unchanged until the loop has run.
    struct Case {
        const char* what;
        std::function<void(FILE*)> print;
        const char* want;
    };
    const Case cases[] = {
        {"OM string of A, NUL, B", [&](FILE* f) { _mp_debug_om_string_dump(f, &threeBytes, 1, 2); },
         "  length   : 3\n    [A.B]\n  address  : 0xADDR\n    0x41 0x00 0x42 \n"},
        {"OM string at depth 0 shows no characters", [&](FILE* f) { _mp_debug_om_string_dump(f, &threeBytes, 0, 0); },
         "length   : 3\n  []\naddress  : 0xADDR\n"},
        {"unspecified length, no elements", [&](FILE* f) { _mp_debug_om_string_dump(f, &unspecifiedNull, 1, 1); },
         " length   : OM_LENGTH_UNSPECIFIED\n elements : OM_ELEMENTS_UNSPECIFIED\n"},
        {"unspecified length, zero-terminated", [&](FILE* f) { _mp_debug_om_string_dump(f, &zeroTerminated, 1, 0); },
         "length   : 2 \n  [ab]\naddress  : 0xADDR\n  0x61 0x62 \n"},
        {"null OM string", [&](FILE* f) { _mp_debug_om_string_dump(f, nullptr, 1, 3); },
         "   ERROR a NULL pointer was passed\n"},
        {"nine bytes: eight to a line", [&](FILE* f) { _mp_debug_addr_dump(f, nine, 9, 1); },
         " address  : 0xADDR\n   0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 \n   0x09 \n"},
        {"null bytes", [&](FILE* f) { _mp_debug_addr_dump(f, nullptr, 9, 0); }, "ERROR a NULL pointer was passed\n"},
        {"text", [&](FILE* f) { _mp_debug_string_dump(f, "hello", 1, 2); }, "  [hello]\n"},
        {"null text", [&](FILE* f) { _mp_debug_string_dump(f, nullptr, 1, 0); }, "ERROR a NULL pointer was passed\n"},
        {"integer array", [&](FILE* f) { _mp_debug_dec_array_dump(f, arcs, 2, 1); }, " [00] 7\n [01] 4294967295\n"},
        {"integer array of depth 0", [&](FILE* f) { _mp_debug_dec_array_dump(f, arcs, 0, 1); }, ""},
        {"identifier 1.3.6.1", [&](FILE* f) { _mp_debug_print_oid(f, &internet, 2); }, "  1.3.6.1\n"},
        {"identifier 2.48", [&](FILE* f) { _mp_debug_print_oid(f, &twoFortyEight, 0); }, "2.48\n"},
        {"identifier of length 0", [&](FILE* f) { _mp_debug_print_oid(f, &empty, 0); }, "NULL\n"},
        {"unterminated identifier stops at its end", [&](FILE* f) { _mp_debug_print_oid(f, &unterminated, 0); },
         "1.3\n"},
        {"identifier bytes", [&](FILE* f) { _mp_debug_oid_dump(f, &internet, 1, 0, 0); },
         "address  : 0xADDR\n  0x2B 0x06 0x01 \n"},
        {"identifier formatted", [&](FILE* f) { _mp_debug_oid_dump(f, &internet, 1, 1, 0); }, "1.3.6.1\n"},
        {"type list", [&](FILE* f) { _mp_debug_typelist_dump(f, types, 1, 1); },
         " OM_CLASS\n MP_ATTRIBUTE_ID_ERROR\n OM_NO_MORE_TYPES\n"},
        {"null type list", [&](FILE* f) { _mp_debug_typelist_dump(f, nullptr, 1, 0); }, "OM_NO_MORE_TYPES\n"},
        {"real", [&](FILE* f) { _mp_debug_real_dump(f, &real); }, "1.234500e+03\n"},
        {"unlimited integer", [&](FILE* f) { _mp_debug_unlimited_int_dump(f, &unlimited); }, "1AB0\n"},
        {"unlimited integer of unspecified length reads no further than its terminator",
         [&](FILE* f) {
             // It shares its bytes with the counted case above, so the two results, 1AB and 1AB0,
             // differ only through the length field.
             OM_string open{OM_LENGTH_UNSPECIFIED, big};
             _mp_debug_unlimited_int_dump(f, &open);
         },
         "1AB\n"},
    };
    // The address pattern needs at least eight hexadecimal digits, so dumped bytes such as 0x41
    // stay visible and are still compared.
    for (const Case& c : cases) EXPECT_EQ(noAddresses(printed(c.print)), c.want) << c.what;
}

TEST(TracePrinters, PrefixesAreClampedToTheirBuffer) {
    // An indentation of 100000 columns is far beyond the prefix buffer. The blanks must stop at
    // MP_DEBUG_PREFIX_MAX, and the text must still follow them.
    std::string out = printed([](FILE* f) { _mp_debug_string_dump(f, "x", 1, 100000); });
    EXPECT_EQ(out, std::string(MP_DEBUG_PREFIX_MAX, ' ') + "[x]\n");
}

}  // namespace
