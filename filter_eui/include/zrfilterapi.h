// The filter-file access layer: named filter rules kept one after another in
// plain text files, put, read, deleted, listed, and read with their
// indirections resolved (host names to addresses, local logged times to UTC,
// references to other rules to their content).
//
// A rule is written as the lines "RuleName=<name>", "RuleDescription=<text>"
// (when the rule has a description) and "RuleContent=<expression>", each
// ended by a line feed; a rule runs up to the next "RuleName=". Text in front
// of the first rule is kept by every change. A change holds a lock on the
// file for its whole course and replaces the file by a complete new copy, so
// a failure leaves the file as it was and writers never lose each other's
// rules.
#pragma once

#include <nl_types.h>

// The rule record: the caller's name and description (null for none).
// zrFilterGetRule stores a malloc'ed copy of the description, or null.
struct FilterRule {
    char* name;
    char* description;
};

// A rule list in file order; zrFilterFreeRuleList frees it whole.
struct FilterRuleNode {
    char* name;
    char* description;
    FilterRuleNode* next;
};

// Statuses of every call (zrFilterStatusText gives their texts).
enum {
    ZRFILTER_OK = 0,
    ZRFILTER_NO_FILE = 1,
    ZRFILTER_ACCESS = 2,
    ZRFILTER_MEMORY = 3,
    ZRFILTER_NO_RULE = 4,
    ZRFILTER_SPACE = 5,
    ZRFILTER_EXISTS = 6,
    ZRFILTER_EMPTY = 7,
    ZRFILTER_FORMAT = 8,
    ZRFILTER_HOST = 20,
    ZRFILTER_REFERENCE = 21,
    ZRFILTER_REFERENCE_FORMAT = 22,
    ZRFILTER_TIME = 23,
    ZRFILTER_TOO_LARGE = 24,
    ZRFILTER_DIRECTORY = 25,
    // A name, description or content that would read back as another rule
    // (it holds a keyword of the format, a description a line feed, a name
    // white space or more than 127 bytes).
    ZRFILTER_UNWRITABLE = 26
};

// The largest rule written: name, description and content plus 37.
constexpr int kFilterChunk = 122880;

// Writes the rule with the content into the file at path (created when
// missing). replace 0: a rule of that name gives 6; replace 1: an existing
// rule of the name is replaced in place, else the rule is appended.
int zrFilterPutRule(FilterRule* rule, const char* path, const char* content, int replace);

// Reads the content of the rule named rule->name into buffer (capacity *size
// on entry, the size the content needs with its NUL on return). A null or
// small buffer gives 5. resolve 1 resolves host names, logged times and
// references first.
int zrFilterGetRule(FilterRule* rule, const char* path, char* buffer, int* size, int resolve);

// Removes the first rule of that name.
int zrFilterDeleteRule(const char* name, const char* path);

// The file's rules, each name once (with the description and at the place of
// its last occurrence).
int zrFilterListRules(const char* path, FilterRuleNode** list);
void zrFilterFreeRuleList(FilterRuleNode* list);

const char* zrFilterStatusText(int status);
nl_catd ___zrfilterapiMsg_fd__();

// Days of the month (1 to 12) of the year as written; 0 for another month.
int zrFilterDaysInMonth(int month, int year);
