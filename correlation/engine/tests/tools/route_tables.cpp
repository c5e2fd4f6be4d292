// A pass_persist helper for the route check's test routers: serves the rows
// of one file ("<numeric oid> <type> <value>" a line: integer, ipaddress or
// string), read-only, in the order of their identifiers.
//
// usage: zrcorr_route_tables <file>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<unsigned long> parse(const std::string& oid) {
    std::vector<unsigned long> v;
    std::istringstream in(oid);
    std::string part;
    while (std::getline(in, part, '.'))
        if (!part.empty()) v.push_back(std::stoul(part));
    return v;
}

struct Row {
    std::string oid, type, value;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zrcorr_route_tables <file>\n");
        return 1;
    }
    std::map<std::vector<unsigned long>, Row> rows;
    std::ifstream file(argv[1]);
    for (std::string line; std::getline(file, line);) {
        std::istringstream in(line);
        Row r;
        if (!(in >> r.oid >> r.type)) continue;
        std::getline(in >> std::ws, r.value);
        rows[parse(r.oid)] = r;
    }
    std::cout.setf(std::ios::unitbuf);
    for (std::string cmd; std::getline(std::cin, cmd);) {
        if (cmd == "PING") {
            std::cout << "PONG\n";
            continue;
        }
        std::string oid;
        std::getline(std::cin, oid);
        if (cmd == "set") {
            std::string ignored;
            std::getline(std::cin, ignored);
            std::cout << "not-writable\n";
            continue;
        }
        const auto key = parse(oid);
        auto it = cmd == "get" ? rows.find(key) : rows.upper_bound(key);
        if (it == rows.end()) {
            std::cout << "NONE\n";
            continue;
        }
        std::cout << it->second.oid << "\n" << it->second.type << "\n" << it->second.value << "\n";
    }
    return 0;
}
