// The administration's profile requests, driven through the daemon's handler
// table by a forked daemon whose sessions are logged on directly in its data,
// with the library's administrator's calls on the other end: who is served,
// what the names and texts may be, what each change leaves on disk and in the
// audit trail. Also the profile classes' texts against their files.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "sechandlers.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrsdaemon.h"
#include "zrstransport.h"

// The daemon's audit writer, recorded: one line per call, the type, login,
// group and texts separated by '|'.
int zrs_iAudit(const ZRSLogInfo* info, int type, const char* text, ...) {
    // The third field is client_id, not the group: record() puts "root" there, so an entry for
    // alice in either group begins "41|alice|root|". A null info leaves both fields empty.
    std::string line = std::to_string(type) + "|" + (info ? info->zrlogin : "") + "|" + (info ? info->client_id : "");
    va_list ap;
    va_start(ap, text);
    // The texts end at the first null pointer, so a caller has to close its argument list with
    // one. A null first text skips the loop and va_arg is not reached.
    for (const char* t = text; t; t = va_arg(ap, const char*)) line += std::string("|") + t;
    va_end(ap);
    // The caller is the forked daemon, whose memory the test cannot see, so the record goes
    // through a file. The path has to stay the same as kAuditRec below.
    secpeer::appendLine("/tmp/audit.rec", line);
    return 0;
}

namespace {

const char* kAuditRec = "/tmp/audit.rec";
const char* kConf = "/usr/QZ/security/conf/sec.conf";
const std::string kUsers = "/usr/QZ/security/C/Users/";
const std::string kGroups = "/usr/QZ/security/C/Groups/";
const std::string kDomains = "/usr/QZ/security/C/Domains/";

// Who a test acts as. The same value makes the daemon's logged-on session and the client's record,
// so the two sides agree on login, group and station.
struct Session {
    const char *login, *group;
};
const std::string kHere = zrsd_stationName();
// Both sessions are alice's and differ only in the group. SetUp gives secadmin the zrsec_admin
// domain and ops just an ordinary one, so a different answer can come only from the group.
const Session kAdmin = {"alice", "secadmin"};
const Session kOrdinary = {"alice", "ops"};

ZRSLogInfo record(const Session& s) { return secpeer::sessionRecord(s.login, s.group, "root", kHere.c_str()); }

int asSession(const Session& s, const std::function<int()>& body) { return secpeer::withRecord(record(s), body); }

// Keeps the profile requests' entries, in the order they were written, so that other audit calls
// of the daemon do not upset the counts and indexes the tests rely on. The file is read anew on
// each call.
std::vector<std::string> auditLines() {
    std::vector<std::string> out;
    for (const std::string& l : secpeer::fileLines(kAuditRec))
        if (l.find("|Profile ") != std::string::npos) out.push_back(l);
    return out;
}

// A user's profile text as the administration's program makes it.
std::string userText(const char* name, const std::vector<const char*>& groups) {
    // The object starts from a text with just the login line, and the setters add the rest. The
    // login inside therefore equals the name, which the daemon requires on a write.
    ZRUser u(name, std::string("LOGIN_ID = ") + name + "\n");
    for (const char* g : groups) u.InsertGroup(g);
    u.InsertClient("*");
    u.InsertManager("*");
    u.setPermissibleTime("08:00", "18:00", secpeer::kEveryDay);
    // Without the passkey: a password travels as an argument of its own in zrs_adminWriteProfile,
    // not inside the text.
    return u.ProfileText(false);
}

std::string groupText(const char* name) {
    ZRGroup g(name, std::string("GROUP_ID = ") + name + "\n");
    return g.ProfileText();
}

std::string domainText(const char* group, const char* domain) {
    // One element, viewer, whose permissions rx lie within VALID_PERMISSIONS. The group goes only
    // to the constructor; the text itself names just the domain.
    ZRADomain d(group, domain, std::string("DOMAIN_ID = ") + domain +
                                   "\nDESCRIPTION = \"Tools\"\nSEPARATORS = .\nVALID_PERMISSIONS = rx\nELEMENTS =\n"
                                   "    \"viewer\" rx TRUE 0\n");
    return d.ProfileText();
}

bool exists(const std::string& path) {
    // lstat does not follow a symbolic link, so a dangling link left at the path counts as
    // existing too.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

mode_t modeOf(const std::string& path) {
    struct stat st;
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100600 gives
    // 0600. A missing path gives 0, which matches none of the modes expected here.
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Lays out a station where alice belongs to an ordinary and an administering group. No daemon runs
// after SetUp: a test first changes the configuration if it needs to, then calls start(), and
// TearDown checks that the daemon ended well.
class Profiles : public ::testing::Test {
protected:
    void SetUp() override {
        secpeer::installAliceAndDaemon();
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf && install -d -m 0700 /usr/QZ/security/Daemons"), 0);
        qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = ON\n", 0644);
        ASSERT_TRUE(secpeer::writeUserWithPasskey("alice", secpeer::kAlicePasskey, {"ops", "secadmin"}));
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeDomain("ops", "app", {{"viewer", "r"}}));
        ASSERT_TRUE(secpeer::writeGroup("secadmin"));
        ASSERT_TRUE(secpeer::writeDomain("secadmin", "zrsec_admin", {{"zrsec_admin", "x"}}));
    }
    void TearDown() override {
        if (daemon_ > 0) {
            EXPECT_EQ(secpeer::reap(daemon_), 0);
        }
    }
    void start(const std::vector<Session>& sessions, int connections, uint16_t port = 0) {
        // Done before the daemon is forked, so entries of an earlier daemon are gone and none of
        // the new one's can be lost.
        unlink(kAuditRec);
        secpeer::HandlerDaemon d;
        for (const Session& s : sessions) d.sessions.push_back(record(s));
        // Has to match the connections the test opens: one for a context however many requests it
        // carries, but one for each plain request made without a context.
        d.connections = connections;
        // Lets a client that has given up root connect as well; connecting to a local socket needs
        // write permission on it.
        d.socketMode = 0666;
        d.port = port;
        daemon_ = secpeer::startHandlerDaemon(d);
        ASSERT_GT(daemon_, 0);
    }
    // -1 means there is nothing to reap. A test that reaps the daemon itself has to set this back,
    // or TearDown would wait for a process already collected.
    pid_t daemon_ = -1;
};

// ---- who is served -----------------------------------------------------------------------------

// Every request, from each kind of requester: the administrator's session is
// served, the others get 36 and a record of the refusal.
TEST_F(Profiles, OnlyTheAdministratorsSession) {
    // A braced list is evaluated from left to right, so the write comes before the delete. The
    // administrator's delete thus finds newgrp and answers 0, and leaves no group behind for the
    // next case.
    auto allFive = [] {
        std::vector<std::string> names;
        std::string text;
        return std::vector<int>{zrs_adminMayAdminister(), zrs_adminListProfiles(ZRS_PROFILE_KIND_USER, nullptr, names),
                                zrs_adminReadProfile(ZRS_PROFILE_KIND_GROUP, "ops", nullptr, text),
                                zrs_adminWriteProfile(ZRS_PROFILE_KIND_GROUP, "newgrp", nullptr, groupText("newgrp")),
                                zrs_adminDeleteProfile(ZRS_PROFILE_KIND_GROUP, "newgrp")};
    };
    struct Case {
        const char* what;
        Session session;
        int expected;
    } cases[] = {
        {"administrator", kAdmin, 0},
        {"ordinary user", kOrdinary, 36},
    };
    // This test does not use start(), so it clears the record itself, once: the entries of both
    // cases are meant to follow each other in one file.
    unlink(kAuditRec);
    for (const Case& c : cases) {
        // One session at a time: both are alice's, on one credential.
        secpeer::HandlerDaemon d;
        d.sessions.push_back(record(c.session));
        d.socketMode = 0666;
        const pid_t daemon = secpeer::startHandlerDaemon(d);
        ASSERT_GT(daemon, 0);
        const int rc = asSession(c.session, [&] {
            if (zrs_initSecContext() != 0) return 100;
            // The result names the first request with a wrong status, 1 to 5 in the order of
            // allFive; 100 means that there was no context.
            int i = 0;
            for (int status : allFive()) {
                ++i;
                if (status != c.expected) return i;
            }
            return 0;
        });
        EXPECT_EQ(rc, 0) << c.what;
        EXPECT_EQ(secpeer::reap(daemon), 0);
    }
    const std::vector<std::string> audit = auditLines();
    // The administrator's write and delete; the ordinary user's five refusals.
    ASSERT_EQ(audit.size(), 7u) << qztest::readFile(kAuditRec);
    EXPECT_EQ(audit[0], "41|alice|root|Profile write of group newgrp: status 0.");
    EXPECT_EQ(audit[1], "41|alice|root|Profile delete of group newgrp: status 0.");
    // The refusals start at index 2, after the administrator's two entries. This first one is
    // zrs_adminMayAdminister, which names no profile, hence the blank before the colon.
    EXPECT_EQ(audit[2], "41|alice|root|Profile administration of profile : status 36.");
    // The write is the fourth of the five requests, so its refusal is at 2 + 3 = 5.
    EXPECT_EQ(audit[5], "41|alice|root|Profile write of group newgrp: status 36.");
    EXPECT_FALSE(exists(kGroups + "newgrp"));
}

TEST_F(Profiles, AContextWithoutASession) {
    // No session is logged on. The context can still be made from alice's record, but the record
    // alone does not make her an administrator.
    start({}, 1);
    const int rc = asSession(kAdmin, [] {
        if (zrs_initSecContext() != 0) return 100;
        std::vector<std::string> names;
        return zrs_adminListProfiles(ZRS_PROFILE_KIND_USER, nullptr, names) == 36 && names.empty() ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(auditLines().size(), 1u);
    // The login is empty although the client presented alice's record: the daemon holds no session
    // to take a login from.
    EXPECT_EQ(auditLines()[0], "41||root|Profile list of user : status 36.");
}

// Without a context, plain requests: root on the local socket while security
// is off, nobody else.
TEST_F(Profiles, LocalRootOnlyWhileSecurityIsOff) {
    struct Case {
        const char* level;
        bool asRoot;
        int expected;
    } cases[] = {{"OFF", true, 0}, {"OFF", false, 36}, {"ON", true, 36}};
    for (const Case& c : cases) {
        qztest::writeFile(kConf, std::string("SECURITY_LEVEL_FLAG = ") + c.level + "\n", 0644);
        secpeer::writeSeeds();
        // Two connections, as the list and the write below are plain requests and each opens its
        // own.
        start({}, 2);
        const int rc = secpeer::inClient([&] {
            // The group ids go first, since a process that has given up root can no longer change
            // them. Setting the real, effective and saved ids together leaves no way back to root.
            if (!c.asRoot && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) return 100;
            std::vector<std::string> names;
            const int listed = zrs_adminListProfiles(ZRS_PROFILE_KIND_USER, nullptr, names);
            if (listed != c.expected) return 1;
            if (!listed && names != std::vector<std::string>{"alice"}) return 2;
            const int wrote = zrs_adminWriteProfile(ZRS_PROFILE_KIND_GROUP, "offgrp", nullptr, groupText("offgrp"));
            return wrote == c.expected ? 0 : 3;
        });
        EXPECT_EQ(rc, 0) << c.level << (c.asRoot ? " root" : " nobody");
        EXPECT_EQ(exists(kGroups + "offgrp"), c.expected == 0) << c.level;
        EXPECT_EQ(secpeer::reap(daemon_), 0);
        // Reaped just above, so that the next case starts a new daemon and TearDown does not wait
        // for this one again.
        daemon_ = -1;
        const std::vector<std::string> audit = auditLines();
        ASSERT_FALSE(audit.empty());
        // A refused peer without a context: its first refusal is written,
        // the next one only counted.
        EXPECT_EQ(audit.back(), std::string("41||") + (c.asRoot ? "root" : "-") +
                                    (c.expected ? "|Profile list of user : status 36."
                                                : "|Profile write of group offgrp: status 0."));
        // The first case really creates the group; left in place, it would make the refused cases
        // after it look as if they had written it.
        unlink((kGroups + "offgrp").c_str());
    }
}

// Over TCP nobody is local root: a plain request is refused, and nothing but
// the status comes back.
TEST_F(Profiles, ATcpStranger) {
    // With security off a local root would be served, so the refusal below can only come from the
    // connection being TCP.
    qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = OFF\n", 0644);
    const uint16_t port = qztest::freeLoopbackPort();
    start({}, 1, port);
    secInfo conn;
    ASSERT_TRUE(conn.ch.call("127.0.0.1", htons(port)));
    ZRSProfileRequest r;
    r.kind = ZRS_PROFILE_KIND_USER;
    // alice has a profile, so the status cannot be that of a missing one.
    r.name = "alice";
    std::string reply;
    // The 0 says only that the exchange worked; the daemon's answer to the request is in the
    // reply.
    ASSERT_EQ(zrs_plainProfileExchange(conn, ZRS_MSG_SEC_READ_PROFILE, zrs_packProfileRequest(r, false), reply), 0);
    // The length 3 keeps the closing null byte, which a plain C string would lose. Comparing the
    // whole reply also shows that no part of the profile follows the status.
    EXPECT_EQ(reply, std::string("36\0", 3));
    conn.ch.shutdown();
}

// ---- names, texts and their records ------------------------------------------------------------

TEST_F(Profiles, NamesAndTextsChecked) {
    start({kAdmin}, 1);
    // bob already has a passkey, so the case that sends alice's text under his name fails for the
    // login inside it and not for a missing password.
    ASSERT_TRUE(secpeer::writeUserWithPasskey("bob", "BOBSKEY!", {"ops"}));
    const int rc = asSession(kAdmin, [] {
        if (zrs_initSecContext() != 0) return 100;
        // Each row is meant to break one rule, with the rest of the request acceptable:
        // "ninechars" has 9 characters where 8 are allowed, and the oversize text is a valid group
        // followed by 40000 more characters. Status 11 stands for something that does not exist,
        // here the domain's group.
        struct Case {
            const char* what;
            int kind;
            const char *name, *domain;
            std::string text;
            int expected;
        } cases[] = {
            {"dot dot", ZRS_PROFILE_KIND_USER, "..", "", userText("x", {}), ZRS_STATUS_PROFILE_NAME},
            {"a slash", ZRS_PROFILE_KIND_GROUP, "a/b", "", groupText("ops"), ZRS_STATUS_PROFILE_NAME},
            {"9 characters", ZRS_PROFILE_KIND_USER, "ninechars", "", userText("ninechar", {}), ZRS_STATUS_PROFILE_NAME},
            {"domain dot dot", ZRS_PROFILE_KIND_DOMAIN, "ops", "..", domainText("ops", "app"), ZRS_STATUS_PROFILE_NAME},
            {"not parsing", ZRS_PROFILE_KIND_GROUP, "ops", "", "GROUP = ops\n", ZRS_STATUS_PROFILE_SYNTAX},
            {"another login inside", ZRS_PROFILE_KIND_USER, "bob", "", userText("alice", {"ops"}),
             ZRS_STATUS_PROFILE_SYNTAX},
            {"oversize", ZRS_PROFILE_KIND_GROUP, "ops", "", groupText("ops") + std::string(40000, '#'), 8},
            {"registration is read only", ZRS_PROFILE_KIND_REGISTRATION, "app", "", "x", ZRS_STATUS_READ_ONLY},
            {"new user without password", ZRS_PROFILE_KIND_USER, "carol", "", userText("carol", {"ops"}),
             ZRS_STATUS_PASSWORD_NEEDED},
            {"domain of no group", ZRS_PROFILE_KIND_DOMAIN, "nogroup", "app", domainText("nogroup", "app"), 11},
        };
        // Counts the rows from 1, so a result of 7 points at the oversize text; 50 is the delete
        // after the table and 100 a missing context.
        int i = 0;
        for (const Case& c : cases) {
            ++i;
            if (zrs_adminWriteProfile(c.kind, c.name, c.domain, c.text) != c.expected) return i;
        }
        // A group still named by a user profile stays.
        if (zrs_adminDeleteProfile(ZRS_PROFILE_KIND_GROUP, "ops") != ZRS_STATUS_GROUP_IN_USE) return 50;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(exists(kUsers + "carol"));
    EXPECT_TRUE(exists(kGroups + "ops"));
    EXPECT_TRUE(exists(kDomains + "ops/app"));
    const std::vector<std::string> audit = auditLines();
    // Ten refused writes and one refused delete. Entries follow the table's order, so row n is at
    // index n - 1, and a name is recorded as it was sent, even one that is not allowed.
    ASSERT_EQ(audit.size(), 11u) << qztest::readFile(kAuditRec);
    EXPECT_EQ(audit[0], "41|alice|root|Profile write of user ..: status 80.");
    EXPECT_EQ(audit[1], "41|alice|root|Profile write of group a/b: status 80.");
    EXPECT_EQ(audit[6], "41|alice|root|Profile write of group ops: status 8.");
    EXPECT_EQ(audit[10], "41|alice|root|Profile delete of group ops: status 78.");
}

// ---- what the changes leave -------------------------------------------------------------------

TEST_F(Profiles, UsersPasskeysAndFiles) {
    start({kAdmin}, 1);
    const int rc = asSession(kAdmin, [] {
        if (zrs_initSecContext() != 0) return 100;
        // The order matters: a domain is refused with 11 while its group does not exist, and the
        // users saved further down list this group.
        if (zrs_adminWriteProfile(ZRS_PROFILE_KIND_GROUP, "newgrp", nullptr, groupText("newgrp")) != 0) return 1;
        if (zrs_adminWriteProfile(ZRS_PROFILE_KIND_DOMAIN, "newgrp", "app", domainText("newgrp", "app")) != 0) return 2;
        // Made by the daemon: the directory and the files are root's alone.
        if (modeOf(kDomains + "newgrp") != 0700 || modeOf(kDomains + "newgrp/app") != 0600 ||
            modeOf(kGroups + "newgrp") != 0600)
            return 15;
        // A password with a blank is the whole password.
        if (zrs_adminWriteProfile(ZRS_PROFILE_KIND_USER, "carol", nullptr, userText("carol", {"newgrp"}), "ab cd efgh") !=
            0)
            return 3;
        std::string text;
        if (zrs_adminReadProfile(ZRS_PROFILE_KIND_USER, "carol", nullptr, text) != 0) return 4;
        // The passkey comes back as eight x's, so even the administrator does not read it. This
        // masked text is what gets saved again next.
        if (text.find("PASSKEY =xxxxxxxx\n") == std::string::npos || text.find("GROUP_LIST = newgrp") == std::string::npos)
            return 5;
        // Saved again without a password: the stored passkey stays.
        if (zrs_adminWriteProfile(ZRS_PROFILE_KIND_USER, "carol", nullptr, text) != 0) return 6;
        // Saved under a new id: the passkey of the id the dialog opened with.
        std::string renamed = userText("dave", {"newgrp"});
        // No password is given; the last argument names the profile whose passkey is taken over.
        // Without it dave would be a new user and be refused for want of a password. carol's own
        // profile stays, as the list below shows.
        if (zrs_adminWriteProfile(ZRS_PROFILE_KIND_USER, "dave", nullptr, renamed, nullptr, "carol") != 0) return 7;
        std::vector<std::string> names;
        if (zrs_adminListProfiles(ZRS_PROFILE_KIND_DOMAIN, "newgrp", names) != 0 ||
            names != std::vector<std::string>{"app"})
            return 8;
        // The vector still holds "app" from the call before, so a listing has to replace its
        // contents, not add to them. The comparison also fixes the order of the names.
        if (zrs_adminListProfiles(ZRS_PROFILE_KIND_USER, nullptr, names) != 0 ||
            names != std::vector<std::string>{"alice", "carol", "dave"})
            return 9;
        // The group goes once its last users are gone, its domains stay
        // until its directory is deleted (a domain without a name).
        if (zrs_adminDeleteProfile(ZRS_PROFILE_KIND_GROUP, "newgrp") != ZRS_STATUS_GROUP_IN_USE) return 10;
        // carol and dave are the only users that list newgrp, so the group can be deleted only
        // after both are gone.
        if (zrs_adminDeleteProfile(ZRS_PROFILE_KIND_USER, "carol") != 0) return 11;
        if (zrs_adminDeleteProfile(ZRS_PROFILE_KIND_USER, "dave") != 0) return 12;
        if (zrs_adminDeleteProfile(ZRS_PROFILE_KIND_GROUP, "newgrp") != 0) return 13;
        // A second delete answers 11, as there is no such group any more, and not 0.
        if (zrs_adminDeleteProfile(ZRS_PROFILE_KIND_GROUP, "newgrp") != 11) return 14;
        if (zrs_adminListProfiles(ZRS_PROFILE_KIND_DOMAIN, "newgrp", names) != 0 ||
            names != std::vector<std::string>{"app"})
            return 15;
        // The registration files are no group's directory.
        if (zrs_adminDeleteProfile(ZRS_PROFILE_KIND_DOMAIN, "registration", "") != ZRS_STATUS_PROFILE_NAME) return 16;
        // The empty name stands for the whole directory of the group's domains, which still holds
        // app at this point.
        if (zrs_adminDeleteProfile(ZRS_PROFILE_KIND_DOMAIN, "newgrp", "") != 0) return 17;
        if (zrs_adminDeleteProfile(ZRS_PROFILE_KIND_DOMAIN, "newgrp", "") != 11) return 18;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(exists(kGroups + "newgrp"));
    EXPECT_FALSE(exists(kDomains + "newgrp"));
    EXPECT_EQ(modeOf(kUsers + "alice"), 0600u);
    const std::vector<std::string> audit = auditLines();
    // Five writes (the group, its domain, carol twice, dave) and eight deletes, the refused ones
    // included. The read and the listings that were served leave no entry.
    ASSERT_EQ(audit.size(), 13u) << qztest::readFile(kAuditRec);
    EXPECT_EQ(audit[1], "41|alice|root|Profile write of domain newgrp/app: status 0.");
}

TEST_F(Profiles, SavedFilesAndPasskeys) {
    start({kAdmin}, 1);
    const int rc = asSession(kAdmin, [] {
        if (zrs_initSecContext() != 0) return 100;
        if (zrs_adminWriteProfile(ZRS_PROFILE_KIND_USER, "carol", nullptr, userText("carol", {"ops"}), "ab cd efgh") != 0)
            return 1;
        return 0;
    });
    ASSERT_EQ(rc, 0);
    // Read from the disk and not through the daemon, whose answer would show only the mask.
    const std::string stored = qztest::readFile(kUsers + "carol");
    // The passkey expected is that of the whole password; one cut at the first blank would be that
    // of "ab" and would not match.
    EXPECT_NE(stored.find("PASSKEY =" + secpeer::passkeyOf("ab cd efgh") + "\n"), std::string::npos);
    EXPECT_EQ(modeOf(kUsers + "carol"), 0600u);
}

// ---- the profile classes' texts ----------------------------------------------------------------

// What each class writes to its file is exactly its text, and the text read
// back makes the same text again.
TEST(ProfileText, FilesAreTheTexts) {
    // The passkey holds line ends, an equals sign and a null byte on purpose: the parser has to
    // take exactly eight bytes after "PASSKEY =" and not stop at a line end. The explicit length
    // is needed, as a C string would end after four bytes.
    ASSERT_TRUE(secpeer::writeUserWithPasskey("alice", std::string("\n=PA\0SS\n", 8), {"ops", "secadmin"}));
    ASSERT_TRUE(secpeer::writeGroup("ops"));
    ASSERT_TRUE(secpeer::writeDomain("ops", "app", {{"viewer", "r"}, {"editor", "rx"}}));
    const std::string user = qztest::readFile(kUsers + "alice");
    // With the name alone the object is read from the file; with a text it is parsed from that
    // text. Both have to give back the file's exact bytes.
    ZRUser fromFile("alice");
    ZRUser fromText("alice", user);
    ASSERT_FALSE(fromText.ParserError());
    EXPECT_EQ(fromFile.ProfileText(true), user);
    EXPECT_EQ(fromText.ProfileText(true), user);
    // memcmp, because a string comparison would stop at the null byte and miss the last three.
    EXPECT_EQ(memcmp(fromText.AdminGetPassKey(), "\n=PA\0SS\n", 8), 0);
    EXPECT_EQ(fromText.ProfileText(false).find("=PA"), std::string::npos);

    const std::string group = qztest::readFile(kGroups + "ops");
    ZRGroup g("ops", group);
    ASSERT_FALSE(g.ParserError());
    EXPECT_EQ(g.ProfileText(), group);
    // A valid text under another name is an error: the id inside has to match the name the object
    // is made with.
    EXPECT_TRUE(ZRGroup("other", group).ParserError());

    const std::string domain = qztest::readFile(kDomains + "ops/app");
    ZRADomain d("ops", "app", domain);
    ASSERT_FALSE(d.ParserError());
    EXPECT_EQ(d.ProfileText(), domain);
    // The line lacks its equals sign. The next check has a valid text but a group name that would
    // lead out of the domains directory.
    EXPECT_TRUE(ZRADomain("ops", "app", std::string("DOMAIN_ID app\n")).ParserError());
    EXPECT_TRUE(ZRADomain("..", "app", domain).ParserError());
}

}  // namespace
