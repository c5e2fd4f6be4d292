// Look-ups and field reads answered from what the process remembers: an
// answer read twice (the second time from memory) must change on the very
// next read once any other writer has committed, be it another process using
// the library, another process writing with SQLite alone, or another
// connection of this process.
#include <sqlite3.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "objdb_fixture.h"
#include "qztest.h"

using namespace objdb;

namespace {

// One statement on the live file through SQLite alone, as a program that does
// not use the library would write it.
int rawSql(const std::string& sql) {
    std::string file = _QZwDbBuildDbPath(nullptr, "objects.db");
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 15000);
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}

std::string errorText() { return "error " + std::to_string(QZwError()); }

}  // namespace

class Memory : public ObjDb {
protected:
    void SetUp() override {
        ObjDb::SetUp();
        count = field("Count", qzwIntField);
        addr = field("IP Address", qzwStringField);
        host = field("IP Hostname", qzwStringField, QZW_NAME_FIELD);
        for (const char* n : {"a", "b", "c", "d", "e", "f"}) objs[n] = object(n);
        ASSERT_EQ(QZwDbSetFieldIntegerValue(objs["a"], count, 7), 0);
        ASSERT_EQ(QZwDbSetFieldStringValue(objs["a"], addr, "10.0.0.1"), 0);
        ASSERT_EQ(QZwDbSetFieldIntegerValue(objs["c"], count, 3), 0);
        ASSERT_EQ(QZwDbSetHostname(objs["d"], "router1"), 0);
        ASSERT_EQ(QZwDbSetFieldIntegerValue(objs["e"], count, 1), 0);
        ASSERT_EQ(QZwDbSetFieldIntegerValue(objs["f"], count, 2), 0);
    }

    // Which of the fixture's objects an id is.
    std::string who(QZwObjectId id) {
        if (id == 0) return errorText();
        for (auto& o : objs)
            if (o.second == id) return o.first;
        return "another object";
    }
    std::string number(int v) { return QZwError() ? errorText() : std::to_string(v); }
    std::string text(char* s) {
        Text owned(s);
        return s ? std::string(s) : errorText();
    }

    QZwFieldId count = 0, addr = 0, host = 0;
    std::map<std::string, QZwObjectId> objs;
};

TEST_F(Memory, AnswersChangeOnTheFirstReadAfterAnotherWriterCommits) {
    const std::string d = std::to_string(objs["d"]), e = std::to_string(objs["e"]);
    enum Writer { ourLibrary, sqliteAlone, sameProcess };
    struct Case {
        const char* what;
        std::function<std::string()> read;
        Writer writer;
        std::function<int()> change;   // ourLibrary's, in another process
        std::string sql;               // the others'
        std::string before, after;
    } cases[] = {
        {"a name another process gives a new object", [&] { return who(QZwDbSelectionNameToObjectId("new")); },
         ourLibrary, [] { return QZwDbCreateObjectBySelectionName("new") ? 0 : 1; }, "", "error 80",
         "another object"},
        {"a name another process moves to another object", [&] { return who(QZwDbSelectionNameToObjectId("b")); },
         ourLibrary,
         [&] {
             bool moved = QZwDbSetSelectionName(objs["b"], "b-old") == 0 && QZwDbSetSelectionName(objs["a"], "b") == 0;
             return moved ? 0 : 1;
         },
         "", "b", "a"},
        {"a host name another process sets", [&] { return who(QZwDbHostnameToObjectId("router2")); }, ourLibrary,
         [&] { return QZwDbSetHostname(objs["b"], "router2"); }, "", "error 80", "b"},
        {"an object's host name another process changes", [&] { return text(QZwDbObjectIdToHostname(objs["d"])); },
         ourLibrary, [&] { return QZwDbSetHostname(objs["d"], "router3"); }, "", "router1", "router3"},
        {"a number another process sets", [&] { return number(QZwDbGetFieldIntegerValue(objs["a"], count)); },
         ourLibrary, [&] { return QZwDbSetFieldIntegerValue(objs["a"], count, 8); }, "", "7", "8"},
        {"a text another process unsets", [&] { return text(QZwDbGetFieldStringValue(objs["a"], addr)); },
         ourLibrary, [&] { return QZwDbUnsetFieldValue(objs["a"], addr); }, "", "10.0.0.1", "error 69"},
        {"a value of an object another process deletes",
         [&] { return number(QZwDbGetFieldIntegerValue(objs["c"], count)); }, ourLibrary,
         [&] { return QZwDbDeleteObject(objs["c"]); }, "", "3", "error 80"},
        {"the existence of an object another process deletes",
         [&] { return std::to_string(QZwDbDoesObjectExist(objs["f"])); }, ourLibrary,
         [&] { return QZwDbDeleteObject(objs["f"]); }, "", "1", "0"},
        {"a number SQLite alone changes in another process",
         [&] { return number(QZwDbGetFieldIntegerValue(objs["e"], count)); }, sqliteAlone, nullptr,
         "UPDATE vals SET ival = 5 WHERE object_id = " + e + " AND field_id = " + std::to_string(count), "1", "5"},
        {"a name SQLite alone sets in another process", [&] { return who(QZwDbHostnameToObjectId("router9")); },
         sqliteAlone, nullptr,
         "UPDATE vals SET sval = 'router9' WHERE object_id = " + d + " AND field_id = " + std::to_string(host),
         "error 80", "d"},
        {"a name another connection of this process removes",
         [&] { return who(QZwDbHostnameToObjectId("router9")); }, sameProcess, nullptr,
         "DELETE FROM vals WHERE field_id = " + std::to_string(host), "d", "error 80"},
        {"a field another process deletes and makes again with another type",
         [&] { return number(QZwDbGetFieldIntegerValue(objs["e"], count)); }, ourLibrary,
         [&] {
             if (QZwDbDeleteField(count) != 0) return 1;
             return QZwDbCreateField("Count", qzwStringField, 0) ? 0 : 2;
         },
         "", "5", "error 62"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A name is kept on its second ask: the third read comes from memory.
        ASSERT_EQ(c.read(), c.before);
        ASSERT_EQ(c.read(), c.before);
        ASSERT_EQ(c.read(), c.before);
        switch (c.writer) {
        case ourLibrary: ASSERT_EQ(inChildProcess([&] { return c.change(); }), 0); break;
        case sqliteAlone: ASSERT_EQ(inChildProcess([&] { return rawSql(c.sql); }), 0); break;
        case sameProcess: ASSERT_EQ(rawSql(c.sql), 0); break;
        }
        EXPECT_EQ(c.read(), c.after);
    }
    EXPECT_NE(QZwDbFieldNameToFieldId("Count"), count);
}

// Another process keeps committing while this one reads: no read goes back
// to an older value, and the read after the writer's last commit has it.
TEST_F(Memory, ReadsFollowAWriterThatKeepsCommitting) {
    const int kCommits = 300;
    IdList one({objs["b"]});
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    if (pid == 0) {
        char ch = 0;
        if (read(go[0], &ch, 1) != 1) _exit(9);
        for (int k = 0; k < kCommits; ++k)
            if (QZwDbIncFieldValue(one.get(), count) != 0) _exit(1);
        if (write(ready[1], "x", 1) != 1) _exit(2);
        _exit(0);
    }
    ASSERT_EQ(write(go[1], "x", 1), 1);
    int last = 0;
    bool backwards = false;
    bool finished = qztest::eventually(
        [&] {
            // Whether the writer had finished is asked before the read, so
            // the read after its last commit is the one checked for the count.
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ready[0], &fds);
            struct timeval none {};
            bool writerDone = select(ready[0] + 1, &fds, nullptr, nullptr, &none) == 1;
            int v = QZwDbGetFieldIntegerValue(objs["b"], count);
            if (v == -1 && QZwError() == QZW_ERR_NO_VALUE) v = 0;
            if (v < last) backwards = true;
            last = v;
            return writerDone;
        },
        60000);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(backwards) << "a read went back to an older value";
    EXPECT_EQ(last, kCommits);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// A value write checks an enumeration value against the field's names, whose
// number is remembered with the field: a change of the names, by this process
// or another, holds for the very next write.
TEST_F(Memory, EnumerationValuesAreCheckedAgainstTheNamesAsTheyAreNow) {
    QZwFieldId status = field("IP Status", qzwEnumField);
    QZwObjectId a = objs["a"];
    auto names = [](std::vector<const char*> n) {
        return [n]() mutable {
            QZwEnumConstants e{static_cast<int>(n.size()), const_cast<char**>(n.data())};
            return QZwDbSetEnumConstants(QZwDbFieldNameToFieldId("IP Status"), &e);
        };
    };
    auto append = [](const char* one) {
        return [one] {
            char* n[] = {const_cast<char*>(one)};
            QZwEnumConstants e{1, n};
            return QZwDbAppendEnumConstants(QZwDbFieldNameToFieldId("IP Status"), &e);
        };
    };
    struct Step {
        const char* what;
        std::function<int()> change;
        bool inChild;
        int value;
        int error;   // of writing the value, 0: written
    } steps[] = {
        {"two names", names({"Unknown", "Normal"}), false, 1, 0},
        {"beyond them", nullptr, false, 2, QZW_ERR_NO_SUCH_ENUM},
        {"a third appended here", append("Marginal"), false, 2, 0},
        {"names replaced by one here", names({"Unset"}), false, 1, QZW_ERR_NO_SUCH_ENUM},
        {"a second appended by another process", append("Unknown"), true, 1, 0},
        {"names replaced by two in another process", names({"Up", "Down"}), true, 2, QZW_ERR_NO_SUCH_ENUM},
    };
    for (Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.change) {
            if (s.inChild)
                ASSERT_EQ(inChildProcess(s.change), 0);
            else
                ASSERT_EQ(s.change(), 0) << QZwErrorMsg(QZwError());
        }
        EXPECT_EQ(QZwDbSetFieldEnumByValue(a, status, s.value), s.error ? -1 : 0);
        EXPECT_EQ(QZwError(), s.error);
    }
}

// Names asked once each between this process's own commits: each commit
// forgets what was kept and the names kept after it start from nothing again,
// so every answer is the database's, a name renamed or made by the last
// commit included, over rounds enough to give back and reuse the memory.
TEST_F(Memory, NamesAskedOnceBetweenOwnCommitsAreTheDatabasesAnswers) {
    const int kRounds = 5, kPerRound = 200;
    std::vector<QZwObjectId> made;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int i = 0; i < kPerRound; ++i) {
            std::string name = "host" + std::to_string(round * kPerRound + i) + ".example.net";
            QZwObjectId id = QZwDbCreateObjectBySelectionName(name.c_str());
            ASSERT_NE(id, 0u) << errorText();
            made.push_back(id);
        }
        // Every name made so far, each asked once, and one never made.
        for (size_t i = 0; i < made.size(); ++i) {
            std::string name = "host" + std::to_string(i) + ".example.net";
            ASSERT_EQ(QZwDbSelectionNameToObjectId(name.c_str()), made[i]) << name;
        }
        EXPECT_EQ(QZwDbSelectionNameToObjectId("nowhere.example.net"), 0u);
        EXPECT_EQ(QZwError(), QZW_ERR_NO_SUCH_OBJECT);
        // The first name of the round moves to a new one by this process's
        // own commit: the old name is nobody's on the very next look-up.
        std::string first = "host" + std::to_string(round * kPerRound) + ".example.net";
        ASSERT_EQ(QZwDbSetSelectionName(made[round * kPerRound], (first + ".moved").c_str()), 0) << errorText();
        EXPECT_EQ(QZwDbSelectionNameToObjectId(first.c_str()), 0u);
        EXPECT_EQ(QZwDbSelectionNameToObjectId((first + ".moved").c_str()), made[round * kPerRound]);
        ASSERT_EQ(QZwDbSetSelectionName(made[round * kPerRound], first.c_str()), 0) << errorText();
    }
}
