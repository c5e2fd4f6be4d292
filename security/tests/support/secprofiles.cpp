// The tests' security profiles, through the library's writers.
#include "secprofiles.h"

#include <cstdio>
#include <cstring>

#include "zrsec.h"

namespace secpeer {

// Writes user, group and domain profiles by filling the library's own objects and having them save
// themselves, and computes the passkey that belongs to a password. Both user writers end in
// saveUser, where a null passkey means that the password is digested and a non-null one that the
// given bytes are set. A refused passkey or save ends the writer with a failure that names the
// profile. A passkey is the first 8 of the digest's 16 raw bytes, so it may hold NULs and must be
// handled by length.
std::string passkeyOf(const std::string& password) {
    unsigned char digest[16];
    zrs_secmd5_digest(reinterpret_cast<const unsigned char*>(password.data()),
                      static_cast<unsigned>(password.size()), digest);
    return std::string(reinterpret_cast<char*>(digest), 8);
}

namespace {

// The passkey is the password's digest, or the 8 bytes of `passkey` when given.
::testing::AssertionResult saveUser(const UserProfile& user, const std::string* passkey) {
    ZRUser u(user.name.c_str());
    for (const std::string& g : user.groups) u.InsertGroup(g.c_str());
    u.InsertClient(user.client.c_str());
    u.InsertManager(user.manager.c_str());
    u.setPermissibleTime(user.start.c_str(), user.end.c_str(), user.days);
    if (!passkey) {
        u.AdminSetPassKey(user.password.c_str());
    } else {
        ZRSLogInfo info;
        memset(&info, 0, sizeof info);
        // Checked before the memcpy below, which reads the size of the field whatever the string
        // holds.
        if (passkey->size() != sizeof info.passkey)
            return ::testing::AssertionFailure() << "the passkey of " << user.name << " is not 8 bytes";
        snprintf(info.zrlogin, sizeof info.zrlogin, "%s", user.name.c_str());
        memcpy(info.passkey, passkey->data(), sizeof info.passkey);
        // setPasskey reports success as 0, while the Save calls report it as 1, so the two are
        // tested differently.
        if (const int status = u.setPasskey(info))
            return ::testing::AssertionFailure() << "the passkey of " << user.name << " refused: " << status;
    }
    u.SetPKTimeChg();
    if (u.SaveUserProfile() != 1) return ::testing::AssertionFailure() << "cannot save the user " << user.name;
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult writeUser(const UserProfile& user) { return saveUser(user, nullptr); }

::testing::AssertionResult writeUserWithPasskey(const std::string& name, const std::string& passkey,
                                                const std::vector<std::string>& groups) {
    // The password stays empty and goes unused, since a non-null passkey takes saveUser past
    // AdminSetPassKey.
    UserProfile user;
    user.name = name;
    user.groups = groups;
    return saveUser(user, &passkey);
}

::testing::AssertionResult writeGroup(const std::string& name) {
    ZRGroup g(name.c_str());
    if (g.SaveGroupProfile() != 1) return ::testing::AssertionFailure() << "cannot save the group " << name;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult writeDomain(const std::string& group, const std::string& domain,
                                       const std::vector<DomainElement>& elements, const std::string& description) {
    ZRADomain d(group.c_str(), domain.c_str(), 0);
    // The constructor took in what an earlier profile (or the domain's
    // registration) listed.
    d.ClearAllLists();
    d.SetLabel(domain.c_str());
    d.SetDescription(description.c_str());
    d.SetSeparators("->");
    d.SetValidPermissions("rx");
    for (const DomainElement& el : elements) {
        zrelement e;
        // Zeroed for each element, so that the fields not set here are empty and nothing of the
        // element before is carried over.
        memset(&e, 0, sizeof e);
        snprintf(e.label, sizeof e.label, "%s", el.label.c_str());
        snprintf(e.perms, sizeof e.perms, "%s", el.perms.c_str());
        snprintf(e.pflag, sizeof e.pflag, "%s", "TRUE");
        d.InsertElement(e);
    }
    if (d.SaveDomainProfile() != 1)
        return ::testing::AssertionFailure() << "cannot save the domain " << domain << " of " << group;
    return ::testing::AssertionSuccess();
}

}  // namespace secpeer
