/*
 * Loads a table file into a linked list of entries and shows that list in the trace, with helpers
 * that convert addresses and split lines. The file holds the owner's address on its first line, a
 * version on the second, and then one entry per line: normalized address, real address and mask. A
 * caller opens the table, calls loadTable and closes it; loadTable reads from the stream that open
 * left behind. Every entry gets the owner from the first line, and addresses stay in network byte
 * order throughout.
 */
#include "ulvotable.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "ulvolog.h"

namespace ulvo {

uint32_t held(uint32_t address) {
    unsigned char b[4];
    memcpy(b, &address, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint32_t fromHeld(uint32_t value) {
    unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    uint32_t address;
    memcpy(&address, b, 4);
    return address;
}

std::string dotted(uint32_t address) {
    struct in_addr a;
    a.s_addr = address;
    // inet_ntoa returns a static buffer that its next call overwrites; returning a string copies
    // it in time, so printEntries can hold four results at once.
    return inet_ntoa(a);
}

uint32_t parseAddress(const std::string& text) { return inet_addr(text.c_str()); }

std::vector<std::string> tokens(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool readLine(FILE* f, std::string* line) {
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t n = getline(&buf, &cap, f);
    if (n >= 0) line->assign(buf, static_cast<size_t>(n));
    // getline may allocate the buffer even when it fails, so it is freed on both paths. At the end
    // of the file the caller's line keeps its old content.
    free(buf);
    return n >= 0;
}

}  // namespace ulvo

using ulvo::readLine;
using ulvo::tokens;

ZrUlvoTable::ZrUlvoTable(const std::string& path, bool tracing) : tracing_(tracing), path_(path) {}

ZrUlvoTable::~ZrUlvoTable() {
    while (first_) {
        ZrUlvoEntry* e = first_;
        first_ = e->next;
        delete e;
    }
}

FILE* ZrUlvoTable::open(const char* mode) {
    file_ = fopen(path_.c_str(), mode);
    // A failed open leaves file_ null, which loadTable then reports.
    return file_;
}

void ZrUlvoTable::close() {
    if (file_) fclose(file_);
    file_ = nullptr;
}

// Takes ownership: the destructor deletes the entry, so it must come from new and belong to no
// other list. The tail pointer keeps entries in file order without walking the list.
void ZrUlvoTable::append(ZrUlvoEntry* entry) {
    entry->next = nullptr;
    if (last_)
        last_->next = entry;
    else
        first_ = entry;
    last_ = entry;
    ++count_;
}

bool ZrUlvoTable::loadTable() {
    const char* p = path_.c_str();
    if (!file_) {
        ulvo::logf("ERROR: Unable to load file '%s'; file not opened successfully.\n", p);
        return false;
    }
    std::string line;
    if (!readLine(file_, &line)) {
        ulvo::logf("WARNING: File '%s' is missing the owner IP address; skipping file.\n", p);
        return false;
    }
    std::vector<std::string> words = tokens(line);
    if (words.empty()) {
        ulvo::logf("WARNING: File '%s' is missing the owner IP address; skipping file.\n", p);
        if (tracing_) ulvo::tracef("File '%s' is missing the owner IP address; skipping file.\n", p);
        return false;
    }
    uint32_t owner = ulvo::parseAddress(words[0]);

    if (!readLine(file_, &line)) {
        ulvo::logf("WARNING: File '%s' is missing the ULVO version information; skipping file.\n", p);
        return false;
    }
    int major = 0, minor = 0;
    // Both numbers are needed: '1.0' yields two and passes, '1' yields one and the file is
    // skipped.
    if (sscanf(line.c_str(), "%d.%d", &major, &minor) < 2) {
        ulvo::logf("WARNING: File '%s' is missing the ULVO version information; skipping file.\n", p);
        if (tracing_) ulvo::tracef("File '%s' is missing the ULVO version information; skipping file.\n", p);
        return false;
    }
    // Stored before the check, so major() and minor() also tell the version of a refused file.
    setVersion(major, minor);
    if (!isVersionSupported()) {
        ulvo::logf("WARNING: File '%s' has unsupported version '%d.%d'; skipping file.\n", p, major, minor);
        return false;
    }

    while (readLine(file_, &line)) {
        words = tokens(line);
        // A blank line ends the table quietly, and whatever follows it is not read.
        if (words.empty()) break;
        if (words.size() < 3) {
            ulvo::logf("WARNING: Detected (possibly) corrupt entry in file '%s'; skipping remaining entries.\n", p);
            if (tracing_)
                ulvo::tracef("Detected (possibly) corrupt entry in file '%s'; skipping remaining entries.\n", p);
            // Entries already read are kept and the load still succeeds: if the third entry line
            // has two words, the table holds two entries and the result is true.
            break;
        }
        ZrUlvoEntry* e = new ZrUlvoEntry;
        e->normalized = ulvo::parseAddress(words[0]);
        e->real = ulvo::parseAddress(words[1]);
        e->mask = ulvo::parseAddress(words[2]);
        e->owner = owner;
        append(e);
    }
    if (count_ == 0) ulvo::logf("WARNING: File '%s' has 0 entries\n", p);
    if (tracing_) printTable();
    return true;
}

void ZrUlvoTable::printEntries() {
    ulvo::tracef("Normalized Address        Real Address          Translation Mask       From ULVO Node\n");
    ulvo::tracef("%s\n", std::string(85, '=').c_str());
    for (ZrUlvoEntry* e = first_; e; e = e->next) {
        std::string n = ulvo::dotted(e->normalized), r = ulvo::dotted(e->real), m = ulvo::dotted(e->mask),
                    o = ulvo::dotted(e->owner);
        ulvo::tracef("\n%-22s    %-22s%-22s %-20s", n.c_str(), r.c_str(), m.c_str(), o.c_str());
    }
    ulvo::tracef("\n\n\n\n");
}

void ZrUlvoTable::printTable() {
    std::string node = path_.substr(path_.rfind('/') + 1);
    size_t dot = node.rfind('.');
    if (dot != std::string::npos) node.resize(dot);
    ulvo::tracef("\nULVO Table for node %s as of %s (%d entries)\n\n", node.c_str(), ulvo::now().c_str(), count_);
    printEntries();
}
