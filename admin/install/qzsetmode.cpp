// qzsetmode: the owners and modes the installation's steps and scripts give
// in directories other users may write, and root's directories made there,
// by descriptors: see modechange.h and rootdirectory.h. chmod, chown,
// chgrp and install -d act on a name, which another user may have swapped
// for a link between their look and their change.
//
//   qzsetmode [-R] [-o OWNER] [-g GROUP] [-d MODE] [-f MODE] [-c BITS] PATH...
//       OWNER and GROUP for each PATH (a directory or a file with one name),
//       MODE for a directory (-d) or a file (-f), BITS (octal) taken from
//       a mode where no exact one is given; with only -d or only -f, the
//       other kind keeps all it has. -R: below each directory PATH too, on
//       its file system.
//   qzsetmode -D -d MODE [-g GROUP] DIR
//       DIR root's directory of MODE and GROUP
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "modechange.h"
#include "rootdirectory.h"

namespace {

const char kUsage[] =
    "usage: qzsetmode [-R] [-o OWNER] [-g GROUP] [-d MODE] [-f MODE] [-c BITS] PATH...\n"
    "       qzsetmode -D -d MODE [-g GROUP] DIR\n";

[[noreturn]] void usage(const std::string& why = "") {
    fflush(stdout);
    if (!why.empty()) fprintf(stderr, "qzsetmode: %s\n", why.c_str());
    fputs(kUsage, stderr);
    exit(2);
}

bool digits(const char* s) { return *s && strspn(s, "0123456789") == strlen(s); }

mode_t octal(const char* s) {
    if (!*s || strspn(s, "01234567") != strlen(s) || strlen(s) > 5) usage(std::string("not an octal mode: ") + s);
    const unsigned long m = strtoul(s, nullptr, 8);
    if (m > 07777) usage(std::string("not an octal mode: ") + s);
    return static_cast<mode_t>(m);
}

uid_t userNamed(const char* s) {
    if (digits(s)) return static_cast<uid_t>(strtoul(s, nullptr, 10));
    const struct passwd* pw = getpwnam(s);
    if (!pw) usage(std::string("no user ") + s);
    return pw->pw_uid;
}

gid_t groupNamed(const char* s) {
    if (digits(s)) return static_cast<gid_t>(strtoul(s, nullptr, 10));
    const struct group* gr = getgrnam(s);
    if (!gr) usage(std::string("no group ") + s);
    return gr->gr_gid;
}

}  // namespace

int main(int argc, char** argv) {
    ModeChange change;
    bool recursive = false, makeDir = false;
    int opt;
    opterr = 0;
    while ((opt = getopt(argc, argv, "+RDo:g:d:f:c:")) != -1) {
        switch (opt) {
            case 'R': recursive = true; break;
            case 'D': makeDir = true; break;
            case 'o': change.owner = userNamed(optarg); break;
            case 'g': change.group = groupNamed(optarg); break;
            case 'd':
                change.setDirMode = true;
                change.dirMode = octal(optarg);
                break;
            case 'f':
                change.setFileMode = true;
                change.fileMode = octal(optarg);
                break;
            case 'c': change.cleared = octal(optarg); break;
            default: usage();
        }
    }
    if (optind >= argc) usage();
    if (makeDir) {
        if (recursive || !change.setDirMode || change.setFileMode || change.cleared ||
            change.owner != static_cast<uid_t>(-1) || argc - optind != 1)
            usage();
        return placeRootDirectory(argv[optind], change.dirMode, change.group == static_cast<gid_t>(-1) ? 0 : change.group)
                   ? 0
                   : 1;
    }
    if (change.cleared == 0 && change.setDirMode != change.setFileMode) {
        change.dirs = change.setDirMode;
        change.files = change.setFileMode;
    }
    // A descriptor for each directory down a walk: as deep as the limit lets
    // a tree be.
    struct rlimit files {};
    if (recursive && getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    bool ok = true;
    for (int i = optind; i < argc; ++i) {
        if (changeByDescriptor(argv[i], change, recursive) == Changed::Failed) ok = false;
    }
    return ok ? 0 : 1;
}
