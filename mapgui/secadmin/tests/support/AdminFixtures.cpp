/*
 * Writes the security files a test starts from; its checks are fatal assertions, which end the
 * helper that failed, not the test that called it.
 */
#include "AdminFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "qztest.h"
#include "secdaemon.h"
#include "secprofiles.h"

namespace zrsadmin_test {

void writeRegistration(const std::string& name, const std::vector<std::string>& labels) {
    std::string text = "DOMAIN_ID = " + name + "\nDESCRIPTION = \"" + name + " tool\"\nSEPARATORS = ->\n"
                       "VALID_PERMISSIONS = rx\nELEMENTS =\n";
    // The label "open" gives the indented line "open" . FALSE open-tag, with the label itself in
    // quotes.
    for (const std::string& l : labels) text += "    \"" + l + "\" . FALSE " + l + "-tag\n";
    ASSERT_EQ(0, system("mkdir -p /usr/QZ/security/C/Domains/registration"));
    qztest::writeFile("/usr/QZ/security/C/Domains/registration/" + name, text, 0600);
}

void prepareSecurityOff() {
    uint16_t port = 0;
    ASSERT_TRUE(secpeer::prepareDaemon(&port));
    // Mode 1733 lets other accounts create files in the cache but not list it, and the sticky bit
    // keeps them from removing each other's.
    ASSERT_EQ(system("mkdir -p /usr/QZ/security/audit/old && install -d -m 1733 /usr/QZ/security/cache"), 0);
    ASSERT_TRUE(secpeer::writeUserWithPasskey("alice", std::string("ALICEKEY"), {"ops"}));
    ASSERT_TRUE(secpeer::writeGroup("ops"));
    ASSERT_TRUE(secpeer::writeDomain("ops", "app", {{"viewer", "r"}}));
    qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = OFF\n", 0644);
}

}  // namespace zrsadmin_test
