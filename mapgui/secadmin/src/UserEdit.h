// What the user add/change dialog saves, apart from its widgets: the
// checks of the entered texts, the profile built from them and its write
// through the security daemon. Each dialog keeps its own opened id and
// groups, so that two dialogs open at once never decide for each other.
#pragma once

#include <string>
#include <vector>

namespace zrsadmin {

struct PagerFields {
    std::string pin;       // the pager ID
    std::string carrier;
    bool alpha = true;     // an alphanumeric pager; else a numeric one
};

struct UserFields {
    std::string id, groups, clients, managers;
    std::string start = "00:00", end = "24:00";
    int days = 0x80 | 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40;
    std::string notes;
    PagerFields pager;
    std::string timeSet, passwordChanged;   // shown only
};

// The refusal of a save: a title and a message, as the dialog shows them.
struct SaveError {
    std::string title, message;
    bool empty() const { return title.empty() && message.empty(); }
};

// The fields of the user's profile as the daemon holds it; false (with
// the daemon's status) when it has none.
bool loadUser(const std::string& id, UserFields& fields, int* status);

// Takes the next token of a list text from at: commas and blanks before it
// are skipped; a token runs to the next comma or the end (blanks inside it
// stay). false once the text is used up.
bool nextListToken(const std::string& text, size_t& at, std::string& token);

// Every character of the name in the set the administration allows.
bool isValidName(const std::string& name);
// A password holds the characters of a name: nothing else is kept in the
// profile's passkey line. The rule as the dialog and its refusal say it.
bool isValidPassword(const std::string& password);
std::string passwordRule();

// "HH:MM" from 00:00 to 24:00.
bool validTime(const std::string& text);

// Saves the dialog's fields. openedId is the id the change dialog opened
// with ("" for an add); password the confirmed typed password or "".
// Groups named for the first time get a profile. joined and left get the
// groups the save added and dropped against openedGroups.
SaveError saveUser(const UserFields& fields, bool isAdd, const std::string& openedId,
                   const std::string& openedGroups, const std::string& password, std::vector<std::string>* joined,
                   std::vector<std::string>* left);

// Makes the group target as a copy of source: its own group profile and a
// copy of each of source's domain profiles. An existing target is refused;
// a copy that fails half way is taken back.
SaveError copyGroup(const std::string& source, const std::string& target);

// The groups of the users' profiles, each once.
std::vector<std::string> groupsOfUsers(const std::vector<std::string>& users);
// Whether the group holds domain profiles.
bool hasDomains(const std::string& group);
// The user's profile file, in the security tree's language directory.
std::string userProfilePath(const std::string& user);
// The group's profile file, likewise.
std::string groupProfilePath(const std::string& group);
// The group's directory of domain profiles, likewise.
std::string groupDomainsPath(const std::string& group);
// Deletes the group's directory of domain profiles with what it holds; 0
// also when it has none.
int deleteGroupDomains(const std::string& group);
// Deletes the group's profile, then its domain profiles: 0 or the status.
int deleteGroupWithDomains(const std::string& group);

// Wipes a typed password's copy.
void wipe(std::string& secret);

}  // namespace zrsadmin
