// Registration files that a commit removes. The name came from a
// request, which held it to the registration directory, but the directory's
// contents may have changed since: every use checks it again.
#pragma once

namespace regwork {

// Removes the file when it is a plain file inside the registration
// directory; never follows or removes a link. 0 removed (or already gone),
// -1 refused or failed.
int removeRegFile(const char* path);

}  // namespace regwork
