// Full distinguished names as the object database stores them: the "OSI
// Name" string (class, a colon, then "/type=value,type=value/..." RDNs) and
// the "Syntax List" that gives, for each value in order, the syntax code it
// is written in. StringDnToQZcObject parses the pair into a QZcObject whose
// instance is a distinguished name; QZcObjectToStringDn prints one into the
// pair, ready for the database.
//
// A value is plain (no '/', '=', ',', '"' or NUL, not empty) or quoted: '"',
// four hexadecimal digits giving a count N, N characters, '"'. Strings are
// always printed quoted, so any octet but NUL survives; a string value
// holding a NUL octet is refused (-7) since the stored name could not be
// read back.
//
// Codes (also left in convErr):
//   -3  a field of the pair is missing from the database (printing)
//   -4  no memory
//   -5  the name is not of the text form, or beyond what it may hold: a name
//       string over 4095 characters (parsing) or 2047 (printing), a value
//       text over 1023, more than 16 RDNs or 6 assertions in one, a quoted
//       count beyond the text, a hexadecimal pair that is not two digits
//   -6  an object whose class is not in global form or whose instance is not
//       a distinguished name (printing)
//   -7  a syntax code without a value form, a value without a code or
//       without a text form (an empty identifier or octet string), a syntax
//       list of more than 64 entries or fewer than the name's assertions
//
// Storage. Each direction keeps its result in storage of its own, valid
// until the next call of the same direction: the parsed object and every
// record it points to (freed at the next parse), and the printed bindings.
// One thread at a time.
#pragma once

#include "qzcoidstr.h"
#include "qzcrecords.h"
#include "qzwtypes.h"

// Capacities of the text forms.
constexpr int QZC_DN_PARSE_AREA = 4095;  // characters of a name string parsed
constexpr int QZC_DN_PRINT_AREA = 2047;  // characters of a name string printed
constexpr int QZC_DN_VALUE_AREA = 1023;  // characters of one printed value text
constexpr int QZC_DN_SYNTAX_MAX = 64;    // entries of a syntax list, assertions of a name

// The syntax codes of the "Syntax List" (0 when the value has none).
enum {
    QZC_SYN_BOOLEAN = 1,        // universal boolean, one octet, decimal
    QZC_SYN_CHARSTRING = 2,     // universal string kind 15
    QZC_SYN_SYSID_INET = 3,     // CMOT system id, internet address, dotted
    QZC_SYN_COUNTER = 4,        // object syntax counter
    QZC_SYN_ENUMERATED = 5,     // universal enumerated, int16
    QZC_SYN_GAUGE = 6,          // object syntax gauge
    QZC_SYN_GENERAL = 7,        // universal string kind 14
    QZC_SYN_GRAPHIC = 9,        // kind 12
    QZC_SYN_IA5 = 10,           // kind 9
    QZC_SYN_NUMBER = 11,        // object syntax number
    QZC_SYN_NUMBER_ALT = 12,    // read as a number, never written
    QZC_SYN_IPADDRESS = 13,     // object syntax address, IP form, dotted
    QZC_SYN_NULL = 14,          // object syntax null, written as 0
    QZC_SYN_NUMERIC = 15,       // kind 5
    QZC_SYN_OBJECT = 17,        // object syntax object identifier
    QZC_SYN_OCTETS = 18,        // object syntax string, hexadecimal pairs
    QZC_SYN_PRINTABLE = 20,     // kind 6
    QZC_SYN_TELETEX = 22,       // kind 7
    QZC_SYN_TICKS = 23,         // object syntax ticks
    QZC_SYN_VIDEOTEX = 25,      // kind 8
    QZC_SYN_VISIBLE = 26        // kind 13
};

// fdn_fb holds the "OSI Name" string value, syntax_fb the "Syntax List"
// list of integers. The parsed object, or null; *error 0 or the code.
QZcObject* StringDnToQZcObject(QZwFieldBinding* fdn_fb, QZwFieldBinding* syntax_fb, int* error);

// Prints object; *f_fb and *s_fb receive the bindings of the "OSI Name"
// string and the "Syntax List" list (field ids looked up in the open
// database by name). 0, or the code, also stored through error.
int QZcObjectToStringDn(QZcObject* object, QZwFieldBinding** f_fb, QZwFieldBinding** s_fb, int* error);

// The syntax code a value is printed with, 0 when it has none.
int QZcSyntaxCodeOf(const QZcAttributeValue* value);
