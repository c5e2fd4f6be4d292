// The event filter language: its grammar on the BNF parser library, the
// syntax check of compound filters, and simple filters taken apart into the
// fields of the simple filter dialog.
//
// Two start symbols: `content`, the restricted form the simple dialog writes
// and can read back, and `valid_content`, the whole language. The editor only
// checks and decomposes expressions; it never evaluates them.
#pragma once

#include "bnf_parser.h"
#include "qzcat.h"

// One trap of a class: generic 0..6 (or -5555 for "SNMP_TRAP=6", any
// enterprise-specific trap); specific is the pattern of "SNMP_SPECIFIC"
// (generic 6), else null.
struct ParsedTrap {
    int generic;
    char* specific;
};

// One enterprise: its object identifier as decimal numbers joined by ".", or a
// copy of the all-classes text, and its traps.
struct ParsedClass {
    char* enterprise;
    int trap_count;
    ParsedTrap* traps;
};

// A simple filter taken apart. name, description and text belong to the
// caller; everything else to the filter (filter_free_fields).
struct ParsedFilter {
    const char* name;
    const char* description;
    const char* text;
    int valid;
    int class_count;
    int class_exclude;
    ParsedClass* classes;
    int address_count;
    int address_exclude;
    char** addresses;
    char* logged_from;  // "d:m:y:h:m:s" of LOGGED_TIME >=
    char* logged_to;    // the same of LOGGED_TIME <=
    int threshold_compare;  // 0 "<=", 1 ">="
    int threshold_count;
    int period;
};

// The text of classes that name no enterprise (the editor's catalogue, set 1,
// number 19, "ALL"); set by the editor's start-up, taken from the catalogue on
// first use when not.
extern const char* all_of_them;

// The filter editor's catalogue "filtered.cat".
QZ_DECLARE_MSG_CATALOG(_filteredMsg);

// Registers the token classes and builds the grammar, once.
void filter_parser_init();
void filter_build_grammar();

// 1 when text is a compound filter (start symbol valid_content); the error
// report stays for app_par_error_text and par_error_position until the next
// check. A null filter means the module's own. No pass runs.
int filter_check_text(const char* name, const char* description, const char* text, ParsedFilter* filter);
// 1 when text is a simple filter the simple dialog can hold, its fields then
// in the filter; 0 otherwise, the filter's fields freed.
int filter_from_text(const char* name, const char* description, const char* text, ParsedFilter* filter);
// The message of the current error code.
const char* app_par_error_text();

// The filter the passes write: the given one, or with null the module's own.
// Clears every field without freeing what they held.
ParsedFilter* filter_reset(ParsedFilter* filter);
void filter_free_fields(ParsedFilter* filter);
// Checks filter->text as a simple filter and runs the passes: the valid flag.
int filter_parse_simple(ParsedFilter* filter);

// Token-class recognisers of the filter language.
int par_predef_BYTE(const char* text);
int par_predef_INTEGER(const char* text);
int par_predef_SDINTEGER(const char* text);
int par_predef_DQSTRING(const char* text);
int par_predef_IDENTIFIER(const char* text);
int par_predef_WCARDIPADDR(const char* text);
int par_predef_WCARDSTRING(const char* text);
int par_predef_FILENAME(const char* text);
int par_predef_EMPTY(const char* text);

// The passes, attached by filter_build_grammar.
int pass_nada(par_pass* p);
int pass_BYTE(par_pass* p);
int pass_INTEGER(par_pass* p);
int pass_SDINTEGER(par_pass* p);
int pass_IDENTIFIER(par_pass* p);
int pass_WCARDIPADDR(par_pass* p);
int pass_WCARDSTRING(par_pass* p);
int pass_content(par_pass* p);
int pass_more_content(par_pass* p);
int pass_term(par_pass* p);
int pass_class(par_pass* p);
int pass_class_term(par_pass* p);
int pass_aclass_term(par_pass* p);
int pass_more_class_terms(par_pass* p);
int pass_traps(par_pass* p);
int pass_maybe_traps(par_pass* p);
int pass_atrap(par_pass* p);
int pass_more_traps(par_pass* p);
int pass_ip_addr(par_pass* p);
int pass_ip_term(par_pass* p);
int pass_more_ip_terms(par_pass* p);
int pass_threshold(par_pass* p);
int pass_tcompare(par_pass* p);
int pass_thresh_term(par_pass* p);
int pass_period(par_pass* p);
int pass_log(par_pass* p);
int pass_log_term(par_pass* p);
int pass_comb_timer(par_pass* p);
int pass_dot_notation(par_pass* p);
int pass_hostname(par_pass* p);
int pass_timek(par_pass* p);
int pass_not(par_pass* p);
