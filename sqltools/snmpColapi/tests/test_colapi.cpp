// The collection SQL operations and the access layer over them, on both
// engines: what the inserts store (NULLs, the date-time text, single
// precision), what the selections and the deletion pick (bound values that
// hold quotes, backslashes and comment marks; the ORDER marker; the time
// window), the table operations, and the layer's own refusals.
#include <cstring>
#include <string>

#include "layer_env.h"
#include "zrcolayer.h"

namespace {

using layertest::LayerTest;

// Builds one colData record whose startTicks lie ten before its stop, so stop 200 gives 190.
// collectTime is the same fixed text whatever the stop, which lets a test tell a date taken from
// that text from one worked out from stopTicks. An empty var or exp stands for a name that is not
// given.
ColDataRec valueRow(const char* var, const char* exp, const char* host, const char* instance, int stop,
                    double value, const char* text = "") {
    ColDataRec r{};
    zrColSet(r.varID, var);
    zrColSet(r.expName, exp);
    zrColSet(r.collectTime, "06/15/70 08:00:00");
    r.startTicks = stop - 10;
    r.stopTicks = stop;
    zrColSet(r.hostName, host);
    zrColSet(r.ipAddr, "10.0.0.1");
    zrColSet(r.instance, instance);
    zrColSet(r.stringValue, text);
    r.floatValue = value;
    return r;
}

// Fills the name, host and instance of a selection and leaves its time window empty. An empty
// argument sets no condition on that column, so selection("v", "", "") picks the values of v on
// every host.
ColDataSel selection(const char* var, const char* exp, const char* host, const char* instance = "") {
    ColDataSel s{};
    zrColSet(s.varID, var);
    zrColSet(s.expName, exp);
    zrColSet(s.hostName, host);
    zrColSet(s.instance, instance);
    return s;
}

// Each test runs once per engine on the fixture's own handle h_, and looks at the tables directly
// through sql(), so a stored value is checked apart from the fetches.
class ColApi : public LayerTest {
protected:
    // The hosts of the rows a colData selection fetches, in order, one a line.
    std::string fetchedHosts(const ColDataSel& sel, int* rc = nullptr) {
        // The selection's own result goes out through rc when the caller wants it. The text
        // returned is "<failed>" for a refused selection and empty for one that ran and found no
        // row, so the two cannot be confused.
        int r = zrPreSelColData(&h_, sel);
        if (rc) *rc = r;
        std::string out;
        if (r != 0) return "<failed>";
        ColDataRec row{};
        FetchOptions o{};
        while (zrFetchColData(&h_, &row, &o) == 0) out += std::string(row.hostName) + "|" + row.instance + "\n";
        // Ends the selection before returning: the tests call this helper repeatedly on one
        // handle, and a selection started while rows still wait is refused with error 10.
        zrCancelSelect(&h_);
        return out;
    }
};

// Stores rows through the plain SQL inserts, reads the columns back with direct queries, then
// fetches the same rows through the layer to see how NULLs, dates and numbers return.
TEST_P(ColApi, InsertsStoreNullsDatesAndSinglePrecision) {
    open();
    VarInfoRec v{};
    zrColSet(v.varID, ".1.3.6.1.2.1.2.2.1.10");
    zrColSet(v.varUnits, "octets");
    zrColSet(v.varType, "COUNTER");
    ASSERT_EQ(zrInsertVarInfoSQL(&h_, v), 0) << log();
    VarInfoRec emptyId{};
    zrColSet(emptyId.varName, "named");
    ASSERT_EQ(zrInsertVarInfoSQL(&h_, emptyId), 0) << "an empty varID is still sent";
    ExpInfoRec e{};
    zrColSet(e.expLabel, "errRate");
    zrColSet(e.expression, "((a+b)/c)");
    zrColSet(e.expName, "errRate");
    zrColSet(e.expDesc, "errors per packet ");
    zrColSet(e.expUnits, "ratio");
    ASSERT_EQ(zrInsertExpInfoSQL(&h_, e), 0);

    // The two-digit years turn at 70: 69 is stored as 2069 and 70 as 1970. The first two cases
    // stand one second apart across the end of 1999.
    struct DateCase {
        const char* collectTime;
        const char* stored;
    } dates[] = {
        {"12/31/99 23:59:59", "1999-12-31 23:59:59"},
        {"01/01/00 00:00:00", "2000-01-01 00:00:00"},
        {"06/15/69 08:00:00", "2069-06-15 08:00:00"},
        {"06/15/70 08:00:00", "1970-06-15 08:00:00"},
    };
    // The four dated rows get stopTicks 100 to 103, so ordering by stopTicks returns them in the
    // order of the table above, which ordering by date would not.
    int stop = 100;
    for (const DateCase& d : dates) {
        ColDataRec r = valueRow("v1", "", "h1", "1", stop++, 0.1);
        zrColSet(r.collectTime, d.collectTime);
        ASSERT_EQ(zrInsertColDataSQL(&h_, r), 0) << d.collectTime << "\n" << log();
    }
    ASSERT_EQ(zrInsertColDataSQL(&h_, valueRow("", "errRate", "h2", "2", 200, 0, "text")), 0);
    ASSERT_EQ(zrInsertColDataSQL(&h_, valueRow("", "", "h3", "3", 300, 2.5)), 0) << "neither name bound";

    // Only varName goes through coalesce, so it is the column where a NULL is told from an empty
    // text: the record that never set its name must show <NULL>. The empty varID sorts first.
    EXPECT_EQ(sql("SELECT varID, coalesce(varName, '<NULL>'), varUnits, varType FROM varInfo ORDER BY varID;"),
              "|named||\n.1.3.6.1.2.1.2.2.1.10|<NULL>|octets|COUNTER\n");
    EXPECT_EQ(sql("SELECT expLabel, expression, expName, expDesc, expUnits FROM expInfo;"),
              "errRate|((a+b)/c)|errRate|errors per packet |ratio\n");
    // The engines print a date-time differently, so the other one is given a format that yields
    // the same text as SQLite's stored column.
    const char* asText = sqlite() ? "collectTime" : "to_char(collectTime, 'YYYY-MM-DD HH24:MI:SS')";
    EXPECT_EQ(sql(std::string("SELECT ") + asText + " FROM colData WHERE varID = 'v1' ORDER BY stopTicks;"),
              "1999-12-31 23:59:59\n2000-01-01 00:00:00\n2069-06-15 08:00:00\n1970-06-15 08:00:00\n");
    // The limit of 200 leaves out the four dated rows. Names and a stringValue that were empty in
    // the record must be NULL in the table, in both the expression's row and the row with no name
    // at all.
    EXPECT_EQ(sql("SELECT coalesce(varID, '<NULL>'), coalesce(expName, '<NULL>'), coalesce(stringValue, '<NULL>'), "
                  "startTicks, stopTicks, hostName, ipAddr, instance FROM colData WHERE stopTicks >= 200 "
                  "ORDER BY stopTicks;"),
              "<NULL>|errRate|text|190|200|h2|10.0.0.1|2\n<NULL>|<NULL>|<NULL>|290|300|h3|10.0.0.1|3\n");
    // 0.1 is kept as the nearest single-precision value.
    const char* wide = sqlite() ? "printf('%.9f', floatValue)" : "to_char(floatValue::float8, 'FM0.000000000')";
    // Nine decimals are enough to show the rounding: single precision prints 0.100000001, where a
    // double would print 0.100000000.
    EXPECT_EQ(sql(std::string("SELECT ") + wide + " FROM colData WHERE stopTicks = 100;"), "0.100000001\n");

    ColDataRec back{};
    FetchOptions o{};
    ASSERT_EQ(zrPreSelColData(&h_, selection("", "errRate", "")), 0);
    ASSERT_EQ(zrFetchColData(&h_, &back, &o), 0);
    EXPECT_STREQ(back.varID, "");
    EXPECT_STREQ(back.stringValue, "text");
    EXPECT_EQ(back.floatValue, 0.0);
    // stopTicks 200 is 3 minutes 20 seconds after the start of 1970, while the row was inserted
    // with a date in June, so the text cannot come from the stored collectTime.
    EXPECT_STREQ(back.collectTime, "Thu Jan 01 00:03:20 1970") << "rebuilt from stopTicks";
    EXPECT_EQ(zrFetchColData(&h_, &back, &o), 100);
    // The end of the rows is a lasting state: a further fetch answers 100 again.
    EXPECT_EQ(zrFetchColData(&h_, &back, &o), 100);
    zrCancelSelect(&h_);
    // All four dated rows match here and hold the same 0.1, so it does not matter which of them is
    // fetched first.
    ASSERT_EQ(zrPreSelColData(&h_, selection("v1", "", "h1")), 0);
    ASSERT_EQ(zrFetchColData(&h_, &back, &o), 0);
    // The expected value is the float widened to double; comparing with plain 0.1 would fail.
    EXPECT_EQ(back.floatValue, double(0.1f));
    EXPECT_STREQ(back.stringValue, "") << "a NULL stringValue is fetched empty";
    zrCancelSelect(&h_);

    // The trace shows the record's values as they were given, so the missing name appears as empty
    // brackets although the table holds NULL.
    EXPECT_NE(trace().find("QDL_insert_rows( varinfo varID=(.1.3.6.1.2.1.2.2.1.10), varName=(), varUnits=(octets), "
                           "varType=(COUNTER)"),
              std::string::npos);
}

// Uses hosts whose names would change the meaning of a statement if they were pasted into its
// text, and checks that exactly their own rows are fetched and deleted.
TEST_P(ColApi, SelectionAndDeletionValuesAreBoundNotSpliced) {
    open();
    // Each host gets two rows, instance 1 and instance it's, with stopTicks 1000 to 1009: ten rows
    // in all. The host named ORDER has the same text as the selection's marker.
    const char* hosts[] = {"o'brien", "back\\slash", "a -- b", "plain", "ORDER"};
    int stop = 1000;
    for (const char* host : hosts) {
        ASSERT_EQ(zrInsertColDataSQL(&h_, valueRow("v", "", host, "1", stop++, 1)), 0);
        ASSERT_EQ(zrInsertColDataSQL(&h_, valueRow("v", "", host, "it's", stop++, 1)), 0);
    }
    for (const char* host : {"o'brien", "back\\slash", "a -- b"}) {
        EXPECT_EQ(fetchedHosts(selection("v", "", host)), std::string(host) + "|1\n" + host + "|it's\n") << host;
        EXPECT_EQ(fetchedHosts(selection("v", "", host, "it's")), std::string(host) + "|it's\n") << host;
    }
    // Pasted into the statement, this name would match every row; bound, it is compared as a whole
    // and matches none.
    EXPECT_EQ(fetchedHosts(selection("v' OR '1'='1", "", "")), "") << "a variable name cannot widen the condition";

    // ORDER in a selection: every host, by name; in a deletion: the host ORDER.
    EXPECT_EQ(fetchedHosts(selection("v", "", "ORDER", "1")),
              "ORDER|1\na -- b|1\nback\\slash|1\no'brien|1\nplain|1\n");
    EXPECT_EQ(zrDeleteColData(&h_, selection("v", "", "ORDER")), 0) << log();
    EXPECT_EQ(h_.rowCount, 2) << "the deletion's count";
    // A host and instance without any variable or expression name are condition enough for a
    // deletion.
    EXPECT_EQ(zrDeleteColData(&h_, selection("", "", "o'brien", "it's")), 0);
    EXPECT_EQ(h_.rowCount, 1);
    EXPECT_EQ(zrDeleteColData(&h_, selection("", "", "a -- b")), 0);
    EXPECT_EQ(h_.rowCount, 2);
    // Two, one and two deletions leave five of the ten rows. The o'brien row with instance 1 must
    // survive the deletion that named only it's.
    EXPECT_EQ(sql("SELECT hostName || '|' || instance FROM colData ORDER BY stopTicks;"),
              "o'brien|1\nback\\slash|1\nback\\slash|it's\nplain|1\nplain|it's\n");

    // Both names, or no condition at all, are refused before any statement.
    EXPECT_EQ(zrPreSelColData(&h_, selection("v", "e", "")), -1);
    // 73 is the error for giving both names, and 74 below for a deletion with no condition. The
    // final count of five shows that no refused call removed a row.
    EXPECT_EQ(h_.errorNumber, 73);
    EXPECT_EQ(zrDeleteColData(&h_, selection("v", "e", "")), -1);
    EXPECT_EQ(h_.errorNumber, 73);
    EXPECT_EQ(zrDeleteColData(&h_, ColDataSel{}), -1);
    EXPECT_EQ(h_.errorNumber, 74);
    EXPECT_EQ(sql("SELECT count(*) FROM colData;"), "5\n");
}

// Every row's host is its stopTicks as text, so the fetched hosts tell directly which times fell
// inside the window.
TEST_P(ColApi, TimeWindowIsInclusiveAndRefusesBadDates) {
    open();
    // 31 Dec 2005 23:59 UTC is 1136073540.
    for (int stop : {0, 1136073540, 1136073541, 1136073600})
        ASSERT_EQ(zrInsertColDataSQL(&h_, valueRow("v", "", std::to_string(stop).c_str(), "1", stop, 1)), 0);
    // The time is written as day, month, year, hour and minute. As an upper bound it reaches
    // 23:59:00 itself and not the rest of that minute, so 1136073540 is in and 1136073541 is out.
    ColDataSel upTo = selection("v", "", "");
    zrColSet(upTo.toTime, "311220052359");
    EXPECT_EQ(fetchedHosts(upTo), "0|1\n1136073540|1\n");
    ColDataSel from = selection("v", "", "");
    zrColSet(from.fromTime, "311220052359");
    EXPECT_EQ(fetchedHosts(from), "1136073540|1\n1136073541|1\n1136073600|1\n") << "up to now";
    for (const char* field : {"from", "to"}) {
        ColDataSel bad = selection("v", "", "");
        // strcmp gives 0 on a match, so "from" sets fromTime and "to" sets toTime. The text has
        // the right length but names 31 February, so it must be refused as a date, for the
        // selection and the deletion alike.
        zrColSet(std::strcmp(field, "from") ? bad.toTime : bad.fromTime, "310220050000");
        int rc = 0;
        EXPECT_EQ(fetchedHosts(bad, &rc), "<failed>") << field;
        EXPECT_EQ(zrDeleteColData(&h_, bad), -1) << field;
    }
    EXPECT_NE(log().find("310220050000 is not a valid time string in the command."), std::string::npos);
    EXPECT_EQ(sql("SELECT count(*) FROM colData;"), "4\n");
}

// Stores two values of a variable and one of an expression, then walks through the views,
// including what happens when selections and fetches are called out of turn.
TEST_P(ColApi, ViewsPairDescriptionsWithEveryValue) {
    open();
    VarInfoRec v{};
    zrColSet(v.varID, "v");
    zrColSet(v.varType, "INTEGER");
    ASSERT_EQ(zrInsertVarInfoSQL(&h_, v), 0);
    ExpInfoRec e{};
    zrColSet(e.expName, "e");
    zrColSet(e.expLabel, "e");
    ASSERT_EQ(zrInsertExpInfoSQL(&h_, e), 0);
    ASSERT_EQ(zrInsertColDataSQL(&h_, valueRow("v", "", "h1", "1", 1, 1)), 0);
    ASSERT_EQ(zrInsertColDataSQL(&h_, valueRow("v", "", "h1", "1", 2, 1)), 0);
    ASSERT_EQ(zrInsertColDataSQL(&h_, valueRow("", "e", "h2", "3", 3, 1)), 0);
    VarInfoViewRec probe{};
    zrColSet(probe.varID, "not looked at");
    ASSERT_EQ(zrPreSelVarInfo(&h_, probe), 0);
    // The view gives one row per value, so v counts twice although it has one description; the
    // expression's value is not among them. The probe's varID matches nothing and must not narrow
    // the result.
    EXPECT_EQ(h_.rowCount, 2);
    VarInfoViewRec vr{};
    FetchOptions o{};
    ASSERT_EQ(zrFetchVarInfo(&h_, &vr, &o), 0);
    EXPECT_STREQ(vr.varID, "v");
    EXPECT_STREQ(vr.varName, "") << "NULL name";
    EXPECT_STREQ(vr.varType, "INTEGER");
    EXPECT_STREQ(vr.hostName, "h1");
    // A second selection while rows wait: error 10; after the cancel it runs.
    EXPECT_EQ(zrPreSelExpInfo(&h_, ExpInfoViewRec{}), -1);
    EXPECT_EQ(h_.errorNumber, 10);
    zrCancelSelect(&h_);
    ASSERT_EQ(zrPreSelExpInfo(&h_, ExpInfoViewRec{}), 0);
    ExpInfoViewRec er{};
    ASSERT_EQ(zrFetchExpInfo(&h_, &er, &o), 0);
    EXPECT_STREQ(er.expName, "e");
    EXPECT_STREQ(er.instance, "3");
    EXPECT_EQ(zrFetchExpInfo(&h_, &er, &o), 100);
    // The wrong fetch kind: error 25, and the handle counts as closed.
    ColDataRec wrong{};
    EXPECT_EQ(zrFetchColData(&h_, &wrong, &o), -1);
    EXPECT_EQ(h_.errorNumber, 25);
    zrCancelSelect(&h_);
    // After the wrong fetch even a cancel does not make the handle usable: the next selection is
    // refused with error 16.
    EXPECT_EQ(zrPreSelColData(&h_, selection("v", "", "")), -1);
    EXPECT_EQ(h_.errorNumber, 16);
    h_.state->connected = 1;  // so that the fixture closes the connection
}

TEST_P(ColApi, LayerRefusesUninitialisedHandlesAndLongStrings) {
    zrDbHandle fresh;
    EXPECT_EQ(zrPreSelColData(&fresh, ColDataSel{}), -1);
    EXPECT_EQ(fresh.errorNumber, 15);
    EXPECT_EQ(zrCheckColDataTbl(&fresh), -1);
    // This handle is not the fixture's, so its state is freed here.
    delete fresh.state;

    open();
    // The layer takes up to 15 characters in instance and stringValue. The cases test 15 in both,
    // then 16 in one at a time, so that each limit is seen to refuse by itself.
    struct LengthCase {
        const char* label;
        size_t instance, stringValue;
        int rc;
    } cases[] = {
        {"fifteen each", 15, 15, 0},
        {"instance 16", 16, 0, -1},
        {"string value 16", 1, 16, -1},
    };
    int stop = 1;
    for (const LengthCase& c : cases) {
        ColDataRec r = valueRow("v", "", "h", std::string(c.instance, 'i').c_str(), stop++, 1,
                                std::string(c.stringValue, 's').c_str());
        EXPECT_EQ(zrInsertColData(&h_, r), c.rc) << c.label;
        if (c.rc) {
            EXPECT_EQ(h_.errorNumber, 28) << c.label;
        }
        EXPECT_EQ(zrInsertColDataSQL(&h_, r), 0) << c.label << ": the SQL operation alone takes it";
    }
    // A selection's fields are as wide as its limits: a full one passes.
    ColDataSel full = selection(std::string(255, 'v').c_str(), "", std::string(255, 'h').c_str(),
                                std::string(15, 'i').c_str());
    EXPECT_EQ(zrDeleteColData(&h_, full), 0);
    // The first case is stored twice, by the layer and by the SQL operation; the two refused ones
    // only by the latter, which makes four. The deletion above succeeds although it matches no
    // row.
    EXPECT_EQ(sql("SELECT count(*) FROM colData;"), "4\n");
}

TEST_P(ColApi, TablesClearDropCreateAndChecks) {
    open();
    ASSERT_EQ(zrInsertColDataSQL(&h_, valueRow("v", "", "h", "1", 1, 1)), 0);
    VarInfoRec v{};
    zrColSet(v.varID, "v");
    ASSERT_EQ(zrInsertVarInfoSQL(&h_, v), 0);
    for (auto check : {zrCheckVarInfoTbl, zrCheckExpInfoTbl, zrCheckColDataTbl}) EXPECT_EQ(check(&h_), 0);

    // Creating tables that exist still returns 0; the failure is reported in status and
    // errorNumber, so a caller must look there.
    EXPECT_EQ(zrCreateColTables(&h_), 0);
    EXPECT_EQ(h_.status, -1);
    EXPECT_EQ(h_.errorNumber, 78);

    // Without expInfo the clear fails and its varInfo deletion is undone.
    sql("DROP VIEW expInfo_view; DROP VIEW expInfo_sum; DROP TABLE expInfo;");
    EXPECT_EQ(zrCheckExpInfoTbl(&h_), -1) << "a missing table fails its check";
    EXPECT_EQ(zrCheckVarInfoTbl(&h_), 0);
    EXPECT_EQ(zrClearColTables(&h_), -1);
    // Both counts are still 1, so the clear is all or nothing.
    EXPECT_EQ(sql("SELECT count(*) FROM varInfo; SELECT count(*) FROM colData;"), "1\n1\n");
    // Only the table comes back, without its two views. That is enough for the clear, and the
    // missing views are what the drop below fails on.
    sql("CREATE TABLE expInfo (expLabel VARCHAR(255), expression VARCHAR(255), expName VARCHAR(255), "
        "expDesc VARCHAR(255), expUnits VARCHAR(19));");
    EXPECT_EQ(zrClearColTables(&h_), 0) << log();
    EXPECT_EQ(sql("SELECT count(*) FROM varInfo; SELECT count(*) FROM colData;"), "0\n0\n");

    // Drop stops at the first missing view: no table goes.
    EXPECT_EQ(zrDropColTables(&h_), -1);
    EXPECT_EQ(sql("SELECT count(*) FROM varInfo;"), "0\n");
}

// On the installed schema, the views over the tables included, the drop
// takes every table in one go, on each engine.
TEST_P(ColApi, DropTakesTheTablesWithTheViewsThatReadThem) {
    // The drop is tried with a value stored, so it is not only empty tables that it removes.
    open();
    ASSERT_EQ(zrInsertColDataSQL(&h_, valueRow("v", "", "h", "1", 1, 1)), 0);
    for (auto check : {zrCheckVarInfoTbl, zrCheckExpInfoTbl, zrCheckColDataTbl}) ASSERT_EQ(check(&h_), 0);
    EXPECT_EQ(zrDropColTables(&h_), 0) << log();
    for (auto check : {zrCheckVarInfoTbl, zrCheckExpInfoTbl, zrCheckColDataTbl}) EXPECT_EQ(check(&h_), -1);
}

// A parameterised test does not run until its suite is instantiated.
LAYER_INSTANTIATE(ColApi);

}  // namespace
