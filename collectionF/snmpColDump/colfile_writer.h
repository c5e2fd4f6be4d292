// Writes a data file in the stand-in dump program's format (README.md):
// what tests and benchmarks hand to the transfer tools.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace colfile {

struct Sample {
    std::string stop;   // seconds since 1970, as text
    std::string start;  // start ticks, as text
    std::string host;
    std::string ipAddr;
    std::string value;
};

inline std::string text(const std::vector<Sample>& samples) {
    std::string out = "QZCOLDATA 1\n";
    for (const Sample& s : samples) out += s.stop + "\t" + s.start + "\t" + s.host + "\t" + s.ipAddr + "\t" + s.value + "\n";
    return out;
}

// False when the file cannot be written.
inline bool write(const std::string& path, const std::vector<Sample>& samples) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::string t = text(samples);
    bool ok = std::fwrite(t.data(), 1, t.size(), f) == t.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace colfile
