#include "start/NoDisplay.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "start/StartText.h"

namespace {

// make run's Xvfb: its number and pid (the file run-map.sh writes), and the
// authority file that holds its key.
const char* const kXvfbFile = "/usr/QZ/pids/qzw_run.xvfb";
const char* const kAuthorityFile = "/usr/QZ/pids/qzw_run.xauth";

// The display the toolkit was asked for: -display's word, else DISPLAY.
std::string displayAskedFor(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0) return argv[i + 1];
    const char* env = std::getenv("DISPLAY");
    return env != nullptr ? env : "";
}

// The station's Xvfb's display number while it runs; -1 otherwise.
long stationXvfb() {
    std::ifstream in(kXvfbFile);
    long number = -1, pid = 0;
    if (!(in >> number >> pid) || number < 0 || pid <= 0) return -1;
    if (kill(pid_t(pid), 0) != 0 && errno != EPERM) return -1;
    return access(kAuthorityFile, F_OK) == 0 ? number : -1;
}

}  // namespace

namespace start {

std::string displayNotOpened(int argc, char** argv) {
    const std::string asked = displayAskedFor(argc, argv);
    std::string lines = asked.empty() ? std::string("qzw: no display was named (DISPLAY is unset, no -display)\n")
                                      : format("qzw: the display tried: %s\n", asked.c_str());
    const long xvfb = stationXvfb();
    if (xvfb >= 0)
        lines += format("qzw: the station's Xvfb runs on :%ld: DISPLAY=:%ld XAUTHORITY=%s\n", xvfb, xvfb,
                        kAuthorityFile);
    return lines;
}

}  // namespace start
