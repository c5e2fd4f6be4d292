// The files trapd keeps of its own state under /usr/QZ/spool (the backlog,
// the informs taken, the highest number given): root-only, reached relative
// to the directory's descriptor without following a link.
//
// What stands at such a name and is not a file of trapd's own (a link, a
// file others may read, a second name, anything not regular) is never read:
// its owner calls it refused, says so, and puts a new file of its own at the
// name, so that a thing once planted or left there costs one start, not
// every later one.
#pragma once

#include <string>

// Opens name in dir for reading. -1 with an empty *refused when nothing is
// there; -1 with *refused saying what is there (and that it is not read)
// when it is not trapd's own; -1 with *refused holding errno's text when
// the open failed otherwise.
int openOwnState(int dir, const char* name, bool privateToOwner, std::string* refused);

// A new file for the whole of name's content: made exclusively at
// "name.new" (what an earlier try left there goes first), root-only.
int makeState(int dir, const char* name, std::string* why);
// Puts the file makeState gave (fd, still open) at name once its bytes are
// on disk: fsync, then rename over whatever is there (never followed), then
// fsync of the directory, so that a crash keeps the rename. False with *why
// saying why; a failure before the rename takes the new file away.
bool placeState(int dir, int fd, const char* name, std::string* why);

// All of n bytes appended at the file's end, or false with errno saying
// why: a write the file system takes in part (a full disk takes what fits)
// is followed by the rest, so the cause is the kernel's answer to that, not
// a leftover errno. What a failed write left of the bytes is cut off again,
// so that the file ends where it did.
bool appendWhole(int fd, const void* bytes, size_t n);
