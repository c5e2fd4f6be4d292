// A real object database with a few objects of every field kind, a real
// zrcold on a private port, and zrUtil runs against both.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "qztest.h"
#include "qzwdb.h"
#include "zrcollection.h"

// Gives each test a running zrUtil environment. SetUp redirects the system lookup files, creates
// and fills the object database, then starts the daemon; zr() then runs the real zrUtil binary as
// a separate program and hands back its result. The test process also works on the same database
// directly through the API, so a test can add objects before calling zr(). makeObjects sets
// alpha_, beta_ and gamma_, which golden() relies on for its replacements. TearDown runs even
// after a fatal failure in SetUp, so it has to cope with a daemon that was never started.
class ZrUtilWorld : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = qztest::freeLoopbackPort();
        // startDaemon passes no port argument, so this services entry is what ties the daemon to
        // port_; it must be in place before the daemon starts.
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrcold " + std::to_string(port_) + "/tcp\n"));
        // Host lookups stay inside the test: only these names exist.
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.9.8.7 gamma.example.net gamma\n"));
        ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "hosts: files\n"));
        setenv("ZRSERVER", "127.0.0.1", 1);
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        ASSERT_EQ(0, QZwDbInit());
        makeObjects();
        startDaemon();
    }
    void TearDown() override {
        if (zrCollectionIsOpened()) zrCollectionDone();
        stopDaemon();
        QZwDone();
    }
    void startDaemon() {
        pid_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(pid_, 0);
        // Without this wait the first zr() could run before the daemon is listening.
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000));
    }
    void stopDaemon() {
        if (pid_ > 0) qztest::stopProgram(pid_);
        // Resetting pid_ makes a second call do nothing, so a test may stop the daemon itself
        // before TearDown does.
        pid_ = -1;
    }

    QZwFieldId field(const char* name, int type, unsigned flags) {
        QZwFieldId id = QZwDbCreateField(name, type, flags);
        // EXPECT, not ASSERT: the fatal macros return without a value and cannot be used in a
        // function that returns an id.
        EXPECT_NE(0u, id) << name;
        return id;
    }
    // Nothing is copied here: v points to lv, and lv to the caller's entries, so these pointers
    // hold only for the duration of the call. The type must match the union member that num() or
    // str() filled.
    void setList(QZwObjectId o, QZwFieldId f, int type, const std::vector<QZwListFieldEntry>& entries) {
        QZwListFieldValue lv{static_cast<int>(entries.size()), const_cast<QZwListFieldEntry*>(entries.data())};
        QZwFieldValue v{};
        v.is_list = 1;
        v.field_type = type;
        v.un.list_val = &lv;
        ASSERT_EQ(0, QZwDbSetFieldValue(o, f, &v)) << QZwErrorMsg(QZwError());
    }
    // Serves boolean lists as well as integer ones: num(1) and num(0) in modes print as True and
    // False.
    static QZwListFieldEntry num(int n) {
        QZwListFieldEntry e{};
        e.un.int_val = n;
        return e;
    }
    static QZwListFieldEntry str(const char* s) {
        QZwListFieldEntry e{};
        e.un.string_val = const_cast<char*>(s);
        return e;
    }

    // alpha: a router with every kind of value; beta: a plain box with an
    // empty description; gamma: known by its host name only.
    void makeObjects() {
        // The field tables tests expect fields in the order they are created here, isRouter first
        // and modes last, so adding or moving a field changes their expected output.
        ASSERT_NE(0u, QZwDbCreateFieldWithId(QZW_SELECTION_NAME_FIELD_ID, "Selection Name", qzwStringField,
                                             QZW_NAME_FIELD | QZW_LOCATE_FIELD | QZW_GENERAL_FIELD));
        field("IP Hostname", qzwStringField, QZW_NAME_FIELD | QZW_LOCATE_FIELD);
        QZwFieldId router = field("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        QZwFieldId hub = field("isHub", qzwBooleanField, QZW_CAPABILITY_FIELD);
        QZwFieldId vendor = field("vendor", qzwEnumField, QZW_CAPABILITY_FIELD);
        QZwFieldId state = field("state", qzwEnumField, QZW_GENERAL_FIELD);
        QZwFieldId ifcount = field("ifcount", qzwIntField, QZW_GENERAL_FIELD);
        QZwFieldId descr = field("descr", qzwStringField, QZW_GENERAL_FIELD);
        QZwFieldId aliases = field("aliases", qzwStringField, QZW_LIST_FIELD | QZW_GENERAL_FIELD);
        QZwFieldId ports = field("ports", qzwIntField, QZW_LIST_FIELD);
        QZwFieldId location = field("location", qzwStringField, QZW_LOCATE_FIELD);
        QZwFieldId modes = field("modes", qzwBooleanField, QZW_LIST_FIELD | QZW_CAPABILITY_FIELD);
        // A constant's position is its value: alpha's vendor 2 prints as zorvane. The state field
        // gets no constants, so its value 3 prints as the number.
        const char* names[] = {"unknown", "acme", "zorvane"};
        QZwEnumConstants ec{3, const_cast<char**>(names)};
        ASSERT_EQ(0, QZwDbSetEnumConstants(vendor, &ec));

        alpha_ = QZwDbCreateObjectBySelectionName("alpha");
        beta_ = QZwDbCreateObjectBySelectionName("beta");
        gamma_ = QZwDbCreateObjectByHostname("gamma.example.net");
        ASSERT_TRUE(alpha_ && beta_ && gamma_);
        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(alpha_, router, 1));
        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(alpha_, hub, 0));
        ASSERT_EQ(0, QZwDbSetFieldEnumByValue(alpha_, vendor, 2));
        ASSERT_EQ(0, QZwDbSetFieldEnumByValue(alpha_, state, 3));
        ASSERT_EQ(0, QZwDbSetFieldIntegerValue(alpha_, ifcount, 4));
        // The newline and the quote are there for the escaping modes, which turn them into "<br>"
        // plus newline, or into backslashed forms.
        ASSERT_EQ(0, QZwDbSetFieldStringValue(alpha_, descr, "core router\nit's big"));
        setList(alpha_, aliases, qzwStringField, {str("a1"), str("a'2")});
        setList(alpha_, ports, qzwIntField, {num(80), num(443)});
        ASSERT_EQ(0, QZwDbSetFieldStringValue(alpha_, location, "rack 1"));
        setList(alpha_, modes, qzwBooleanField, {num(1), num(0)});

        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(beta_, router, 0));
        ASSERT_EQ(0, QZwDbSetFieldIntegerValue(beta_, ifcount, 1));
        ASSERT_EQ(0, QZwDbSetFieldStringValue(beta_, descr, ""));

        // With alpha at 4, beta at 1 and gamma at 0, "ifcount < 2" selects exactly beta and gamma;
        // the 0 also shows that a zero value is printed, unlike beta's empty description.
        ASSERT_EQ(0, QZwDbSetFieldIntegerValue(gamma_, ifcount, 0));
    }

    // The collections most cases use: routers = {alpha}, quiet = {beta, gamma}.
    void addCollections() {
        // Needs the daemon running. The connection is opened and closed here, so a test that wants
        // the collection API afterwards must open it again.
        ASSERT_GE(zrCollectionOpen(), 0) << zrCollectionErrorMsg(zrCollectionError());
        ASSERT_EQ(0, zrCollectionAdd("routers", "the routers", "isRouter = true", 0));
        ASSERT_EQ(0, zrCollectionAdd("quiet", "few interfaces", "ifcount < 2", 0));
        ASSERT_EQ(0, zrCollectionDone());
    }

    qztest::RunResult zr(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        args.insert(args.begin(), qztest::binPath("zrUtil"));
        return qztest::runProgram(args, "", env);
    }

    // A golden file with @ALPHA@, @BETA@ and @GAMMA@ standing for the ids.
    std::string golden(const std::string& name) {
        // Ids are assigned at run time, so golden files carry placeholders. The search restarts
        // from the beginning after each replacement and still ends, because a decimal id can never
        // contain a placeholder.
        std::string text = qztest::readFile(std::string(ZRUTIL_GOLDEN_DIR) + "/" + name);
        const std::map<std::string, QZwObjectId> ids = {{"@ALPHA@", alpha_}, {"@BETA@", beta_}, {"@GAMMA@", gamma_}};
        for (const auto& id : ids)
            for (size_t at; (at = text.find(id.first)) != std::string::npos;)
                text.replace(at, id.first.size(), std::to_string(id.second));
        return text;
    }
    std::string id(QZwObjectId o) { return std::to_string(o); }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
    QZwObjectId alpha_ = 0, beta_ = 0, gamma_ = 0;
};
