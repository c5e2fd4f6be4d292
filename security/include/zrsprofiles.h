// The administration of the profile files through the security daemon: the
// profiles are root's alone, so an administrator's program lists, reads,
// writes and deletes them by requests that the daemon checks (an
// administrator's session, or local root while security is off) and audits.
// Each call returns 0 or a status (zrs_SecErrMsg gives its text).
#pragma once

#include <string>
#include <vector>

// The kinds of profile. A domain is named by its group and the domain; the
// registration files are read only (c_reg2sec writes them).
enum ZRSProfileKind {
    ZRS_PROFILE_KIND_USER = 1,
    ZRS_PROFILE_KIND_GROUP = 2,
    ZRS_PROFILE_KIND_DOMAIN = 3,
    ZRS_PROFILE_KIND_REGISTRATION = 4,
};

// The statuses of the administration's own refusals.
enum {
    ZRS_STATUS_GROUP_IN_USE = 78,        // a user profile still names the group
    ZRS_STATUS_PROFILE_SYNTAX = 79,      // the text does not parse as its kind
    ZRS_STATUS_PROFILE_NAME = 80,        // not a profile name of its kind
    ZRS_STATUS_PASSWORD_NEEDED = 81,     // a new user without a password
    ZRS_STATUS_PROFILE_WRITE = 82,       // the file could not be written or removed
    ZRS_STATUS_READ_ONLY = 83,           // a kind that is not written here
    ZRS_STATUS_SETTING_RANGE = 84,       // a security setting is out of its range
};

// The largest text of one profile, and of one answer of the daemon.
enum { ZRS_PROFILE_TEXT_MAX = 32664, ZRS_PROFILE_REPLY_MAX = 262144 };

// The request's fields after its kind, as both sides read them.
struct ZRSProfileRequest {
    int kind = 0;
    std::string name;       // user, group, registration file; a domain's group
    std::string domain;     // a domain's name
    std::string password;   // a write: the typed password, or empty
    std::string from;       // a user write: the login whose passkey is kept
    std::string text;       // a write: the profile's text
};
// The request's bytes: the kind's digits, name, domain, and for a write the
// password, the login kept from and the text, each field NUL-terminated but
// the text.
std::string zrs_packProfileRequest(const ZRSProfileRequest& r, bool write);

// The names of the profiles of a kind (a domain: of the group's), sorted.
int zrs_adminListProfiles(int kind, const char* group, std::vector<std::string>& names);
// The profile's text; a user's without its passkey.
int zrs_adminReadProfile(int kind, const char* name, const char* domain, std::string& text);
// Writes the profile from its text. A user's: with a password, its passkey
// becomes the password's; without one it is the stored passkey of keptFrom
// (the login's own when null or empty), and a new user needs a password.
int zrs_adminWriteProfile(int kind, const char* name, const char* domain, const std::string& text,
                          const char* password = nullptr, const char* keptFrom = nullptr);
// Deletes the profile; a group's alone (its domains stay), while no user
// names it. A domain without a domain name is the group's whole directory
// of domain profiles.
int zrs_adminDeleteProfile(int kind, const char* name, const char* domain = nullptr);
// The security settings (sec.conf) through the daemon, which alone writes
// them: the file's text, and a new text in its layout. A write is refused
// whole (ZRS_STATUS_SETTING_RANGE, the refused keys in *refused when given)
// when the level is missing or none of ON, OFF, TESTMODE, an audit file size,
// the number of audit files or the retry limit is below 1, or a name passes
// its width.
int zrs_adminReadSettings(std::string& text);
int zrs_adminWriteSettings(const std::string& text, std::string* refused = nullptr);
// 0 when the process's connection may administer the profiles, else the
// daemon's refusal (36) or the connection's status.
int zrs_adminMayAdminister();
