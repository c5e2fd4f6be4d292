// The simple filter form without X: its checks, rewrites and warnings, the
// composed text, and the way back from a stored text into the same fields.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "filter_simple.h"

namespace {

// 29 December 2026, a Tuesday: tomorrow is 30:12:26, and two days on the year
// turns.
std::tm today(int day = 29, int month = 12, int year = 2026) {
    // std::tm counts months from 0 and years from 1900, so the default day is stored as 29, 11 and
    // 126. The weekday and the day of the year stay 0. A fixed day keeps the expected dates
    // independent of the clock.
    std::tm t{};
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    return t;
}

// A form with a valid name and nothing else set. It passes the check as it is, so a warning in a
// test comes from what the test itself added.
SimpleFilterFields named(const char* name = "my_rule_1") {
    SimpleFilterFields f;
    f.name = name;
    return f;
}

// The line shown in the list and the identifier are stored side by side, both made from the same
// arguments.
SimpleEventEntry enterprise(const std::string& name, const std::string& oid, std::vector<std::string> traps) {
    return {simpleEnterpriseLine(name, oid), oid, std::move(traps)};
}

// The entry for all enterprises has no identifier. With an empty trap list as well it means every
// event, the ALL/ALL line that the tests below treat specially.
SimpleEventEntry allEnterprises(std::vector<std::string> traps) { return {"ALL", "", std::move(traps)}; }

// One change to an otherwise valid form and the outcome: the warning, the field that gets the
// focus, and the fields as the check leaves them.
struct CheckCase {
    const char* what;
    // Applied to a fresh form for each row, so rows can't influence one another.
    std::function<void(SimpleFilterFields&)> set;
    SimpleWarning warning;
    SimpleField focus;
    // The fields after the check: start time/date, stop time/date,
    // frequency, period, as "a|b|c|d|e|f".
    const char* after;
};

// Flattens the six fields that the check may rewrite into one string. Empty fields leave nothing
// between the bars, so an untouched form reads as five bars.
std::string after(const SimpleFilterFields& f) {
    return f.startTime + "|" + f.startDate + "|" + f.stopTime + "|" + f.stopDate + "|" + f.frequency + "|" + f.period;
}

}  // namespace

TEST(SimpleCompose, ChecksRewriteFieldsOrWarnWithTheirFocus) {
    all_of_them = "ALL";
    using W = SimpleWarning;
    using F = SimpleField;
    const CheckCase cases[] = {
        {"plain name", [](SimpleFilterFields&) {}, W::None, F::None, "|||||"},
        {"empty name", [](SimpleFilterFields& f) { f.name = ""; }, W::MissingName, F::FilterName, "|||||"},
        {"blank in name", [](SimpleFilterFields& f) { f.name = "a b"; }, W::InvalidName, F::FilterName, "|||||"},
        {"dash in name", [](SimpleFilterFields& f) { f.name = "a-b"; }, W::InvalidName, F::FilterName, "|||||"},
        {"dot in name", [](SimpleFilterFields& f) { f.name = "a.b"; }, W::InvalidName, F::FilterName, "|||||"},
        {"short time takes today", [](SimpleFilterFields& f) { f.startTime = "8:5"; }, W::None, F::None,
         "08:05:00|29:12:26||||"},
        {"four numbers", [](SimpleFilterFields& f) { f.startTime = "8:5:3:1"; }, W::IncorrectFormat, F::StartTime,
         "8:5:3:1|||||"},
        {"hour 24", [](SimpleFilterFields& f) { f.startTime = "24:00"; }, W::IncorrectFormat, F::StartTime,
         "24:00|||||"},
        {"time and date both bad: one warning, the time's",
         [](SimpleFilterFields& f) {
             f.startTime = "x";
             f.startDate = "y";
         },
         W::IncorrectFormat, F::StartTime, "x|y||||"},
        {"leap year 00", [](SimpleFilterFields& f) { f.startDate = "29:2:00"; }, W::None, F::None,
         "00:00:00|29:02:00||||"},
        {"29 February 99", [](SimpleFilterFields& f) { f.startDate = "29:2:99"; }, W::IncorrectFormat, F::StartDate,
         "00:00:00|29:2:99||||"},
        {"31 April", [](SimpleFilterFields& f) { f.startDate = "31:4:03"; }, W::IncorrectFormat, F::StartDate,
         "00:00:00|31:4:03||||"},
        // A four-digit year would be stored where the grammar takes bytes.
        {"four-digit year", [](SimpleFilterFields& f) { f.startDate = "1:1:2003"; }, W::IncorrectFormat,
         F::StartDate, "00:00:00|1:1:2003||||"},
        {"stop date alone ends the day", [](SimpleFilterFields& f) { f.stopDate = "1:1:27"; }, W::None, F::None,
         "||23:59:59|01:01:27||"},
        {"both times without dates",
         [](SimpleFilterFields& f) {
             // Both dates are filled with today, and the check still warns, so that the user sees
             // the dates before the filter is composed.
             f.startTime = "08:00";
             f.stopTime = "17:00";
         },
         W::DefaultingLogDate, F::StartDate, "08:00:00|29:12:26|17:00:00|29:12:26||"},
        {"night range ends tomorrow, told first",
         [](SimpleFilterFields& f) {
             // A stop time earlier than the start time can't be meant for the same day, so 22:00
             // to 06:00 gets 29:12:26 as its start date and 30:12:26 as its stop date.
             f.startTime = "22:00";
             f.stopTime = "06:00";
         },
         W::DefaultingLogDate, F::StartDate, "22:00:00|29:12:26|06:00:00|30:12:26||"},
        {"stop before start",
         [](SimpleFilterFields& f) {
             // A missing start time becomes 00:00:00 and a missing stop time 23:59:59, the widest
             // range the dates allow. Here even that ends before it starts.
             f.startDate = "2:1:27";
             f.stopDate = "1:1:27";
         },
         W::IncorrectDateTime, F::StartTime, "00:00:00|02:01:27|23:59:59|01:01:27||"},
        {"stop time earlier on the same day",
         [](SimpleFilterFields& f) {
             // One second is enough: 09:59:59 comes before 10:00:00 on the same date.
             f.startDate = f.stopDate = "1:1:27";
             f.startTime = "10:00";
             f.stopTime = "09:59:59";
         },
         W::IncorrectDateTime, F::StartTime, "10:00:00|01:01:27|09:59:59|01:01:27||"},
        // Years count: 99 is 1999, 00 is 2000.
        {"stop in an earlier year",
         [](SimpleFilterFields& f) {
             f.startDate = "1:1:00";
             f.stopDate = "31:12:99";
         },
         W::IncorrectDateTime, F::StartTime, "00:00:00|01:01:00|23:59:59|31:12:99||"},
        {"stop in a later year, earlier month",
         [](SimpleFilterFields& f) {
             // Read as 31 December 1999 to 1 January 2000. Comparing day or month before the year
             // would take this range for a reversed one.
             f.startDate = "31:12:99";
             f.stopDate = "1:1:00";
         },
         W::None, F::None, "00:00:00|31:12:99|23:59:59|01:01:00||"},
        {"stop date defaulted before a future start",
         [](SimpleFilterFields& f) {
             // The start in June 2027 lies after the stop date that the check fills in, 30:12:26,
             // so the order is tested after the defaults are set.
             f.startDate = "1:6:27";
             f.stopTime = "10:00";
         },
         W::IncorrectDateTime, F::StartTime, "00:00:00|01:06:27|10:00:00|30:12:26||"},
        {"leading zeros go",
         [](SimpleFilterFields& f) {
             // Numbers are read as decimal, so 060 becomes 60. The rewritten form is what stays in
             // the field.
             f.frequency = "0007";
             f.period = "060";
         },
         W::None, F::None, "||||7|60"},
        {"zero", [](SimpleFilterFields& f) { f.frequency = "0", f.period = "1"; }, W::InvalidNumber, F::Frequency,
         "||||0|1"},
        {"negative", [](SimpleFilterFields& f) { f.frequency = "-1", f.period = "1"; }, W::InvalidNumber,
         F::Frequency, "||||-1|1"},
        {"letter", [](SimpleFilterFields& f) { f.frequency = "7x", f.period = "1"; }, W::InvalidNumber, F::Frequency,
         "||||7x|1"},
        {"above the grammar's integers", [](SimpleFilterFields& f) { f.frequency = "1", f.period = "65536"; },
         W::InvalidNumber, F::TimePeriod, "||||1|65536"},
        {"ten digits", [](SimpleFilterFields& f) { f.frequency = "9999999999", f.period = "1"; }, W::InvalidNumber,
         F::Frequency, "||||9999999999|1"},
        {"largest", [](SimpleFilterFields& f) { f.frequency = "65535", f.period = "65535"; }, W::None, F::None,
         "||||65535|65535"},
        {"frequency without interval", [](SimpleFilterFields& f) { f.frequency = "5"; }, W::MissingInformation,
         F::TimePeriod, "||||5|"},
        {"interval without frequency", [](SimpleFilterFields& f) { f.period = "5"; }, W::MissingInformation,
         F::Frequency, "|||||5"},
        {"no events selected", [](SimpleFilterFields& f) { f.events = SimpleChoice::Equal; }, W::NoEvents,
         F::EventRadioBox, "|||||"},
        {"no objects listed", [](SimpleFilterFields& f) { f.objects = SimpleChoice::Equal; }, W::NoObjects,
         F::ObjectRadioBox, "|||||"},
        {"excluding ALL/ALL",
         [](SimpleFilterFields& f) {
             // Excluding every event of every enterprise would leave nothing for the filter to
             // match.
             f.events = SimpleChoice::NotEqual;
             f.entries = {allEnterprises({})};
         },
         W::ExcludeAll, F::EnterpriseList, "|||||"},
        {"ALL/ALL among others",
         [](SimpleFilterFields& f) {
             // The line for all events makes the entry beside it pointless, so the pair is refused
             // instead of composed.
             f.events = SimpleChoice::Equal;
             f.entries = {enterprise("acme", "1.3.6.1.4.1.9", {}), allEnterprises({})};
         },
         W::AllAll, F::EnterpriseList, "|||||"},
        // A host name the grammar refuses never reaches the file.
        {"host beginning with a digit",
         [](SimpleFilterFields& f) {
             f.objects = SimpleChoice::Equal;
             f.objectList = {"7router"};
         },
         W::InvalidContents, F::None, "|||||"},
    };
    for (const CheckCase& c : cases) {
        SimpleFilterFields f = named();
        c.set(f);
        // The check works on the form itself: defaults and rewritten numbers are in f afterwards,
        // even when it ends in a warning.
        SimpleComposeResult r = composeSimpleFilter(f, today());
        EXPECT_EQ(r.warning, c.warning) << c.what;
        EXPECT_EQ(r.ok, c.warning == SimpleWarning::None) << c.what;
        EXPECT_EQ(r.focus, c.focus) << c.what;
        EXPECT_EQ(after(f), c.after) << c.what;
        if (r.warning != SimpleWarning::None) {
            // Every warning that can appear needs a title and a text; an empty string would leave
            // the dialog without words.
            EXPECT_STRNE(simpleWarningTitle(r.warning), "") << c.what;
            EXPECT_STRNE(simpleWarningText(r.warning), "") << c.what;
        }
    }
}

// The warning about defaulted dates is raised once only. The first call writes the dates into the
// form, the second finds them there and treats them as typed.
TEST(SimpleCompose, RepeatedCheckAfterDefaultedDatesPasses) {
    SimpleFilterFields f = named();
    f.startTime = "22:00";
    f.stopTime = "06:00";
    ASSERT_EQ(composeSimpleFilter(f, today()).warning, SimpleWarning::DefaultingLogDate);
    SimpleComposeResult r = composeSimpleFilter(f, today());
    ASSERT_TRUE(r.ok);
    // In a time constant the date comes before the time, so 22:00:00 on 29:12:26 is written as
    // 29:12:26:22:00:00. The two bounds become separate terms.
    EXPECT_EQ(r.text, "PRESENT=SNMP_TRAP && (LOGGED_TIME>=29:12:26:22:00:00) && (LOGGED_TIME<=30:12:26:06:00:00) ");
}

TEST(SimpleCompose, ConflictsNameTheAllAllLine) {
    SimpleFilterFields f = named();
    f.events = SimpleChoice::Equal;
    f.entries = {enterprise("a", "1.3.6.1.4.1.1", {}), allEnterprises({}), enterprise("b", "1.3.6.1.4.1.2", {})};
    // Positions count from 1 as in a list widget, so the entry at index 1 is reported as 2.
    EXPECT_EQ(composeSimpleFilter(f, today()).entryPosition, 2);
    // ALL/ALL alone, included: all events.
    f.entries = {allEnterprises({})};
    SimpleComposeResult r = composeSimpleFilter(f, today());
    ASSERT_TRUE(r.ok);
    // A lone ALL/ALL entry is the same as no choice of events. The form is switched to All, and
    // the text falls back to the PRESENT term.
    EXPECT_EQ(f.events, SimpleChoice::All);
    EXPECT_EQ(r.text, "PRESENT=SNMP_TRAP ");
}

TEST(SimpleCompose, WorkedExampleByteForByte) {
    SimpleFilterFields f = named();
    f.events = SimpleChoice::Equal;
    // The traps are given as 6 5 and then 2, and the text keeps that order: composing does not
    // sort them.
    f.entries = {enterprise("acme", "1.3.6.1.4.1.32473", {simpleTrapLine(6, "5"), simpleTrapLine(2, nullptr)}),
                 allEnterprises({simpleTrapLine(0, nullptr)})};
    f.objects = SimpleChoice::NotEqual;
    f.objectList = {"10.1.2.3", "gw1"};
    f.startDate = f.stopDate = "01:02:03";
    f.startTime = "08:00:00";
    f.stopTime = "17:30:00";
    f.frequency = "5";
    f.period = "60";
    f.lessEqual = false;
    SimpleComposeResult r = composeSimpleFilter(f, today());
    ASSERT_TRUE(r.ok) << static_cast<int>(r.warning) << r.text;
    // The text is broken at the first blank after 80 characters, and the newline takes the blank's
    // place. The first line has no blank between character 70 and its end at 86, so it runs on to
    // there; the second has exactly 80. An excluded list gets its exclamation mark before the
    // outer parenthesis, and the text ends with a blank.
    EXPECT_EQ(r.text,
              "((CLASS=1.3.6.1.4.1.32473 && ((SNMP_SPECIFIC=5) || (SNMP_TRAP=2))) || ((SNMP_TRAP=0)))\n"
              "&& !((IP_ADDR=10.1.2.3) || (IP_ADDR=gw1)) && (LOGGED_TIME>=01:02:03:08:00:00) &&\n"
              "(LOGGED_TIME<=01:02:03:17:30:00) && (TIME_PERIOD=60 && THRESHOLD>=5) ");
}

TEST(SimpleCompose, LinesBreakOnlyWhereABlankFollowsTheEightiethCharacter) {
    SimpleFilterFields f = named();
    f.objects = SimpleChoice::Equal;
    // The text is PRESENT=SNMP_TRAP && with its blank, 21 characters, then ((IP_ADDR= with 10, the
    // name with 47 and two closing parentheses: 80. The closing blank is number 81 and must stay a
    // blank, since no text follows it.
    f.objectList = {"h" + std::string(46, 'x')};  // 80 characters and the blank
    SimpleComposeResult r = composeSimpleFilter(f, today());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text.size(), 81u);
    EXPECT_EQ(r.text.find('\n'), std::string::npos);
    // The name alone is longer than a line. Breaking inside it would change the host, so the line
    // is left long.
    f.objectList = {"h" + std::string(200, 'x')};
    r = composeSimpleFilter(f, today());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text.find('\n'), std::string::npos) << "no blank after character 80";
}

TEST(SimpleCompose, AnEnterpriseNameWithBlanksKeepsItsIdentifier) {
    SimpleFilterFields f = named();
    f.events = SimpleChoice::Equal;
    // The name holds a blank, so cutting the displayed line at its first blank would give a wrong
    // identifier. The text must carry the stored one.
    f.entries = {enterprise("acme corp", "1.3.6.1.4.1.7", {})};
    SimpleComposeResult r = composeSimpleFilter(f, today());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, "((CLASS=1.3.6.1.4.1.7)) ");
}

TEST(SimpleCompose, NextDayTurnsMonthsAndYears) {
    const struct {
        // The day before and the day after. 2028 is a leap year and goes on to 29 February, while
        // 2100 is divisible by 100 but not by 400 and goes straight to 1 March.
        int d, m, y, d2, m2, y2;
    } cases[] = {{29, 12, 2026, 30, 12, 2026}, {31, 12, 2026, 1, 1, 2027}, {28, 2, 2027, 1, 3, 2027},
                 {28, 2, 2028, 29, 2, 2028},   {30, 4, 2027, 1, 5, 2027},  {28, 2, 2100, 1, 3, 2100}};
    for (const auto& c : cases) {
        std::tm t = today(c.d, c.m, c.y);
        // Changes the date in place, including the carry into month and year.
        nextDay(t);
        EXPECT_EQ(t.tm_mday, c.d2) << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(t.tm_mon + 1, c.m2) << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(t.tm_year + 1900, c.y2) << c.d << "." << c.m << "." << c.y;
    }
}

TEST(SimpleObjects, AddToListTakesAddressesWildcardsAndHostNames) {
    const struct {
        const char* typed;
        const char* line;  // null: refused
    } cases[] = {
        {"010.001.002.003", "10.1.2.3"}, {"1.2.3.4xyz", "1.2.3.4"}, {"1.2.3.256", nullptr},
        {"1.2.3.4.5", nullptr},          {"router_a-1", "router_a-1"}, {"a b", nullptr},
        {"12-34", nullptr},              {"7router", nullptr},          {"10.67.[1-5].*", "10.67.[1-5].*"},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::string line;
        bool taken = simpleObjectEntry(c.typed, line);
        EXPECT_EQ(taken, c.line != nullptr) << c.typed;
        // What line holds after a refusal is not part of the contract tested here, so it is
        // compared only for entries that were taken.
        if (c.line && taken) {
            EXPECT_EQ(line, c.line) << c.typed;
        }
    }
}

// Random field sets, composed and read back through the grammar the way
// Modify loads a rule, give the same fields.
TEST(SimpleCompose, RandomFieldsComeBackThroughTheGrammar) {
    // The parser puts this name on trap lists without a class, and it must be the one used by the
    // ALL entries for the lines to compare equal on the way back.
    all_of_them = "ALL";
    std::mt19937 rng(66);
    // The remainder is used instead of a distribution, whose results may differ between standard
    // libraries; the numbers of mt19937 itself are fixed by the standard.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::map<std::string, std::string> names = {{"1.3.6.1.4.1.9", "cisco systems"}, {"1.3.6.1.4.1.11", "hp"}};
    // Gives an empty name for an unknown identifier, as for the third one in the list below. The
    // same function builds the entries and reads them back, so both sides show the same line.
    auto lookup = [&](const std::string& oid) {
        auto it = names.find(oid);
        return it == names.end() ? std::string() : it->second;
    };
    for (int round = 0; round < 400; ++round) {
        SimpleFilterFields f = named(("r" + std::to_string(round)).c_str());
        if (pick(2)) f.description = "round " + std::to_string(round);
        f.events = static_cast<SimpleChoice>(pick(3));
        if (f.events != SimpleChoice::All) {
            const char* oids[] = {"1.3.6.1.4.1.9", "1.3.6.1.4.1.11", "1.3.6.1.4.1.32473.5", "ALL"};
            int count = 1 + pick(3);
            for (int i = 0; i < count && i < 4; ++i) {
                // Starting at a different place each round and taking at most three of the four in
                // turn means that no enterprise appears twice in one form.
                std::string oid = oids[(round + i) % 4];
                std::vector<std::string> traps;
                int trapCount = pick(4);
                // ALL without traps would be the ALL/ALL line, which is either refused or turned
                // into the choice of all events. Neither could come back as it was set.
                if (oid == "ALL" && trapCount == 0) trapCount = 1;
                for (int t = 0; t < trapCount; ++t) {
                    // 0 to 5 are plain generic traps, 6 gets a specific number, and 7 stands for
                    // the line of any specific trap, made from -5555.
                    int g = pick(8);
                    traps.push_back(g == 7 ? simpleTrapLine(-5555, nullptr)
                                           : g == 6 ? simpleTrapLine(6, std::to_string(pick(100000)).c_str())
                                                    : simpleTrapLine(g, nullptr));
                }
                f.entries.push_back(oid == "ALL" ? allEnterprises(traps) : enterprise(lookup(oid), oid, traps));
            }
        }
        f.objects = static_cast<SimpleChoice>(pick(3));
        if (f.objects != SimpleChoice::All) {
            int count = 1 + pick(4);
            for (int i = 0; i < count; ++i)
                f.objectList.push_back(pick(2) ? std::to_string(pick(256)) + ".0.0." + std::to_string(pick(256))
                                               : "host" + std::to_string(pick(50)));
        }
        if (pick(2)) {
            // Days stop at 28 so that every month has them, and years run from 00 to 49.
            f.startDate = std::to_string(1 + pick(28)) + ":" + std::to_string(1 + pick(12)) + ":" +
                          std::to_string(pick(50));
            // A time is set only together with its date. On its own it would be given a default
            // date, and the check could end in a warning.
            f.startTime = std::to_string(pick(24)) + ":" + std::to_string(pick(60));
        }
        if (pick(2)) {
            // The stop has to lie after every start made above, or the check would refuse the
            // range. This relies on 95 being read as a later year than 49, although 99 counts as
            // 1999.
            f.stopDate = "31:12:95";
            if (pick(2)) f.stopTime = std::to_string(pick(24)) + ":" + std::to_string(pick(60)) + ":1";
        }
        if (pick(2)) {
            // The count and the interval are set together, because either one alone is a warning.
            // Both stay within 1 to 65535, the range the form accepts.
            f.frequency = std::to_string(1 + pick(65535));
            f.period = std::to_string(1 + pick(65535));
            f.lessEqual = pick(2);
        }
        // This also brings f into its final form: a start time of 8:5 is 08:05:00 from here on.
        // The comparisons below are against these rewritten fields, not against the ones typed.
        SimpleComposeResult r = composeSimpleFilter(f, today());
        ASSERT_TRUE(r.ok) << round << " " << static_cast<int>(r.warning) << r.text;

        ParsedFilter parsed;
        ASSERT_EQ(filter_from_text(f.name.c_str(), f.description.c_str(), r.text.c_str(), &parsed), 1) << r.text;
        SimpleFilterFields back = simpleFieldsFromParsed(parsed, f.name.c_str(), f.description.c_str(), lookup);
        // Freed before the comparisons, so the fields read back have to own their strings and
        // can't point into the parsed filter.
        filter_free_fields(&parsed);
        EXPECT_EQ(back.events, f.events) << r.text;
        // The sizes must match before the loop below may index both lists.
        ASSERT_EQ(back.entries.size(), f.entries.size()) << r.text;
        for (size_t i = 0; i < f.entries.size(); ++i) {
            EXPECT_EQ(back.entries[i].line, f.entries[i].line) << r.text;
            EXPECT_EQ(back.entries[i].oid, f.entries[i].oid) << r.text;
            EXPECT_EQ(back.entries[i].traps, f.entries[i].traps) << r.text;
        }
        EXPECT_EQ(back.objects, f.objects) << r.text;
        EXPECT_EQ(back.objectList, f.objectList) << r.text;
        // The parser drops leading zeros from times, so reading back has to restore the two digits
        // for 08:05:00 to compare equal.
        EXPECT_EQ(after(back), after(f)) << r.text;
        // Without a count there is no THRESHOLD term in the text, and the direction of the
        // comparison can't be recovered.
        if (!f.frequency.empty()) {
            EXPECT_EQ(back.lessEqual, f.lessEqual) << r.text;
        }
        EXPECT_EQ(back.name, f.name);
        EXPECT_EQ(back.description, f.description);
    }
}

namespace {

// A trap line is the generic number right-aligned in three characters and the specific in twelve.
// The widths matter because lines are compared as whole strings.
TEST(SimpleTraps, TheAllEnterpriseHasSevenLines) {
    const std::vector<std::string> expected = {"  0           0", "  1           0", "  2           0",
                                               "  3           0", "  4           0", "  5           0",
                                               "  6           *"};
    EXPECT_EQ(simpleAllTrapLines(), expected);
    EXPECT_TRUE(simpleIsAnySpecificLine(expected.back()));
    EXPECT_FALSE(simpleIsAnySpecificLine(simpleTrapLine(6, "12")));
}

TEST(SimpleTraps, InsertedLinesKeepGenericThenSpecificOrder) {
    // 6 12, then 1 0, then 6 3 read 1 0, 6 3, 6 12: ordered by number, not
    // by text ("12" sorts before "3" as text).
    std::vector<std::string> lines;
    // The result is the index at which the line was put, which tells the caller where to add it in
    // a list shown on screen.
    EXPECT_EQ(simpleInsertTrapLine(lines, simpleTrapLine(6, "12")), 0u);
    EXPECT_EQ(simpleInsertTrapLine(lines, simpleTrapLine(1, nullptr)), 0u);
    EXPECT_EQ(simpleInsertTrapLine(lines, simpleTrapLine(6, "3")), 1u);
    EXPECT_EQ(lines, (std::vector<std::string>{simpleTrapLine(1, nullptr), simpleTrapLine(6, "3"),
                                               simpleTrapLine(6, "12")}));
    // "*" and a pattern read as their leading number, 0 without one, and go
    // after the lines that compare equal.
    EXPECT_EQ(simpleInsertTrapLine(lines, simpleTrapLine(6, "*")), 1u);
    // The list now reads 1 0, 6 *, 6 3, 6 12. The pattern 3[0-9] counts as 3, so it goes behind 6
    // 3 at index 3 and before 6 12.
    EXPECT_EQ(simpleInsertTrapLine(lines, simpleTrapLine(6, "3[0-9]")), 3u);
    // The generic number decides first: 7 goes behind all five lines although its specific number
    // is 0.
    EXPECT_EQ(simpleInsertTrapLine(lines, simpleTrapLine(7, "0")), 5u);
}

TEST(SimpleTraps, TypedSpecificNumbers) {
    // What the user types for a specific trap, how it is understood, and the line made from it.
    // Blanks around the entry and leading zeros go. 4294967295 is the largest value of 32 bits and
    // the last one taken as a number.
    struct Case {
        const char* typed;
        SimpleTypedTrap kind;
        const char* line;
    } cases[] = {
        {"17", SimpleTypedTrap::Number, "  6          17"},
        {" 17  ", SimpleTypedTrap::Number, "  6          17"},
        {"007", SimpleTypedTrap::Number, "  6           7"},
        {"4294967295", SimpleTypedTrap::Number, "  6  4294967295"},
        // Wider than 32 bits: kept as typed, a pattern.
        {"4294967296", SimpleTypedTrap::Pattern, "  6  4294967296"},
        {"1[0-9]", SimpleTypedTrap::Pattern, "  6      1[0-9]"},
        {".*", SimpleTypedTrap::Pattern, "  6          .*"},
        // A blank inside would make the stored line read as another trap.
        {"1 2", SimpleTypedTrap::Invalid, ""},
        {"1[0-9", SimpleTypedTrap::Invalid, ""},
        {"   ", SimpleTypedTrap::Invalid, ""},
    };
    for (const Case& c : cases) {
        std::string line;
        EXPECT_EQ(simpleTypedTrap(c.typed, line), c.kind) << c.typed;
        // An invalid entry yields no line to add, so the contents of the output string are not
        // compared.
        if (c.kind != SimpleTypedTrap::Invalid) {
            EXPECT_EQ(line, c.line) << c.typed;
        }
    }
}

}  // namespace
