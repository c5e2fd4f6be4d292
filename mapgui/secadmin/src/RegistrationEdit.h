// What the group registration dialog grants, apart from its widgets: the
// check of the typed group and registration-file names, the element rows
// built from each group's copy of each file (its own domain profile, or the
// registration file while it has none), and the save of the edited rows,
// one write per domain, through the security daemon.
#pragma once

#include <string>
#include <vector>

#include "UserEdit.h"

namespace zrsadmin {

// One element of one group's copy of one registration file.
struct ElementRow {
    std::string group, file;
    std::string label, tag;
    std::string validPerms;   // the letters the file allows
    std::string perms;        // the letters granted
    bool propagate = true;
};

struct Registration {
    std::vector<std::string> groups, files;
    // Per file, per group (files outer), the text the rows were read from.
    std::vector<std::string> texts;
    // Per file, element by element, one row per group.
    std::vector<ElementRow> rows;
};

// The names of a comma-separated text, blanks around each trimmed; an
// empty piece (two commas in a row, a trailing comma) names nothing.
std::vector<std::string> splitNames(const std::string& text);

// The letters of a domain's valid permissions as its toggles show them:
// its characters but blanks, at most 32.
std::string permissionLetters(const std::string& validPerms);

// The caption of a row's Display button: the granted letters in the order
// of the letters, centred in as many characters as there are letters (the
// odd blank after them), or "..." centred so when none is granted.
std::string permissionCaption(const std::string& letters, const std::string& granted);

// A name the profiles may carry: the valid characters, no '/', not "." or "..".
bool isProfileName(const std::string& name);

// The first stage's OK: both texts given, every name valid and existing.
// On success reg holds the groups and files in the typed order.
SaveError checkRegistrationNames(const std::string& groups, const std::string& files, Registration& reg);

// The rows of every file for every group. Every group's copy of one file
// must list the same elements in the same order ("Corrupted File" names the
// first copy that differs).
SaveError buildElementRows(Registration& reg);

// Applies the edited rows (reg.rows, in the order built) to each group's
// copy and writes each copy once; the daemon's refusal is returned, with
// the copies written before it kept.
SaveError saveElementRows(const Registration& reg);

}  // namespace zrsadmin
