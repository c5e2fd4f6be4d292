// Translation tables: a node's table as fetched from the node, and the
// entries every table is made of.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Addresses are held as inet_addr gives them (network byte order in memory).
struct ZrUlvoEntry {
    ZrUlvoEntry* next = nullptr;
    uint32_t normalized = 0;
    uint32_t real = 0;
    uint32_t mask = 0;
    uint32_t owner = 0;
};

namespace ulvo {
// An address as a number whose least significant byte is the first octet of
// its dotted form: the order masks are compared and host bits added in.
uint32_t held(uint32_t address);
uint32_t fromHeld(uint32_t value);
std::string dotted(uint32_t address);
uint32_t parseAddress(const std::string& text);  // 255.255.255.255 when not dotted
// The white-space separated words of a line.
std::vector<std::string> tokens(const std::string& line);
// Reads one line whole, with its line end; false at the end of the file.
bool readLine(FILE* f, std::string* line);
}  // namespace ulvo

class ZrUlvoTable {
public:
    ZrUlvoTable(const std::string& path, bool tracing);
    virtual ~ZrUlvoTable();
    ZrUlvoTable(const ZrUlvoTable&) = delete;
    ZrUlvoTable& operator=(const ZrUlvoTable&) = delete;

    FILE* open(const char* mode);
    void close();
    bool loadTable();
    void printTable();

    void setVersion(int major, int minor) { major_ = major; minor_ = minor; }
    int major() const { return major_; }
    int minor() const { return minor_; }
    bool isVersionSupported() const { return major_ == 1 && minor_ == 0; }

    void append(ZrUlvoEntry* entry);
    ZrUlvoEntry* first() const { return first_; }
    int count() const { return count_; }
    const std::string& path() const { return path_; }
    bool tracing() const { return tracing_; }
    FILE* file() const { return file_; }

protected:
    // The entries under a heading line, as the trace shows a table.
    void printEntries();
    void setFile(FILE* f) { file_ = f; }

private:
    bool tracing_;
    int major_ = 0;
    int minor_ = 0;
    FILE* file_ = nullptr;
    std::string path_;
    ZrUlvoEntry* first_ = nullptr;
    ZrUlvoEntry* last_ = nullptr;
    int count_ = 0;
};
