/*
 * Feeds one byte string to one of two table parsers and aborts when a parsed table contradicts
 * itself. The first byte's low bit picks the parser, and the rest is written to an in-memory file,
 * because the loaders take a path or a stream. Each table is then queried through its own lookup
 * functions and released before returning, so no entries are left for the next input.
 */
#include "symtab_one.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "topo_symtypes.h"

namespace {

// The text as a file of its own; -1 when none could be made.
int asFile(const uint8_t* data, size_t size, std::string& path) {
    int fd = memfd_create("symtab", MFD_CLOEXEC);
    if (fd < 0) return -1;
    // write() may accept fewer bytes than asked, so the loop resumes at done; an error leaves a
    // shortened text, which is still parsed.
    for (size_t done = 0; done < size;) {
        ssize_t w = write(fd, data + done, size - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    // This path resolves only while fd is open, so callers must open it before closing fd.
    path = "/proc/self/fd/" + std::to_string(fd);
    return fd;
}

// Every node with a symbol type is found by its own path, and the type is
// a "Class:Type" text.
int checkOidNodes(OidNode root, OidNode level, std::vector<Objid_t>& path) {
    int named = 0;
    for (OidNode n = level; n != nullptr; n = n->sib) {
        path.push_back(n->val);
        if (n->data != nullptr) {
            // Compares pointers, not text: path holds the ids from the top level down to n, and
            // the lookup must return this very node's data.
            if (findOidData(root, path.data(), static_cast<int>(path.size())) != n->data) abort();
            if (strchr(static_cast<const char*>(n->data), ':') == nullptr) abort();
            ++named;
        }
        named += checkOidNodes(root, n->child, path);
        path.pop_back();
    }
    return named;
}

int oidTable(const uint8_t* data, size_t size) {
    std::string path;
    int fd = asFile(data, size, path);
    if (fd < 0) return 1;
    OidNode tree = loadOidFile(nullptr, path.c_str(), oidToSymMakeData, oidToSymFreeData);
    close(fd);
    if (tree == nullptr) return 1;
    std::vector<Objid_t> at;
    int named = checkOidNodes(tree, tree, at);
    // Results are ignored here; the largest 32-bit id and a zero-length path only have to return
    // normally.
    const Objid_t outside[] = {1, 3, 6, 1, 4, 1, 4294967295u};
    findOidData(tree, outside, 7);
    findOidData(tree, outside, 0);
    freeOidTree(tree, oidToSymFreeData);
    return named ? 0 : 1;
}

bool knownStyle(int style) { return style == 0 || (style % 0x10 == 0 && style >= 0x10 && style <= 0x50); }

// One interface type through every lookup; true when an entry answered.
bool lookUp(int iftype) {
    // -1 fails knownStyle, so a lookup that reports success without setting style aborts.
    int style = -1;
    const char *ifText = nullptr, *segText = nullptr, *netText = nullptr;
    bool found = ifTypeSegStyle(iftype, &style) != 0;
    if (found && !knownStyle(style)) abort();
    ifTypeIfSymbol(iftype, &ifText);
    ifTypeSegSymbol(iftype, &segText);
    ifTypeNetSymbol(iftype, &netText);
    for (const char* t : {ifText, segText, netText})
        if (t != nullptr && strchr(t, ':') == nullptr) abort();
    return found;
}

int ifTable(const uint8_t* data, size_t size) {
    std::string path;
    int fd = asFile(data, size, path);
    if (fd < 0) return 1;
    resetIfToSym();
    FILE* f = fopen(path.c_str(), "r");
    close(fd);
    if (f == nullptr) return 1;
    parseIfToSym(f);
    fclose(f);
    int found = 0;
    for (int iftype : {-1, 0, 1, 6, 9, 15, 22, 23, 32, 37, 53, 117, 255, 65535, 2147483647})
        found += lookUp(iftype);
    // Any non-null answer passes, so a repeated type may be answered by another entry.
    for (IfToSymEntry* e = findIfToSym(0); e != nullptr && e->next != nullptr; e = e->next)
        if (findIfToSym(e->next->iftype) == nullptr) abort();
    resetIfToSym();
    return found ? 0 : 1;
}

}  // namespace

int topmSymtabOne(const uint8_t* data, size_t size) {
    if (size == 0) return 1;
    return (data[0] & 1) ? ifTable(data + 1, size - 1) : oidTable(data + 1, size - 1);
}
