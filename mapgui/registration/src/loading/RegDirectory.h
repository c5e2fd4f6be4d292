// Where registration files may be written and removed: inside the
// registration directory only, checked on the directory as it is held open.
#pragma once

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

}  // namespace regfiles
