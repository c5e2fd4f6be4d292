// extmon: the open-monitor feeder. Each feeder application <name> runs its
// own copy as OM<name>; it loads its agent's topology, then asks for an
// update every interval of its configuration file.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "feeder.h"
#include "om_names.h"

namespace {

int usage(const std::string& program) {
    fprintf(stderr, "%s", feederUsage(program).c_str());
    return 19;
}

// A trace file size option: -t and a positive number of kilobytes; 0 for
// any other argument, which only the start line shows.
int traceSizeOf(const char* arg) {
    if (strncmp(arg, "-t", 2) != 0 || arg[2] == '\0') return 0;
    for (const char* p = arg + 2; *p; ++p)
        if (*p < '0' || *p > '9') return 0;
    long n = strtol(arg + 2, nullptr, 10);
    return n > 0 && n <= 9999999 ? static_cast<int>(n) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    std::string program = argv[0] ? argv[0] : "extmon";
    if (size_t slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
    // One argument at most; the refusal of more is the process manager's
    // to hear, so it waits until the feeder has reached it.
    const bool tooMany = argc > 2;
    const int traceSize = argc == 2 ? traceSizeOf(argv[1]) : 0;
    if (omConfigNameOf(program).empty()) {
        fprintf(stderr, "%s: the feeder runs as OM<name> for the application <name> (letters, digits, '.', '_', '-')\n",
                program.c_str());
        return usage(program);
    }
    std::string startLine = "*** " + program + " started (";
    for (int i = 1; i < argc; ++i) startLine += std::string(argv[i]) + " ";
    startLine += ") ***\n";
    Feeder feeder(program);
    if (!feeder.takeSettings(program)) return 19;
    return feeder.run(startLine, traceSize, tooMany);
}
