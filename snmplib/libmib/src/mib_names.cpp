// Object identifiers between text and sub-identifiers.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mib_file.h"
#include "qzmib.h"

using qzmib::kNoNode;
using qzmib::MibTree;

namespace {

// The cap of ten digits keeps v far below the 64-bit limit, so the range test after the loop sees
// the true value: 4294967295 passes and 4294967296 is refused. Eleven digits are refused even when
// the first ones are zeros.
bool readArc(const char* s, size_t len, ObjectID* out) {
    if (len == 0 || len > 10) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < len; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + static_cast<uint64_t>(s[i] - '0');
    }
    if (v > 0xFFFFFFFFull) return false;
    *out = static_cast<ObjectID>(v);
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// On entry *count is the room in oid, on success the number of arcs read. A failure leaves *count
// alone but may already have written some arcs. Empty text, a lone dot and a trailing dot fail
// because readArc refuses a zero length.
int QZmib_read_numeric_objid(const char* text, ObjectID* oid, int* count) {
    if (!text || !oid || !count || *count <= 0) return -1;
    const char* p = text;
    if (*p == '.') ++p;
    int n = 0;
    while (true) {
        const char* dot = strchr(p, '.');
        size_t len = dot ? static_cast<size_t>(dot - p) : strlen(p);
        if (n >= *count || !readArc(p, len, &oid[n])) return -1;
        ++n;
        if (!dot) break;
        p = dot + 1;
    }
    *count = n;
    return 0;
}

int QZmib_read_objid(const char* text, ObjectID* oid, int* count) {
    if (!text || !oid || !count || *count <= 0) return -1;
    const MibTree& t = qzmib::mappedTree();
    const char* p = text;
    bool fromRoot = false;
    if (*p == '.') {
        fromRoot = true;
        ++p;
    }
    if (*p == '\0') return -1;
    int n = 0;
    // kNoNode means there is no tree or the walk has left it. Numbers are still accepted from
    // there on, names are not.
    uint32_t at = t.empty() ? kNoNode : 0;
    const char* dot = strchr(p, '.');
    size_t len = dot ? static_cast<size_t>(dot - p) : strlen(p);
    if (!fromRoot && !isDigit(*p)) {
        // A descriptor names a node anywhere; the arcs that follow hang below it.
        if (t.empty() || len == 0) return -1;
        uint32_t node = t.findName(p, len);
        if (node == kNoNode) return -1;
        ObjectID path[QZSNMP_MAX_SUBID_LEN];
        int depth = 0;
        // Following parents up to node 0, the root, yields the arcs leaf first, so they are
        // collected in path and reversed into oid. For "system" path holds 1 1 2 1 6 3 1.
        for (uint32_t k = node; k != 0; k = t.node(k).parent) {
            if (depth >= QZSNMP_MAX_SUBID_LEN) return -1;
            path[depth++] = t.node(k).arc;
        }
        if (depth > *count) return -1;
        for (int i = 0; i < depth; ++i) oid[i] = path[depth - 1 - i];
        n = depth;
        at = node;
        if (!dot) {
            *count = n;
            return 0;
        }
        p = dot + 1;
        dot = strchr(p, '.');
        len = dot ? static_cast<size_t>(dot - p) : strlen(p);
    }
    while (true) {
        if (n >= *count || len == 0) return -1;
        ObjectID arc;
        if (isDigit(*p)) {
            if (!readArc(p, len, &arc)) return -1;
            at = at == kNoNode ? kNoNode : t.child(at, arc);
        } else {
            // A name along the path must be the child's own name.
            if (at == kNoNode) return -1;
            uint32_t c = t.childNamed(at, p, len);
            if (c == kNoNode) return -1;
            arc = t.node(c).arc;
            at = c;
        }
        oid[n++] = arc;
        if (!dot) break;
        p = dot + 1;
        dot = strchr(p, '.');
        len = dot ? static_cast<size_t>(dot - p) : strlen(p);
    }
    *count = n;
    return 0;
}

namespace {
// The returned pointers point into these buffers and hold until the same thread fills the same
// buffer again. Printing an OBJECT IDENTIFIER value also refills t_numBuf.
thread_local std::string t_nameBuf;
thread_local std::string t_numBuf;
}  // namespace

const char* QZmibGetNumericObjidStr(const ObjectID* oid, int count) {
    t_numBuf.clear();
    for (int i = 0; oid && i < count; ++i) {
        t_numBuf += '.';
        t_numBuf += std::to_string(oid[i]);
    }
    return t_numBuf.c_str();
}

// Once an arc has no node, the rest are written as numbers: 1.3.6.1.9.9 gives
// ".iso.org.dod.internet.9.9". QZmib_read_objid takes this form back.
const char* QZmib_get_objid_name(const ObjectID* oid, int count) {
    const MibTree& t = qzmib::mappedTree();
    t_nameBuf.clear();
    uint32_t at = t.empty() ? kNoNode : 0;
    for (int i = 0; oid && i < count; ++i) {
        at = at == kNoNode ? kNoNode : t.child(at, oid[i]);
        t_nameBuf += '.';
        const char* name = at == kNoNode ? nullptr : t.name(at);
        if (name)
            t_nameBuf += name;
        else
            t_nameBuf += std::to_string(oid[i]);
    }
    return t_nameBuf.c_str();
}

void QZmib_reset() { qzmib::unmapTree(); }
