// A pass_persist helper for the test agent: a writable table of every
// SNMPv1 type, kRows rows long, under kBase (netSnmpPlaypen.1). Column c of
// row r is kBase.1.c.r. Sets are kept for the life of the process.
//
// usage: snmptools_passtable [record-file]
// With a record file, every request is appended to it as one line.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kBase = ".1.3.6.1.4.1.8072.9999.1";
constexpr int kRows = 300;
const char* kTypes[] = {"", "integer", "string", "objectid", "ipaddress", "counter", "gauge", "timeticks", "octet"};
constexpr int kColumns = 8;

std::map<std::pair<int, int>, std::string> g_values;

std::string initial(int c, int r) {
    switch (c) {
    case 1: return std::to_string(r % 2 ? -r * 1000 : r);
    case 2: return "row " + std::to_string(r) + (r % 3 == 0 ? " \"quoted\"" : "");
    case 3: return ".1.3.6.1.4.1.8072." + std::to_string(r);
    case 4: return "10." + std::to_string(r / 256) + "." + std::to_string(r % 256) + ".1";
    case 5: return std::to_string(4294967295u - static_cast<unsigned>(r));
    case 6: return std::to_string(r * 7);
    case 7: return std::to_string(r * 100);
    default: {
        char b[32];
        snprintf(b, sizeof b, "00 %02X FF 0A", r & 0xFF);
        return b;
    }
    }
}

std::string value(int c, int r) {
    auto v = g_values.find({c, r});
    return v != g_values.end() ? v->second : initial(c, r);
}

// The (column, row) named by oid, or {0, 0}; *below is set when oid lies
// inside the table's subtree.
bool parse(const std::string& oid, int* c, int* r) {
    if (oid.compare(0, kBase.size() + 3, kBase + ".1.") != 0) return false;
    return sscanf(oid.c_str() + kBase.size() + 3, "%d.%d", c, r) == 2;
}

void answer(int c, int r) {
    std::cout << kBase << ".1." << c << "." << r << "\n" << kTypes[c] << "\n" << value(c, r) << "\n";
}

// The first cell after oid in the MIB's order.
bool next(const std::string& oid, int* c, int* r) {
    std::vector<unsigned> arcs;
    std::string base = kBase + ".1";
    if (oid.compare(0, base.size(), base) != 0 || (oid.size() > base.size() && oid[base.size()] != '.')) {
        if (oid < base) {
            *c = 1;
            *r = 1;
            return true;
        }
        return false;
    }
    std::istringstream in(oid.substr(base.size()));
    std::string part;
    while (std::getline(in, part, '.'))
        if (!part.empty()) arcs.push_back(static_cast<unsigned>(strtoul(part.c_str(), nullptr, 10)));
    if (arcs.empty() || arcs[0] < 1) {
        *c = 1;
        *r = 1;
        return true;
    }
    int col = static_cast<int>(arcs[0]);
    if (col > kColumns) return false;
    int row = arcs.size() > 1 ? static_cast<int>(arcs[1]) + 1 : 1;
    if (arcs.size() > 2) row = static_cast<int>(arcs[1]) + 1;
    if (row > kRows) {
        ++col;
        row = 1;
    }
    if (col > kColumns) return false;
    *c = col;
    *r = row;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    FILE* record = argc > 1 ? fopen(argv[1], "a") : nullptr;
    std::string cmd;
    std::cout.setf(std::ios::unitbuf);
    while (std::getline(std::cin, cmd)) {
        if (record) {
            fprintf(record, "%s\n", cmd.c_str());
            fflush(record);
        }
        if (cmd.empty()) continue;  // the agent ends a set with an empty line
        if (cmd == "PING") {
            std::cout << "PONG\n";
            continue;
        }
        std::string oid;
        if (!std::getline(std::cin, oid)) break;
        int c = 0, r = 0;
        if (cmd == "get") {
            if (parse(oid, &c, &r) && c >= 1 && c <= kColumns && r >= 1 && r <= kRows)
                answer(c, r);
            else
                std::cout << "NONE\n";
        } else if (cmd == "getnext") {
            if (next(oid, &c, &r))
                answer(c, r);
            else
                std::cout << "NONE\n";
        } else if (cmd == "set") {
            std::string typed;
            std::getline(std::cin, typed);
            if (record) {
                fprintf(record, "%s %s\n", oid.c_str(), typed.c_str());
                fflush(record);
            }
            size_t sp = typed.find(' ');
            std::string type = typed.substr(0, sp);
            std::string v = sp == std::string::npos ? "" : typed.substr(sp + 1);
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            if (!parse(oid, &c, &r) || c < 1 || c > kColumns || r < 1 || r > kRows) {
                std::cout << "not-writable\n";
            } else {
                g_values[{c, r}] = v;
                std::cout << "DONE\n";
            }
        } else {
            std::cout << "NONE\n";
        }
    }
    return 0;
}
