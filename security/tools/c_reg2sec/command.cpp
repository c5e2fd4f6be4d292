// The c_reg2sec command: the administrator's authorization, the usage, the
// banner and, for each argument, the questions and the conversion.
#include <errno.h>
#include <locale.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "reg2sec.h"
#include "zrsec.h"

extern char** environ;

namespace reg2sec {

namespace {

const size_t kAnswerWidth = 256;

// One line of the answer; a line longer than the answer's width, or none at
// all (end of input), is no "yes".
bool yes() {
    fflush(stdout);
    std::string answer;
    bool tooLong = false;
    int c;
    while ((c = getchar()) != EOF && c != '\n') {
        if (answer.size() < kAnswerWidth) answer += static_cast<char>(c);
        else tooLong = true;
    }
    printf("\n");
    return !tooLong && (answer == "Y" || answer == "y");
}

void usage() {
    fprintf(stderr, "Usage: c_reg2sec arf_name ...\n");
    fprintf(stderr, "\n\t arf_name    filename of the Application Registration Files\n");
    fprintf(stderr, "\t             to convert to SRF format. \n");
    fprintf(stderr, "\t             arf_name may be a relative pathname ( ie. \"qzmib/PhyAddr\"). \n");
}

// Clears the administrator's terminal; output that is no terminal is left
// alone (escape sequences would only spoil a log).
void clearScreen() {
    if (!isatty(STDOUT_FILENO)) return;
    fflush(stdout);
    char* argv[] = {const_cast<char*>("clear"), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "clear", nullptr, nullptr, argv, environ) != 0) return;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void banner() {
    const std::string rule(70, '#');
    fprintf(stderr, "\n\n%s\n", rule.c_str());
    fprintf(stderr,
            "The c_reg2sec utility will only register menus and tools\n\tthat are defined in the "
            "the ARF with the security framework. \n\nIf the application has any command-line "
            "executables they must be \n\tmanually registered in the SRF and must code "
            "zrs_isClientAuthorized().\n");
    fprintf(stderr, "\n%s\n\n", rule.c_str());
}

enum Outcome { kConverted, kNotProcessed, kFailed };

Outcome convert(const std::string& arg) {
    Paths paths;
    std::string error;
    if (!buildPaths(arg, paths, error)) {
        fprintf(stderr, "\n%s was not processed: %s\n", arg.c_str(), error.c_str());
        return kFailed;
    }
    fprintf(stderr, "\nInput ARF file: %s\nOutput SRF file: %s\n", paths.arf.c_str(), paths.srf.c_str());
    printf("\n\n\tAre these filenames correct?  (Y/y)");
    if (!yes()) {
        fprintf(stderr, "\n%s was not processed", paths.arf.c_str());
        return kNotProcessed;
    }
    struct stat st;
    if (stat(paths.srf.c_str(), &st) == 0) {
        fprintf(stderr, "\n\nWARNING: The SRF file %s already exists.\n", paths.srf.c_str());
        fprintf(stderr, "Continuing will create a new SRF and delete the existing copy!\n\n");
        printf("\tDo you want to continue?   (Y/y)");
        if (!yes()) {
            fprintf(stderr, "\n%s was not processed", paths.arf.c_str());
            return kNotProcessed;
        }
    }
    FILE* in = fopen(paths.arf.c_str(), "r");
    if (!in) {
        fprintf(stderr, "The application registration file %s could not be opened.\n", paths.arf.c_str());
        return kFailed;
    }
    Registration reg;
    const bool read = readArf(in, reg, error);
    fclose(in);
    if (!read) {
        fprintf(stderr, "The application registration file %s is not valid: %s.\n", paths.arf.c_str(),
                error.c_str());
        return kFailed;
    }
    std::string text;
    if (!srfText(reg, paths.srfBase, text, error)) {
        fprintf(stderr, "The security registration file %s cannot hold the registration: %s.\n",
                paths.srf.c_str(), error.c_str());
        return kFailed;
    }
    // A new file replaces the old one whole, so a failed write leaves the
    // old registration in place.
    if (!zrs_rewriteFile(paths.srf.c_str(), text, 0664)) {
        fprintf(stderr, "The security registration file %s could not be opened.\n", paths.srf.c_str());
        return kFailed;
    }
    fprintf(stderr, "\n>>>Created SRF file: %s\n\n\n", paths.srf.c_str());
    return kConverted;
}

}  // namespace

int run(int argc, char** argv, Authorizer authorize, ContextCloser closeContext) {
    setlocale(LC_ALL, "");
    int authorized = 0;
    int status = 0;
    authorize("zrsec_admin", "x", &authorized, &status);
    if (status != 0 || !authorized) {
        fprintf(stderr, "zrs_isClientAuthorized(): permission denied for \"%s\".\n", "zrsec_admin");
        fprintf(stderr, " %s authorized=%d, status=%d.\n", zrs_SecErrMsg(status), authorized, status);
        fprintf(stderr, "c_reg2sec requires permissions for QZ security administration\n");
        closeContext();
        return 1;
    }
    // c_reg2sec takes no option: a word that looks like one is a mistake,
    // refused before any file is read or asked about.
    bool optionGiven = false;
    for (int i = 1; i < argc; ++i) optionGiven = optionGiven || (argv[i][0] == '-' && argv[i][1] != '\0');
    if (argc < 2 || optionGiven) {
        usage();
        closeContext();
        return 255;
    }
    clearScreen();
    banner();
    bool failed = false;
    for (int i = 1; i < argc; ++i)
        if (convert(argv[i]) == kFailed) failed = true;
    fflush(stdout);
    closeContext();
    return failed ? 2 : 0;
}

}  // namespace reg2sec
