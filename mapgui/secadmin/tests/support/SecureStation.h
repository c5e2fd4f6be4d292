// The station of zrsec_admin's tests with security on: its people's
// accounts, zrsecd's files with the bootstrap administrator that zrsecinit
// makes, the programs run as an account, and log-ons through the real zrauth.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qztest.h"
#include "station.h"

namespace zrsadmin_test {

// secadmin's password; opadmin logs on as secadmin.
extern const char* const kAdminPassword;
const int kAdminAccount = 4242, kUserAccount = 4343, kStranger = 4444;

// The accounts opadmin (4242), ninaacct (4343, home /tmp/nina) and
// stranger (4444), the zrsecd service on a free port, the daemon's
// directories and fresh seeds, and the administrator secadmin (group
// secadmin, which grants zrsec_admin) made by zrsecinit. sec.conf is not
// written and no daemon runs.
void prepareSecureStation();

// The accounts alone, and secadmin alone (zrsecinit with kAdminPassword;
// the security directories must exist): the parts of prepareSecureStation.
void addAccounts();
void installAdministrator();

// This station as a distribution server and the station "clientst" on
// link 1 (10.99.1.2) beside it, each with zrsecd's files, their daemons'
// seeds shared and secadmin installed, zrsecd on its well-known port in
// /etc/services; the accounts as prepareSecureStation makes them. Call
// in a private network (qztest::privateNetwork). Null when the station
// could not be made, with why.
std::unique_ptr<qztest::Station> prepareDistribution(std::string* why);

// The default object database, readable by group qz, holding the host as a
// management station ("isManager" true).
::testing::AssertionResult listManager(const std::string& host, unsigned qzGid);

// The program's command line as that account, its groups cleared.
std::vector<std::string> as(int account, const std::string& program);

// A copy of the display's authority file at that path, the account's alone.
void copyAuthority(const std::string& from, const std::string& path, int account);

// zrauth -login as the account with that login[,group] and password; env
// is the login's environment (its display is the session's).
qztest::RunResult login(int account, const std::string& user, const std::string& password,
                        const std::vector<std::string>& env = {});

// The security level a new client of that account is answered
// (zrs_isSecOn), asked from a process of its own.
int newClientLevel(int account);

}  // namespace zrsadmin_test
