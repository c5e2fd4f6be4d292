#include "coltoolframe.h"

#include <unistd.h>

#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

const char* const kColDbFailure =
    " Database Server is not present or not enough disk space for log files, temp files and rollback segment or "
    "table does not exists in the database.\n";

void ColTool::usage() {
    bool first = true;
    for (const char* l : usage_) {
        if (first)
            std::fprintf(stderr, l, program);
        else
            std::fputs(l, stderr);
        first = false;
    }
    std::exit(1);
}

void ColTool::parse(int argc, char** argv, const char* optstring, bool allowO,
                    const std::function<bool(int, const char*)>& letter) {
    std::setlocale(LC_ALL, "");
    const char* slash = std::strrchr(argv[0], '/');
    program = slash ? slash + 1 : argv[0];
    db.traceMask = -1;
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, optstring)) != -1) {
        if (c == ':') {
            std::fprintf(stderr, "\nA flag requires a parameter: %c", optopt);
            usage();
        }
        if (optarg && optarg[0] == '-') usage();
        switch (c) {
        case '?':
            std::fputs("Not a Valid option.\n", stderr);
            usage();
        case 'h':
            usage();
        case 'm':
            if (zrIsNumeric(optarg) != 0) {
                std::fprintf(stderr, "%s is not a valid value of the mask.\n", optarg);
                std::exit(1);
            }
            db.traceMask = int(std::strtol(optarg, nullptr, 10));
            break;
        case 'l':
            db.logFile = optarg;
            break;
        case 't':
            db.traceFile = optarg;
            break;
        case 'v':
            verbose = 1;
            break;
        case 'O':
            if (!allowO) {
                std::fputs("Not a Valid option.\n", stderr);
                usage();
            }
            outfileName = optarg;
            break;
        default:
            if (!letter(c, optarg)) {
                std::fputs("Not a Valid option.\n", stderr);
                usage();
            }
        }
    }
    if (argc - optind > 1) usage();
}

void ColTool::init() {
    if (zrInitDb(&extcma, &db, t_.app) == -1) {
        if (extcma.status == -1) std::fprintf(stderr, " %s\n", extcma.errorText.c_str());
        std::fputs(t_.initFailed, stderr);
        std::exit(1);
    }
    zrTrace(&extcma, 0, nullptr, t_.executing, ZR_TRACE_MISC);
    zrLog(&extcma, t_.executing);
}

void ColTool::connect() {
    if (zrOpenDb(&extcma) == -1) {
        std::fprintf(stderr, t_.openFailed, db.logFile.c_str());
        zrLog(&extcma, t_.openFailedLog);
        zrCloseDb(&extcma);
        std::exit(1);
    }
    trace(t_.connected, extcma.databaseKind.c_str());
    zrLog(&extcma, t_.connectedLog);
    if (outfileName) {
        if (t_.opening) trace("%s", t_.opening);
        fp = std::fopen(outfileName, "a");
        if (!fp) {
            trace("Could not open output file %s\n", outfileName);
            zrLog(&extcma, "Could not open output file");
            zrCloseDb(&extcma);
            std::exit(1);
        }
    }
}

int ColTool::end(int closeStatus) {
    if (fp) {
        if (std::fflush(fp) != 0 || std::ferror(fp)) outputFailed();
        trace("%s", t_.closing);
        std::fclose(fp);
        fp = nullptr;
    }
    std::fflush(stdout);
    trace("%s", t_.disconnecting);
    std::string logged = t_.disconnecting;
    if (!logged.empty() && logged.back() == '\n') logged.pop_back();
    zrLog(&extcma, logged);
    int status = 0;
    if (zrCloseDb(&extcma) == -1) {
        trace("%s", t_.closeFailed);
        if (t_.closeFailedLog) zrLog(&extcma, t_.closeFailedLog);
        status = closeStatus;
    }
    if (failed) {
        std::fprintf(stderr, t_.failedLine, db.logFile.c_str());
        return 1;
    }
    std::fputs(t_.succeeded, stderr);
    return status;
}

void ColTool::trace(const char* fmt, ...) {
    if (!verbose) return;
    // Output written to standard output before stays before this line.
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
    std::fflush(stdout);
}

void ColTool::writeOutput(const char* fmt, ...) {
    // The stream is flushed when its buffer fills and at the end rather
    // than after every line: a summary of a million groups would otherwise
    // make eight million writes. A failed write is caught at the write or
    // at the flush that follows it, with the same message.
    va_list ap;
    va_start(ap, fmt);
    if (fp) {
        int n = std::vfprintf(fp, fmt, ap);
        va_end(ap);
        if (n < 0 || std::ferror(fp)) outputFailed();
        return;
    }
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
}

void ColTool::outputFailed() {
    std::fprintf(stderr, "ERROR: Could not write to output file %s. Probably ran out of disk space.\n", outfileName);
    std::fprintf(stderr, "%s failed.\n", t_.app);
    std::exit(1);
}

namespace {
template <size_t N>
void keep(ColSelection& s, char (&field)[N], const char* value) {
    zrColSet(field, value);
    if (std::strlen(value) > N - 1 && s.tooLong.empty()) {
        s.tooLong = value;
        s.tooLongLimit = N - 1;
    }
}
}  // namespace

bool ColSelection::option(ColTool& tool, int c, const char* value) {
    switch (c) {
    case 'V':
    case 'E':
        (c == 'V' ? varInfoData : expInfoData) = 1;
        if (varInfoData && expInfoData) {
            std::fputs("-V and -E flags can't be specified togather\n", stderr);
            tool.usage();
        }
        if (c == 'V')
            keep(*this, sel.varID, value);
        else
            keep(*this, sel.expName, value);
        return true;
    case 'F':
    case 'T':
        if (zrIsNumeric(value) != 0) {
            std::fprintf(stderr, c == 'F' ? "%s is not a valid value of the fromdate.\n"
                                          : "%s is not a valid value of the todate.\n",
                         value);
            std::exit(1);
        }
        if (c == 'F')
            keep(*this, sel.fromTime, value);
        else
            keep(*this, sel.toTime, value);
        return true;
    case 'I':
        keep(*this, sel.instance, value);
        return true;
    case 'H':
        keep(*this, sel.hostName, value);
        return true;
    default:
        return false;
    }
}

void ColSelection::require(ColTool& tool) {
    if (varInfoData || expInfoData) return;
    std::fputs("\nSpecify one of the following options : -V or -E \n", stderr);
    tool.usage();
}

bool ColSelection::fits(zrDbHandle* h) const {
    if (tooLong.empty()) return true;
    zrCheckStrLen(h, tooLong, tooLongLimit);
    return false;
}
