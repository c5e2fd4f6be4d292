// The compiled MIB file: the whole tree of named nodes in one block that a
// tool maps and uses in place.
//
// Layout (host byte order; the file is made on the station that reads it):
//   header   "QZMIB01\n", uint32 node count, uint32 bytes of names
//   nodes    count records of MibNode, in preorder; node 0 is the unnamed
//            root above ccitt, iso and joint-iso-ccitt
//   names    terminated texts
// A parent precedes its children and siblings follow in increasing arc
// order, so every link points forward and the tree cannot loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qzmib {

constexpr uint32_t kNoNode = 0xFFFFFFFFu;
constexpr char kMibMagic[8] = {'Q', 'Z', 'M', 'I', 'B', '0', '1', '\n'};

struct MibNode {
    uint32_t parent;       // kNoNode for the root
    uint32_t arc;
    uint32_t name;         // offset in the names; kNoNode for none
    uint32_t firstChild;   // kNoNode for none
    uint32_t nextSibling;  // kNoNode for none
    uint8_t syntax;        // tag of the variable's value; 0 for none
    uint8_t pad[3];
};

// A checked view of a compiled file's bytes (mapped or in memory).
class MibTree {
public:
    // False (and an empty tree) when data is not a sound compiled file.
    bool attach(const uint8_t* data, size_t size);
    bool empty() const { return count_ == 0; }
    uint32_t count() const { return count_; }
    const MibNode& node(uint32_t i) const { return nodes_[i]; }
    const char* name(uint32_t i) const { return nodes_[i].name == kNoNode ? nullptr : names_ + nodes_[i].name; }
    uint32_t child(uint32_t parent, uint32_t arc) const;
    uint32_t childNamed(uint32_t parent, const char* name, size_t len) const;
    // First node in preorder with that name.
    uint32_t findName(const char* name, size_t len) const;

private:
    const MibNode* nodes_ = nullptr;
    const char* names_ = nullptr;
    uint32_t count_ = 0;
};

// What the compiler hands to the writer: a node in a tree being built.
struct BuildNode {
    uint32_t arc = 0;
    std::string name;
    uint8_t syntax = 0;
    std::vector<size_t> children;  // indexes into the build vector
};

// The file's bytes for the tree rooted at build[0].
std::vector<uint8_t> serializeTree(const std::vector<BuildNode>& build);

// The process's mapped tree (empty when no sound file could be mapped).
const MibTree& mappedTree();
void unmapTree();

}  // namespace qzmib
