// trapconfmerge: carries a site's trap configuration across a release. The
// newer file's event classes, slot mappings and descriptions replace those
// of the formats both files define; formats only the newer file has are
// appended. The installed file is saved beside itself first, and the merge
// is written aside and renamed into place under the configuration's lock, so
// a failure at any point leaves the installed file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "qzwtrapconf.h"
#include "file_text.h"
#include "qzfdio.h"
#include "qzwholefile.h"
#include "trap_format_text.h"

namespace {

std::string program;

[[noreturn]] void usage()
{
    std::fprintf(stderr, "Usage: %s <NewTrapFile> [<TrapdConfFile>]\n", program.c_str());
    std::fputs("\n"
               "where  <NewTrapFile> is the later trapd.conf, and\n"
               "       <TrapdConfFile> is the trapd.conf file to be upgraded.\n",
               stderr);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    const char* slash = std::strrchr(argv[0], '/');
    program = std::string(slash ? slash + 1 : argv[0]).substr(0, 127);
    // It takes no options: an argument that looks like one is no file name.
    if (argc < 2 || argc > 3 || argv[1][0] == '-' || (argc == 3 && argv[2][0] == '-'))
        usage();
    const std::string newerPath = argv[1];
    const std::string installedPath = argc == 3 ? argv[2] : QZ_TRAPD_CONF;

    std::string newerText;
    if (!readWholeFile(newerPath, newerText)) {
        std::fprintf(stderr, "%s: Could not open file  %s  to read\n", program.c_str(),
                     newerPath.c_str());
        return 1;
    }

    // The trap tools change the same file under this lock; it is held until
    // the merge is in place.
    QZtrapconfSetFile(installedPath.c_str());
    char* why = nullptr;
    std::unique_ptr<TrapdConfLock, void (*)(TrapdConfLock*)> lock(lockTrapdConfFile(&why),
                                                                  unlockTrapdConfFile);
    if (!lock) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), why ? why : "cannot lock");
        return 1;
    }

    std::string installedText, backup;
    struct stat st;
    if (!readWholeFile(installedPath, installedText, &st) ||
        !writeNewFile(installedPath, ".bkup.", installedText, st.st_mode, &backup)) {
        std::fprintf(stderr, "%s: Unable to make backup copy of %s, exiting.\n", program.c_str(),
                     installedPath.c_str());
        return 255;
    }
    std::fprintf(stderr, "%s: Saving file %s as backup %s\n", program.c_str(),
                 installedPath.c_str(), backup.c_str());

    TrapMergeResult merged;
    if (!mergeTrapFormats(splitLines(installedText), splitLines(newerText), program, merged)) {
        std::fprintf(stderr, "%s: No trap format header (OID) information found in  %s\n",
                     program.c_str(), newerPath.c_str());
        return 1;
    }
    std::fprintf(stderr, "%s: Applying %s to trap file %s\n", program.c_str(),
                 newerPath.c_str(), installedPath.c_str());

    // The merge goes into place only when trapd's reader takes it: a line it
    // refused would leave trapd and the trap tools without a configuration.
    QZwholeFile aside;
    const bool written = aside.begin(installedPath, st.st_mode & 07777) &&
                         QZwriteFull(aside.fd(), merged.text.data(), merged.text.size());
    if (written && QZtrapconfCheckFile(aside.pending().c_str(), &why) != 0) {
        aside.abandon();
        std::fprintf(stderr, "%s: The merge of %s is not a trap configuration (%s); %s is unchanged.\n",
                     program.c_str(), newerPath.c_str(), why, installedPath.c_str());
        return 1;
    }
    if (!written || !aside.commit()) {
        const int e = errno;
        aside.abandon();
        std::fprintf(stderr, "%s: Could not write file  %s: %s\n", program.c_str(),
                     installedPath.c_str(), std::strerror(e));
        return 1;
    }
    lock.reset();
    std::fprintf(stderr, "%s: %d Trap Formats modified, %d added.\n", program.c_str(),
                 merged.modified, merged.added);
    return 0;
}
