// mgragentd: serves the table of the station's daemons to SNMP managers, as
// a pass_persist helper of the system's SNMP agent. In snmpd.conf:
//
//     pass_persist .1.3.6.1.4.1.2.6.4.6.4 /usr/QZ/bin/mgragentd
//
// The table (daemonTable) has one row per daemon of the process manager, in
// the manager's order, indexed from 1: column 1 daemonName (text), column 2
// daemonState (1 running, 2 not running). The list is asked of the manager
// (through qzstatus) at most once a second.
//
// usage: mgragentd [qzstatus-path]

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

const std::string kTable = ".1.3.6.1.4.1.2.6.4.6.4";
const std::string kEntry = kTable + ".1";
std::string g_status = "/usr/QZ/bin/qzstatus";

struct Row {
    std::string name;
    int state;  // 1 running, 2 not
};

std::vector<Row> g_rows;
std::chrono::steady_clock::time_point g_readAt;
bool g_read = false;

// "name: running, pid 12" / "name: not running (...)" / "name: paused, pid 3"
std::vector<Row> askManager() {
    std::vector<Row> rows;
    std::string cmd = g_status + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return rows;
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        size_t colon = l.find(": ");
        if (colon == std::string::npos || colon == 0 || l.compare(0, 6, "qzspmd") == 0) continue;
        std::string name = l.substr(0, colon);
        if (name.find(' ') != std::string::npos) continue;
        std::string state = l.substr(colon + 2);
        if (state.compare(0, 7, "not in ") == 0) continue;
        rows.push_back({name, state.compare(0, 7, "running") == 0 ? 1 : 2});
    }
    pclose(p);
    return rows;
}

const std::vector<Row>& rows() {
    auto now = std::chrono::steady_clock::now();
    if (!g_read || now - g_readAt >= std::chrono::seconds(1)) {
        g_rows = askManager();
        g_readAt = now;
        g_read = true;
    }
    return g_rows;
}

// The (column, row) of an identifier of a cell, or false.
bool cellOf(const std::string& oid, unsigned* c, unsigned* r) {
    if (oid.compare(0, kEntry.size() + 1, kEntry + ".") != 0) return false;
    char tail;
    return sscanf(oid.c_str() + kEntry.size() + 1, "%u.%u%c", c, r, &tail) == 2;
}

// The list may be read again between two looks at it (the manager is slow,
// a second passed): a request looks at one list alone, from its bound check
// to its answer.
void answer(const std::vector<Row>& list, unsigned c, unsigned r) {
    const Row& row = list[r - 1];
    std::cout << kEntry << "." << c << "." << r << "\n";
    if (c == 1) {
        // The value runs to the end of the line: a name never holds one.
        std::cout << "string\n" << row.name << "\n";
    } else {
        std::cout << "integer\n" << row.state << "\n";
    }
}

std::vector<unsigned> arcsAfter(const std::string& oid, const std::string& prefix) {
    std::vector<unsigned> arcs;
    const char* p = oid.c_str() + prefix.size();
    while (*p == '.') {
        char* end;
        unsigned long v = strtoul(p + 1, &end, 10);
        if (end == p + 1) break;
        arcs.push_back(static_cast<unsigned>(v));
        p = end;
    }
    return arcs;
}

// The first cell of the list after oid.
bool next(const std::vector<Row>& list, const std::string& oid, unsigned* c, unsigned* r) {
    unsigned n = static_cast<unsigned>(list.size());
    if (n == 0) return false;
    bool inEntry = oid.compare(0, kEntry.size(), kEntry) == 0 &&
                   (oid.size() == kEntry.size() || oid[kEntry.size()] == '.');
    if (!inEntry) {
        if (oid < kEntry) {
            *c = 1;
            *r = 1;
            return true;
        }
        return false;
    }
    std::vector<unsigned> arcs = arcsAfter(oid, kEntry);
    unsigned col = arcs.empty() ? 1 : arcs[0];
    unsigned row = arcs.size() < 2 ? 1 : arcs[1] + 1;
    if (col == 0) {
        col = 1;
        row = 1;
    }
    if (row > n) {
        ++col;
        row = 1;
    }
    if (col > 2) return false;
    *c = col;
    *r = row;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The one operand is the path of the status command; an option, a
    // relative name or a second word is a mistake to refuse before serving.
    if (argc > 2 || (argc > 1 && argv[1][0] != '/')) {
        std::fprintf(stderr, "usage: mgragentd [qzstatus-path]\n");
        return 1;
    }
    if (argc > 1) g_status = argv[1];
    std::cout.setf(std::ios::unitbuf);
    std::string cmd;
    while (std::getline(std::cin, cmd)) {
        if (cmd.empty()) continue;  // the agent ends a set with an empty line
        if (cmd == "PING") {
            std::cout << "PONG\n";
            continue;
        }
        std::string oid;
        if (!std::getline(std::cin, oid)) break;
        unsigned c = 0, r = 0;
        if (cmd == "get") {
            const std::vector<Row> list = rows();
            if (cellOf(oid, &c, &r) && c >= 1 && c <= 2 && r >= 1 && r <= list.size())
                answer(list, c, r);
            else
                std::cout << "NONE\n";
        } else if (cmd == "getnext") {
            const std::vector<Row> list = rows();
            if (next(list, oid, &c, &r))
                answer(list, c, r);
            else
                std::cout << "NONE\n";
        } else if (cmd == "set") {
            std::string value;
            std::getline(std::cin, value);
            std::cout << "not-writable\n";
        } else {
            std::cout << "NONE\n";
        }
    }
    return 0;
}
