// fwevdump: a stand-in for the enterprise event console's dump command,
// answering from this station's trap log. It writes the newest events whose
// host is one of the origins of the condition "origin in ('a','b')" to the
// result file, and writes no file when none matches.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "event_dump.h"

namespace {

// The install step tells its own stand-in from a program of another make by
// this text.
__attribute__((used)) const char kStandIn[] = "Stand-in for an outside program";

const char kUsage[] = "usage: fwevdump [-S server] -f file [-o ASC|DESC] [-m count] -w condition [-d]\n";
const char kTrapLog[] = "/usr/QZ/log/trapd.log";

}  // namespace

int main(int argc, char** argv) {
    std::string file, order = "DESC", condition;
    long count = 10;
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "S:f:o:m:w:d")) != -1) {
        switch (c) {
        case 'S': break;
        case 'f': file = optarg; break;
        case 'o': order = optarg; break;
        case 'm': count = std::atol(optarg); break;
        case 'w': condition = optarg; break;
        case 'd': break;
        default: std::fputs(kUsage, stderr); return 2;
        }
    }
    std::set<std::string> wanted;
    if (optind < argc || file.empty() || !dumpOrigins(condition, &wanted) || (order != "ASC" && order != "DESC")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<std::string> matched;
    std::ifstream log(kTrapLog);
    for (std::string line; std::getline(log, line);) {
        std::string host = dumpLineHost(line);
        if (!host.empty() && wanted.count(host)) matched.push_back(line);
    }
    if (count >= 0 && matched.size() > static_cast<size_t>(count))
        matched.erase(matched.begin(), matched.end() - count);
    if (matched.empty()) return 0;
    std::ofstream out(file, std::ios::trunc);
    if (order == "DESC")
        for (auto it = matched.rbegin(); it != matched.rend(); ++it) out << *it << '\n';
    else
        for (const std::string& line : matched) out << line << '\n';
    return out ? 0 : 1;
}
