// xrdsnmpconf: the SNMP configuration database from the shell, through its
// text form (qzsnmp.conf lines of fifteen colon-separated fields): export it,
// import it, and show what a node resolves to.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qzsnmp_conf.h"
#include "qzsnmp_errors.h"

namespace {

const char kProgram[] = "xrdsnmpconf";

[[noreturn]] void usage() {
    fprintf(stderr,
            "usage: xrdsnmpconf -e [-w] [-3] [-v] [file]\n"
            "       xrdsnmpconf -i [-w] [-n] [file]\n"
            "       xrdsnmpconf -p [-v] node ...\n"
            "  -e  export the SNMP configuration database as qzsnmp.conf lines\n"
            "      (to standard output without file)\n"
            "  -i  import qzsnmp.conf lines into the database (from standard input\n"
            "      without file); a line that is refused changes nothing\n"
            "  -p  print the address and the entry each node resolves to\n"
            "  -w  wildcard entries only\n"
            "  -3  export only the entries whose port is unset or 161\n"
            "  -v  each entry followed by one labelled line per field\n"
            "  -n  import: check the lines only, store nothing\n"
            "  time-outs are in tenths of a second, intervals in seconds\n");
    exit(1);
}

[[noreturn]] void fail() {
    fprintf(stderr, "%s: %s.\n", kProgram, QZsnmpErrString(QZsnmpErrno));
    QZsnmpConfClose();
    exit(1);
}

// The whole input of an import, so that a refused line can be named and
// standard input read twice; false when the file does not open (the import
// itself then reports it).
bool slurp(const char* file, std::string* text) {
    FILE* f = file ? fopen(file, "re") : stdin;
    if (!f) return false;
    char chunk[8192];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text->append(chunk, n);
    if (f != stdin) fclose(f);
    return true;
}

// Reads the input's logical lines as the import will and parses each: the
// first one refused is named by its line number (the last physical line
// of a continued line) and its text, with the reason, before anything is
// stored. A short line is an entry: its missing fields are unset, as the
// station's own writer reads them back, so only what the parser refuses
// is refused here.
const char kNoField[] = "no colon: an entry is the node's name and then its fields, each after a colon";

bool linesParse(const std::string& text) {
    if (text.empty()) return true;
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!f) return true;  // the import's own pass still checks every line
    bool ok = true;
    for (;;) {
        QZsnmpErrno = 0;
        char* line = _QZsnmpConfGetNextLine(f);
        const long at = ftell(f);
        const long upTo = at < 0 ? 0 : std::min<long>(at, static_cast<long>(text.size()));
        const long number = std::count(text.begin(), text.begin() + upTo, '\n') +
                            (upTo > 0 && text[static_cast<size_t>(upTo) - 1] != '\n' ? 1 : 0);
        if (!line) {
            if (QZsnmpErrno) {
                fprintf(stderr, "%s: line %ld: %s.\n", kProgram, number + 1, QZsnmpErrString(QZsnmpErrno));
                ok = false;
            }
            break;
        }
        const std::string shown = line;
        // A word alone is a slip, not a node: an entry names its node and
        // then its fields, each after a colon.
        if (shown.find(':') == std::string::npos) {
            fprintf(stderr, "%s: line %ld: \"%s\": %s.\n", kProgram, number, shown.c_str(), kNoField);
            ok = false;
            break;
        }
        QZsnmpConfEntry* e = QZsnmpConfParseEntry(line);
        if (!e) {
            fprintf(stderr, "%s: line %ld: \"%s\": %s.\n", kProgram, number, shown.c_str(),
                    QZsnmpErrString(QZsnmpErrno));
            ok = false;
            break;
        }
        QZsnmpConfFreeEntry(e);
    }
    fclose(f);
    return ok;
}

int resolve(char** nodes, int count, bool verbose) {
    int status = 0;
    for (int i = 0; i < count; ++i) {
        QZsnmpConfDest* d = QZsnmpConfResolveDest(nodes[i], 0);
        if (!d) {
            fprintf(stderr, "%s: %s: %s.\n", kProgram, nodes[i], QZsnmpErrString(QZsnmpErrno));
            status = 1;
            continue;
        }
        QZsnmpConfPrintDest(stdout, d, verbose ? QZSNMP_PRINT_TERSE | QZSNMP_PRINT_VERBOSE : QZSNMP_PRINT_TERSE);
        QZsnmpConfFreeDest(d);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    char mode = 0;
    bool wildcards = false, compat = false, verbose = false, checkOnly = false;
    int c;
    opterr = 0;
    while ((c = getopt(argc, argv, "+eipw3vn")) != -1) {
        switch (c) {
        case 'e':
        case 'i':
        case 'p':
            if (mode && mode != c) usage();
            mode = static_cast<char>(c);
            break;
        case 'w':
            wildcards = true;
            break;
        case '3':
            compat = true;
            break;
        case 'v':
            verbose = true;
            break;
        case 'n':
            checkOnly = true;
            break;
        default:
            usage();
        }
    }
    int rest = argc - optind;
    // Every option must mean something to the mode it is given with.
    if (!mode || (mode != 'p' && rest > 1) || (mode == 'p' && (rest < 1 || wildcards || compat || checkOnly)) ||
        (mode == 'e' && checkOnly) || (mode == 'i' && (compat || verbose)))
        usage();
    const char* file = mode != 'p' && rest == 1 ? argv[optind] : nullptr;

    if (mode == 'i') {
        std::string text;
        const bool read = slurp(file, &text);
        if (read && !linesParse(text)) return 1;
        if (QZsnmpConfOpen(QZSNMP_CONF_WRITE | QZSNMP_CONF_CREATE) != 0) fail();
        int flags = (wildcards ? QZSNMP_IMPORT_WC_ONLY : 0) | (checkOnly ? QZSNMP_IMPORT_CHECK_ONLY : 0);
        // Standard input, read already, is given to the import from memory
        // (an empty one still empties the wildcard list, as the import does).
        FILE* input = nullptr;
        FILE* const saved = stdin;
        if (!file && read) {
            input = text.empty() ? fopen("/dev/null", "re") : fmemopen(&text[0], text.size(), "r");
            if (!input) fail();
            stdin = input;
        }
        const int imported = QZsnmpConfImportFile(file, flags);
        stdin = saved;
        if (input) fclose(input);
        if (imported != 0) fail();
        // Programs that read the text file directly see the new entries too,
        // when the database is told to keep that file as its mirror.
        if (!checkOnly && QZsnmpConfExportFile(nullptr, QZSNMP_EXPORT_MIRROR) != 0) fail();
        QZsnmpConfClose();
        return 0;
    }
    if (QZsnmpConfOpen(QZSNMP_CONF_READ) != 0) fail();
    if (mode == 'p') {
        int status = resolve(argv + optind, rest, verbose);
        QZsnmpConfClose();
        return status;
    }
    int flags = (wildcards ? QZSNMP_EXPORT_WC_ONLY : 0) | (compat ? QZSNMP_EXPORT_COMPAT32 : 0) |
                (verbose ? QZSNMP_EXPORT_VERBOSE : 0);
    if (QZsnmpConfExportFile(file, flags) != 0) fail();
    QZsnmpConfClose();
    return 0;
}
