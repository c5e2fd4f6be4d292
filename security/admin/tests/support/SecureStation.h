// The station of zrsec_admin's tests with security on: its people's
// accounts, zrsecd's files with the bootstrap administrator that zrsecinit
// makes, the programs run as an account, and log-ons through the real zrauth.
#pragma once

#include <string>
#include <vector>

#include "qztest.h"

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
