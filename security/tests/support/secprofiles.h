// Security profiles for the tests, written with the library's own writers
// (ZRUser, ZRGroup, ZRADomain) so that the daemon reads what an
// administrator's tools would have written. Each writer answers with an
// assertion result that names what failed: ASSERT_TRUE(writeUser(...)).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace secpeer {

// Every day of the week in a user's day mask.
const int kEveryDay = 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80;

// The passkey the library makes of a password: the first 8 bytes of its MD5.
std::string passkeyOf(const std::string& password);

struct UserProfile {
    std::string name;
    std::string password;   // stored as the administrator's call digests it
    std::vector<std::string> groups;
    std::string start = "00:00", end = "24:00";
    int days = kEveryDay;
    std::string client = "*";
    std::string manager = "*";
};

// A new user's profile; its passkey counts as changed now.
::testing::AssertionResult writeUser(const UserProfile& user);
// The same with the defaults of UserProfile and these 8 bytes as the
// passkey, which need not be any password's.
::testing::AssertionResult writeUserWithPasskey(const std::string& name, const std::string& passkey,
                                                const std::vector<std::string>& groups);

// A group's profile. The group's domains are the domain profiles written
// under it (writeDomain), not a part of this file.
::testing::AssertionResult writeGroup(const std::string& name);

struct DomainElement {
    std::string label;
    std::string perms;
};

// The group's profile of the domain, valid permissions "rx", holding exactly
// these elements, each granted (flag TRUE): whatever a profile of the same
// name held before is dropped, so a test may write one again to change it.
::testing::AssertionResult writeDomain(const std::string& group, const std::string& domain,
                                       const std::vector<DomainElement>& elements,
                                       const std::string& description = "Tools");

}  // namespace secpeer
