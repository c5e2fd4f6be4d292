/*
 * Writes a built tree as one block of bytes, and checks and searches such a block in place.
 * serializeTree lays the nodes out in the order that attach insists on, so a change to one needs
 * the matching change in the other. The lookups follow links without range checks and count on a
 * successful attach before them. mappedTree keeps one mapping for the process, set up under a
 * mutex and dropped by unmapTree.
 */
#include "mib_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "qzmib.h"

namespace qzmib {

namespace {
constexpr size_t kHeader = sizeof kMibMagic + 8;
}

bool MibTree::attach(const uint8_t* data, size_t size) {
    // Cleared first, so a refused block leaves an empty tree and not the one attached before.
    nodes_ = nullptr;
    names_ = nullptr;
    count_ = 0;
    if (size < kHeader || memcmp(data, kMibMagic, sizeof kMibMagic) != 0) return false;
    uint32_t count, nameBytes;
    memcpy(&count, data + 8, 4);
    memcpy(&nameBytes, data + 12, 4);
    // Dividing the room left, instead of multiplying count, keeps a huge count from overflowing.
    // With 4 nodes of 24 bytes and 26 bytes of names the file must have 16 + 96 + 26 = 138 bytes,
    // neither more nor less.
    if (count == 0 || count > (size - kHeader) / sizeof(MibNode)) return false;
    size_t nodeBytes = static_cast<size_t>(count) * sizeof(MibNode);
    if (size - kHeader - nodeBytes != nameBytes) return false;
    if (reinterpret_cast<uintptr_t>(data + kHeader) % alignof(MibNode) != 0) return false;
    const MibNode* nodes = reinterpret_cast<const MibNode*>(data + kHeader);
    const char* names = reinterpret_cast<const char*>(data + kHeader + nodeBytes);
    // A terminator at the very end closes whichever name starts last, so an offset below nameBytes
    // gives a terminated text.
    if (nameBytes && names[nameBytes - 1] != '\0') return false;
    if (nodes[0].parent != kNoNode) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const MibNode& n = nodes[i];
        // The root is left out of this test because its parent is kNoNode. Further down, strictly
        // rising arcs rule out linked siblings with the same arc and let child stop early.
        if (i > 0 && (n.parent >= i)) return false;
        if (n.name != kNoNode && n.name >= nameBytes) return false;
        if (n.firstChild != kNoNode && (n.firstChild <= i || n.firstChild >= count ||
                                        nodes[n.firstChild].parent != i))
            return false;
        if (n.nextSibling != kNoNode &&
            (n.nextSibling <= i || n.nextSibling >= count || nodes[n.nextSibling].parent != n.parent ||
             nodes[n.nextSibling].arc <= n.arc))
            return false;
    }
    nodes_ = nodes;
    names_ = names;
    count_ = count;
    return true;
}

uint32_t MibTree::child(uint32_t parent, uint32_t arc) const {
    for (uint32_t c = nodes_[parent].firstChild; c != kNoNode; c = nodes_[c].nextSibling) {
        if (nodes_[c].arc == arc) return c;
        // With arcs 1, 3 and 6, a search for 4 ends at 6.
        if (nodes_[c].arc > arc) break;
    }
    return kNoNode;
}

uint32_t MibTree::childNamed(uint32_t parent, const char* name, size_t len) const {
    for (uint32_t c = nodes_[parent].firstChild; c != kNoNode; c = nodes_[c].nextSibling) {
        const char* n = this->name(c);
        // The text at name need not end at len. For "sys" with len 3, a node "sysDescr" passes
        // strncmp but fails on n[3], which is 'D'.
        if (n && strncmp(n, name, len) == 0 && n[len] == '\0') return c;
    }
    return kNoNode;
}

uint32_t MibTree::findName(const char* name, size_t len) const {
    for (uint32_t i = 1; i < count_; ++i) {
        const char* n = this->name(i);
        if (n && n[0] == name[0] && strncmp(n, name, len) == 0 && n[len] == '\0') return i;
    }
    return kNoNode;
}

std::vector<uint8_t> serializeTree(const std::vector<BuildNode>& build) {
    std::vector<MibNode> nodes;
    std::string names;
    // Preorder with an explicit stack: (build index, parent's file index).
    struct Item {
        size_t b;
        uint32_t parent;
    };
    std::vector<Item> stack{{0, kNoNode}};
    std::vector<uint32_t> lastChild;  // per file index: its last child placed so far
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        const BuildNode& bn = build[it.b];
        uint32_t me = static_cast<uint32_t>(nodes.size());
        // Value-initialised, so the padding goes into the file as zeros.
        MibNode n{};
        n.parent = it.parent;
        n.arc = bn.arc;
        n.name = kNoNode;
        if (!bn.name.empty()) {
            n.name = static_cast<uint32_t>(names.size());
            names += bn.name;
            names += '\0';
        }
        n.firstChild = kNoNode;
        n.nextSibling = kNoNode;
        n.syntax = bn.syntax;
        nodes.push_back(n);
        lastChild.push_back(kNoNode);
        if (it.parent != kNoNode) {
            // The first child placed is linked from the parent, a later one from the sibling
            // before it.
            if (lastChild[it.parent] == kNoNode)
                nodes[it.parent].firstChild = me;
            else
                nodes[lastChild[it.parent]].nextSibling = me;
            lastChild[it.parent] = me;
        }
        std::vector<size_t> kids = bn.children;
        std::sort(kids.begin(), kids.end(), [&](size_t a, size_t b) { return build[a].arc < build[b].arc; });
        // Pushed in reverse, so that the smallest arc is popped first: 1, 3, 6 go on as 6, 3, 1,
        // and the whole subtree of 1 is written before 3.
        for (auto k = kids.rbegin(); k != kids.rend(); ++k) stack.push_back({*k, me});
    }
    std::vector<uint8_t> out(kHeader + nodes.size() * sizeof(MibNode) + names.size());
    memcpy(out.data(), kMibMagic, sizeof kMibMagic);
    uint32_t count = static_cast<uint32_t>(nodes.size()), nameBytes = static_cast<uint32_t>(names.size());
    memcpy(out.data() + 8, &count, 4);
    memcpy(out.data() + 12, &nameBytes, 4);
    memcpy(out.data() + kHeader, nodes.data(), nodes.size() * sizeof(MibNode));
    memcpy(out.data() + kHeader + nodes.size() * sizeof(MibNode), names.data(), names.size());
    return out;
}

namespace {

std::mutex g_mutex;
bool g_tried = false;
void* g_map = nullptr;
size_t g_mapSize = 0;
MibTree g_tree;

}  // namespace

const MibTree& mappedTree() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_tried) return g_tree;
    // Set before the attempt: a missing or refused file is not tried again until unmapTree clears
    // the flag.
    g_tried = true;
    const char* path = getenv("QZMIB_FILE");
    if (!path || !*path) path = QZMIB_COMPILED_FILE;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return g_tree;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        void* m = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED) {
            if (g_tree.attach(static_cast<const uint8_t*>(m), static_cast<size_t>(st.st_size))) {
                g_map = m;
                g_mapSize = static_cast<size_t>(st.st_size);
            } else {
                munmap(m, static_cast<size_t>(st.st_size));
            }
        }
    }
    // The mapping outlives the descriptor.
    close(fd);
    return g_tree;
}

// Nodes and names taken from the tree point into the mapping, so none may be in use when this is
// called. The next mappedTree looks at QZMIB_FILE again.
void unmapTree() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_map) munmap(g_map, g_mapSize);
    g_map = nullptr;
    g_mapSize = 0;
    g_tree = MibTree();
    g_tried = false;
}

}  // namespace qzmib
