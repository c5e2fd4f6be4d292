// The relational interface against both engines: SQLite in a file of the
// test's /tmp, PostgreSQL in a server of the test's own. Each case runs once
// per engine.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "qdl.h"
#include "qzpgserver.h"
#include "qztest.h"
#include "require.h"

// Defined in a C source and declared here by hand, outside the unnamed namespace. C linkage
// carries no parameter types, so the linker would not notice a signature that differs; change both
// places together.
extern "C" int qdlCFrameMissingTable(QDL_Instance inst, QDL_Connection conn, char* type, size_t typeSize,
                                     long* retcode, int* depthAfter);
// Returns what eh_raised says of a frame around a commit that succeeds, so 0 is the good result.
extern "C" int qdlCFrameQuiet(QDL_Instance inst, QDL_Connection conn);

namespace {

enum class Engine { SQLite, PostgreSQL };

// GoogleTest finds this by argument-dependent lookup and prints the engine's name in failure
// messages instead of a raw value. It has to stay in the namespace of Engine for that.
void PrintTo(Engine e, std::ostream* os) { *os << (e == Engine::SQLite ? "SQLite" : "PostgreSQL"); }

// SetUp writes this name into the configuration file and then looks it up, so both uses must stay
// the same text.
const char* kInstance = "zorvane@test";

// A request being built: owns its column sequence until handed over.
struct Columns {
    QDL_Sequence seq{};
    // Entries hold pointers into these strings, and a short string keeps its characters inside the
    // object, so a reallocation would leave earlier pointers dangling. The constructor reserves
    // room for 64 texts; a request must not hold more.
    std::vector<std::string> keep;  // texts the entries point to
    Columns() { keep.reserve(64); }
    // Frees just the buffer of entries. Names belong to the caller and texts to keep, so both must
    // not be freed through the sequence.
    ~Columns() { seq_free_buffer(&seq); }
    // Copies the value, so a temporary string may be passed, but stores the name as a bare pointer
    // that has to outlive the request. A null value makes a null cell, which differs from an empty
    // text.
    Columns& text(const char* name, const char* value) {
        QDL_Column c{};
        c.name = name;
        c.kind = QDL_KIND_TEXT;
        if (value) {
            keep.emplace_back(value);
            c.value.text = keep.back().c_str();
        } else {
            c.null = 1;
        }
        seq_add(&seq, &c, sizeof c);
        return *this;
    }
    Columns& date(const char* name, const char* value) {
        text(name, value);
        // A date travels as text, so the entry is added by text() and the kind of the last entry,
        // at length minus 1, is then changed. A null value stays null.
        static_cast<QDL_Column*>(seq_get(&seq, seq_len(&seq) - 1, sizeof(QDL_Column)))->kind = QDL_KIND_DATETIME;
        return *this;
    }
    Columns& integer(const char* name, int32_t value, bool null = false) {
        QDL_Column c{};
        c.name = name;
        c.kind = QDL_KIND_INTEGER;
        c.value.integer = value;
        c.null = null;
        seq_add(&seq, &c, sizeof c);
        return *this;
    }
    Columns& real(const char* name, float value) {
        QDL_Column c{};
        c.name = name;
        c.kind = QDL_KIND_FLOAT;
        c.value.real = value;
        seq_add(&seq, &c, sizeof c);
        return *this;
    }
    // Names a column to be fetched and the kind its value is to be converted to; the value itself
    // stays zeroed. Used for retrievals, where the other methods supply values to store or to
    // bind.
    Columns& want(const char* name, int32_t kind) {
        QDL_Column c{};
        c.name = name;
        c.kind = kind;
        seq_add(&seq, &c, sizeof c);
        return *this;
    }
};

// One retrieved cell as text ("NULL" for a null) for easy comparison.
struct Table {
    // Outer index is the row, inner index the column in the order it was asked for. A stored text
    // "NULL" would look the same as a null here, so cases must not use it as a value.
    std::vector<std::vector<std::string>> rows;
};

// Every case gets a fresh directory, a rewritten configuration file, one open connection conn_ and
// an empty, committed table named things. A case works through insert and retrieve or calls the
// interface directly, and reads failures through raised(). Transactions stay open until a commit
// or rollback, so the cases end them explicitly wherever another connection or a later statement
// depends on it.
class QdlTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // The result is ignored because the directory may be there already from an earlier case.
        mkdir("/usr/QZ/conf", 0755);
        dir_ = qztest::makeTempDir("qdl");
        std::string entry;
        if (GetParam() == Engine::SQLite) {
            entry = std::string("sqlite:") + dir_ + "/topology.db";
        } else {
            // Held in a member because the server has to outlive the connection: TearDown releases
            // conn_ first, and members are destroyed after it.
            pg_ = std::make_unique<qztest::PgServer>();
            QZTEST_REQUIRE(pg_->available(), "PostgreSQL", pg_->error());
            ASSERT_TRUE(pg_->ok()) << pg_->error();
            entry = "postgresql:" + pg_->conninfo();
        }
        // One instance per line, the name and then the engine's entry. Written before the lookup,
        // which has to find the name in it.
        qztest::writeFile("/usr/QZ/conf/qdl.conf", std::string("# test\n") + kInstance + " " + entry + "\n", 0640);
        // The assertions stop SetUp on a zero handle, since everything after needs a real instance
        // and connection.
        inst_ = dir_lookup_instance("QDL", kInstance);
        ASSERT_NE(inst_, 0u);
        conn_ = QDL_connect(inst_);
        ASSERT_NE(conn_, 0u);
        // Portable DDL: plain identifiers, and the bytewise collation of ids
        // only where PostgreSQL needs it.
        std::string idColl = GetParam() == Engine::PostgreSQL ? " COLLATE \"C\"" : "";
        QDL_execute_sql(inst_, conn_,
                        ("CREATE TABLE things (objid VARCHAR(16)" + idColl +
                         " PRIMARY KEY, name VARCHAR(4000), count INTEGER, flags INTEGER, ratio REAL, "
                         "created TIMESTAMP, datetext VARCHAR(40))")
                            .c_str());
        // Creating the table is part of a transaction too. Without this commit, second connections
        // would not see the table, and a rollback in a case would take it away.
        QDL_commit(inst_, conn_);
    }

    void TearDown() override {
        if (conn_) {
            try {
                // A case that released the connection itself sets conn_ to 0 to skip this. An
                // exception is swallowed because a case may end with its transaction in a failed
                // state, and cleaning up should not add a second failure.
                QDL_release(inst_, conn_);
            } catch (const wqx::Exception&) {
            }
        }
    }

    bool sqlite() const { return GetParam() == Engine::SQLite; }

    void insert(QDL_Connection conn, Columns& cols, const char* table = "things") {
        QDL_Sequence rows{};
        // The row takes a shallow copy of the sequence, so it and cols point to one buffer.
        // Ownership stays with cols; just the outer buffer of rows is freed here, on the failing
        // path as well, before the exception goes on to the caller.
        QDL_Row row{table, cols.seq, seq_len(&cols.seq)};
        seq_add(&rows, &row, sizeof row);
        try {
            QDL_insert_rows(inst_, conn, &rows, 1);
        } catch (...) {
            seq_free_buffer(&rows);
            throw;
        }
        seq_free_buffer(&rows);
    }

    void insertThing(QDL_Connection conn, const char* id, const char* name = "x") {
        Columns c;
        c.text("objid", id).text("name", name);
        insert(conn, c);
    }

    // Retrieves the wanted columns and renders every cell as text.
    Table retrieve(QDL_Connection conn, Columns& want, const char* condition, const char* table = "things") {
        QDL_Sequence rows{};
        QDL_Row req{table, want.seq, seq_len(&want.seq)};
        seq_add(&rows, &req, sizeof req);
        int count = -1;
        try {
            QDL_retrieve_rows(inst_, conn, &rows, condition, &count);
        } catch (...) {
            seq_free_buffer(&rows);  // the request's columns stay with `want`
            throw;
        }
        // After a success the buffer no longer belongs to want. Clearing the struct keeps the
        // destructor of Columns from freeing it a second time; after a failure it is left alone,
        // so that destructor does free it.
        want.seq = QDL_Sequence{};  // consumed by the call
        Table t;
        // The reported count has to match the sequence. It starts at -1, so a call that never sets
        // it fails here even when no row came back.
        EXPECT_EQ(count, int(seq_len(&rows)));
        for (uint32_t i = 0; i < seq_len(&rows); ++i) {
            auto* r = static_cast<QDL_Row*>(seq_get(&rows, i, sizeof(QDL_Row)));
            EXPECT_STREQ(r->table, table);
            std::vector<std::string> cells;
            for (uint32_t j = 0; j < r->ncolumns; ++j) {
                auto* c = static_cast<QDL_Column*>(seq_get(&r->columns, j, sizeof(QDL_Column)));
                if (c->null) cells.push_back("NULL");
                else if (c->kind == QDL_KIND_INTEGER) cells.push_back(std::to_string(c->value.integer));
                else if (c->kind == QDL_KIND_FLOAT) cells.push_back(std::to_string(c->value.real));
                else cells.push_back(c->value.text);
            }
            t.rows.push_back(cells);
        }
        // Released the way the store does it.
        for (uint32_t i = 0; i < seq_len(&rows); ++i) {
            auto* r = static_cast<QDL_Row*>(seq_get(&rows, i, sizeof(QDL_Row)));
            // Result rows own their table name, column names and non-null texts, each released
            // with mg_free. The buffer of columns goes after its entries and the buffer of rows
            // last, since each is still read until then.
            mg_free(r->table);
            for (uint32_t j = 0; j < seq_len(&r->columns); ++j) {
                auto* c = static_cast<QDL_Column*>(seq_get(&r->columns, j, sizeof(QDL_Column)));
                mg_free(c->name);
                if (c->kind == QDL_KIND_TEXT && !c->null) mg_free(c->value.text);
            }
            seq_free_buffer(&r->columns);
        }
        seq_free_buffer(&rows);
        return t;
    }

    // The condition lands behind WHERE, so the default needs the always true 1=1 to have something
    // to hang ORDER BY on. A caller that passes its own condition without ORDER BY gets no
    // promised order.
    std::vector<std::string> ids(QDL_Connection conn, const char* condition = "1=1 ORDER BY objid") {
        Columns w;
        w.want("objid", QDL_KIND_TEXT);
        std::vector<std::string> out;
        for (auto& r : retrieve(conn, w, condition).rows) out.push_back(r[0]);
        return out;
    }

    // Opens a further connection to the same instance, for cases with two transactions side by
    // side. TearDown releases conn_ alone, so a case using this ends with releaseExtra().
    QDL_Connection second() {
        QDL_Connection c = QDL_connect(inst_);
        extra_.push_back(c);
        return c;
    }

    void releaseExtra() {
        for (QDL_Connection c : extra_) QDL_release(inst_, c);
        extra_.clear();
    }

    std::string dir_;
    std::unique_ptr<qztest::PgServer> pg_;
    QDL_Instance inst_ = 0;
    QDL_Connection conn_ = 0;
    std::vector<QDL_Connection> extra_;
};

// What a call raised, copied out of the exception before it goes.
struct Caught {
    // The record's pointers are copied into strings, a null one becoming "", so the values can be
    // checked after the exception is gone.
    std::string detail, sqlText, offset, sqlState;
    long retcode = 0;
};

// The type name of the exception a call raises; "" when none.
template <class F>
std::string raised(F f, Caught* out = nullptr, std::string* sqlText = nullptr, std::string* offset = nullptr) {
    try {
        f();
    } catch (const wqx::Exception& e) {
        const QDL_ExceptionRecord& r = e.record();
        Caught c;
        c.detail = r.detail ? r.detail : "";
        c.sqlText = r.sqlText ? r.sqlText : "";
        c.offset = r.offset ? r.offset : "";
        c.sqlState = r.sqlState;
        c.retcode = r.retcode;
        if (out) *out = c;
        if (sqlText) *sqlText = c.sqlText;
        if (offset) *offset = c.offset;
        return e.typeName();
    }
    return "";
}

TEST_P(QdlTest, InstanceByNameAndItsType) {
    EXPECT_EQ(dir_lookup_instance("QDL", kInstance), inst_) << "one name, one instance";
    EXPECT_EQ(dir_lookup_instance("QDL", "zorvane@elsewhere"), 0u);
    // The configured name exists, but under another service it must not be found; zero is the
    // answer for no such instance.
    EXPECT_EQ(dir_lookup_instance("KVR", kInstance), 0u);
    EXPECT_EQ(dir_lookup_instance("QDL", ""), 0u);
    EXPECT_STREQ(t_SysAdmin_Instance_get_type_name(inst_, nullptr, 8),
                 sqlite() ? "QDL_objects::QDL_SQLite" : "QDL_objects::QDL_PostgreSQL");
    // A handle that was not given out is reported as wrong use, as is a connection number that
    // does not belong to any open connection in the next check.
    EXPECT_EQ(raised([&] { QDL_connect(inst_ + 100); }), QDL_EX_CLI_USAGE);
    EXPECT_EQ(raised([&] { QDL_commit(inst_, conn_ + 100); }), QDL_EX_CLI_USAGE);
}

TEST_P(QdlTest, RowsWithNullsLongTextsAndQuotesRoundTrip) {
    std::string longText(4000, 'L');
    // Distinct first and last letters show a text cut or shifted at either end, which 4000 equal
    // letters would hide. The length is exactly the limit of the name column.
    longText[0] = 'S';
    longText[3999] = 'E';
    Columns a;
    // The lowest 32-bit integer is written as a subtraction because 2147483648 does not fit an int
    // as a literal. Together with the quote and the SQL in the name, this row tests the edges of
    // range and quoting.
    a.text("objid", "1").text("name", "it's; DROP TABLE things; --").integer("count", -2147483647 - 1)
        .integer("flags", 0xfffe).real("ratio", 0.5f).date("created", "2001.03.05 07:08:09");
    insert(conn_, a);
    Columns b;
    // A null goes into the number column count, and ratio gets its null as a text entry: a null
    // has to work whatever kind the entry names.
    b.text("objid", "2").text("name", longText.c_str()).integer("count", 0, true).integer("flags", 1)
        .text("ratio", nullptr).date("created", nullptr);
    insert(conn_, b);
    Columns c;
    c.text("objid", "3").text("name", "");  // the rest left out: NULL
    insert(conn_, c);
    QDL_commit(inst_, conn_);

    Columns w;
    w.want("objid", QDL_KIND_TEXT).want("name", QDL_KIND_TEXT).want("count", QDL_KIND_INTEGER)
        .want("flags", QDL_KIND_INTEGER).want("ratio", QDL_KIND_FLOAT).want("created", QDL_KIND_DATETIME);
    Table t = retrieve(conn_, w, "1=1 ORDER BY objid");
    ASSERT_EQ(t.rows.size(), 3u);
    // 0xfffe comes back as 65534, and 0.5 is exact in binary, so std::to_string gives 0.500000
    // with no rounding doubt.
    EXPECT_EQ(t.rows[0], (std::vector<std::string>{"1", "it's; DROP TABLE things; --", "-2147483648", "65534",
                                                   "0.500000", "2001.03.05 07:08:09"}));
    EXPECT_EQ(t.rows[1], (std::vector<std::string>{"2", longText, "NULL", "1", "NULL", "NULL"}));
    EXPECT_EQ(t.rows[2][1], "") << "an empty text is a value";
    EXPECT_EQ(t.rows[2][2], "NULL");

    // Update: values bound, condition as given; matching nothing succeeds.
    Columns u;
    u.text("name", "renamed").integer("count", 7);
    // The same columns serve two updates in a row, so an update must leave the sequence with the
    // caller, unlike a retrieval.
    QDL_update_rows(inst_, conn_, "things", &u.seq, seq_len(&u.seq), "objid = '2'");
    QDL_update_rows(inst_, conn_, "things", &u.seq, seq_len(&u.seq), "objid = 'none'");
    Columns u2;
    u2.integer("flags", 9);
    QDL_update_rows(inst_, conn_, "things", &u2.seq, seq_len(&u2.seq), nullptr);  // every row
    QDL_delete_rows(inst_, conn_, "things", "objid = '3'");
    QDL_delete_rows(inst_, conn_, "things", "objid = 'none'");
    QDL_commit(inst_, conn_);

    Columns w2;
    w2.want("objid", QDL_KIND_TEXT).want("name", QDL_KIND_TEXT).want("count", QDL_KIND_INTEGER)
        .want("flags", QDL_KIND_INTEGER);
    t = retrieve(conn_, w2, "  ");  // a blank condition: every row
    ASSERT_EQ(t.rows.size(), 2u);
    // A blank condition has no room for ORDER BY, so the order is made here. Cells compare from
    // the first on, which puts objid 1 before 2.
    std::sort(t.rows.begin(), t.rows.end());
    EXPECT_EQ(t.rows[1], (std::vector<std::string>{"2", "renamed", "7", "9"}));
    // Row 1 was touched just by the update without a condition, so its 9 shows that a null
    // condition reached every row.
    EXPECT_EQ(t.rows[0][3], "9");

    QDL_delete_rows(inst_, conn_, "things", nullptr);
    QDL_commit(inst_, conn_);
    EXPECT_TRUE(ids(conn_).empty());
}

TEST_P(QdlTest, DatesConvertBothWaysAndBadOnesRaise) {
    struct Case {
        const char* given;
        const char* stored;
    } cases[] = {
        {"2001.03.05 07:08:09", "2001-03-05 07:08:09"},
        {"2000.02.29 23:59:59", "2000-02-29 23:59:59"},
        {"1970.01.01 00:00:00", "1970-01-01 00:00:00"},
        {"2038.01.19 03:14:08", "2038-01-19 03:14:08"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string id = std::to_string(++n);
        Columns a;
        a.text("objid", id.c_str()).date("created", c.given);
        insert(conn_, a);
        Columns w;
        // One column is asked for twice: as a date it comes back in the interface's dotted form,
        // as text it shows what is really stored.
        w.want("created", QDL_KIND_DATETIME).want("created", QDL_KIND_TEXT);
        Table t = retrieve(conn_, w, ("objid = '" + id + "'").c_str());
        ASSERT_EQ(t.rows.size(), 1u);
        EXPECT_EQ(t.rows[0][0], c.given);
        EXPECT_EQ(t.rows[0][1], c.stored) << "stored as ISO";
    }
    QDL_commit(inst_, conn_);

    long mismatch = sqlite() ? 20 /* SQLITE_MISMATCH */ : QDL_sqlstate_code("22007");
    // No rollback runs between these attempts, yet each must report the same code and the insert
    // after the loop must succeed. A refused date therefore must not leave a PostgreSQL
    // transaction in its aborted state, where further statements fail until a rollback.
    for (const char* bad : {"2001.02.29 00:00:00", "2001.03.05 24:00:00", "2001.3.5 07:08:09", "yesterday",
                            "2001.03.05 07:08:09 ", "2001.03.05 07:08:60"}) {
        Columns a;
        a.text("objid", "bad").date("created", bad);
        Caught rec;
        EXPECT_EQ(raised([&] { insert(conn_, a); }, &rec), QDL_EX_RDBMS_CALL_FAILED) << bad;
        EXPECT_EQ(rec.retcode, mismatch) << bad;
    }

    // A stored value that is no date: the read fails cleanly, nothing leaks.
    Columns a;
    a.text("objid", "x").text("datetext", "2001-03-05 25:00:00");
    insert(conn_, a);
    Columns w;
    w.want("objid", QDL_KIND_TEXT).want("datetext", QDL_KIND_DATETIME);
    Caught rec;
    // The rows inserted before have a null datetext and can be read, so the failure comes from row
    // x alone. The exception passes through retrieve(), which frees its outer buffer, and w frees
    // the columns.
    EXPECT_EQ(raised([&] { retrieve(conn_, w, nullptr); }, &rec), QDL_EX_RDBMS_CALL_FAILED);
    EXPECT_EQ(rec.retcode, mismatch);
    // Letters where a number is wanted, likewise.
    Columns w2;
    w2.want("objid", QDL_KIND_INTEGER);
    EXPECT_EQ(raised([&] { retrieve(conn_, w2, "objid = 'x'"); }), QDL_EX_RDBMS_CALL_FAILED);
    QDL_rollback(inst_, conn_);
}

TEST_P(QdlTest, NoAutocommitRollbackAndRelease) {
    QDL_Connection other = second();
    insertThing(conn_, "a");
    EXPECT_EQ(ids(conn_), std::vector<std::string>{"a"}) << "the writer sees its own row";
    EXPECT_TRUE(ids(other).empty()) << "no autocommit";
    // The read above opened a transaction on other. It has to end here, or the later read would
    // still use the old snapshot and miss row b.
    QDL_commit(inst_, other);

    QDL_rollback(inst_, conn_);
    EXPECT_TRUE(ids(conn_).empty()) << "rolled back";

    insertThing(conn_, "b");
    QDL_commit(inst_, conn_);
    EXPECT_EQ(ids(other), std::vector<std::string>{"b"});
    QDL_commit(inst_, other);

    insertThing(conn_, "c");
    QDL_release(inst_, conn_);  // an open transaction is rolled back
    // Tells TearDown that the connection is gone, so it is not released twice.
    conn_ = 0;
    EXPECT_EQ(ids(other), std::vector<std::string>{"b"});
    QDL_commit(inst_, other);
    // Commit and rollback without a transaction do nothing.
    QDL_commit(inst_, other);
    QDL_rollback(inst_, other);
    releaseExtra();
}

TEST_P(QdlTest, DatabaseErrorsRaiseWithTheirCodes) {
    Caught rec;
    std::string sql, offset;
    EXPECT_EQ(raised([&] { QDL_delete_rows(inst_, conn_, "missing_table", nullptr); }, &rec, &sql),
              QDL_EX_RDBMS_CALL_FAILED);
    // Retcode is the engine's own number: SQLite's result code, or the SQLSTATE turned into a
    // number. The five-character state itself is filled for PostgreSQL and empty for SQLite.
    EXPECT_EQ(rec.retcode, sqlite() ? 1 /* SQLITE_ERROR */ : QDL_sqlstate_code("42P01"));
    EXPECT_EQ(rec.detail, "QDL_delete_rows");
    EXPECT_EQ(sql, "DELETE FROM missing_table");
    EXPECT_EQ(rec.sqlState, sqlite() ? "" : "42P01");
    // PostgreSQL refuses further statements after an error until the transaction is rolled back,
    // so each failed statement in this case is followed by one.
    QDL_rollback(inst_, conn_);

    EXPECT_EQ(raised([&] { ids(conn_, "objid = = 'x'"); }, &rec, &sql, &offset), QDL_EX_SQL_PARSE_FAILED);
    EXPECT_EQ(sql, "SELECT objid FROM things WHERE objid = = 'x'");
    ASSERT_FALSE(offset.empty());
    // Offsets count from 0. The two equal signs stand at 37 and 39 in this text; a position
    // counted from 1, such as 40 for the second sign, would land on a blank or the wrong character
    // and fail.
    EXPECT_EQ(sql.substr(std::stoul(offset), 1), "=") << "the offset points at the fault";
    QDL_rollback(inst_, conn_);

    // A second statement smuggled into a condition is refused, not run.
    insertThing(conn_, "keep");
    QDL_commit(inst_, conn_);
    EXPECT_EQ(raised([&] { QDL_delete_rows(inst_, conn_, "things", "objid = 'none'; DELETE FROM things"); }),
              QDL_EX_SQL_PARSE_FAILED);
    QDL_rollback(inst_, conn_);
    EXPECT_EQ(ids(conn_), std::vector<std::string>{"keep"});

    // A duplicate key, then a commit of that failed transaction: both raise,
    // and nothing of it is kept.
    insertThing(conn_, "new");
    EXPECT_EQ(raised([&] { insertThing(conn_, "keep"); }), QDL_EX_RDBMS_CALL_FAILED);
    // The commit must report that the transaction had failed instead of seeming to succeed. No
    // rollback follows, yet the next read has to work, so the failing commit also has to end the
    // transaction.
    EXPECT_EQ(raised([&] { QDL_commit(inst_, conn_); }), QDL_EX_RDBMS_CALL_FAILED);
    EXPECT_EQ(ids(conn_), std::vector<std::string>{"keep"});
    QDL_commit(inst_, conn_);

    // Names are identifiers, never SQL.
    EXPECT_EQ(raised([&] { QDL_delete_rows(inst_, conn_, "things; DROP TABLE things", nullptr); }), QDL_EX_CLI_USAGE);
    Columns bad;
    bad.text("name = 'x', objid", "y");
    EXPECT_EQ(raised([&] { QDL_update_rows(inst_, conn_, "things", &bad.seq, 1, nullptr); }), QDL_EX_CLI_USAGE);
    // The count says two columns while the sequence holds one.
    EXPECT_EQ(raised([&] { QDL_update_rows(inst_, conn_, "things", &bad.seq, 2, nullptr); }), QDL_EX_CLI_USAGE);
}

// Rows handed over one by one, each converted to its wanted kind as a
// retrieval converts it (counts and numbers asked as text included), in
// the statement's order; a non-zero return passes over the rest; a bad
// statement raises and hands nothing over.
TEST_P(QdlTest, SelectEachHandsOverRowsOneByOne) {
    for (int i = 1; i <= 4; ++i) {
        Columns c;
        // The temporary strings live until the end of the full statement and text() copies them,
        // so their c_str() pointers are good long enough. Row 2 gets a null name.
        c.text("objid", std::to_string(i).c_str()).text("name", i == 2 ? nullptr : ("n" + std::to_string(i)).c_str());
        c.integer("count", i * 10).date("created", "2001.03.05 07:08:09");
        insert(conn_, c);
    }
    QDL_commit(inst_, conn_);
    struct Seen {
        std::vector<std::vector<std::string>> rows;
        size_t stopAfter = 0;
    };
    // It captures nothing, so it converts to the plain function pointer the interface takes; its
    // state travels through the context pointer. Putting the column's name before each value shows
    // that the names from wanted are handed over, not those of the SELECT list.
    auto each = [](void* context, const QDL_Column* c, uint32_t n) -> int {
        auto* seen = static_cast<Seen*>(context);
        std::vector<std::string> row;
        for (uint32_t i = 0; i < n; ++i) {
            if (c[i].null) row.push_back("NULL");
            else if (c[i].kind == QDL_KIND_INTEGER) row.push_back(std::to_string(c[i].value.integer));
            else row.push_back(c[i].value.text);
            row.back() = std::string(c[i].name) + "=" + row.back();
        }
        seen->rows.push_back(row);
        // With stopAfter at 2, the first row returns 0 and the second returns 1, which stops the
        // rest. At 0 it lets every row through.
        return seen->stopAfter && seen->rows.size() >= seen->stopAfter;
    };
    // Matched to the SELECT list by position, so the order here must follow the statement: n takes
    // count(*), and countText takes max(count), an integer asked for as text.
    const QDL_Column wanted[] = {{"id", QDL_KIND_TEXT, {0}, 0, 0},
                                 {"name", QDL_KIND_TEXT, {0}, 0, 0},
                                 {"n", QDL_KIND_INTEGER, {0}, 0, 0},
                                 {"countText", QDL_KIND_TEXT, {0}, 0, 0},
                                 {"created", QDL_KIND_DATETIME, {0}, 0, 0}};
    // Grouping by the primary key makes each group one row, so count(*) is 1 and max(count) is the
    // row's own value, 40 for id 4. Descending order puts id 2, with its null name, at index 2.
    const char* sql = "SELECT objid, name, count(*), max(count), max(created) FROM things GROUP BY objid, name "
                      "ORDER BY objid DESC";
    Seen all;
    int count = -1;
    QDL_select_each(inst_, conn_, sql, wanted, 5, each, &all, &count);
    EXPECT_EQ(count, 4);
    ASSERT_EQ(all.rows.size(), 4u);
    EXPECT_EQ(all.rows[0], (std::vector<std::string>{"id=4", "name=n4", "n=1", "countText=40",
                                                     "created=2001.03.05 07:08:09"}));
    EXPECT_EQ(all.rows[2][1], "name=NULL");
    EXPECT_EQ(all.rows[3][0], "id=1");

    Seen two;
    two.stopAfter = 2;
    QDL_select_each(inst_, conn_, sql, wanted, 5, each, &two, &count);
    // The row whose callback asked to stop is counted too: rows 4 and 3 were handed over, giving
    // 2.
    EXPECT_EQ(count, 2);
    ASSERT_EQ(two.rows.size(), 2u);
    EXPECT_EQ(two.rows[1][0], "id=3");
    QDL_commit(inst_, conn_);

    Seen none;
    EXPECT_EQ(raised([&] { QDL_select_each(inst_, conn_, "SELECT objid FROM missing_table", wanted, 1, each, &none,
                                           nullptr); }),
              QDL_EX_RDBMS_CALL_FAILED);
    QDL_rollback(inst_, conn_);
    // Asking for zero columns is wrong use, refused before any row is handed over. The count
    // pointer may be null, as here.
    EXPECT_EQ(raised([&] { QDL_select_each(inst_, conn_, "SELECT name FROM things", wanted, 0, each, &none,
                                           nullptr); }),
              QDL_EX_CLI_USAGE);
    EXPECT_TRUE(none.rows.empty());
}

TEST_P(QdlTest, FramesFromC) {
    char type[256];
    long retcode = 0;
    int depth = 0;
    // The C function catches by the general type "Exception" but copies out the concrete type
    // name, which is compared below. It also rolls back, so the commit in the second C function
    // starts from a clean transaction.
    ASSERT_EQ(qdlCFrameMissingTable(inst_, conn_, type, sizeof type, &retcode, &depth), 1);
    EXPECT_STREQ(type, QDL_EX_RDBMS_CALL_FAILED);
    EXPECT_EQ(retcode, sqlite() ? 1 : QDL_sqlstate_code("42P01"));
    // The value is the number eh_push_try gave for a new frame after the first was popped. A frame
    // left open would make it 2.
    EXPECT_EQ(depth, 1) << "every frame was closed";
    EXPECT_EQ(qdlCFrameQuiet(inst_, conn_), 0);
}

TEST_P(QdlTest, IdsOrderBytewise) {
    for (const char* id : {"b", "B", "a", "10", "9", "_", "A1", "a b"}) insertThing(conn_, id);
    QDL_commit(inst_, conn_);
    // By byte values digits come before capitals, then the underscore, then small letters. 10
    // precedes 9 because 1 is less than 9, and a precedes "a b" as its shorter prefix. A
    // language-aware collation would mix the cases and fail this.
    EXPECT_EQ(ids(conn_), (std::vector<std::string>{"10", "9", "A1", "B", "_", "a", "a b", "b"}));
    // Comparisons in a condition must follow the same byte order as the sorting, so that reading
    // on from the last id seen neither skips nor repeats rows.
    EXPECT_EQ(ids(conn_, "objid > 'B' ORDER BY objid"), (std::vector<std::string>{"_", "a", "a b", "b"}));
}

TEST_P(QdlTest, ReaderSeesCommittedRowsOnly) {
    QDL_Connection reader = second();
    insertThing(conn_, "early");
    QDL_commit(inst_, conn_);

    // The first read fixes what this transaction sees. SQLite lets the writer commit beside this
    // open reader just in its WAL mode, so the case relies on that mode.
    EXPECT_EQ(ids(reader), std::vector<std::string>{"early"});  // the reader's snapshot starts here
    insertThing(conn_, "late");
    EXPECT_EQ(ids(reader), std::vector<std::string>{"early"}) << "uncommitted";
    QDL_commit(inst_, conn_);
    // PostgreSQL's default level, read committed, would show the new row here, so the connection
    // has to run at a stricter level that keeps one snapshot.
    EXPECT_EQ(ids(reader), std::vector<std::string>{"early"}) << "one snapshot for the whole transaction";
    // Ending the read transaction drops the snapshot; the next read starts a new one that includes
    // late.
    QDL_commit(inst_, reader);
    EXPECT_EQ(ids(reader), (std::vector<std::string>{"early", "late"}));
    QDL_commit(inst_, reader);
    releaseExtra();
}

TEST_P(QdlTest, SecondWriterWaitsForTheFirst) {
    QDL_Connection writer2 = second();
    insertThing(conn_, "one");  // holds the write lock (SQLite) / the row (PostgreSQL)
    // The thread writes failure before it sets done, and the test reads failure after join(), so
    // the plain string needs no lock.
    std::atomic<bool> started{false}, done{false};
    std::string failure;
    std::thread t([&] {
        started = true;
        // The same key: PostgreSQL makes it wait for the first writer's end.
        failure = raised([&] { insertThing(writer2, sqlite() ? "two" : "one"); });
        done = true;
    });
    ASSERT_TRUE(qztest::eventually([&] { return started.load(); }, 5000));
    EXPECT_FALSE(done.load()) << "the second writer cannot finish while the first holds its transaction";
    // Lets the waiting insert go on. It has to come before the wait for done, which could
    // otherwise not succeed.
    QDL_commit(inst_, conn_);
    ASSERT_TRUE(qztest::eventually([&] { return done.load(); }, 20000));
    t.join();
    if (sqlite()) {
        // The thread's connection had read nothing before, so it has no old snapshot in the way
        // and can write once the lock is free. Its row still needs a commit of its own before
        // conn_ can see it.
        EXPECT_EQ(failure, "") << "it waited, then went on";
        QDL_commit(inst_, writer2);
        EXPECT_EQ(ids(conn_), (std::vector<std::string>{"one", "two"}));
    } else {
        EXPECT_EQ(failure, QDL_EX_RDBMS_CALL_FAILED) << "it waited, then failed cleanly on the key";
        QDL_rollback(inst_, writer2);
        EXPECT_EQ(ids(conn_), (std::vector<std::string>{"one"}));
    }
    QDL_commit(inst_, conn_);
    releaseExtra();
}

TEST_P(QdlTest, ConnectFailuresRaiseConnectFail) {
    std::string entry;
    if (sqlite()) {
        // A file filled with one repeated byte lacks the header SQLite expects at the start, which
        // gives its not-a-database code.
        qztest::writeFile(dir_ + "/damaged.db", std::string(8192, '\x5a'));
        entry = "sqlite:" + dir_ + "/damaged.db";
    } else {
        // The server itself is up and reachable; just the database named does not exist.
        entry = "postgresql:" + pg_->conninfo("no_such_database");
    }
    qztest::writeFile("/usr/QZ/conf/qdl.conf", std::string("bad ") + entry + "\n", 0640);
    QDL_Instance bad = dir_lookup_instance("QDL", "bad");
    // The lookup succeeds because it just resolves the name to a handle. The engine is reached at
    // connect, so that is where the failure has to show.
    ASSERT_NE(bad, 0u);
    Caught rec;
    EXPECT_EQ(raised([&] { QDL_connect(bad); }, &rec), QDL_EX_CONNECT_FAIL);
    // For a connect, detail carries the instance's name, whereas for a failed statement it carries
    // the name of the call.
    EXPECT_EQ(rec.detail, "bad");
    if (sqlite()) {
        EXPECT_EQ(rec.retcode, 26 /* SQLITE_NOTADB */);
    }
}

// Values bound to a condition's "?" marks select, change and delete exactly
// the rows holding them, whatever SQL-looking characters they carry, and the
// update and delete say how many rows they touched.
TEST_P(QdlTest, BoundConditionValuesMatchOnlyTheirOwnRows) {
    const char* const names[] = {"o'brien", "back\\slash", "a -- comment", "semi; DELETE FROM things",
                                 "what?", "plain"};
    int n = 0;
    for (const char* name : names) {
        std::string id = "id" + std::to_string(++n);
        insertThing(conn_, id.c_str(), name);
        // Two rows per name make 6 x 2 = 12 in all, so a statement that touches one row or too
        // many is noticed by its count.
        insertThing(conn_, (id + "b").c_str(), name);  // two rows per name
    }
    QDL_commit(inst_, conn_);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Columns values;
        // A bound value needs no column name; it is matched to the marks by position.
        values.text(nullptr, name);
        Columns w;
        w.want("objid", QDL_KIND_TEXT);
        // The request is built by hand because retrieve() uses the call without bound values. The
        // same rules hold: the columns are consumed on success, so w.seq is cleared, and the
        // result's names and texts are freed one by one.
        QDL_Sequence rows{};
        QDL_Row req{"things", w.seq, seq_len(&w.seq)};
        seq_add(&rows, &req, sizeof req);
        int count = -1;
        // A quoted "?" is text, not a mark.
        QDL_retrieve_rows_bound(inst_, conn_, &rows, "name = ? AND objid <> '?'", &values.seq, &count);
        w.seq = QDL_Sequence{};
        EXPECT_EQ(count, 2);
        for (uint32_t i = 0; i < seq_len(&rows); ++i) {
            auto* r = static_cast<QDL_Row*>(seq_get(&rows, i, sizeof(QDL_Row)));
            mg_free(r->table);
            auto* c = static_cast<QDL_Column*>(seq_get(&r->columns, 0, sizeof(QDL_Column)));
            mg_free(c->name);
            mg_free(c->value.text);
            seq_free_buffer(&r->columns);
        }
        seq_free_buffer(&rows);

        Columns set;
        set.integer("count", 7);
        // Starting from 99, a value no correct run gives, shows when the call does not write the
        // result.
        uint32_t changed = 99;
        // The bound values served the retrieval just before, so binding leaves the sequence with
        // the caller.
        QDL_update_rows_bound(inst_, conn_, "things", &set.seq, 1, "name = ?", &values.seq, &changed);
        EXPECT_EQ(changed, 2u);
    }
    uint32_t deleted = 99;
    Columns one;
    one.text(nullptr, "semi; DELETE FROM things");
    QDL_delete_rows_bound(inst_, conn_, "things", "name = ?", &one.seq, &deleted);
    EXPECT_EQ(deleted, 2u);
    Columns none;
    none.text(nullptr, "nobody");
    QDL_delete_rows_bound(inst_, conn_, "things", "name = ?", &none.seq, &deleted);
    EXPECT_EQ(deleted, 0u) << "a delete that matches nothing succeeds with 0";
    QDL_commit(inst_, conn_);
    // 12 rows less the 2 of the semicolon name leave 10. The SQL inside that name was compared as
    // text and did not run.
    EXPECT_EQ(ids(conn_).size(), 10u);

    // Marks and values must agree in number, both ways.
    Columns two;
    two.text(nullptr, "a").text(nullptr, "b");
    // Two values for one mark, then two values for three marks. The number of changed rows is
    // optional, so null is passed for it.
    EXPECT_EQ(raised([&] { QDL_delete_rows_bound(inst_, conn_, "things", "name = ?", &two.seq, nullptr); }),
              QDL_EX_CLI_USAGE);
    EXPECT_EQ(raised([&] { QDL_delete_rows_bound(inst_, conn_, "things", "name = ? OR name = ? OR objid = ?",
                                                 &two.seq, nullptr); }),
              QDL_EX_CLI_USAGE);
    QDL_rollback(inst_, conn_);
    EXPECT_EQ(ids(conn_).size(), 10u) << "a refused call ran nothing";
    QDL_delete_rows_bound(inst_, conn_, "things", nullptr, nullptr, &deleted);
    EXPECT_EQ(deleted, 10u) << "no condition: every row";
}

// Batched inserts of a transaction land whole at the commit; a failed row
// fails its call, a later call or the commit, and nothing of the
// transaction stays.
TEST_P(QdlTest, BatchedInsertsLandWholeOrNotAtAll) {
    // Batching is a setting of the connection and outlives the commit, so it still holds for the
    // second part of the case.
    QDL_batch_inserts(inst_, conn_, 1);
    // Ids run from b10000 to b11199; the fixed prefix length makes later picks such as b10005 sure
    // duplicates.
    for (int i = 0; i < 1200; ++i) insertThing(conn_, ("b" + std::to_string(10000 + i)).c_str());
    QDL_commit(inst_, conn_);
    EXPECT_EQ(ids(conn_).size(), 1200u);

    std::string failure;
    // The whole sequence sits in one try because the duplicate may be reported by its own insert,
    // by the next one or by the commit. The case accepts each of these but requires that one of
    // them raises.
    try {
        insertThing(conn_, "fresh1");
        insertThing(conn_, "b10005");  // a second row of that key
        insertThing(conn_, "fresh2");
        QDL_commit(inst_, conn_);
    } catch (const wqx::Exception& e) {
        failure = e.typeName();
        QDL_rollback(inst_, conn_);
    }
    EXPECT_EQ(failure, QDL_EX_RDBMS_CALL_FAILED);
    EXPECT_EQ(ids(conn_, "objid LIKE 'fresh%'").size(), 0u) << "nothing of the failed transaction stays";

    // Switching it off reads what is outstanding.
    EXPECT_EQ(raised([&] {
                  insertThing(conn_, "b10001");
                  // Rows still held back are settled here, so this call can raise for an insert
                  // made before it. Both stand in one lambda because the error may show in either.
                  QDL_batch_inserts(inst_, conn_, 0);
              }),
              QDL_EX_RDBMS_CALL_FAILED);
    QDL_rollback(inst_, conn_);
    // The earlier switch-off raised, so it is repeated after the rollback, when nothing is
    // outstanding. The insert that follows then runs unbatched and brings the total to 1200 + 1.
    QDL_batch_inserts(inst_, conn_, 0);
    insertThing(conn_, "after");
    QDL_commit(inst_, conn_);
    EXPECT_EQ(ids(conn_).size(), 1201u);
}

// Batched rows keep every byte of their texts (backslashes, tabs, line
// ends, texts that read as a null or an end-of-data marker), their nulls,
// numbers and dates; a row of another shape, or a read, between them sees
// the rows before it, and all land at the commit.
TEST_P(QdlTest, BatchedRowsKeepTheirValuesWhateverComesBetween) {
    QDL_batch_inserts(inst_, conn_, 1);
    struct Case {
        const char* id;
        const char* name;
    } const cases[] = {
        {"backslash", "back\\slash \\\\ two \\"},
        {"tab", "a\tb\t"},
        {"linefeed", "line\nend\n"},
        {"return", "carriage\r\nreturn\r"},
        {"nullmark", "\\N"},
        {"enddata", "\\."},
        {"empty", ""},
        {"quotes", "it's \"quoted\"; -- ?"},
        {"null", nullptr},
    };
    const size_t n = sizeof cases / sizeof cases[0];
    for (size_t i = 0; i < n; ++i) {
        Columns cols;
        cols.text("objid", cases[i].id)
            .text("name", cases[i].name)
            .integer("count", int32_t(i) - 4)
            .integer("flags", 0, true)
            .real("ratio", 0.25f)
            .date("created", "2026.12.31 23:59:58");
        insert(conn_, cols);
        // This row fills two columns instead of six, so it cannot share a batch layout with its
        // neighbours.
        if (i == 3) insertThing(conn_, "othershape", "between");
        if (i == 5) {
            // At index 5, six rows of the table and the one of another shape are in, which is 5 +
            // 2 = 7. Held-back rows must be settled before a read, or this count would fall short.
            EXPECT_EQ(ids(conn_).size(), i + 2) << "a read sees the batched rows before it";
        }
    }
    QDL_commit(inst_, conn_);
    QDL_batch_inserts(inst_, conn_, 0);
    // The 9 cases and the row of another shape, 10 rows in all.
    EXPECT_EQ(ids(conn_).size(), n + 1);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].id);
        Columns w;
        w.want("name", QDL_KIND_TEXT)
            .want("count", QDL_KIND_INTEGER)
            .want("flags", QDL_KIND_INTEGER)
            .want("ratio", QDL_KIND_FLOAT)
            .want("created", QDL_KIND_DATETIME);
        Table t = retrieve(conn_, w, ("objid = '" + std::string(cases[i].id) + "'").c_str());
        ASSERT_EQ(t.rows.size(), 1u);
        // 0.25 is exact in binary, so the float survives storage unchanged and both sides print
        // the same digits.
        EXPECT_EQ(t.rows[0], (std::vector<std::string>{cases[i].name ? cases[i].name : "NULL",
                                                       std::to_string(int(i) - 4), "NULL", std::to_string(0.25f),
                                                       "2026.12.31 23:59:58"}));
    }
}

// A view may name its columns "s.objid": a wanted column with a "." is one
// quoted name, and comes back under that name.
TEST_P(QdlTest, DottedColumnNamesAreOneQuotedName) {
    insertThing(conn_, "v1", "seen");
    QDL_execute_sql(inst_, conn_, "CREATE VIEW things_view AS SELECT objid AS \"s.objid\", name AS \"s.name\" FROM things");
    QDL_commit(inst_, conn_);
    Columns w;
    // The names are given without quotes and the call has to add them; unquoted, s.objid would
    // mean column objid of a table s. The condition is passed through as written, so there the
    // caller quotes the name itself.
    w.want("s.objid", QDL_KIND_TEXT).want("s.name", QDL_KIND_TEXT);
    Table t = retrieve(conn_, w, "\"s.objid\" = 'v1'", "things_view");
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0], (std::vector<std::string>{"v1", "seen"}));
}

// The generator names the instances after the engine instead of by number, so one engine can be
// picked with a test filter. GoogleTest wants such names unique and without blanks.
INSTANTIATE_TEST_SUITE_P(Engines, QdlTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const ::testing::TestParamInfo<Engine>& i) {
                             return i.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
                         });

// SQLite only: the lock a writing transaction takes and what its time-out and
// a stale snapshot do.
using QdlSqliteTest = QdlTest;

TEST_P(QdlSqliteTest, BusyWriterFailsCleanlyAfterItsTimeOut) {
    QDL_Connection writer2 = second();
    // The time-out is in milliseconds and belongs to this connection alone. It makes the writer
    // give up quickly, long before conn_ commits.
    QDL_execute_sql(inst_, writer2, "PRAGMA busy_timeout = 50");
    QDL_commit(inst_, writer2);
    insertThing(conn_, "one");
    Caught rec;
    EXPECT_EQ(raised([&] { insertThing(writer2, "two"); }, &rec), QDL_EX_RDBMS_CALL_FAILED);
    // SQLite's extended codes keep the basic code in the low byte, so the mask accepts each
    // variety of busy: 517 is 2 x 256 + 5 and gives 5.
    EXPECT_EQ(rec.retcode & 0xff, 5 /* SQLITE_BUSY */);
    QDL_rollback(inst_, writer2);
    QDL_commit(inst_, conn_);
    EXPECT_EQ(ids(writer2), std::vector<std::string>{"one"});
    QDL_commit(inst_, writer2);
    releaseExtra();
}

TEST_P(QdlSqliteTest, ReaderThenWriterOnAStaleSnapshotFails) {
    QDL_Connection rw = second();
    // This read fixes the snapshot before the other connection commits, which is what makes the
    // later insert fail.
    EXPECT_TRUE(ids(rw).empty());  // its transaction reads first
    insertThing(conn_, "other");
    QDL_commit(inst_, conn_);
    Caught rec;
    // Waiting cannot help here: the snapshot is already older than the database, and writing on it
    // would ignore the committed row. The transaction has to be given up, hence the rollback
    // before the second try.
    EXPECT_EQ(raised([&] { insertThing(rw, "mine"); }, &rec), QDL_EX_RDBMS_CALL_FAILED);
    EXPECT_EQ(rec.retcode, 517 /* SQLITE_BUSY_SNAPSHOT */);
    QDL_rollback(inst_, rw);
    insertThing(rw, "mine");  // a fresh transaction goes through
    QDL_commit(inst_, rw);
    EXPECT_EQ(ids(conn_), (std::vector<std::string>{"mine", "other"}));
    releaseExtra();
}

// The instance's file in a directory others may write: a link or a second
// name put in its place is refused, never opened, and the file it names
// keeps its bytes; a missing file is made afresh.
TEST_P(QdlSqliteTest, LinksAndSecondNamesInTheFilesPlaceAreRefused) {
    insertThing(conn_, "kept");
    QDL_commit(inst_, conn_);
    // Another database root may write: a second name of it would open it.
    const std::string other = dir_ + "/topology.db";
    // Taken after the commit and compared in each round, to show that a refused connect did not
    // write to the database a link or second name leads to.
    const std::string otherBytes = qztest::readFile(other);
    qztest::writeFile("/tmp/victim", "precious\n", 0600);
    struct Case {
        const char* what;
        // Puts the obstacle at the given path and returns 0 on success, as symlink and link do. It
        // is a std::function because two of the lambdas capture other, which a plain function
        // pointer could not hold.
        std::function<int(const std::string&)> plant;
    } cases[] = {
        {"link", [](const std::string& p) { return symlink("/tmp/victim", p.c_str()); }},
        {"link to a database", [&](const std::string& p) { return symlink(other.c_str(), p.c_str()); }},
        {"dangling link", [](const std::string& p) { return symlink("/tmp/nothing-yet", p.c_str()); }},
        {"second name of a database", [&](const std::string& p) { return link(other.c_str(), p.c_str()); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round has its own path, planted0.db to planted3.db, so nothing from an earlier
        // round stands at the place.
        std::string place = dir_ + "/planted" + std::to_string(n++) + ".db";
        ASSERT_EQ(c.plant(place), 0);
        qztest::writeFile("/usr/QZ/conf/qdl.conf", "planted sqlite:" + place + "\n", 0640);
        QDL_Instance planted = dir_lookup_instance("QDL", "planted");
        ASSERT_NE(planted, 0u);
        EXPECT_EQ(raised([&] { QDL_connect(planted); }), QDL_EX_CONNECT_FAIL);
        EXPECT_EQ(qztest::readFile("/tmp/victim"), "precious\n");
        EXPECT_EQ(qztest::readFile(other), otherBytes);
        struct stat st;
        // Opening a dangling link with leave to create would make its target, so the target must
        // still be absent. lstat looks at the name itself and would also notice a link there.
        EXPECT_NE(lstat("/tmp/nothing-yet", &st), 0) << "made through the link";
        // Removes just the planted name; the file behind it stays for the next round.
        unlink(place.c_str());
    }
}

// The alias names the same fixture class, but GoogleTest goes by the name written in TEST_P, so
// this group is a suite of its own and needs its own instantiation. Leaving out PostgreSQL here
// keeps these cases to SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, QdlSqliteTest, ::testing::Values(Engine::SQLite),
                         [](const ::testing::TestParamInfo<Engine>&) { return "SQLite"; });

// The conninfo may name a server on another host: TCP works as the socket does.
TEST(QdlPostgresTcp, ConnectsOverTcp) {
    qztest::PgServer::Options o;
    o.tcpAddress = "127.0.0.1";
    o.port = qztest::freeLoopbackPort();
    qztest::PgServer pg(o);
    QZTEST_REQUIRE(pg.available(), "PostgreSQL", pg.error());
    ASSERT_TRUE(pg.ok()) << pg.error();
    mkdir("/usr/QZ/conf", 0755);
    qztest::writeFile("/usr/QZ/conf/qdl.conf", "remote postgresql:" + pg.tcpConninfo("127.0.0.1") + "\n", 0640);
    QDL_Instance inst = dir_lookup_instance("QDL", "remote");
    ASSERT_NE(inst, 0u);
    QDL_Connection conn = QDL_connect(inst);
    QDL_execute_sql(inst, conn, "CREATE TABLE t (objid VARCHAR(16))");
    QDL_Column c{};
    c.name = "objid";
    c.kind = QDL_KIND_TEXT;
    c.value.text = "42";
    QDL_Row row{"t", {}, 1};
    // The column has to be added before the row goes into rows: the row is copied, and its copy
    // would otherwise keep an empty sequence.
    seq_add(&row.columns, &c, sizeof c);
    QDL_Sequence rows{};
    seq_add(&rows, &row, sizeof row);
    QDL_insert_rows(inst, conn, &rows, 1);
    // The row and its copy in rows share this one buffer of columns, so it is freed once, through
    // row.
    seq_free_buffer(&row.columns);
    seq_free_buffer(&rows);
    // The check below reads through a separate psql session, which sees just committed rows.
    QDL_commit(inst, conn);
    QDL_release(inst, conn);
    qztest::RunResult r = pg.psql("SELECT objid FROM t;");
    EXPECT_EQ(r.out, "42\n") << r.err;
}

}  // namespace
