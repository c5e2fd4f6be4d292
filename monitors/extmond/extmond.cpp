// extmond: the open-monitor server. It starts the feeders marked for
// automatic start and applies the topology that configured agents push to
// it on the port of service extmond.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "server.h"

namespace {

int usage(const std::string& program) {
    fprintf(stderr, "Correct syntax: %s [-T|-Tx] [-Snn]\n", program.c_str());
    return 19;
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    std::string program = argv[0] ? argv[0] : "extmond";
    if (size_t slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
    if (argc > 3) return usage(program);
    int level = 0, size = 500;
    std::string startLine = "*** " + program + " started (";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        startLine += a + " ";
        if (a == "-T") {
            level = 1;
        } else if (a == "-Tx") {
            level = 99;
        } else if (a.compare(0, 2, "-S") == 0) {
            if (a.size() == 2) continue;
            if (a.size() > 9 || a.find_first_not_of("0123456789", 2) != std::string::npos) {
                fprintf(stderr, "%s: invalid value specified for trace file size (%s)\n", program.c_str(), a.c_str());
                return usage(program), 20;
            }
            size = std::stoi(a.substr(2));
        } else {
            return usage(program);
        }
    }
    startLine += ") ***\n";
    Server server(program, level, size);
    if (!server.takeSettings(program)) return 19;
    return server.run(startLine);
}
