// xrldelete: deletes the stanzas of an object class that match a criterion,
// or the whole class. The class file is replaced only as a whole, by renaming
// a rewritten copy over it, so a failure part way leaves it as it was.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "qzwholefile.h"
#include "xrlcriterion.h"
#include "xrlrepo.h"

namespace {

// Set by -d while the arguments are read, so it affects only what comes after that option.
bool Debug = false;

[[noreturn]] void usage() {
    fputs("Usage: xrldelete -o ObjectClass [ -q Criteria ]\n\nDeletes stanzas from XRL.\n", stderr);
    exit(1);
}

// The new class file beside the old one (qzwholefile.h), with its mode, as
// a stream through a second descriptor: the first is the one put in place.
FILE* makeTemp(QZwholeFile* whole, const std::string& path, mode_t mode) {
    // st_mode also holds the file type; the mask leaves the permission bits and the set-id and
    // sticky bits.
    if (!whole->begin(path, mode & 07777)) return nullptr;
    // Closing the stream closes only this duplicate, so whole still has its own descriptor when
    // commit() is called.
    const int fd = dup(whole->fd());
    FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!f) {
        if (fd >= 0) close(fd);
        whole->abandon();
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const char* cls = nullptr;
    const char* criteria = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // There are no operands: the class is named only through -o.
        if (a[0] != '-') usage();
        switch (a[1]) {
            case 'd':
                Debug = true;
                fputs("Debug ON\n", stderr);
                break;
            case 'o':
                if (i + 1 >= argc) {
                    fputs("xrldelete: classname missing\n", stderr);
                    usage();
                }
                cls = argv[++i];
                break;
            case 'q':
                // The criterion may be joined to the option, as in -qname=x, or follow as the next
                // argument.
                if (a[2]) {
                    criteria = a + 2;
                } else if (i + 1 < argc) {
                    criteria = argv[++i];
                } else {
                    fputs("xrldelete: criteria missing\n", stderr);
                    usage();
                }
                break;
            default:
                fprintf(stderr, "xrldelete: unrecognized flag: \"%s\"\n", a);
                usage();
        }
    }
    if (!cls) usage();
    if (Debug) {
        fprintf(stderr, "Class: %s\n", cls);
        if (criteria) fprintf(stderr, "Criteria: %s\n", criteria);
    }
    std::string path = xrlRepositoryDir() + "/" + cls;

    // No criterion means the whole class, so the file is removed and nothing is read.
    if (!criteria) {
        if (unlink(path.c_str()) != 0) {
            perror(path.c_str());
            return 255;
        }
        return 0;
    }

    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    FILE* in = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (!in) {
        perror(path.c_str());
        if (fd >= 0) close(fd);
        return 255;
    }
    if (Debug) fprintf(stderr, "xrldelete: opened classname \"%s\"\n", path.c_str());

    XrlCriterion crit = XrlCriterion::parse(criteria);
    if (Debug) {
        fprintf(stderr, "xrldelete: criteria \"%s\"\n", criteria);
        fprintf(stderr, "argument:[%s] operator:[%s] value:[%s]\n", crit.attribute.c_str(),
                crit.op.c_str(), crit.value.c_str());
    }
    // Not fatal: matches() then refuses every line, so all stanzas are copied and the content
    // stays the same.
    if (!crit.known()) fputs("xrldelete: Unknown query operator.\n", stderr);

    struct stat st;
    // Asks the open file and not the path, so the mode belongs to the file being read.
    mode_t mode = fstat(fileno(in), &st) == 0 ? st.st_mode : 0644;
    QZwholeFile whole;
    FILE* out = makeTemp(&whole, path, mode);
    if (!out) {
        fprintf(stderr, "xrldelete: cannot create a temporary file for %s: %s\n", path.c_str(), strerror(errno));
        fclose(in);
        return 255;
    }
    if (Debug) fprintf(stderr, "Temp file: %s\n", whole.pending().c_str());

    // A stanza is held back until its end, since any of its lines may match and earlier ones must
    // then go too.
    std::string stanza;
    bool matched = false;
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t n;
    while ((n = getline(&buf, &cap, in)) >= 0) {
        std::string line(buf, static_cast<size_t>(n));
        stanza += line;
        // Only a line with nothing but its newline ends a stanza; one with blanks in it belongs to
        // the stanza.
        if (line == "\n") {
            if (Debug) fputs("***End of stanza***\n", stderr);
            if (!matched) fputs(stanza.c_str(), out);
            stanza.clear();
            matched = false;
        } else if (!matched && crit.matches(line, Debug ? stderr : nullptr)) {
            matched = true;
        }
    }
    free(buf);
    // The last stanza may lack its empty line and is still pending here. After a complete one the
    // string is empty and nothing is written.
    if (!matched) fputs(stanza.c_str(), out);
    // getline returns -1 at the end of the file and on an error alike. Only ferror tells them
    // apart, and it must be asked before fclose.
    bool readFailed = ferror(in) != 0;
    fclose(in);
    bool writeFailed = ferror(out) != 0;
    // Buffered text is written out here at the latest, so a full disk may show only now.
    if (fclose(out) != 0) writeFailed = true;
    // Returning before commit() keeps a short copy from replacing the class file.
    if (readFailed || writeFailed) {
        fprintf(stderr, "xrldelete: cannot rewrite %s\n", path.c_str());
        return 1;
    }
    if (!whole.commit()) {
        perror(path.c_str());
        return 1;
    }
    return 0;
}
