// OID tree files: trees keyed by object-identifier components, each with its
// own DEFAULT_IP and DEFAULT_SNMP fall-back entries.
#include "qzoidtree.h"

#include "qzlinereader.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <new>

namespace {

// The fall-back entries of each tree, keyed by its root node. They live
// outside the node structure so that the node layout stays the one callers
// know, and a root made by the caller works as well as one from newOidTree.
struct Fallbacks {
    OidNode ip = nullptr;
    OidNode snmp = nullptr;
};

std::mutex g_fallbackLock;
std::map<const oidnode*, Fallbacks>& fallbackTable() {
    static std::map<const oidnode*, Fallbacks> table;
    return table;
}

OidNode newNode(Objid_t val) {
    OidNode n = static_cast<OidNode>(std::calloc(1, sizeof(oidnode)));
    if (n) n->val = val;
    return n;
}

// The tree's fall-back node for the word, made on first use; null when the
// word is not one of the two or memory is short.
OidNode fallbackNode(OidNode root, const char* word) {
    bool ip = std::strcmp(word, "DEFAULT_IP") == 0;
    if (!ip && std::strcmp(word, "DEFAULT_SNMP") != 0) return nullptr;
    std::lock_guard<std::mutex> lock(g_fallbackLock);
    try {
        Fallbacks& fb = fallbackTable()[root];
        OidNode& slot = ip ? fb.ip : fb.snmp;
        if (!slot) slot = newNode(0);
        return slot;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* fallbackData(OidNode root, bool ip) {
    std::lock_guard<std::mutex> lock(g_fallbackLock);
    auto it = fallbackTable().find(root);
    if (it == fallbackTable().end()) return nullptr;
    OidNode n = ip ? it->second.ip : it->second.snmp;
    return n ? n->data : nullptr;
}

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

char* trim(char* s) {
    while (isBlank(*s)) ++s;
    char* end = s + std::strlen(s);
    while (end > s && isBlank(end[-1])) *--end = '\0';
    return s;
}

// One component: an unsigned number that fits in 32 bits, "0x" for
// hexadecimal, a leading 0 for octal. Anything else (signs, trailing text, an
// overflow) is refused rather than read as a different number.
bool parseComponent(char* text, Objid_t* out) {
    text = trim(text);
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || v > 0xFFFFFFFFull) return false;
    *out = static_cast<Objid_t>(v);
    return true;
}

// The node of value val in the level whose first node is *first, linked in at
// its sorted place when missing; null when memory is short.
OidNode findOrAddInLevel(OidNode* first, Objid_t val) {
    OidNode* link = first;
    while (*link && (*link)->val < val) link = &(*link)->sib;
    if (*link && (*link)->val == val) return *link;
    OidNode n = newNode(val);
    if (!n) return nullptr;
    n->sib = *link;
    *link = n;
    return n;
}

// Splits line at colons into at most OID_MAX_FIELDS non-empty fields.
int splitFields(char* line, char** fields) {
    int n = 0;
    for (int i = 0; i < OID_MAX_FIELDS; ++i) fields[i] = nullptr;
    char* p = line;
    while (*p && n < OID_MAX_FIELDS) {
        while (*p == ':') ++p;
        if (!*p) break;
        fields[n++] = p;
        char* colon = std::strchr(p, ':');
        if (!colon) break;
        *colon = '\0';
        p = colon + 1;
    }
    return n;
}

void freeLevels(OidNode node, freeDataT freeFunc) {
    while (node) {
        OidNode next = node->sib;
        freeLevels(node->child, freeFunc);
        if (node->data && freeFunc) freeFunc(node->data);
        std::free(node);
        node = next;
    }
}

}  // namespace

OidNode newOidTree() { return newNode(0); }

OidNode insertOidData(OidNode root, char* line, void* datum, freeDataT freeFunc) {
    if (!root || !line) return nullptr;
    char* text = trim(line);

    OidNode node = fallbackNode(root, text);
    if (!node) {
        if (std::strcmp(text, "DEFAULT_IP") == 0 || std::strcmp(text, "DEFAULT_SNMP") == 0)
            return nullptr;  // memory is short
        // The root is the first node of the top level; other first components
        // are its siblings.
        OidNode top = root;
        OidNode* level = &top;
        char* save = nullptr;
        for (char* comp = strtok_r(text, ".", &save); comp; comp = strtok_r(nullptr, ".", &save)) {
            if (*trim(comp) == '\0') continue;
            Objid_t val;
            if (!parseComponent(comp, &val)) return nullptr;
            // Nothing can go in front of the root, which is the tree's handle.
            if (level == &top && val < root->val) return nullptr;
            node = findOrAddInLevel(level, val);
            if (!node) return nullptr;
            level = &node->child;
        }
        if (!node) return nullptr;  // no component at all
    }

    if (node->data && freeFunc && node->data != datum) freeFunc(node->data);
    node->data = datum;
    return node;
}

OidNode loadOidFile(OidNode rootnode, const char* filename, buildDataT buildData,
                    freeDataT freeData) {
    if (!filename || !buildData) return nullptr;
    FILE* fp = std::fopen(filename, "r");
    if (!fp) return nullptr;
    OidNode root = rootnode ? rootnode : newOidTree();
    if (!root) {
        std::fclose(fp);
        return nullptr;
    }

    // A buffer of our own: the caller may be reading another file with
    // getLine's shared buffer from a build function.
    char* buf = static_cast<char*>(std::malloc(QZ_LINE_BUFSIZE));
    if (!buf) {
        std::fclose(fp);
        if (!rootnode) freeOidTree(root, freeData);
        return nullptr;
    }
    int lineno = 0;
    char* fields[OID_MAX_FIELDS];
    while (char* line = getLine(fp, buf, &lineno)) {
        int n = splitFields(line, fields);
        if (n == 0) continue;
        void* data = buildData(n, fields, lineno);
        if (!data) continue;
        if (!insertOidData(root, fields[0], data, freeData) && freeData) freeData(data);
    }
    std::free(buf);
    std::fclose(fp);
    return root;
}

void* findOidData(OidNode root, const Objid_t* oidstring, int len) {
    if (!root || len < 0) return nullptr;
    if (len == 0) return fallbackData(root, true);
    if (!oidstring) return nullptr;

    OidNode level = root;
    OidNode node = nullptr;
    for (int i = 0; i < len; ++i) {
        node = level;
        while (node && node->val < oidstring[i]) node = node->sib;
        if (!node || node->val != oidstring[i]) return fallbackData(root, false);
        level = node->child;
    }
    return node->data;
}

void walkOidTree(OidNode node, searchDataT searchFunc) {
    if (!searchFunc) return;
    for (; node; node = node->sib) {
        if (node->data) searchFunc(node);
        walkOidTree(node->child, searchFunc);
    }
}

void freeOidTree(OidNode node, freeDataT freeFunc) {
    if (!node) return;
    Fallbacks fb;
    {
        std::lock_guard<std::mutex> lock(g_fallbackLock);
        auto it = fallbackTable().find(node);
        if (it != fallbackTable().end()) {
            fb = it->second;
            fallbackTable().erase(it);
        }
    }
    freeLevels(node, freeFunc);
    for (OidNode d : {fb.ip, fb.snmp}) {
        if (!d) continue;
        if (d->data && freeFunc) freeFunc(d->data);
        std::free(d);
    }
}
