// The run time around the interface: sequences, exception frames and the
// instance directory's refusals.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "qdl.h"
#include "qztest.h"

namespace {

// Calls the run time's entry points directly and checks what they return, raise or print. Nested
// exception frames decide how a failure shows: with a frame open a failing lookup returns 0 and
// leaves the exception in the innermost frame, with none open it throws. The last two tests share
// one fixed path, qdl.conf under /usr/QZ/conf, which each clears or rewrites for itself, so they
// must not run side by side.
TEST(QdlSequence, AddGetLenFree) {
    QDL_Sequence s;
    seq_init(&s);
    EXPECT_EQ(seq_len(&s), 0u);
    EXPECT_EQ(seq_get(&s, 0, sizeof(QDL_Column)), nullptr);
    for (int i = 0; i < 100; ++i) {
        // The column lives for one pass but is read after the loop, so the sequence has to copy
        // its bytes. Each entry holds its own index: 99 reads back 99, and index 100 is one past
        // the end.
        QDL_Column c{};
        c.value.integer = i;
        seq_add(&s, &c, sizeof c);
    }
    ASSERT_EQ(seq_len(&s), 100u);
    EXPECT_EQ(static_cast<QDL_Column*>(seq_get(&s, 99, sizeof(QDL_Column)))->value.integer, 99);
    EXPECT_EQ(seq_get(&s, 100, sizeof(QDL_Column)), nullptr);
    EXPECT_EQ(seq_get(&s, 0, sizeof(QDL_Row)), nullptr) << "asked with the wrong entry size";
    seq_free_buffer(&s);
    EXPECT_EQ(seq_len(&s), 0u);
    seq_free_buffer(&s);  // twice is harmless
    EXPECT_EQ(seq_len(nullptr), 0u);
    mg_free(nullptr);
}

// The first add fixes the entry size. A mismatch on add aborts, while a mismatch on get merely
// yields null. The block runs in a child process, and its stderr must contain the quoted text.
TEST(QdlSequenceDeath, MixedEntrySizesAbort) {
    EXPECT_DEATH(
        {
            QDL_Sequence s{};
            QDL_Column c{};
            QDL_Row r{};
            seq_add(&s, &c, sizeof c);
            seq_add(&s, &r, sizeof r);
        },
        "different sizes");
}

TEST(QdlRuntime, StartUpCalls) {
    // The array is passed without a count and type_repository_null closes it, so further
    // repositories go before that entry.
    const wqx_TypeRepository* list[] = {&qdl_type_repository, &KVR_type_repository, &type_repository_null};
    EXPECT_NE(wqx_init(list), nullptr);
    EXPECT_EQ(wqx_client_init(), 0);
    EXPECT_EQ(wep_init(), 0);
}

TEST(QdlFrames, TypeNamesAndCatching) {
    struct Case {
        const char* type;
        bool isException, isError, isRdbms;
    } cases[] = {
        {QDL_EX_CONNECT_FAIL, true, true, false},
        {QDL_EX_RDBMS_CALL_FAILED, true, true, true},
        {QDL_EX_SQL_PARSE_FAILED, true, true, true},
        {QDL_EX_CLI_USAGE, true, true, false},
        {QDL_EX_OBJ_ADAPTER, true, false, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<wqx::Exception> e;
        // Comparing through std::string matches the text; two bare char pointers would compare
        // addresses. A new row in the table needs its own line here, or the assertion below stops
        // the test before the null pointer is used.
        if (c.type == std::string(QDL_EX_CONNECT_FAIL)) e.reset(new QDL::ExQDLConnectFail("m", "db", 1));
        if (c.type == std::string(QDL_EX_RDBMS_CALL_FAILED)) e.reset(new QDL::ExQDLRDBMSCallFailed("m", "op", 1, "S"));
        if (c.type == std::string(QDL_EX_SQL_PARSE_FAILED)) e.reset(new QDL::ExQDLSQLParseFailed("m", "op", 1, "S", 0));
        if (c.type == std::string(QDL_EX_CLI_USAGE)) e.reset(new QDL::ExQDLCLIUsage("m", "op"));
        if (c.type == std::string(QDL_EX_OBJ_ADAPTER)) e.reset(new wqx::OBJ_ADAPTER("m"));
        ASSERT_TRUE(e) << c.type;
        EXPECT_STREQ(e->typeName(), c.type);
        EXPECT_STREQ(e->record().name, c.type);
        EXPECT_EQ(e->isA("Exception"), c.isException) << c.type;
        EXPECT_EQ(e->isA(QDL_EX_ERROR), c.isError) << c.type;
        EXPECT_EQ(e->isA(QDL_EX_RDBMS_CALL_FAILED), c.isRdbms) << c.type;
        EXPECT_FALSE(e->isA("Exc")) << "whole names only";
        std::unique_ptr<wqx::Exception> copy(e->clone());
        EXPECT_STREQ(copy->record().defaultMessage, "m");
        // Compares addresses, not text: a shared pointer would dangle once the original is
        // destroyed.
        EXPECT_NE(copy->record().defaultMessage, e->record().defaultMessage) << "the copy owns its texts";
    }
    QDL::ExQDLSQLParseFailed p("near x", "QDL_retrieve_rows", 1, "SELECT x", 7);
    // The offset goes in as the number 7 and is kept as text.
    EXPECT_STREQ(p.record().offset, "7");
    EXPECT_STREQ(p.record().sqlText, "SELECT x");
    EXPECT_EQ(QDL_sqlstate_code("00000"), 0);
    EXPECT_EQ(QDL_sqlstate_code("0000A"), 10);
    // Five base-36 digits, with A as 10 and so P as 25: 42P01 gives 5281 * 1296 + 1 = 6844177.
    // Lower case or a wrong length gives 0, the same value as 00000.
    EXPECT_EQ(QDL_sqlstate_code("42P01"), ((4 * 36 + 2) * 36 + 25) * 36 * 36 + 0 * 36 + 1);
    EXPECT_EQ(QDL_sqlstate_code("42p01"), 0);
    EXPECT_EQ(QDL_sqlstate_code("4201"), 0);
}

TEST(QdlFrames, NestedFramesPassUncaughtExceptionsOutward) {
    // No qdl.conf: the lookup raises OBJ_ADAPTER.
    unlink("/usr/QZ/conf/qdl.conf");
    int outer = eh_push_try();
    int inner = eh_push_try();
    EXPECT_EQ(inner, outer + 1);
    EXPECT_EQ(dir_lookup_instance("QDL", "x"), 0u);
    EXPECT_TRUE(eh_raised(inner));
    // A refused catch leaves the exception pending, so its type can still be read and eh_again can
    // move it to the outer frame.
    EXPECT_FALSE(eh_catch(inner, QDL_EX_ERROR)) << "not an error of the interface";
    EXPECT_NE(std::string(eh_current_type()).find("OBJ_ADAPTER"), std::string::npos);
    eh_again(inner);
    EXPECT_FALSE(eh_raised(inner));
    EXPECT_TRUE(eh_raised(outer));
    // Closes without throwing because the exception has already moved outward.
    eh_pop_try(inner);
    EXPECT_TRUE(eh_catch(outer, "Exception"));
    EXPECT_STREQ(eh_current(outer)->name, QDL_EX_OBJ_ADAPTER);
    eh_pop_try(outer);
    EXPECT_EQ(eh_current_type(), nullptr);

    // Outside frames the same call throws; a frame whose exception nobody
    // took throws it on at its close rather than lose it.
    EXPECT_THROW(dir_lookup_instance("QDL", "x"), wqx::OBJ_ADAPTER);
    int f = eh_push_try();
    dir_lookup_instance("QDL", "x");
    EXPECT_THROW(eh_pop_try(f), wqx::OBJ_ADAPTER);
    EXPECT_EQ(eh_push_try(), 1) << "the frame was closed all the same";
    eh_pop_try(1);
}

TEST(QdlDirectory, RefusesUnsafeOrBrokenFiles) {
    mkdir("/usr/QZ/conf", 0755);
    const std::string path = "/usr/QZ/conf/qdl.conf";
    struct Case {
        const char* content;
        // The last row repeats the first row's text with 0646, which lets others write, so the
        // mode alone causes the refusal.
        unsigned mode;
        const char* name;
        const char* expect;  // "" found, "0" none, else the exception type
    } cases[] = {
        {"a sqlite:/tmp/a.db\n", 0640, "a", ""},
        {"  # a sqlite:/tmp/a.db\n\n\tb   postgresql:dbname=x  \r\n", 0640, "b", ""},
        {"# a sqlite:/tmp/a.db\n", 0640, "a", "0"},
        {"ab sqlite:/tmp/a.db\n", 0640, "a", "0"},
        {"a sqlite:relative.db\n", 0640, "a", QDL_EX_OBJ_ADAPTER},
        {"a mysql:x\n", 0640, "a", QDL_EX_OBJ_ADAPTER},
        {"a\n", 0640, "a", QDL_EX_OBJ_ADAPTER},
        {"b mysql:x\na sqlite:/tmp/a.db\n", 0640, "a", ""},
        {"a sqlite:/tmp/a.db\n", 0646, "a", QDL_EX_OBJ_ADAPTER},
    };
    // A broken line counts only against its own name: "a mysql:x" raises when a is asked for, yet
    // "b mysql:x" ahead of a good a line does not stop a being found.
    for (const Case& c : cases) {
        // Removes the entry itself, so a link left by an earlier run is not written through.
        unlink(path.c_str());
        qztest::writeFile(path, c.content, c.mode);
        std::string got;
        try {
            got = dir_lookup_instance("QDL", c.name) ? "" : "0";
        } catch (const wqx::Exception& e) {
            got = e.typeName();
        }
        EXPECT_EQ(got, c.expect) << c.content;
    }
    // A garbage line of another name is skipped and named with its line, once.
    unlink(path.c_str());
    qztest::writeFile(path, "# databases\n!!garbage!!\nb mysql:x\na sqlite:/tmp/a.db\n", 0640);
    testing::internal::CaptureStderr();
    EXPECT_NE(0u, dir_lookup_instance("QDL", "a"));
    EXPECT_NE(0u, dir_lookup_instance("QDL", "a"));
    std::string err = testing::internal::GetCapturedStderr();
    const std::string skipped = "; skipped\n";
    EXPECT_EQ(path + " line 2: expected <name> sqlite:<absolute path> or <name> postgresql:<conninfo>" + skipped +
                  path + " line 3: expected <name> sqlite:<absolute path> or <name> postgresql:<conninfo>" + skipped,
              err);
    // A link is not followed.
    unlink(path.c_str());
    // Same text and mode as the first accepted row above, so only the link can explain the
    // refusal.
    qztest::writeFile("/tmp/real.conf", "a sqlite:/tmp/a.db\n", 0640);
    ASSERT_EQ(symlink("/tmp/real.conf", path.c_str()), 0);
    EXPECT_THROW(dir_lookup_instance("QDL", "a"), wqx::OBJ_ADAPTER);
}

}  // namespace
