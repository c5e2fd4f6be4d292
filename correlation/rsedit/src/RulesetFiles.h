// The file work of the rule-set document: its working copy, its backup and
// the replacement of the rule set by the working copy.
//
// Everything is done in process on descriptors opened without following
// links. A replacement writes a new file beside the rule set (its name does
// not end in ".rs", so the correlation daemon never loads it half made),
// syncs it, gives it the old file's mode, owner and group (a new file is
// 0644, as the engine's store makes one), and renames it over the rule set:
// the rule set is the old one or the new one whole, never a part. Working
// copies and backups are never readable by more users than the rule set.
//
// Working copies live outside the rule sets' directories, in a directory of
// each user's own under /usr/QZ/tmp (kWorkDirectory and the user id, mode
// 0700): an editor ended without its clean-up leaves nothing where the
// correlation daemon or the file chooser looks, and the rule set itself is
// only ever replaced by a rename in its own directory.
#pragma once

#include <string>

namespace rsfiles {

// The whole file; false with errno when it cannot be read.
bool readFile(const std::string& path, std::string* text);
extern const char* const kWorkDirectory;
// The working copy of the rule set file `ruleset`: a new file named after
// its last component, a dot and six characters, in this user's working
// directory (made when missing; refused when it is not a directory of this
// user's own), made exclusively with mode 0600 and holding `text`; its name
// in *path. 0 or an errno.
int makeWorkingCopy(const std::string& ruleset, const std::string& text, std::string* path);
// Rewrites an existing private file (the working copy) with text, synced.
int rewrite(const std::string& path, const std::string& text);
// Replaces target by text as above. A target that exists but that this
// process may not write is refused (EACCES) and left as it is.
int replace(const std::string& target, const std::string& text);
// Copies source to target + ".BAK" by replace, mode no wider than source's.
int backup(const std::string& source);
bool exists(const std::string& path);

}  // namespace rsfiles
