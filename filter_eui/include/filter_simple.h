// The simple filter form without its widgets: the fields the dialog holds,
// the check and composition behind its OK and Save as, and the way back from
// a stored simple filter into those fields. The dialog copies its widgets
// into SimpleFilterFields, calls composeSimpleFilter, and puts the rewritten
// fields back, showing the warning and moving the focus when it failed; so
// every rule of the form runs (and is tested) without X.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "filter_lang.h"

// The three-way choices of the event and object areas.
enum class SimpleChoice { All, Equal, NotEqual };

// One line of the enterprise list with its chosen traps. line is what the
// list shows: all_of_them, or "%-19.19s %s" of name and identifier; oid is
// the identifier itself, kept from the enterprise record rather than read
// back from the line (a name may hold blanks). No traps means all traps;
// each trap line is "  %1d %11s".
struct SimpleEventEntry {
    std::string line;
    std::string oid;
    std::vector<std::string> traps;
};

struct SimpleFilterFields {
    std::string name;
    std::string description;
    SimpleChoice events = SimpleChoice::All;
    std::vector<SimpleEventEntry> entries;
    SimpleChoice objects = SimpleChoice::All;
    std::vector<std::string> objectList;
    std::string startTime, startDate, stopTime, stopDate;
    std::string frequency, period;
    bool lessEqual = true;  // the comparison "Less Than or Equal To"
};

// Where a failed check sends the keyboard focus.
enum class SimpleField {
    None,
    FilterName,
    StartTime,
    StartDate,
    StopTime,
    StopDate,
    Frequency,
    TimePeriod,
    EnterpriseList,
    EventRadioBox,
    ObjectRadioBox,
};

// The simple dialog's warnings, in the order of their titles in the
// catalogue; InvalidContents is the composed text refused by the grammar.
enum class SimpleWarning {
    None,
    InvalidName,
    MissingName,
    IncorrectFormat,
    IncorrectDateTime,
    MissingInformation,
    NoEvents,
    NoObjects,
    DefaultingLogDate,
    InvalidNumber,
    ExcludeAll,
    AllAll,
    InvalidContents,
};

struct SimpleComposeResult {
    bool ok = false;
    SimpleWarning warning = SimpleWarning::None;
    SimpleField focus = SimpleField::None;
    int entryPosition = 0;  // the ALL/ALL line to select (from 1), for the two conflicts
    std::string text;       // the composed expression when ok
};

// Checks the fields in the dialog's order, rewrites them into their stored
// form (times, dates, numbers, defaults; an ALL/ALL-only include list becomes
// All Events) and composes the expression. today is the local date that
// empty dates take. Years are 00 to 99, numbers 1 to 65535, a stop before the
// start (years included) is refused, and the text must be one the grammar
// reads back as a simple filter.
SimpleComposeResult composeSimpleFilter(SimpleFilterFields& fields, const std::tm& today);

// Advances a broken-down date (tm_mday, tm_mon 0-11, tm_year since 1900) by
// one day.
void nextDay(std::tm& date);

// Title and message of a warning, from the editor's catalogue.
const char* simpleWarningTitle(SimpleWarning warning);
const char* simpleWarningText(SimpleWarning warning);

// The enterprise list's line of a class: all_of_them, or "%-19.19s %s" of
// the enterprise's name (as enterpriseName finds it for the identifier,
// empty when unknown) and the identifier.
std::string simpleEnterpriseLine(const std::string& name, const std::string& oid);
// A trap line: "  %1d %11s" of generic and specific ("*" for any
// enterprise-specific trap, "0" for the generic traps).
std::string simpleTrapLine(int generic, const char* specific);

// The fields of a parsed simple filter as the dialog loads them for Modify;
// enterpriseName gives an identifier's enterprise name, or "" when unknown.
SimpleFilterFields simpleFieldsFromParsed(const ParsedFilter& parsed, const char* name, const char* description,
                                          const std::function<std::string(const std::string&)>& enterpriseName);

// An entry of "Name or IP Address" as Add to List takes it: a plain address
// rewritten without leading zeros, a wildcard address, or a host name
// (letters, digits, "-", "." and "_", at least one letter and not beginning
// with a digit, which the grammar would refuse). False when refused.
bool simpleObjectEntry(const std::string& typed, std::string& line);

// ---- the trap lines of the trap selection, without X ----

// The ALL enterprise's trap lines: the generic traps 0 to 5 (specific 0),
// then any enterprise-specific trap (6 and "*").
std::vector<std::string> simpleAllTrapLines();
// Whether the line is the any-enterprise-specific one (6 and "*").
bool simpleIsAnySpecificLine(const std::string& line);
// The generic number of a line (-1 when it has none).
int simpleTrapGeneric(const std::string& line);
// Puts the line into lines, kept in ascending (generic, specific) order,
// both read as integers (a pattern or "*" as its leading number, 0 when it
// has none): before the first greater line, after those that compare equal.
// The index it took.
size_t simpleInsertTrapLine(std::vector<std::string>& lines, const std::string& line);

// What "Specific Trap Number" holds, as Add To List reads it.
enum class SimpleTypedTrap { Invalid, Number, Pattern };
// Digits fitting 32 bits with nothing but blanks around them are a number;
// any other text is a pattern when regexp_check_string accepts it and no
// blank stands inside it (the line is read back by words, so a blank would
// store another trap). line gets the trap line of generic 6.
SimpleTypedTrap simpleTypedTrap(const std::string& typed, std::string& line);
