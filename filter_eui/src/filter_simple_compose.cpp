// The check and composition of the simple filter form.
#include <cstdio>
#include <cstring>

#include "filter_simple.h"
#include "zrfilterapi.h"

namespace {

// The grammar's time constants are bytes and its integers stop at 65535:
// anything wider would be stored as a rule that no longer reads back.
constexpr unsigned long kMaxNumber = 65535;

// Numbers joined by colons, digits only; false on anything else or on more
// than `most` numbers.
bool colonNumbers(const std::string& text, int most, std::vector<int>& out) {
    // On false, out may hold the numbers read so far, so callers test the result before using it.
    out.clear();
    size_t i = 0;
    while (true) {
        // Each turn must start at a digit, which refuses empty text, a leading or trailing colon
        // and "12::30".
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        long value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Growth stops once the value reaches 1000, so a long digit run cannot overflow, yet
            // it stays far above any limit the callers test: "12345" is held as 1234.
            if (value < 1000) value = value * 10 + (text[i] - '0');
            ++i;
        }
        out.push_back(static_cast<int>(value));
        if (static_cast<int>(out.size()) > most) return false;
        if (i == text.size()) return true;
        if (text[i++] != ':') return false;
    }
}

// Pads each number to two digits; a larger number keeps all its digits. The buffer has room for
// three ints of any size.
std::string twoDigits3(int a, int b, int c) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", a, b, c);
    return text;
}

// Two-digit years as the file layer reads a logged time.
int fullYear(int year) { return year < 96 ? 2000 + year : 1900 + year; }

// Accepts HH:MM or HH:MM:SS and rewrites the field only on success: "7:5" becomes "07:05:00". A
// lone number is refused.
bool checkTime(std::string& field) {
    std::vector<int> n;
    if (!colonNumbers(field, 3, n) || n.size() < 2) return false;
    if (n.size() == 2) n.push_back(0);
    if (n[0] > 23 || n[1] > 59 || n[2] > 59) return false;
    field = twoDigits3(n[0], n[1], n[2]);
    return true;
}

// Needs day, month and year, and rewrites the field only on success: "1:2:5" becomes "01:02:05".
bool checkDate(std::string& field) {
    std::vector<int> n;
    if (!colonNumbers(field, 3, n) || n.size() != 3) return false;
    int day = n[0], month = n[1], year = n[2];
    // The month is tested first so that the day lookup below gets a month from 1 to 12.
    if (month < 1 || month > 12 || year > 99) return false;
    // The full year is needed for February: 96 counts as 1996, 95 as 2095.
    if (day < 1 || day > zrFilterDaysInMonth(month, fullYear(year))) return false;
    field = twoDigits3(day, month, year);
    return true;
}

// std::tm counts months from 0 and years from 1900, so tm_mon 2 and tm_year 124 give month 03 and
// year 24.
std::string dateOf(const std::tm& date) { return twoDigits3(date.tm_mday, date.tm_mon + 1, date.tm_year % 100); }

// Seconds-free ordering key of a checked date and time: stop lies before
// start exactly when its key is smaller.
long long orderKey(const std::string& date, const std::string& time) {
    std::vector<int> d, t;
    colonNumbers(date, 3, d);
    colonNumbers(time, 3, t);
    while (t.size() < 3) t.push_back(0);
    // Without a full date there is nothing to order. composeSimpleFilter asks for a key only when
    // both dates are filled in and checked.
    if (d.size() < 3) return 0;
    long long key = fullYear(d[2]);
    // The factors 13 and 32 exceed the highest month and day, so a later month outweighs any day:
    // 01:02:24 gives 842049 and 31:01:24 gives 842047 before the time is added.
    key = key * 13 + d[1];
    key = key * 32 + d[0];
    // Seconds are part of the key, so two times in the same minute still differ.
    return ((key * 24 + t[0]) * 60 + t[1]) * 60 + t[2];
}

// A threshold field: digits only, 1 to 65535, rewritten without leading
// zeros.
bool checkNumber(std::string& field) {
    unsigned long value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        // Digits are no longer added once the value passes 65535. A run of any length therefore
        // cannot wrap round into the valid range.
        if (value <= kMaxNumber) value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    // An empty field ends here with value 0 and is refused; the caller leaves optional empty
    // fields out.
    if (value < 1 || value > kMaxNumber) return false;
    field = std::to_string(value);
    return true;
}

// The underscore is accepted besides letters and digits. An empty name passes, so
// composeSimpleFilter tests for that first.
bool nameCharactersValid(const std::string& name) {
    for (unsigned char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The entry that stands for every class with every trap. all_of_them must be set beforehand, which
// composeSimpleFilter does at its start.
bool isAllAll(const SimpleEventEntry& e) { return e.traps.empty() && e.line == all_of_them; }

// Takes the generic number and the specific one from the first two words of a list line. "6 42"
// gives (SNMP_SPECIFIC=42), "6 *" gives (SNMP_TRAP=6) and "2 0" gives (SNMP_TRAP=2).
void appendTrapTerm(std::string& out, const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        // Nothing is added for trailing blanks, so no empty word can be taken for a number.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    std::string g = words.size() > 0 ? words[0] : "", s = words.size() > 1 ? words[1] : "";
    if (g == "6" && s != "*")
        out += "(SNMP_SPECIFIC=" + s + ")";
    else
        out += "(SNMP_TRAP=" + g + ")";
}

// The blank that ends the text is no place for a break: a long term
// without blanks after the 80th character stays on its line.
void breakLines(std::string& text) {
    // Position of the last break. The next one falls on the first blank at least 80 characters
    // further on, so lines come out at 80 characters or more, not less. Replacing a blank keeps
    // the length and all positions unchanged.
    size_t from = 0;
    while (text.size() - from > 80) {
        size_t blank = text.find(' ', from + 80);
        if (blank == std::string::npos || blank + 1 == text.size()) break;
        text[blank] = '\n';
        from = blank;
    }
}

// position is the place of an entry in the event list counted from 1; 0 means no entry is meant.
SimpleComposeResult failed(SimpleWarning w, SimpleField f, int position = 0) {
    SimpleComposeResult r;
    r.warning = w;
    r.focus = f;
    r.entryPosition = position;
    return r;
}

}  // namespace

// Updates day, month and year only, which is all dateOf reads; weekday and day of the year keep
// their old values.
void nextDay(std::tm& date) {
    int year = date.tm_year + 1900;
    // The incremented day is compared with the length of the month it started in: 31 December
    // becomes 32, which exceeds 31 and rolls over to 1 January.
    if (++date.tm_mday > zrFilterDaysInMonth(date.tm_mon + 1, year)) {
        date.tm_mday = 1;
        if (++date.tm_mon > 11) {
            date.tm_mon = 0;
            ++date.tm_year;
        }
    }
}

// Checks the form step by step, then builds the rule text and parses it back. The fields are
// normalised in place, even when a warning is returned, so a repeated call starts from the
// rewritten values. The result carries text on success and with InvalidContents.
SimpleComposeResult composeSimpleFilter(SimpleFilterFields& f, const std::tm& today) {
    if (!all_of_them) all_of_them = _filteredMsg(1, 19, "ALL");
    // 1. The name.
    if (f.name.empty()) return failed(SimpleWarning::MissingName, SimpleField::FilterName);
    if (!nameCharactersValid(f.name)) return failed(SimpleWarning::InvalidName, SimpleField::FilterName);

    // Steps 2 to 5 record their first warning instead of returning, because step 5 may still have
    // to move a defaulted stop date after a warning is set.
    SimpleComposeResult fail;
    auto failOnce = [&](SimpleWarning w, SimpleField field) {
        if (fail.warning == SimpleWarning::None) fail = failed(w, field);
    };
    bool startDateDefaulted = false, stopDateDefaulted = false;

    // 2. The start range.
    if (!f.startTime.empty() || !f.startDate.empty()) {
        // A missing start time means the beginning of the day and a missing stop time its end, so
        // a date alone covers the whole day.
        if (f.startTime.empty())
            f.startTime = "00:00:00";
        else if (!checkTime(f.startTime))
            failOnce(SimpleWarning::IncorrectFormat, SimpleField::StartTime);
        if (f.startDate.empty()) {
            startDateDefaulted = true;
            // After a format error the date stays empty, so the next attempt still counts it as
            // defaulted.
            if (fail.warning == SimpleWarning::None) f.startDate = dateOf(today);
        } else if (!checkDate(f.startDate)) {
            failOnce(SimpleWarning::IncorrectFormat, SimpleField::StartDate);
        }
    }
    // 3. The stop range.
    if (fail.warning == SimpleWarning::None && (!f.stopTime.empty() || !f.stopDate.empty())) {
        if (f.stopTime.empty())
            f.stopTime = "23:59:59";
        else if (!checkTime(f.stopTime))
            failOnce(SimpleWarning::IncorrectFormat, SimpleField::StopTime);
        if (f.stopDate.empty()) {
            stopDateDefaulted = true;
            if (fail.warning == SimpleWarning::None) f.stopDate = dateOf(today);
        } else if (!checkDate(f.stopDate)) {
            failOnce(SimpleWarning::IncorrectFormat, SimpleField::StopDate);
        }
    }
    // 4. Both dates defaulted: the operator is told; the filled-in dates
    // make the repeated check pass this step.
    if (startDateDefaulted && stopDateDefaulted) failOnce(SimpleWarning::DefaultingLogDate, SimpleField::StartDate);
    // 5. Start before stop, the years counting too.
    bool formatFailed = fail.warning == SimpleWarning::IncorrectFormat;
    // DefaultingLogDate must not skip this step: the stop date has to be right before the operator
    // sees the filled-in dates. A format error does skip it, as the fields are then not fit for
    // orderKey.
    if ((fail.warning == SimpleWarning::None || (stopDateDefaulted && !formatFailed)) && !f.startDate.empty() &&
        !f.stopDate.empty()) {
        bool before = orderKey(f.stopDate, f.stopTime) < orderKey(f.startDate, f.startTime);
        // Only a date filled in here may move, never one the operator typed. With both dates empty
        // on 05:03:24, start 22:00 and stop 06:00, the stop date becomes 06:03:24.
        if (before && stopDateDefaulted) {
            std::tm tomorrow = today;
            nextDay(tomorrow);
            f.stopDate = dateOf(tomorrow);
            // The order can still be wrong when the typed start date lies beyond tomorrow.
            before = orderKey(f.stopDate, f.stopTime) < orderKey(f.startDate, f.startTime);
        }
        if (before) failOnce(SimpleWarning::IncorrectDateTime, SimpleField::StartTime);
    }
    if (fail.warning != SimpleWarning::None) return fail;

    // 7. The threshold.
    if (f.frequency.empty() != f.period.empty())
        return failed(SimpleWarning::MissingInformation,
                      f.frequency.empty() ? SimpleField::Frequency : SimpleField::TimePeriod);
    // Both fields are filled or both empty from here on, so the two checks cover the pair.
    if (!f.frequency.empty() && !checkNumber(f.frequency))
        return failed(SimpleWarning::InvalidNumber, SimpleField::Frequency);
    if (!f.period.empty() && !checkNumber(f.period))
        return failed(SimpleWarning::InvalidNumber, SimpleField::TimePeriod);

    // 8. The event list.
    if (f.events != SimpleChoice::All) {
        // Position of the last ALL/ALL entry counted from 1, so that 0 can mean none.
        int allAll = 0;
        for (size_t i = 0; i < f.entries.size(); ++i)
            if (isAllAll(f.entries[i])) allAll = static_cast<int>(i) + 1;
        // Excluding ALL/ALL alone would leave a filter that passes nothing.
        if (allAll && f.entries.size() == 1 && f.events == SimpleChoice::NotEqual)
            return failed(SimpleWarning::ExcludeAll, SimpleField::EnterpriseList, allAll);
        // Beside other entries ALL/ALL makes them pointless, whether the list includes or
        // excludes.
        if (allAll && f.entries.size() > 1) return failed(SimpleWarning::AllAll, SimpleField::EnterpriseList, allAll);
        // ALL/ALL as the sole entry means the same as choosing all events, and the form is
        // switched to that choice.
        if (allAll) f.events = SimpleChoice::All;
    }

    // Composition.
    std::string out;
    if (f.events == SimpleChoice::All) {
        // This gives the text a first term, so each later part can begin with " && " without
        // testing what came before.
        out = "PRESENT=SNMP_TRAP";
    } else {
        if (f.entries.empty()) return failed(SimpleWarning::NoEvents, SimpleField::EventRadioBox);
        // The mark stands before the outer parenthesis and negates the whole list; on reading
        // back, pass_class stores it as class_exclude.
        if (f.events == SimpleChoice::NotEqual) out += "!";
        out += "(";
        // An entry with oid 1.3.6 and the traps "6 42" and "2 0" comes out as ((CLASS=1.3.6 &&
        // ((SNMP_SPECIFIC=42) || (SNMP_TRAP=2)))), the outermost pair enclosing the whole list.
        for (size_t i = 0; i < f.entries.size(); ++i) {
            const SimpleEventEntry& e = f.entries[i];
            if (i) out += "\n|| ";
            out += "(";
            bool cls = e.line != all_of_them;
            if (cls) {
                out += "CLASS=" + e.oid;
                if (!e.traps.empty()) out += " && (";
            }
            for (size_t t = 0; t < e.traps.size(); ++t) {
                if (t) out += " || ";
                appendTrapTerm(out, e.traps[t]);
            }
            // With a class this closes the trap list and the next line closes the entry. Without
            // one it closes the entry itself, which works because an ALL entry without traps never
            // gets this far.
            if (!e.traps.empty()) out += ")";
            if (cls) out += ")";
        }
        out += ")";
    }
    if (f.objects != SimpleChoice::All) {
        if (f.objectList.empty()) return failed(SimpleWarning::NoObjects, SimpleField::ObjectRadioBox);
        out += " && ";
        if (f.objects == SimpleChoice::NotEqual) out += "!";
        // All hosts go into one group, since pass_ip_addr marks a filter with a second group as
        // invalid.
        out += "(";
        for (size_t i = 0; i < f.objectList.size(); ++i) {
            if (i) out += " || ";
            out += "(IP_ADDR=" + f.objectList[i] + ")";
        }
        out += ")";
    }
    // Step 2 filled in whichever half was missing, so date and time join into the six numbers of
    // timek, as in 05:03:24:22:00:00.
    if (!f.startTime.empty() || !f.startDate.empty())
        out += " && (LOGGED_TIME>=" + f.startDate + ":" + f.startTime + ")";
    if (!f.stopTime.empty() || !f.stopDate.empty())
        out += " && (LOGGED_TIME<=" + f.stopDate + ":" + f.stopTime + ")";
    // The comb_timer rule wants the period before the threshold: period 60 and frequency 5 give
    // (TIME_PERIOD=60 && THRESHOLD>=5), or <= when lessEqual is set.
    if (!f.frequency.empty() && !f.period.empty())
        out += " && (TIME_PERIOD=" + f.period + " && THRESHOLD" + (f.lessEqual ? "<=" : ">=") + f.frequency + ")";
    out += "\n";
    // The newlines put between events become blanks again, so that breakLines alone decides where
    // lines end.
    for (char& c : out)
        if (c == '\n') c = ' ';
    breakLines(out);

    // What is stored must read back into this form: a host name the
    // grammar refuses, or anything else it cannot hold, stops here.
    const char* description = f.description.empty() ? nullptr : f.description.c_str();
    // The text must satisfy both the full language and the simple one, which start from different
    // roots. Passing null parses into the module's own filter, and the second call frees what the
    // first left there.
    if (!filter_check_text(f.name.c_str(), description, out.c_str(), nullptr) ||
        !filter_from_text(f.name.c_str(), description, out.c_str(), nullptr)) {
        SimpleComposeResult refused = failed(SimpleWarning::InvalidContents, SimpleField::None);
        // The refused text is handed back along with the warning, unlike in the other failures.
        refused.text = out;
        return refused;
    }

    SimpleComposeResult ok;
    ok.ok = true;
    ok.text = out;
    return ok;
}

// NoEvents and NoObjects share a title, as do ExcludeAll and AllAll; simpleWarningText tells them
// apart.
const char* simpleWarningTitle(SimpleWarning w) {
    switch (w) {
    case SimpleWarning::InvalidName: return _filteredMsg(1, 52, "Invalid Filter Name");
    case SimpleWarning::MissingName: return _filteredMsg(1, 53, "Missing Filter Name");
    case SimpleWarning::IncorrectFormat: return _filteredMsg(1, 56, "Incorrect Format");
    case SimpleWarning::IncorrectDateTime: return _filteredMsg(1, 57, "Incorrect Date/Time Combination");
    case SimpleWarning::MissingInformation: return _filteredMsg(1, 58, "Missing Information");
    case SimpleWarning::NoEvents:
    case SimpleWarning::NoObjects: return _filteredMsg(1, 59, "Nothing Selected");
    case SimpleWarning::DefaultingLogDate: return _filteredMsg(1, 60, "Defaulting Log Date");
    case SimpleWarning::InvalidNumber: return _filteredMsg(1, 61, "Invalid Number");
    case SimpleWarning::ExcludeAll:
    case SimpleWarning::AllAll: return _filteredMsg(1, 62, "Event List Conflict");
    case SimpleWarning::InvalidContents: return _filteredMsg(1, 91, "Invalid filter contents");
    case SimpleWarning::None: break;
    }
    // None ends here, so a caller gets an empty string and not a null pointer.
    return "";
}

// The body that goes with simpleWarningTitle, with its own message number for each warning. Line
// breaks are part of the texts.
const char* simpleWarningText(SimpleWarning w) {
    switch (w) {
    case SimpleWarning::InvalidName:
        return _filteredMsg(1, 5,
                            "You have entered an invalid filter name.\nPlease use only alphanumeric characters.\n"
                            "No spaces allowed.");
    case SimpleWarning::MissingName:
        return _filteredMsg(1, 4, "The filter rule name is missing.\nPlease enter one before continuing.");
    case SimpleWarning::IncorrectFormat:
        return _filteredMsg(1, 8,
                            "Incorrect format for time or date field.\nThere must be three numbers separated by "
                            "colons.\nTime fields are HH:MM:SS.  Date fields are DD:MM:YY.\nHours range from 0 to "
                            "23, minutes from 0 to 59, seconds from 0 to 59.\nDays range from 1 to 31, months from "
                            "1 to 12, and years from 00 to 99.");
    case SimpleWarning::IncorrectDateTime:
        return _filteredMsg(1, 9,
                            "The stop date and time occurs before the start\ndate and time.  Please correct before "
                            "continuing.\n");
    case SimpleWarning::MissingInformation:
        return _filteredMsg(1, 10,
                            "If one threshold parameter of data is given, both must be given.\nBoth frequency and "
                            "time period must be specified\n(or neither specified).");
    case SimpleWarning::NoEvents:
        return _filteredMsg(1, 11,
                            "No events have been selected and yet\nyou only wish selected events to be received.\n"
                            "Click on OK to receive all events.");
    case SimpleWarning::NoObjects:
        return _filteredMsg(1, 12,
                            "No objects have been selected and yet you only\nwish to receive events from selected "
                            "objects.\nClick on OK to receive events from all objects.");
    case SimpleWarning::DefaultingLogDate:
        return _filteredMsg(1, 13,
                            "You specified both times for logging, but no dates.\nThe date will default to today's "
                            "date.");
    case SimpleWarning::InvalidNumber:
        return _filteredMsg(1, 14, "Invalid number entered.  Please enter\na valid integer before continuing.");
    case SimpleWarning::ExcludeAll:
        return _filteredMsg(1, 17, "You have chose to receive no traps.\nNo filter will be generated.\n");
    // Worded as a question; the result's entryPosition tells which entry it is about.
    case SimpleWarning::AllAll:
        return _filteredMsg(1, 18,
                            "You have ALL/ALL in your trap event list\nas well as some additional traps.\nShall I "
                            "remove ALL/ALL from the list?\n");
    case SimpleWarning::InvalidContents: return _filteredMsg(1, 16, "Invalid filter contents.");
    case SimpleWarning::None: break;
    }
    return "";
}
