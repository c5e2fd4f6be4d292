// trapFileMigrate: builds a trap file of the older layout from a site's file
// and the release's reference file, keeping the site's traps and taking the
// reference's changes to them and its new traps and enterprises.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "file_text.h"
#include "qzwholefile.h"
#include "old_trap_file.h"

namespace {

std::string migrate(OldTrapFile& site, OldTrapFile& ref)
{
    std::string out;
    for (const auto& c : ref.enterpriseComments)
        out += c;
    std::set<std::string> siteIds;
    for (const auto& e : site.enterprises) {
        out += e.name + " " + e.id + "\n";
        siteIds.insert(e.id);
    }
    for (const auto& e : ref.enterprises) {
        if (!siteIds.count(e.id))
            out += e.name + " " + e.id + "\n";
    }
    for (const auto& c : ref.trapComments)
        out += c;
    for (auto& t : site.traps) {
        for (auto& r : ref.traps) {
            if (!t.sameTrap(r))
                continue;
            t.words[5] = r.words[5];
            if (t.marker != r.marker) {
                t.marker = r.marker;
                t.continuation = r.continuation;
            }
            r.matched = true;
            break;
        }
        out += t.line();
    }
    for (const auto& r : ref.traps) {
        if (!r.matched)
            out += r.line();
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    // It takes no options: an argument that looks like one is no file name.
    if (argc != 4 || argv[1][0] == '-' || argv[2][0] == '-' || argv[3][0] == '-') {
        std::fputs("USAGE: trapFileMigrate <file1> <file2> <file3>\n"
                   " where <file1> is the user's Q1A1 trapd.conf file\n"
                   "       <file2> is the original Q2A1 trapd.conf file\n"
                   "       <file3> is trapd.conf file to be created.\n",
                   stdout);
        return 1;
    }
    std::string siteText, refText;
    if (!readWholeFile(argv[1], siteText)) {
        std::printf("Could not open file  %s  to read\n", argv[1]);
        return 1;
    }
    if (!readWholeFile(argv[2], refText)) {
        std::printf("Could not open file %s to read\n", argv[2]);
        return 1;
    }
    OldTrapFile site, ref;
    std::string why;
    if (!readOldTrapFile(siteText, false, site, &why)) {
        std::printf("%s: %s\n", argv[1], why.c_str());
        return 1;
    }
    if (!readOldTrapFile(refText, true, ref, &why)) {
        std::printf("%s: %s\n", argv[2], why.c_str());
        return 1;
    }
    // Written aside and renamed, so a failure never leaves half a file.
    if (!QZreplaceWholeText(argv[3], migrate(site, ref), 0644)) {
        std::fputs("Could not open temp file to write\n", stdout);
        return 1;
    }
    return 0;
}
