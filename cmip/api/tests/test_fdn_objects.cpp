// Objects of the real object database by their full distinguished name:
// look-up, creation, naming an object, the name of an object, the codes each
// refusal leaves in _QZwError, and two processes making the same name at the
// same moment.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dn_fixture.h"
#include "objdb_setup.h"
#include "qzwfdn.h"

namespace {

// Look-ups of a name that answer "none" although the name is held: what a
// process sees when another one names its object between this one's
// look-up and its own write.
int staleLookups = 0;

}  // namespace

// Stands before the database library's own on the way from libqzc.
extern "C" QZwObjectId QZwDbNameToObjectId(QZwFieldId field, const char* name) {
    using Lookup = QZwObjectId (*)(QZwFieldId, const char*);
    static const Lookup real = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "QZwDbNameToObjectId"));
    if (staleLookups > 0) {
        --staleLookups;
        _QZwError = QZW_ERR_NO_SUCH_OBJECT;
        return 0;
    }
    return real(field, name);
}

namespace {

using dnfix::Name;

// Every object of the database.
std::vector<QZwObjectId> allObjects() {
    std::vector<QZwObjectId> out;
    QZwObjectIdList* l = QZwDbListObjectsByFieldValues(nullptr);
    for (int i = 0; l && i < l->count; ++i) out.push_back(l->object_ids[i]);
    if (l) QZwDbFreeObjectIdList(l);
    return out;
}

// A router's name: class 1.3.6.1.4.1.9, one RDN with a string and a number.
void router(Name& n, const std::string& label, int32_t number = 7) {
    n.rdn().ava({2, 5, 4, 3}, n.univString(QZC_UNIV_PRINTABLE, label)).ava({2, 5, 4, 11}, Name::number(number));
}

class FdnObjects : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(dnfix::makeNameFields());
    }
    void TearDown() override { QZwDone(); }

    // The stored name string of an object, "" when none.
    static std::string storedName(QZwObjectId id) {
        char* s = QZwDbGetFieldStringValue(id, QZW_OSI_NAME_FIELD_ID);
        std::string out = s ? s : "";
        free(s);
        return out;
    }
};

TEST_F(FdnObjects, ACreatedObjectIsFoundByItsNameAndGivesItBack) {
    Name n;
    router(n, "core/7,\"a\"");
    _QZwError = 99;
    const QZwObjectId id = QZwDbCreateObjectByFDN(n.get());
    ASSERT_NE(0u, id) << QZwError();
    EXPECT_EQ(0, QZwError());
    EXPECT_EQ("1.2.3.4:/2.5.4.3=\"000acore/7,\"a\"\",2.5.4.11=7", storedName(id));
    EXPECT_EQ(id, QZwDbFDNToObjectId(n.get()));
    EXPECT_EQ(0, QZwError());
    EXPECT_EQ(id, _QZwDbFDNToObjectId(0, n.get()));

    QZcObject* back = QZwDbObjectIdToFDN(id);
    ASSERT_NE(nullptr, back) << QZwError();
    EXPECT_EQ(0, QZwError());
    EXPECT_EQ(dnfix::objectText(*n.get()), dnfix::objectText(*back));
    // The syntax list stored beside it.
    QZwFieldValue* codes = QZwDbGetFieldValue(id, QZW_SYNTAX_LIST_FIELD_ID);
    ASSERT_NE(nullptr, codes);
    ASSERT_EQ(2, codes->un.list_val->count);
    EXPECT_EQ(20, codes->un.list_val->list[0].un.int_val);
    EXPECT_EQ(11, codes->un.list_val->list[1].un.int_val);
    QZwDbFreeFieldValue(codes);
}

TEST_F(FdnObjects, EachRefusalGivesItsResultAndItsCode) {
    Name taken, other, fresh;
    router(taken, "taken");
    router(other, "other");
    router(fresh, "fresh");
    const QZwObjectId takenId = QZwDbCreateObjectByFDN(taken.get());
    const QZwObjectId otherId = QZwDbCreateObjectByFDN(other.get());
    ASSERT_NE(0u, takenId);
    ASSERT_NE(0u, otherId);
    const QZwObjectId bare = QZwDbCreateObjectBySelectionName("no name of its own");
    ASSERT_NE(0u, bare);
    const QZwObjectId missing = 4000;
    const std::vector<QZwObjectId> objects = allObjects();

    struct Case {
        const char* what;
        std::function<long()> call;
        long result;
        int error;
    } cases[] = {
        {"creating a name that exists", [&] { return static_cast<long>(QZwDbCreateObjectByFDN(taken.get())); }, 0,
         63},
        {"creating without a name", [&] { return static_cast<long>(QZwDbCreateObjectByFDN(nullptr)); }, 0, 69},
        {"looking up without a name", [&] { return static_cast<long>(QZwDbFDNToObjectId(nullptr)); }, 0, 69},
        {"looking up a name nobody has", [&] { return static_cast<long>(QZwDbFDNToObjectId(fresh.get())); }, 0, 80},
        {"naming an object with another's name", [&] { return static_cast<long>(QZwDbSetFDN(otherId, taken.get())); },
         -1, 63},
        {"naming an object that does not exist", [&] { return static_cast<long>(QZwDbSetFDN(missing, fresh.get())); },
         -1, 80},
        {"the name of an object without one",
         [&] { return QZwDbObjectIdToFDN(bare) == nullptr ? 0L : 1L; }, 0, 69},
        {"the name of an object that does not exist",
         [&] { return QZwDbObjectIdToFDN(missing) == nullptr ? 0L : 1L; }, 0, 80},
        {"the name of an object in no database version",
         [&] { return _QZwDbObjectIdToFDN(0, missing) == nullptr ? 0L : 1L; }, 0, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _QZwError = 0;
        EXPECT_EQ(c.result, c.call());
        EXPECT_EQ(c.error, QZwError());
        // Nothing changed in the database.
        EXPECT_EQ(objects, allObjects());
        EXPECT_EQ(takenId, QZwDbFDNToObjectId(taken.get()));
        EXPECT_EQ(otherId, QZwDbFDNToObjectId(other.get()));
    }
}

TEST_F(FdnObjects, ANameThatDoesNotPrintIsRefusedWithTheConversionsMessage) {
    Name local;
    local.oi().t = QZC_OI_NONSPECIFIC;
    Name noCode;
    noCode.rdn().ava({2, 5}, Name::os(QZC_OS_ARBITRARY));
    const QZwObjectId someone = QZwDbCreateObjectBySelectionName("someone");
    ASSERT_NE(0u, someone);
    struct Case {
        const char* what;
        Name* name;
        const char* message;
    } cases[] = {
        {"an instance that is not a distinguished name", &local, " Error in QZc call: -6\n"},
        {"a value without a syntax code", &noCode, " Error in QZc call: -7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<QZwObjectId> before = allObjects();
        testing::internal::CaptureStderr();
        EXPECT_EQ(0u, QZwDbFDNToObjectId(c.name->get()));
        EXPECT_EQ(0u, QZwDbCreateObjectByFDN(c.name->get()));
        EXPECT_EQ(-1, QZwDbSetFDN(someone, c.name->get()));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(c.message) + c.message + c.message, err);
        EXPECT_EQ(before, allObjects());
        EXPECT_EQ("", storedName(someone));
    }
}

TEST_F(FdnObjects, AnObjectTakesANameItAlreadyHasOrAFreeOneAndLosesItsOldOne) {
    Name first, second, other;
    router(first, "first");
    router(second, "second");
    router(other, "other");
    const QZwObjectId id = QZwDbCreateObjectByFDN(first.get());
    const QZwObjectId otherId = QZwDbCreateObjectByFDN(other.get());
    ASSERT_NE(0u, id);
    ASSERT_NE(0u, otherId);
    // The name it has: the look-up finds the object itself.
    EXPECT_EQ(0, QZwDbSetFDN(id, first.get()));
    EXPECT_EQ(id, QZwDbFDNToObjectId(first.get()));
    // A free one: the old name no longer finds it.
    EXPECT_EQ(0, QZwDbSetFDN(id, second.get()));
    EXPECT_EQ(id, QZwDbFDNToObjectId(second.get()));
    EXPECT_EQ(0u, QZwDbFDNToObjectId(first.get()));
    EXPECT_EQ(80, QZwError());
    QZcObject* back = QZwDbObjectIdToFDN(id);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(dnfix::objectText(*second.get()), dnfix::objectText(*back));
    // An object made by other means takes a name too.
    const QZwObjectId plain = QZwDbCreateObjectBySelectionName("plain");
    EXPECT_EQ(0, QZwDbSetFDN(plain, first.get()));
    EXPECT_EQ(plain, QZwDbFDNToObjectId(first.get()));
}

TEST_F(FdnObjects, AnObjectWhoseNameCannotBeReadBackGivesNull) {
    Name n;
    router(n, "r");
    const QZwObjectId id = QZwDbCreateObjectByFDN(n.get());
    ASSERT_NE(0u, id);
    struct Case {
        const char* what;
        const char* text;  // stored in field 12; null: leave it
        bool dropCodes;    // unset field 13
        const char* message;
    } cases[] = {
        {"a syntax list that is gone", nullptr, true, "Database error in _QZwDbObjectIdToFDN\n"},
        {"a name string another process wrote wrongly", "1.2:/2.5=\"00ff", false, "ERROR .\n"},
        {"a name string with a value the list has no code for", "1.2:/2.5=1,2.6=2,2.7=3", false, "ERROR .\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text) {
            ASSERT_EQ(0, QZwDbSetFieldStringValue(id, QZW_OSI_NAME_FIELD_ID, c.text));
        }
        if (c.dropCodes) {
            ASSERT_EQ(0, QZwDbUnsetFieldValue(id, QZW_SYNTAX_LIST_FIELD_ID));
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(nullptr, QZwDbObjectIdToFDN(id));
        EXPECT_EQ(c.message, testing::internal::GetCapturedStderr());
        ASSERT_EQ(0, QZwDbSetFDN(id, n.get()));
    }
}

// A database whose "Syntax List" cannot hold the list: the object made for
// the name is taken away again rather than left without its name.
TEST(FdnObjectsHalfMade, AnObjectThatCannotBeGivenBothFieldsIsDeletedAndTheResultIsSixtyThree) {
    ASSERT_TRUE(qztest::openObjectDatabase());
    ASSERT_EQ(12u, QZwDbCreateFieldWithId(12, "OSI Name", qzwStringField, QZW_NAME_FIELD | QZW_LOCATE_FIELD));
    ASSERT_EQ(13u, QZwDbCreateFieldWithId(13, "Syntax List", qzwStringField, 0));
    Name n;
    router(n, "half");
    testing::internal::CaptureStderr();
    EXPECT_EQ(0u, QZwDbCreateObjectByFDN(n.get()));
    EXPECT_EQ("ERROR IN FILE createFDN.\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(63, QZwError());
    EXPECT_TRUE(allObjects().empty());
    EXPECT_EQ(0u, QZwDbFDNToObjectId(n.get()));
    // Naming an existing object fails the same way, and says where.
    const QZwObjectId plain = QZwDbCreateObjectBySelectionName("plain");
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, QZwDbSetFDN(plain, n.get()));
    EXPECT_EQ("ERROR IN FILE setFDN.\n", testing::internal::GetCapturedStderr());
    QZwDone();
}

// The look-up said the name was free, but another process holds it by the
// time the new object is to take it: field 12 refuses, and the new object
// goes again.
TEST_F(FdnObjects, AnObjectThatLosesItsNameToAnotherIsDeletedAndTheResultIsSixtyThree) {
    Name n;
    router(n, "contested");
    const QZwObjectId holder = QZwDbCreateObjectByFDN(n.get());
    ASSERT_NE(0u, holder);
    const std::vector<QZwObjectId> before = allObjects();
    staleLookups = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(0u, QZwDbCreateObjectByFDN(n.get()));
    EXPECT_EQ("ERROR IN FILE createFDN.\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(0, staleLookups) << "the look-up was not the one made";
    EXPECT_EQ(63, QZwError());
    EXPECT_EQ(before, allObjects());
    EXPECT_EQ(holder, QZwDbFDNToObjectId(n.get()));
}

// Two processes make an object of the same name at the same moment,
// released together by one close of a pipe: the name gets one object, the
// other process 0 with 63, and no object is left without its name. Each
// round is a new pair of processes and a new name.
TEST(FdnObjectsRace, TwoProcessesMakingOneNameAtOnceGiveOneObjectAndTheLoserSixtyThree) {
    ASSERT_TRUE(qztest::openObjectDatabase());
    ASSERT_TRUE(dnfix::makeNameFields());
    QZwDone();
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string label = "race-" + std::to_string(round);
        int go[2], ready[2], results[2];
        ASSERT_EQ(0, pipe(go));
        ASSERT_EQ(0, pipe(ready));
        ASSERT_EQ(0, pipe(results));
        pid_t pids[2];
        for (pid_t& pid : pids) {
            fflush(nullptr);
            pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(go[1]);
                close(ready[0]);
                close(results[0]);
                if (QZwDbInit() != 0) _exit(3);
                Name n;
                router(n, label);
                char c = 0;
                if (write(ready[1], "r", 1) != 1) _exit(4);
                // The end of the pipe is the release.
                if (read(go[0], &c, 1) != 0) _exit(5);
                const QZwObjectId id = QZwDbCreateObjectByFDN(n.get());
                const std::string line = std::to_string(id) + " " + std::to_string(QZwError()) + "\n";
                if (write(results[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(6);
                QZwDone();
                _exit(0);
            }
        }
        close(go[0]);
        close(ready[1]);
        close(results[1]);
        char r[2];
        size_t got = 0;
        while (got < 2) {
            const ssize_t n = read(ready[0], r + got, 2 - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        EXPECT_EQ(2u, got) << "a process did not get ready";
        close(go[1]);
        std::string text;
        char buf[128];
        for (ssize_t n; (n = read(results[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
        close(ready[0]);
        close(results[0]);
        for (pid_t pid : pids) {
            int status = 0;
            ASSERT_EQ(pid, waitpid(pid, &status, 0));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        unsigned long a = 0, b = 0;
        int ea = -1, eb = -1;
        ASSERT_EQ(4, std::sscanf(text.c_str(), "%lu %d %lu %d", &a, &ea, &b, &eb)) << text;
        const unsigned long winner = a ? a : b;
        EXPECT_TRUE((a == 0) != (b == 0)) << text;
        EXPECT_EQ(0, a ? ea : eb) << text;
        EXPECT_EQ(63, a ? eb : ea) << text;

        ASSERT_EQ(0, QZwDbInit());
        Name n;
        router(n, label);
        EXPECT_EQ(winner, QZwDbFDNToObjectId(n.get()));
        // One object for each name so far, each with its name.
        const std::vector<QZwObjectId> objects = allObjects();
        EXPECT_EQ(static_cast<size_t>(round + 1), objects.size());
        for (QZwObjectId id : objects) EXPECT_NE(nullptr, QZwDbObjectIdToFDN(id)) << id;
        QZwDone();
    }
}

}  // namespace
