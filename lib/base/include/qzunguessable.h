// A name nobody can work out beforehand, for a file or directory made
// beside the one it will become (or hold a record of) in a directory others
// may make names in: made first by another user, a name that could be
// guessed would block the maker, or take its place.
#pragma once

#include <string>

// base (cut so that the whole stays within a name's length) followed by
// twelve letters of the kernel's randomness. false with errno, *name
// untouched, when the kernel gives none: no name is made then, never one
// of the clock or the process's number, which another user could work out.
bool QZunguessableName(const std::string& base, std::string* name);
