// Opening the files that root writes (logs, pid files, outputs) so that a
// link planted by someone else can never redirect the write.
//
// The last component is opened with O_NOFOLLOW, and must be a regular file
// with one link, owned by the expected user; a new file is created
// exclusively under a name of its own and renamed into place (below);
// truncation is done through the opened descriptor after those checks,
// never by O_TRUNC. The directories on the way are walked one by one without
// following links, except links owned by root (the system's own, such as a
// merged /usr), so a link planted in a directory on the way is refused too.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

enum QZsafeOpenMode {
    QZ_SAFE_APPEND,    // create when missing, else append to it
    QZ_SAFE_TRUNCATE,  // create when missing, else cut to nothing
    QZ_SAFE_KEEP,      // create when missing, else leave as it is (pid files: lock first)
    QZ_SAFE_READ       // read the owner's file, never create it
};

// A close-on-exec descriptor (write-only, or read-only for QZ_SAFE_READ), or
// -1 with errno (for a writer: ELOOP for a link of the owner's or the
// caller's own, EPERM for another thing of theirs; for a reader: ELOOP for a
// link, EPERM for anything that is not the owner's file).
// A file this call creates gets mode (before the umask) and, when owner is not
// the caller's effective uid and the caller is root, that owner. owner -1
// means the caller's effective uid.
//
// The places these files live in are ones others may make names in (the
// sticky log and temporary directories). A writer takes the owner's regular
// file with one name as it is; anything else at the name (nothing, a link,
// FIFO, directory, another user's file, a second name of any file) gets the
// writer's new file, made exclusively under a name nobody can guess in the
// same directory, already the owner's, and put at the name in one step: what
// was there is exchanged out (never followed, never written) and kept as
// NAME.planted-by-UID, or that name with random letters when the first is
// taken. No name the writer needs can be blocked beforehand and no race for
// the name can be won. What the owner or the caller put there themselves
// (but a second name of a file) is refused, not moved. A reader takes only
// the owner's regular file with one link that neither its group nor others
// may write: anything else was not written by the owner.
//
// *found, when given, gets one line (beginning with the path) saying what
// was at the place when it was not the owner's file, what was done with it,
// or why the open failed; empty when the owner's file was simply opened or
// made. The caller logs it: it is said once, as the thing is moved.
int QZopenNoFollow(const char* path, QZsafeOpenMode how, mode_t mode, uid_t owner = static_cast<uid_t>(-1),
                   std::string* found = nullptr);

// The same, and a file this call makes is given group (-1: the caller's or
// the directory's) before it takes its name, so that no reader ever sees it
// with another group.
int QZopenNoFollowAs(const char* path, QZsafeOpenMode how, mode_t mode, uid_t owner, gid_t group,
                     std::string* found = nullptr);

// A log that a program of any user may append to, at a path its caller was
// given (the SQL tools' -l and -t, lines 5 and 6 of dbconf.dat) or the
// station's own. At the station's own shared logs (dblog, dbtrace,
// dispzak.log and zrsecd.alog in /usr/QZ/log) it is QZopenGroupLog below:
// one file for every user. Anywhere else the log is the caller's, opened for
// appending like a writer's file above: an existing regular file with one
// name is appended to as it is, its owner, group and mode unchanged, when it
// is the caller's own or lies where nobody but the directory's owner makes
// names (root's own directory, an operator's home); anything else is taken
// back or refused as above. A file made there gets 0666 less what the
// directory does not give each class, never others' write (0644 in a 0755
// directory, 0664 in /tmp), set on the descriptor, and the directory's or
// the caller's group.
int QZopenSharedLog(const char* path, std::string* found = nullptr);

// QZopenSharedLog as a stream for appending, for the tools that write such
// logs: when something at the path was moved aside, the program says on its
// standard error which file it was, where it went and why, once, as it
// moves it. Null (errno set, nothing said) when the log cannot be opened:
// the caller says that in its own words.
FILE* QZappendSharedLog(const char* path);

// The station's shared log at path: one file for all of its users, of the
// group qz, which the group may write and others may not.
// The group stands for "everyone" of a station: the log directory is the
// group's, and a file others could write would be anyone's to fill. Opened
// for appending like a writer's file above, but whoever made it: a regular
// file with one name of group qz with the group's read and write bits, and
// not writable by others, is taken as it is (appending to it reaches no other
// file and gives no one more than the group has); the caller's own file in
// another form is given that form through the descriptor. A missing file is
// made 0660 of group qz (whatever the umask), whole under an unguessable
// name, and put at the name only when it is free; anything else (a link, a
// FIFO, a directory, a second name, a file in another form) is moved aside
// as above where the caller may, else the open fails with the line in
// *found; the caller's own link, FIFO or directory is refused as above,
// unless movingOwn (the installation, which makes the logs: whatever is
// at the name and not a log is moved). So where an operator made the name
// first, a file of theirs in the group's form stays theirs, with what it
// holds. Without a group qz, the writer's own file as QZopenNoFollow opens
// it, made 0660 of the writer's group.
int QZopenGroupLog(const char* path, std::string* found = nullptr, bool movingOwn = false);

// A reader's open of one's own file (a state file, a record) at name in the
// open directory dir, which stays open: a read-only descriptor when it is
// owner's regular file with one name and none of the forbidden mode bits
// (S_IWGRP | S_IWOTH: what another could have filled is never taken for the
// owner's; 077 for a file no one else may even read). -1 with errno otherwise, and
// *refused: empty when nothing is there (ENOENT), else "SHOWN: " and what is
// there and that it is not read ("a link of uid 1001 is there, not WHOSE
// own: not read", WHOSE "uid N's" when whose is null), or errno's text.
int QZopenOwnForReadingAt(int dir, const char* name, const char* shown, uid_t owner, mode_t forbidden,
                          const char* whose, std::string* refused);

// The files and directories of the station's databases (dbm files, SQLite
// files, their directories), which processes of group qz share and root opens
// too. The same walk as above: no link followed on the way (but root's own),
// none at the place; a file made here is made exclusively, so a link or file
// that appears in between makes the call fail rather than be followed.
//
// flags: O_RDONLY or O_RDWR, with O_CREAT (a missing file is made), O_EXCL (an
// existing file is refused), O_TRUNC (cut through the descriptor once it
// passed the checks). The file must be regular with one link: ELOOP for a
// link, EPERM for anything else. The mode goes through the umask; a caller
// that wants the group's owner or an exact mode sets them through the
// descriptor. *created tells whether this call made the file.
int QZopenDbNoFollow(const char* path, int flags, mode_t mode, bool* created = nullptr);

// A directory, made when absent (mode through the umask) when create is set,
// opened (O_RDONLY|O_DIRECTORY) without following a link at the place or on
// the way; -1 with errno (ELOOP for a link, ENOTDIR for another kind).
int QZopenDirNoFollow(const char* path, bool create = false, mode_t mode = 0, bool* created = nullptr);

// The directory that holds the last component of path, walked as above (the
// very directory QZopenDbNoFollow opens or makes the file in, whether path
// is absolute, relative, a bare name, through "." or ".." or root's link),
// opened O_RDONLY|O_DIRECTORY, and that component in *last: what a caller
// keeps beside a file is found there by the same walk as the file. -1 with
// errno (EISDIR where the last component names no entry: "", "." or "..").
int QZopenPlaceNoFollow(const char* path, std::string* last);

// True when path, walked as above, names the very file open on fd: for a
// library that opens by name after the file passed the checks on fd.
bool QZsameFileNoFollow(int fd, const char* path);
