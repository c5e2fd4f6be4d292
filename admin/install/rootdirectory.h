// Root's directory at a name inside a directory others may make names in
// (the sticky databases directory, the credential engine's ticket root).
//
// A directory of root's already at the name stays, with what it holds,
// and gets the mode and group through its descriptor. Anything else there
// (nothing, a link, a file, another user's directory) gets a new
// directory: made under a name nobody can guess in the same directory,
// given its mode and group, and put at the name in one step. Where a
// thing is at the name by then, the two are exchanged, so that no link
// re-planted at the name again and again can make the step fail, and what
// came out is kept (never followed) as NAME.planted-by-UID, or that name
// with random letters when the first is taken. A directory of root's that
// came out (another run of the installation made it meanwhile) is put
// back and taken.
#pragma once

#include <sys/types.h>

#include <string>

// True when root's directory is at path; every thing moved aside and
// every failure is named on standard error.
bool placeRootDirectory(const std::string& path, mode_t mode, gid_t group);
