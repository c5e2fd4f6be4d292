// Stand-in for the SNMP collector's dump program: prints the samples of a
// data file in the -TtI line form (README.md).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Reads the data file one character at a time, checks the header line, then splits each sample at
// its tabs and prints it with its fields reordered behind a readable local time. The first bad
// line ends the run with a failure, though samples before it have already been printed. Empty
// fields are kept, so a line with four tabs always gives five fields.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        size_t tab = line.find('\t', from);
        out.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) return out;
        from = tab + 1;
    }
}

int failed(const char* path) {
    // Pushes out the samples printed so far before the error message appears.
    std::fflush(stdout);
    std::fprintf(stderr, "snmpColDump: read() of %s failed\n", path);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "-TtI") != 0) {
        std::fprintf(stderr, "Usage: snmpColDump -TtI datafile\n");
        return 2;
    }
    const char* path = argv[2];
    FILE* f = std::fopen(path, "r");
    if (!f) return failed(path);
    std::string line;
    bool header = true;
    int c;
    bool ok = true;
    auto take = [&]() {
        if (header) {
            header = false;
            return line == "QZCOLDATA 1";
        }
        if (line.empty()) return true;
        std::vector<std::string> fields = split(line);
        if (fields.size() != 5) return false;
        // A fraction is cut off for the readable time, but the original text is still printed in
        // the fifth column.
        time_t stop = time_t(std::strtod(fields[0].c_str(), nullptr));
        struct tm t {};
        localtime_r(&stop, &t);
        char when[64];
        std::strftime(when, sizeof when, "%m/%d/%y %H:%M:%S", &t);
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", when, fields[2].c_str(), fields[4].c_str(), fields[1].c_str(),
                    fields[0].c_str(), fields[3].c_str());
        return true;
    };
    while (ok && (c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            ok = take();
            line.clear();
        } else {
            line += char(c);
        }
    }
    // An empty file is one the collector has made but not yet written to.
    if (ok && !line.empty()) ok = take();
    std::fclose(f);
    if (!ok) return failed(path);
    // Output that cannot be flushed, as on a full disk, also gives status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
