// The OID-file reader over the base library's OID trees.
#include "qzwoidfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Loads a file of identifier and name lines into an OID tree and answers lookups both ways, from a
// numeric path to a name and from a name to dotted text. nameOfLine is the callback loadOidFile
// gets to turn a line into node data, a heap copy that freeName releases with the tree; the lines
// it turns down are noted in skipped for dumpLocalList. parseOidFile keeps its tree in oidTree,
// which findEntOidstring searches, so that call finds nothing until a parse has succeeded.
OidNode oidTree = nullptr;

namespace {

// Holds the notes of the latest parse only, since TreeParseOidFile clears it first.
std::vector<std::string> skipped;

void* nameOfLine(int nfields, char** fields, int lineno) {
    if (nfields < 2 || fields[1] == nullptr || fields[1][0] == '\0') {
        skipped.push_back(std::to_string(lineno) + ": " + (fields[0] != nullptr ? fields[0] : "") +
                          " has no name");
        return nullptr;
    }
    // An identifier no lookup could name again (one the tree refuses, or one
    // longer than QZW_OID_MAX_COMPONENTS, which the tree would take) is noted
    // and its line skipped.
    Objid_t probe[QZW_OID_MAX_COMPONENTS];
    // The two DEFAULT_ keywords are not numeric and so bypass the check. A result of 0 is refused
    // too: it means the text held no component, as with ".".
    if (strcmp(fields[0], "DEFAULT_IP") != 0 && strcmp(fields[0], "DEFAULT_SNMP") != 0 &&
        buildEntOid(fields[0], probe, QZW_OID_MAX_COMPONENTS) <= 0) {
        skipped.push_back(std::to_string(lineno) + ": " + fields[0] + " is not an object identifier");
        return nullptr;
    }
    return strdup(fields[1]);
}

void freeName(void* data) { free(data); }

bool anyData(OidNode n) {
    for (; n != nullptr; n = n->sib) {
        if (n->data != nullptr || anyData(n->child)) return true;
    }
    return false;
}

// Depth-first search; the first match wins when a name occurs twice. Each failed branch pops what
// it pushed, so on success path holds exactly the values from the top level to the match.
bool findPath(OidNode level, const char* name, std::vector<Objid_t>& path) {
    for (OidNode n = level; n != nullptr; n = n->sib) {
        path.push_back(n->val);
        if (n->data != nullptr && strcmp(static_cast<const char*>(n->data), name) == 0) return true;
        if (findPath(n->child, name, path)) return true;
        path.pop_back();
    }
    return false;
}

}  // namespace

// Returns the number of components, or -1. Dots only separate, so ".1.3" and "1..3" both give 1,
// 3.
int buildEntOid(const char* dotted, Objid_t* out, int max) {
    if (dotted == nullptr) return -1;
    int n = 0;
    const char* p = dotted;
    while (*p != '\0') {
        if (*p == '.') {
            p++;
            continue;
        }
        // strtoul would accept a sign or leading blanks, and "-1" would wrap to a huge value.
        if (*p < '0' || *p > '9') return -1;
        char* end = nullptr;
        errno = 0;
        unsigned long v = strtoul(p, &end, 0);
        if (errno != 0 || end == p || v > 0xFFFFFFFFul || (*end != '.' && *end != '\0')) return -1;
        if (n >= max) return -1;
        out[n++] = static_cast<Objid_t>(v);
        p = end;
    }
    return n;
}

OidNode TreeParseOidFile(const char* path) {
    skipped.clear();
    OidNode tree = loadOidFile(nullptr, path, nameOfLine, freeName);
    // A tree without a single name counts as a failed load.
    if (tree != nullptr && !anyData(tree)) {
        freeOidTree(tree, freeName);
        return nullptr;
    }
    return tree;
}

int parseOidFile(const char* path, OidNode* tree) {
    // The old tree goes before the new load, so names looked up in it become invalid, and a failed
    // load leaves oidTree null.
    if (oidTree != nullptr) oidFreeTree(oidTree);
    OidNode t = TreeParseOidFile(path);
    oidTree = t;
    if (tree != nullptr) *tree = t;
    return t != nullptr ? 0 : -1;
}

const char* TreeLookupOid(OidNode tree, const Objid_t* oid, int len) {
    // Only an exact path names something: a zero length or a path that
    // leaves the tree is not a name, whatever DEFAULT_ lines said.
    if (tree == nullptr || oid == nullptr || len <= 0) return nullptr;
    // The scan stops at the first value not below the wanted one, so it relies on siblings in
    // ascending order.
    OidNode level = tree;
    OidNode node = nullptr;
    for (int i = 0; i < len; i++) {
        node = level;
        while (node != nullptr && node->val < oid[i]) node = node->sib;
        if (node == nullptr || node->val != oid[i]) return nullptr;
        level = node->child;
    }
    return static_cast<const char*>(node->data);
}

int findOidInTree(OidNode tree, const char* name, char* out, size_t outLen) {
    if (tree == nullptr || name == nullptr || out == nullptr) return -1;
    std::vector<Objid_t> path;
    if (!findPath(tree, name, path)) return -1;
    std::string text;
    for (size_t i = 0; i < path.size(); i++) {
        if (i) text += '.';
        text += std::to_string(path[i]);
    }
    // "1.3.6" needs outLen of at least 6; when it is too small, out stays untouched.
    if (text.size() + 1 > outLen) return -1;
    memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

const char* findEntOidstring(const char* name) {
    // Ten digits and a dot per component, plus the terminator. The next call overwrites the
    // result.
    static char buffer[QZW_OID_MAX_COMPONENTS * 11 + 1];
    return findOidInTree(oidTree, name, buffer, sizeof buffer) == 0 ? buffer : nullptr;
}

void oidFreeTree(OidNode tree) {
    if (tree == nullptr) return;
    // Clearing the global keeps later lookups from following a freed tree.
    if (tree == oidTree) oidTree = nullptr;
    freeOidTree(tree, freeName);
}

void dumpOidTree(OidNode tree, int depth, FILE* out) {
    for (OidNode n = tree; n != nullptr; n = n->sib) {
        fprintf(out, "%*s%u%s%s\n", depth * 2, "", static_cast<unsigned>(n->val), n->data ? " " : "",
                n->data ? static_cast<const char*>(n->data) : "");
        dumpOidTree(n->child, depth + 1, out);
    }
}

void dumpLocalList(FILE* out) {
    for (const std::string& s : skipped) fprintf(out, "skipped line %s\n", s.c_str());
}
