// The filter language's grammar on the parser library, its two entry points
// and the texts of its error codes.
#include <cstdio>
#include <string>

#include "filter_lang.h"

namespace {

// The name is the key for both the rule and its pass, and it is what other rule texts write
// between angle brackets, so renaming a rule means changing each text that refers to it.
struct Rule {
    const char* name;
    const char* text;
    // Rules reached from valid_content but not from content carry pass_nada: filter_check_text
    // matches the text without executing passes, so they have nothing to deliver.
    par_pass_function pass;
};

// In this order; every backslash here is one backslash of the rule text.
const Rule kRules[] = {
    {"content", "<term><more_content> | <EMPTY>", pass_content},
    {"more_content", "&&<content> | <EMPTY>", pass_more_content},
    {"term", "<class> | <ip_addr> | <threshold> | <period> | <comb_timer> | <log> | PRESENT = SNMP_TRAP", pass_term},
    {"valid_content", "<E#3><vterm><more_vcontent>", pass_nada},
    {"more_vcontent", "<E#4>\\|\\| <valid_content> | && <valid_content> | <EMPTY>", pass_nada},
    {"vterm",
     "(<valid_content><E#2>) | !<valid_content> | <aclass_term> | <ip_term> | <fdn_term> | <event_term> | "
     "<present> | <event_time> | <log_term> | <atrap> | <threshold> | <period> | <filtername>",
     pass_nada},
    {"fdn_term", "FDN = <E#16>/<RDN><more_FDN>", pass_nada},
    {"more_FDN", "<fdn_term> | <EMPTY>", pass_nada},
    {"RDN", "<dot_notation> <E#1>= <rdn_value><more_RDN>", pass_nada},
    {"more_RDN", ";<RDN> | <EMPTY>", pass_nada},
    {"rdn_value",
     "<E#17>INT <E#6><INTEGER> | STRING <E#18><DQSTRING> | ADDRESS <dot_notation> | TIME <timek> | OID "
     "<dot_notation>",
     pass_nada},
    {"event_term", "EVENT_TYPE <E#1>= <dot_notation>", pass_nada},
    {"present", "PRESENT <E#1>= <E#8>EVENT_TIME | PRESENT <E#1>= SNMP_TRAP", pass_nada},
    {"event_time", "EVENT_TIME <tcompare> <timek>", pass_nada},
    {"filtername", "FilterName <E#1>= <E#14><IDENTIFIER> | FilterFile <E#1>= <E#13><FILENAME>", pass_nada},
    {"class",
     "<not><all_classes>(<atrap><more_traps>) | <not> (<class_term>) | <not>( (<class_term>) "
     "<more_class_terms>)",
     pass_class},
    {"class_term", "<aclass_term><maybe_traps> | <all_classes><traps>", pass_class_term},
    {"aclass_term", "CLASS <E#1>= <dot_notation>", pass_aclass_term},
    {"all_classes", "<EMPTY>", pass_aclass_term},
    {"more_class_terms", "\\|\\| (<class_term>)<more_class_terms> | <EMPTY>", pass_more_class_terms},
    {"traps", "<atrap><more_traps> | <atrap> | (<atrap>)<more_traps>", pass_traps},
    {"maybe_traps", "&& (<traps>) | <EMPTY>", pass_maybe_traps},
    {"atrap", "SNMP_TRAP<E#1>=<SDINTEGER> | SNMP_SPECIFIC <E#1>=<WCARDSTRING>", pass_atrap},
    {"more_traps", "\\|\\| <atrap><more_traps> | \\|\\| (<atrap>)<more_traps> | <EMPTY>", pass_more_traps},
    {"ip_addr", "<not>(<ip_term><more_ip_terms>)", pass_ip_addr},
    {"ip_term", "IP_ADDR <E#1>= <E#12><hostname> | (<ip_term>)", pass_ip_term},
    {"more_ip_terms", "\\|\\| <ip_term><more_ip_terms> | <EMPTY>", pass_more_ip_terms},
    {"threshold", "<thresh_term>", pass_threshold},
    {"tcompare", "<E#15>\\<= | >=", pass_tcompare},
    {"thresh_term", "THRESHOLD <tcompare><E#6><INTEGER>", pass_thresh_term},
    {"period", "TIME_PERIOD <E#1>=<E#6><INTEGER>", pass_period},
    {"log", "(<log>) | <log_term> && <log_term> | <log_term>", pass_log},
    {"log_term", "LOGGED_TIME <tcompare> <timek>", pass_log_term},
    {"comb_timer", "(<period> && <threshold>)", pass_comb_timer},
    {"dot_notation", "<E#5><INTEGER><E#7>.<dot_notation> | <INTEGER>", pass_dot_notation},
    {"hostname",
     "<E#11><BYTE><E#7>.<E#11><BYTE><E#7>.<E#11><BYTE><E#7>.<E#11><BYTE> | <E#12><WCARDIPADDR> | "
     "<E#12><IDENTIFIER>",
     pass_hostname},
    {"timek", "<E#10><BYTE><E#19>:<BYTE>:<BYTE>:<BYTE>:<BYTE>:<BYTE>", pass_timek},
    {"not", "! | <EMPTY>", pass_not},
};

// A token of the grammar: its recogniser decides how much text belongs to it, its pass turns that
// text into a value for the rule above.
struct Predef {
    const char* name;
    par_recogniser recogniser;
    par_pass_function pass;
};

// FILENAME must stay last, because the first loop of filter_parser_init stops at it and would skip
// whatever followed.
const Predef kPredefs[] = {
    {"IDENTIFIER", par_predef_IDENTIFIER, pass_IDENTIFIER},
    {"EMPTY", par_predef_EMPTY, pass_nada},
    {"INTEGER", par_predef_INTEGER, pass_INTEGER},
    {"SDINTEGER", par_predef_SDINTEGER, pass_SDINTEGER},
    {"DQSTRING", par_predef_DQSTRING, pass_nada},
    {"BYTE", par_predef_BYTE, pass_BYTE},
    {"WCARDIPADDR", par_predef_WCARDIPADDR, pass_WCARDIPADDR},
    {"WCARDSTRING", par_predef_WCARDSTRING, pass_WCARDSTRING},
    {"FILENAME", par_predef_FILENAME, pass_IDENTIFIER},
};

// Shared body of the two entry points. The verdict goes to *ok; the return value is the filter
// really used, which is the module's own when the caller passed null.
ParsedFilter* check(const char* name, const char* description, const char* text, ParsedFilter* filter,
                    bool simple, int* ok) {
    filter_parser_init();
    // The reset zeroes the whole struct, so text can be set only after it. A caller's struct is
    // zeroed without freeing its arrays, so it must own none on entry.
    ParsedFilter* f = filter_reset(filter);
    // The pointer is kept, not a copy, and filter_parse_simple reads the text from here.
    f->text = text;
    if (simple) {
        *ok = filter_parse_simple(f);
    } else {
        // The root is chosen anew on each check, since a simple parse before this one leaves it at
        // content.
        par_set_root("valid_content");
        *ok = par_check_text(text);
    }
    if (*ok) {
        f->name = name;
        f->description = description;
    } else {
        // A failed simple parse may already have filled some fields: a second TIME_PERIOD, for
        // example, matches the grammar but makes pass_period clear valid. They are released here,
        // and name and description stay null from the reset.
        f->text = nullptr;
        filter_free_fields(f);
    }
    return f;
}

}  // namespace

// Loads both tables into the parser library. The root is set right after the first rule, so
// content has to stay at the head of kRules.
void filter_build_grammar() {
    bool first = true;
    for (const Rule& r : kRules) {
        par_define_rule(r.name, r.text);
        par_set_pass(r.name, r.pass);
        if (first) {
            first = false;
            par_set_root("content");
            // Runs once, within the first rule's turn. FILENAME gets its recogniser here and not
            // in filter_parser_init.
            for (const Predef& p : kPredefs) {
                par_add_predef(p.name, p.recogniser);
                par_set_pass(p.name, p.pass);
            }
        }
    }
}

// Builds the grammar on the first call and returns at once on later ones. Both check and
// filter_parse_simple call it, so neither depends on the other having run.
void filter_parser_init() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const Predef& p : kPredefs) {
        if (std::string(p.name) == "FILENAME") break;
        par_add_predef(p.name, p.recogniser);
    }
    par_set_pass("EMPTY", pass_nada);
    filter_build_grammar();
    par_set_backtracking(0);
}

// Tests the text against the full language, starting at valid_content. No passes run, so classes,
// addresses and the other parsed fields stay empty even on success.
int filter_check_text(const char* name, const char* description, const char* text, ParsedFilter* filter) {
    int ok = 0;
    check(name, description, text, filter, false, &ok);
    return ok;
}

// Accepts the narrower language starting at content and fills the filter's fields through the
// passes. It also returns 0 for text that matches but repeats a part allowed once, such as two
// address groups.
int filter_from_text(const char* name, const char* description, const char* text, ParsedFilter* filter) {
    int ok = 0;
    check(name, description, text, filter, true, &ok);
    return ok;
}

// Turns the parser's current error code into a message. The codes are the numbers in the <E#n>
// marks of kRules: <E#1> stands before an equals sign, and code 1 reads "= expected".
const char* app_par_error_text() {
    struct Text {
        int code;
        int number;
        const char* text;
    };
    // The code is matched against the parser's; number is the separate message number handed to
    // _filteredMsg.
    static const Text kTexts[] = {
        {0, 118, "No error"},
        {1, 119, "= expected"},
        {2, 120, ") expected"},
        {3, 121, "valid keyword expected"},
        {4, 122, "&& or || expected"},
        {5, 123, "expecting a number (dot notation)"},
        {6, 124, "integer expected"},
        {7, 125, ". expected"},
        {8, 126, "EVENT_TIME or SNMP_TRAP expected"},
        {11, 128, "Value between 0 and 255 expected"},
        {12, 129, "Valid hostname or IP address expected"},
        {13, 130, "Valid file name expected"},
        {14, 131, "Valid filter name identifier expected"},
        {15, 132, ">= or <= expected"},
        {16, 133, "/ expected"},
        {17, 134, "INT, STRING, ADDRESS, TIME, or OID expected"},
        {18, 135, "Double quoted string expected (quotes must balance)"},
        {19, 136, ": expected"},
    };
    int code = par_error_code();
    for (const Text& t : kTexts)
        if (t.code == code) return _filteredMsg(1, t.number, t.text);
    if (code == 10) return "Invalid time constant, expecting dd:mm:yy:hh:mm:ss";
    // Static so that the returned pointer outlives the call. The next unlisted code overwrites it:
    // code 9 gives "Undefined parser error (9)".
    static std::string other;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Undefined parser error (%d)", code);
    other = buf;
    return other.c_str();
}

// Writes the error and the text of the rule that failed to stderr. It changes no filter; the
// verdict still comes from par_check_text.
void app_par_error(int code, int severity, const char*, int definition, int) {
    std::fprintf(stderr, "app_par_error:Error %d occurred.  Severity: %d.\n", code, severity);
    const char* name = par_define_name(definition);
    std::string rule;
    par_rule_text(name, rule);
    std::fprintf(stderr, "app_par_error:BNF rule that failed: %s ::= %s\n", name ? name : "", rule.c_str());
}
