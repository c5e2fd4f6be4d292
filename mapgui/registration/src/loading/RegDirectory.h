// Where registration files may be written and removed: inside the
// registration directory only, checked on the directory as it is held open.
#pragma once

#include <sys/stat.h>

#include <string>

namespace regfiles {

// The directory of a path, "." for a bare file name.
std::string directoryOf(const char* path);
// A ".." step anywhere: a request never gets such a name past its check, so
// one here did not come the checked way.
bool hasDotDotStep(const char* path);
// The directory, opened, when it lies in the registration directory (or is
// it) once every link is resolved; -1 otherwise. The check is made on the
// directory already held: a directory has one place, so the descriptor and
// the resolved name agreeing means the held one is inside, whatever is
// renamed or linked on the way after the check.
int openRegistrationDirectory(const std::string& dir);
// The directory holding the file, opened as openRegistrationDirectory does
// when the path has a file name and no ".." step; -1 otherwise. `base` gets
// the file name.
int openHoldingDirectory(const char* path, std::string* base);
// What stands at the name in the directory, not following a link: nothing
// yet (true, *exists false), a plain file (true, its status in *st), or
// anything else, a link above all (false).
bool plainFileOrNothing(int dirFd, const char* name, struct stat* st, bool* exists);

}  // namespace regfiles
