// The trap-log table through the layer: criteria as bound values (a host
// holding quotes, backslashes, comment marks or semicolons selects and
// deletes exactly its own rows), the time window, the refusals, the row
// buffer's rules and the rows as stored.
#include <string>
#include <vector>

#include "layer_env.h"

namespace {

using layertest::LayerTest;
using layertest::masked;

// Fixture for the trap-log tests: insert and selected go through the layer's own calls on the
// shared handle h_, while stored counts by a plain SQL query, so a test can hold what the layer
// reports against what the table contains. A selection has to be read out or cancelled before the
// next selection or deletion on h_ is accepted.
class TrapLog : public LayerTest {
protected:
    // ASSERT_EQ ends only this helper when an insert fails; the calling test records the failure
    // and runs on.
    void insert(int epoch, int category, const std::string& host, const std::string& source = "N",
                const std::string& description = "a trap") {
        zrTrapRow r;
        r.epochtime = epoch;
        r.trapCategory = category;
        r.hostName = host;
        r.trapSource = source;
        r.description = description;
        ASSERT_EQ(zrInsertTrapDb(&h_, &r), 0) << h_.errorNumber << " " << h_.serverMessage;
    }

    // The rows a selection hands out, emptied after.
    std::vector<zrTrapFetchRow> selected(zrTrapFilter f, int* rc = nullptr) {
        std::vector<zrTrapFetchRow> out;
        // f is this helper's own copy, as a preparation may write into its filter (the onlyTo
        // check below shows it for fromTime). The caller can therefore use the same filter again.
        int r = zrPrepareSelectTrapDb(&h_, &f);
        // Without rc a refused selection looks the same as one that found nothing: both give an
        // empty vector.
        if (rc) *rc = r;
        if (r != 0) return out;
        for (int i = 0; i < h_.rowCount; ++i) {
            zrTrapFetchRow row;
            EXPECT_EQ(zrFetchTrapDb(&h_, &row), 0);
            out.push_back(row);
        }
        // One fetch more than rowCount must fail; otherwise the buffer held more rows than the
        // handle reported.
        zrTrapFetchRow none;
        EXPECT_EQ(zrFetchTrapDb(&h_, &none), -1) << "past the last row";
        zrCancelSelect(&h_);
        return out;
    }

    // The leading "0" keeps std::stol from throwing when the query gives no text: "" becomes 0,
    // and "05\n" is still 5, since stol reads base 10 and stops at the newline.
    long stored() { return std::stol("0" + sql("SELECT count(*) FROM trapdlog;")); }
};

TEST_P(TrapLog, HostileHostNamesMatchOnlyTheirOwnRows) {
    open();
    // The doubled quote must not come back as a single one, and the trailing backslash stands
    // right before the closing quote of a literal.
    const std::vector<std::string> hosts = {"o'brien",      "back\\slash", "dash--dash", "semi;colon; DROP TABLE trapdlog",
                                            "quote'' twice", "what?",       "plain",      "trailing\\"};
    int epoch = 1000;
    for (const std::string& host : hosts) {
        // Two rows per host, one from source N and one from T, with epochs 1001 to 1016 for the
        // eight hosts.
        insert(++epoch, 1, host);
        insert(++epoch, 2, host, "T");
    }
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host);
        zrTrapFilter f;
        f.hostName = host;
        std::vector<zrTrapFetchRow> rows = selected(f);
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& r : rows) EXPECT_EQ(r.hostName, host);
        std::string literal = "'";
        // Doubles each single quote and leaves all else alone: o'brien is expected as 'o''brien',
        // and back\slash keeps its one backslash.
        for (char c : host) literal += c == '\'' ? std::string("''") : std::string(1, c);
        literal += "'";
        EXPECT_NE(trace().find("QDL_retrieve_rows( ip_hostname = " + literal + " )"), std::string::npos)
            << "the trace shows the value as a quoted literal";
        // f still holds the host, so both criteria apply and leave only the T row of the two.
        f.trapSource = "T";
        EXPECT_EQ(selected(f).size(), 1u);
    }
    long total = stored();
    ASSERT_EQ(total, long(2 * hosts.size()));
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host);
        zrTrapFilter f;
        f.hostName = host;
        ASSERT_EQ(zrDeleteTrapDb(&h_, &f), 0) << h_.serverMessage;
        // The count covers both sources, as the filter names the host alone.
        EXPECT_EQ(h_.rowCount, 2) << "the rows the delete removed";
        total -= 2;
        // The total falls 16, 14, 12 and so on to 0. A deletion that reached another host's rows
        // would break the sequence at once.
        EXPECT_EQ(stored(), total);
    }
}

TEST_P(TrapLog, TimeWindowCategoryAndSource) {
    open();
    insert(0, 0, "epoch");                     // 1970-01-01 00:00:00
    insert(946684740, 3, "century", "A");      // 1999-12-31 23:59:00
    insert(946684800, 3, "millennium", "N");   // 2000-01-01 00:00:00
    insert(983682367, 8, "march", "N");        // 2001-03-04 05:06:07
    // The one row whose time moves with the run; the case from 2001 on has no upper bound and must
    // still find it.
    insert(int(time(nullptr)) - 60, 5, "now", "?");
    struct Case {
        const char* name;
        zrTrapFilter filter;
        std::vector<std::string> hosts;  // in epoch order
        // Empty leaves the trace unchecked for that case.
        std::string shown;
    };
    // An empty text or a category of -1 adds no criterion.
    auto filter = [](const char* from, const char* to, int category, const char* source) {
        zrTrapFilter f;
        f.fromTime = from;
        f.toTime = to;
        f.trapCategory = category;
        f.trapSource = source;
        return f;
    };
    // Both ends of a window are inclusive: 311219992359 read as UTC is 946684740, exactly the
    // epoch of "century", which is expected in the result. The last case gives its upper bound
    // without minutes and must still keep "millennium" in and "march" out.
    const Case cases[] = {
        {"everything", filter("", "", -1, ""), {"epoch", "century", "millennium", "march", "now"}, "QDL_retrieve_rows(  )"},
        {"until the end of 1999", filter("", "311219992359", -1, ""), {"epoch", "century"},
         "QDL_retrieve_rows( epochtime >= 0 AND epochtime <= 946684740 )"},
        {"from 2001 on", filter("01012001", "", -1, ""), {"march", "now"}, ""},
        {"category 3", filter("", "", 3, ""), {"century", "millennium"},
         "QDL_retrieve_rows( trap_category = 3 )"},
        {"category 3 from N", filter("", "", 3, "N"), {"millennium"},
         "QDL_retrieve_rows( trap_category = 3 AND trap_source = 'N' )"},
        {"seconds are not read", filter("010120000000", "0101200000", -1, ""), {"millennium"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zrTrapFilter f = c.filter;
        std::vector<std::string> got;
        for (const auto& r : selected(f)) got.push_back(r.hostName);
        // Comparing whole vectors checks the order of the rows too, not just which ones came.
        EXPECT_EQ(got, c.hosts);
        if (!c.shown.empty()) {
            EXPECT_NE(trace().find(c.shown + "\n"), std::string::npos) << c.shown;
        }
    }
    zrTrapFilter onlyTo = filter("", "311219992359", -1, "");
    ASSERT_EQ(zrPrepareSelectTrapDb(&h_, &onlyTo), 0);
    EXPECT_EQ(onlyTo.fromTime, "01011970000000") << "written into the caller's record";
    // The rows of this selection are unread; without the cancel the refusals below would meet
    // error 10 instead of their own.
    zrCancelSelect(&h_);

    struct Refusal {
        const char* name;
        zrTrapFilter filter;
        int error;  // 0: the time text's log line only
    };
    // Category -1 means no criterion, so -2 is the first value below the range. A source of three
    // characters fails on its length (28), not on its letter (23).
    const Refusal refusals[] = {
        {"31 April", filter("31042001", "", -1, ""), 0},
        {"hour 24", filter("", "010120002400", -1, ""), 0},
        {"category 9", filter("", "", 9, ""), 24},
        {"category -2", filter("", "", -2, ""), 24},
        {"source x", filter("", "", -1, "x"), 23},
        {"source of three", filter("", "", -1, "NNN"), 28},
        {"27-character time", filter(std::string(27, '1').c_str(), "", -1, ""), 28},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        // Cleared so that an expected 0 shows the refused time set no error number, rather than
        // one left from the case before.
        h_.errorNumber = 0;
        zrTrapFilter f = r.filter;
        EXPECT_EQ(zrPrepareSelectTrapDb(&h_, &f), -1);
        EXPECT_EQ(h_.errorNumber, r.error);
        // Taken afresh, since the preparation may have changed its copy.
        f = r.filter;
        EXPECT_EQ(zrDeleteTrapDb(&h_, &f), -1);
        EXPECT_EQ(h_.errorNumber, r.error);
        // Neither refusal may leave a transaction level open behind it.
        EXPECT_EQ(h_.state->levelIndex, -1);
    }
    EXPECT_NE(log().find("\n31042001 is not a valid time string in the command."), std::string::npos);
    EXPECT_EQ(stored(), 5) << "no refused deletion removed a row";
    // An empty filter deletes every row, as the clear does.
    zrTrapFilter all;
    EXPECT_EQ(zrDeleteTrapDb(&h_, &all), 0);
    EXPECT_EQ(h_.rowCount, 5);
    EXPECT_EQ(stored(), 0);
}

TEST_P(TrapLog, RowBufferRulesAndStoredRows) {
    open();
    zrTrapFetchRow row;
    // A fetch with no selection before it gives error 25 and also costs the handle its open state.
    // The selection after it therefore fails with 16 until zrOpenDb is called again.
    EXPECT_EQ(zrFetchTrapDb(&h_, &row), -1);
    EXPECT_EQ(h_.errorNumber, 25);
    EXPECT_EQ(zrIsDbOpen(&h_), 0) << "a wrong fetch leaves the handle unopened";
    zrTrapFilter f;
    EXPECT_EQ(zrPrepareSelectTrapDb(&h_, &f), -1);
    EXPECT_EQ(h_.errorNumber, 16);
    ASSERT_EQ(zrOpenDb(&h_), 0) << h_.serverMessage;

    insert(983682367, 4, "first");
    insert(983682368, 4, "second\n", "", "");  // the last field's newline goes
    insert(983682369, 4, "third", "V\n", "");
    // Empty texts are stored as NULL. The engines print the IS NULL results differently, 0 and 1
    // or f and t, hence the two expected texts.
    EXPECT_EQ(sql("SELECT ip_hostname, trap_source IS NULL, description IS NULL, trap_category FROM trapdlog "
                  "ORDER BY epochtime;"),
              sqlite() ? "first|0|0|4\nsecond|1|1|4\nthird|0|1|4\n" : "first|f|f|4\nsecond|t|t|4\nthird|f|t|4\n");
    // The query helper ends each row with a newline, so "V\n" is the bare value V; a stored
    // newline would give "V\n\n".
    EXPECT_EQ(sql("SELECT trap_source FROM trapdlog WHERE ip_hostname = 'third';"), "V\n");

    ASSERT_EQ(zrPrepareSelectTrapDb(&h_, &f), 0);
    EXPECT_EQ(h_.rowCount, 3);
    ASSERT_EQ(zrFetchTrapDb(&h_, &row), 0);
    EXPECT_EQ(row.epochtime, 983682367);
    EXPECT_EQ(row.trapCategory, 4);
    // insert sets no creation time; the text expected here is epochtime 983682367 written out in
    // UTC.
    EXPECT_EQ(row.createTime, "Sun Mar 04 05:06:07 2001");
    EXPECT_EQ(row.hostName, "first");
    EXPECT_EQ(row.trapSource, "N");
    EXPECT_EQ(row.description, "a trap");
    // Rows still unread: a second selection and a deletion are refused.
    zrTrapFilter other;
    EXPECT_EQ(zrPrepareSelectTrapDb(&h_, &other), -1);
    EXPECT_EQ(h_.errorNumber, 10);
    // The filter is empty, so a deletion that was let through would take every row.
    EXPECT_EQ(zrDeleteTrapDb(&h_, &other), -1);
    EXPECT_EQ(h_.errorNumber, 10);
    ASSERT_EQ(zrFetchTrapDb(&h_, &row), 0) << "the first selection's rows are still there";
    EXPECT_EQ(row.hostName, "second");
    EXPECT_EQ(row.trapSource, "") << "NULL reads as empty";
    ASSERT_EQ(zrFetchTrapDb(&h_, &row), 0);
    EXPECT_EQ(zrFetchTrapDb(&h_, &row), -1);
    // All fetched, not cancelled: the next selection's rows are the ones handed out.
    other.hostName = "third";
    ASSERT_EQ(zrPrepareSelectTrapDb(&h_, &other), 0);
    EXPECT_EQ(h_.rowCount, 1);
    ASSERT_EQ(zrFetchTrapDb(&h_, &row), 0);
    EXPECT_EQ(row.hostName, "third");
    zrCancelSelect(&h_);
    EXPECT_EQ(h_.state->selectionKind, ZR_SEL_NONE);

    other.hostName = "nobody";
    // Cleared so that the 0 below means something: reaching the end sets no error, unlike the
    // fetch without a selection above.
    h_.errorNumber = 0;
    ASSERT_EQ(zrPrepareSelectTrapDb(&h_, &other), 0);
    EXPECT_EQ(h_.rowCount, 0);
    EXPECT_EQ(zrFetchTrapDb(&h_, &row), -1);
    EXPECT_EQ(h_.errorNumber, 0) << "the end of the rows is no error";
    zrCancelSelect(&h_);

    // Limits of a row: 256 characters pass, 257 are refused before the store.
    zrTrapRow big;
    big.hostName = std::string(256, 'h');
    big.description = std::string(256, 'd');
    EXPECT_EQ(zrInsertTrapDb(&h_, &big), 0) << h_.serverMessage;
    big.hostName += 'h';
    EXPECT_EQ(zrInsertTrapDb(&h_, &big), -1);
    EXPECT_EQ(h_.errorNumber, 28);
    // The three rows from the start and the 256-character one; the refused row added nothing.
    EXPECT_EQ(stored(), 4);

    // The return value alone doesn't tell that nothing was created: the call gives 0, and only
    // errorNumber 78 and status -1 show it.
    EXPECT_EQ(zrCreateTrapDb(&h_), 0);
    EXPECT_EQ(h_.errorNumber, 78);
    EXPECT_EQ(h_.status, -1);
    EXPECT_EQ(zrClearTrapDb(&h_), 0);
    EXPECT_EQ(stored(), 0);
    EXPECT_NE(trace().find("QDL_delete_rows( TRAPDLOG )\n"), std::string::npos);
    EXPECT_EQ(zrDropTrapDb(&h_), 0);
    EXPECT_NE(trace().find("QDL( DROP TABLE TRAPDLOG )\n"), std::string::npos);
    EXPECT_EQ(zrClearTrapDb(&h_), -1) << "no table left";
    EXPECT_EQ(h_.errorNumber, 51);
    EXPECT_EQ(zrDropTrapDb(&h_), -1);
    // The failed clear and drop must have closed their transaction levels as well.
    EXPECT_EQ(h_.state->levelIndex, -1);
    // The trace shows the values after trimming, "second" without its newline, and writes the two
    // texts stored as NULL as empty brackets.
    std::string t = masked(trace());
    EXPECT_NE(t.find("QDL_insert_rows( trapdlog epochtime=(983682368), trap_category=(4), "
                     "trap_create_time=(2001.03.04 05:06:08), ip_hostname=(second), trap_source=(), description=() )"),
              std::string::npos)
        << t;
}

LAYER_INSTANTIATE(TrapLog);

}  // namespace
