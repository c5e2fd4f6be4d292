/*
 * Builds the security installation that tests log in to: accounts, directories and an
 * administrator made by zrsecinit, on one station or on a server and client pair. Preparation
 * comes first; login then runs zrauth under a chosen account, and newClientLevel asks for the
 * security level under one. The void helpers report trouble through fatal assertions, the others
 * through their results.
 */
#include "SecureStation.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "qzwdb.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "zrsec.h"

namespace zrsadmin_test {

const char* const kAdminPassword = "Adm1nPassw0rd";

// The lines are appended to the present /etc/passwd, so its accounts stay. Each new account has
// one number as both uid and gid, such as 4242, which as, copyAuthority and newClientLevel rely
// on.
void addAccounts() {
    // The accounts of the station's people; the login asks for its name.
    ASSERT_TRUE(qztest::overlayFile("/etc/passwd", qztest::readFile("/etc/passwd") +
                                                       "opadmin:x:4242:4242::/tmp:/bin/sh\n"
                                                       "ninaacct:x:4343:4343::/tmp/nina:/bin/sh\n"
                                                       "stranger:x:4444:4444::/tmp:/bin/sh\n"));
}

void installAdministrator() {
    qztest::writeFile("/tmp/admin.pw", std::string(kAdminPassword) + "\n", 0600);
    const qztest::RunResult init = qztest::runProgram({qztest::binPath("zrsecinit"), "-p", "/tmp/admin.pw"});
    ASSERT_EQ(init.exitCode(), 0) << init.out << init.err;
}

void prepareSecureStation() {
    secpeer::installEngine();
    addAccounts();
    const uint16_t port = qztest::freeLoopbackPort();
    // This one line is the whole content given for /etc/services, so the daemon's port is the only
    // service it names.
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrsecd " + std::to_string(port) + "/tcp\n"));
    ASSERT_EQ(system("install -d -m 0755 /usr/QZ/security /usr/QZ/security/conf && "
                     "install -d -m 0700 /usr/QZ/security/Daemons && "
                     "install -d -m 01733 /usr/QZ/security/cache && mkdir -p /usr/QZ/security/audit/old"),
              0);
    secpeer::writeSeeds();
    // The added accounts are not root: 0755 lets them pass through the sockets directory, and
    // 01777 lets them create files in /tmp.
    chmod("/usr/QZ/sockets", 0755);
    chmod("/tmp", 01777);
    installAdministrator();
}

std::unique_ptr<qztest::Station> prepareDistribution(std::string* why) {
    std::unique_ptr<qztest::Station> station = secpeer::serverAndClientStation(1663, 1667, why);
    if (!station) return station;
    // A failing ASSERT returns without a value, which a function returning a pointer cannot do, so
    // the steps run in a void lambda.
    [&] {
        addAccounts();
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/audit/old"), 0);
        installAdministrator();
        station->writeFile("/tmp/admin.pw", std::string(kAdminPassword) + "\n", 0600);
        const qztest::RunResult init = station->run({qztest::binPath("zrsecinit"), "-p", "/tmp/admin.pw"});
        ASSERT_EQ(init.exitCode(), 0) << init.out << init.err;
    }();
    // Also catches failures inside addAccounts and installAdministrator, whose assertions end only
    // those helpers. It covers the whole running test, so an earlier fatal failure gives null here
    // too.
    if (::testing::Test::HasFatalFailure()) {
        *why = "the stations' installations";
        return nullptr;
    }
    return station;
}

::testing::AssertionResult listManager(const std::string& host, unsigned qzGid) {
    // The station's fields, "isManager" among them.
    if (QZwDbMakeDbDir("default") != 0) return ::testing::AssertionFailure() << "no object database";
    // The fields are loaded before the database is opened, because isManager is looked up by name
    // below.
    const qztest::RunResult fields = qztest::runProgram(
        {qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default", QZW_BASE_FIELDS});
    if (fields.exitCode() != 0 || QZwDbInit() != 0)
        return ::testing::AssertionFailure() << "the station's fields: " << fields.err;
    const QZwFieldId manager = QZwDbFieldNameToFieldId("isManager");
    const QZwObjectId object = QZwDbCreateObjectByHostname(host.c_str());
    QZwFieldValue yes{};
    yes.field_type = qzwBooleanField;
    yes.un.bool_val = 1;
    if (!manager || !object || QZwDbSetFieldValue(object, manager, &yes) != 0)
        return ::testing::AssertionFailure() << "the manager object: " << QZwErrorMsg(QZwError());
    QZwDone();
    const std::string group = std::to_string(qzGid);
    // Runs last so that it covers the files made above. The capital X gives the group search
    // permission on directories without making plain data files executable.
    if (system(("chgrp -R " + group + " /usr/QZ/databases && chmod -R g+rwX /usr/QZ/databases").c_str()) != 0)
        return ::testing::AssertionFailure() << "the database's group";
    return ::testing::AssertionSuccess();
}

// Gives the start of a command line to which the caller adds arguments. as(4242, "zrauth") runs
// zrauth with uid and gid 4242 and no supplementary groups.
std::vector<std::string> as(int account, const std::string& program) {
    const std::string id = std::to_string(account);
    return {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", qztest::binPath(program)};
}

// The copy is readable by its owner alone, so it must be handed to the account that will use it;
// the chown needs root.
void copyAuthority(const std::string& from, const std::string& path, int account) {
    qztest::writeFile(path, qztest::readFile(from), 0600);
    ASSERT_EQ(0, chown(path.c_str(), account, account));
}

// The password goes in on standard input, not among the arguments. The run's result is returned
// unjudged, for refused logins as well.
qztest::RunResult login(int account, const std::string& user, const std::string& password,
                        const std::vector<std::string>& env) {
    std::vector<std::string> argv = as(account, "zrauth");
    argv.insert(argv.end(), {"-login", "-u", user, "-f", "0"});
    return qztest::runProgram(argv, password + "\n", env);
}

int newClientLevel(int account) {
    return secpeer::inClient([account] {
        const gid_t gid = static_cast<gid_t>(account);
        // Groups and gid change before the uid, since a process that has given up root may no
        // longer change them. 100 reports a failed change; account 0 keeps the present identity.
        if (account != 0 && (setgroups(1, &gid) != 0 || setresgid(gid, gid, gid) != 0 ||
                             setresuid(account, account, account) != 0))
            return 100;
        return zrs_isSecOn();
    });
}

}  // namespace zrsadmin_test
