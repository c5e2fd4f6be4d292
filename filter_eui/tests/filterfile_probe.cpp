// A test driver of the filter-file layer: one request per line on standard
// input, fields hex-encoded ("-" for none), one answer line per request:
//   put PATH NAME DESC CONTENT REPLACE   -> STATUS
//   get PATH NAME RESOLVE                -> STATUS SIZE CONTENT DESC
//   delete PATH NAME                     -> STATUS
//   list PATH                            -> STATUS NAME DESC NAME DESC ...
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "zrfilterapi.h"

namespace {

// Drives the rule API from text requests so that arbitrary bytes can pass through a line-based
// protocol. main splits each line into an operation and encoded fields, unhex decodes them, and
// hex encodes what the API returns. A field that unhex rejects ends the process with 2, while an
// unknown operation or a wrong field count is answered and the loop goes on.
bool unhex(const std::string& h, std::string* out, bool* none) {
    *none = h == "-";
    out->clear();
    if (*none) return true;
    if (h == "=") return true;  // the empty text
    if (h.size() % 2) return false;
    for (size_t i = 0; i < h.size(); i += 2) out->push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return true;
}

std::string hex(const char* s) {
    if (!s) return "-";
    // Null and empty text get different marks, so an answer shows whether a description is absent
    // or merely empty.
    if (!*s) return "=";
    std::string out;
    char b[3];
    for (; *s; ++s) {
        // Without the cast a negative char would be widened with its sign, and the three-byte
        // buffer would keep only "ff".
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(*s));
        out += b;
    }
    return out;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        std::vector<std::string> f;
        // Runs parallel to f, because a "-" field decodes to the same empty string as "=".
        std::vector<bool> none;
        std::string w;
        while (in >> w) {
            std::string v;
            bool n = false;
            if (!unhex(w, &v, &n)) return 2;
            f.push_back(v);
            none.push_back(n);
        }
        if (op == "put" && f.size() == 5) {
            // The rule borrows pointers into f, which outlives the call. A description of "-"
            // becomes null rather than empty text.
            FilterRule r{const_cast<char*>(f[1].c_str()), none[2] ? nullptr : const_cast<char*>(f[2].c_str())};
            // Numbers are encoded like other fields, so a REPLACE of 1 arrives as "31" and is
            // decoded before atoi sees it.
            std::cout << zrFilterPutRule(&r, f[0].c_str(), f[3].c_str(), std::atoi(f[4].c_str())) << "\n";
        } else if (op == "get" && f.size() == 3) {
            FilterRule r{const_cast<char*>(f[1].c_str()), nullptr};
            int size = 0;
            int st = zrFilterGetRule(&r, f[0].c_str(), nullptr, &size, std::atoi(f[2].c_str()));
            std::vector<char> buf;
            // The first call passes no buffer; on status 5 the buffer is sized from the reported
            // size and the call repeated. A loop rather than a single retry copes with a rule that
            // grows between calls.
            while (st == 5) {
                std::free(r.description);
                buf.assign(static_cast<size_t>(size), '\0');
                st = zrFilterGetRule(&r, f[0].c_str(), buf.data(), &size, std::atoi(f[2].c_str()));
            }
            std::cout << st << " " << size << " " << (st == 0 ? hex(buf.data()) : "-") << " "
                      << (st == 0 ? hex(r.description) : "-") << "\n";
            std::free(r.description);
        } else if (op == "delete" && f.size() == 2) {
            std::cout << zrFilterDeleteRule(f[1].c_str(), f[0].c_str()) << "\n";
        } else if (op == "list" && f.size() == 1) {
            FilterRuleNode* list = nullptr;
            int st = zrFilterListRules(f[0].c_str(), &list);
            std::cout << st;
            for (FilterRuleNode* n = list; n; n = n->next) std::cout << " " << hex(n->name) << " " << hex(n->description);
            std::cout << "\n";
            zrFilterFreeRuleList(list);
        } else {
            std::cout << "bad request\n";
        }
        std::cout.flush();
    }
    return 0;
}
