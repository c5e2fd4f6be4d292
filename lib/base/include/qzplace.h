// Putting a file or directory its maker made whole under an unguessable
// name (QZunguessableName) at its name, in a directory others may make
// names in, in one step.
//
// Nothing at the name: the made thing takes the free name (never one that
// appeared meanwhile: RENAME_NOREPLACE). Something there: the two are
// exchanged (RENAME_EXCHANGE), so that the name is never empty nor
// another's between and no thing planted at the name again and again can
// make the step fail; what came out, now at the unguessable name, is kept
// (never followed, never opened) as NAME.planted-by-UID, or that with
// random letters when a thing already has that name. Where the file system
// cannot exchange, what is there goes to such a name first, then the free
// name is taken.
//
// What the caller would take as it is (another of its own processes made
// it meanwhile) is not moved: found at the name, or come out of the
// exchange and put back, it makes the step end with QZ_THEIRS_THERE.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

enum QZplacing { QZ_PLACED, QZ_THEIRS_THERE, QZ_NOT_PLACED };

// What was moved aside and how it looked, for the caller's message.
struct QZmovedAside {
    std::string name;   // in the directory; empty when nothing was moved
    struct stat look;   // of the thing moved, when name is set
};

// temp and name in the directory dir. QZ_NOT_PLACED with errno; temp is
// the caller's to remove unless QZ_PLACED.
QZplacing QZputInPlace(int dir, const std::string& temp, const std::string& name,
                       const std::function<bool(const struct stat&)>& theirs, QZmovedAside* aside);
