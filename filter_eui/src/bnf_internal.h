// The parser library's process-wide tables and parse tree, shared by its
// rule reader, matcher and executor.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bnf_parser.h"

namespace bnf {

struct Element {
    short kind = 0;
    std::string literal;  // PAR_LITERAL, escapes removed
    int index = 0;        // definition or token-class index
    int code = 0;         // PAR_MARKER
    int severity = 0;
};

struct Alternative {
    std::vector<Element> elements;
};

struct Definition {
    std::string name;
    int index = 0;
    std::vector<Alternative> alternatives;
    short defined = 0;  // -1 once a rule text was given
    par_pass_function pass = nullptr;
};

struct Predef {
    std::string name;
    par_recogniser recogniser = nullptr;
    par_pass_function pass = nullptr;
};

struct Node;

// The fields in this order make a smaller item: a long text's tree holds
// many of them.
struct Item {
    const char* start = nullptr;
    size_t whitespace = 0;  // characters skipped before the element
    size_t length = 0;
    Node* child = nullptr;
    int value = 0;
    unsigned char kind = 0;
};

// A stack whose slots are set up in place by the caller (no temporary copied
// in) and that only grows, for the matcher's and the executor's frames.
template <class T>
class FrameStack {
public:
    bool empty() const { return depth_ == 0; }
    size_t size() const { return depth_; }
    T& back() { return data_[depth_ - 1]; }
    T& operator[](size_t i) { return data_[i]; }
    // The new top slot, as its last user left it.
    T& push() {
        if (depth_ == room_) grow();
        return data_[depth_++];
    }
    void pop_back() { --depth_; }
    void clear() { depth_ = 0; }

private:
    std::vector<T> slots_;
    // The vector's data and size as of its last growth: read on every push
    // and access, where the vector's own would be worked out again.
    T* data_ = nullptr;
    size_t room_ = 0;
    size_t depth_ = 0;

    void grow() {
        slots_.resize(slots_.empty() ? 256 : slots_.size() * 2);
        data_ = slots_.data();
        room_ = slots_.size();
    }
};

// A node's items: a run of slots in the check's item arena.
struct Items {
    Item* data = nullptr;
    size_t count = 0;
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    Item& operator[](size_t i) { return data[i]; }
    const Item& operator[](size_t i) const { return data[i]; }
    Item* begin() { return data; }
    Item* end() { return data + count; }
    const Item* begin() const { return data; }
    const Item* end() const { return data + count; }
};

struct Node {
    int definition = 0;
    int alternative = 0;
    Node* parent = nullptr;
    const char* base = nullptr;
    bool entry = true;
    Items items;
};

// Slots handed out in the order a check makes them and taken back by
// rolling the top back to a mark. A check works depth first, so whatever an
// alternative made after its mark is its own subtree, which its failure
// discards whole: no walk over it, no allocation once the chunks are there.
// The chunks stay for the next check.
template <class T>
class Arena {
public:
    struct Mark {
        size_t chunk = 0, used = 0;
    };
    Mark mark() const { return {chunk_, used_}; }
    void release(Mark m) {
        chunk_ = m.chunk;
        used_ = m.used;
        if (chunk_ < chunks_.size()) {
            slots_ = chunks_[chunk_].slots.get();
            size_ = chunks_[chunk_].size;
        } else {
            slots_ = nullptr;
            size_ = 0;
        }
    }
    void clear() { release(Mark{}); }
    // n slots in a row, each value-initialised.
    T* take(size_t n) {
        T* p = reserve(n);
        for (size_t i = 0; i < n; ++i) p[i] = T();
        return p;
    }
    // n slots in a row as the last user left them.
    T* takeUnset(size_t n) { return reserve(n); }
    // n slots in a row, all bytes zero: for a type whose empty value is that.
    T* takeZeroed(size_t n) {
        T* p = reserve(n);
        std::memset(static_cast<void*>(p), 0, n * sizeof(T));
        return p;
    }

private:
    static constexpr size_t kChunk = 8192;
    struct Chunk {
        std::unique_ptr<T[]> slots;
        size_t size;
    };
    std::vector<Chunk> chunks_;
    size_t chunk_ = 0, used_ = 0;
    T* slots_ = nullptr;  // the current chunk's
    size_t size_ = 0;

    T* reserve(size_t n) {
        if (used_ + n > size_) nextChunk(n);
        T* p = slots_ + used_;
        used_ += n;
        return p;
    }

    void nextChunk(size_t n) {
        if (chunk_ < chunks_.size()) ++chunk_;
        used_ = 0;
        // A chunk past the top is unused, so one too small is replaced.
        if (chunk_ < chunks_.size() && chunks_[chunk_].size < n) chunks_.erase(chunks_.begin() + chunk_);
        if (chunk_ >= chunks_.size() || chunks_[chunk_].size < n) {
            size_t size = n > kChunk ? n : kChunk;
            chunks_.insert(chunks_.begin() + chunk_, Chunk{std::unique_ptr<T[]>(new T[size]), size});
        }
        slots_ = chunks_[chunk_].slots.get();
        size_ = chunks_[chunk_].size;
    }
};

// What entering a definition costs when every alternative fails at its
// first element: known when each alternative starts with a literal or with
// a definition of the same kind (no marker, token class or loop in front).
// A text that starts with none of the literals then fails it with no
// marker recorded, after `entries` definitions entered.
struct EntryGuard {
    enum { Unknown, Working, Usable, Unusable } status = Unknown;
    size_t entries = 0;
    std::vector<const Element*> literals;
    bool first[256] = {};  // first bytes of the literals
};

struct State {
    std::vector<Definition> defines;
    std::vector<Predef> predefs;
    int root = 0;
    bool newlineIsWhite = true;
    bool backtracking = true;
    bool continueExecution = false;
    bool aborted = false;
    // Definitions entered by the check in progress and the most it may
    // enter: an ordered choice without memory retries the same text once per
    // enclosing alternative, so nested negations and groups cost in the
    // power of their depth; past the bound the check fails, as for a text
    // that does not match.
    size_t entered = 0;
    size_t enterLimit = 0;
    FILE* debug = nullptr;
    long bufferPos = 0;
    const char* checked = nullptr;  // the text of the last check
    size_t checkedLength = 0;
    par_error_rec report{0, 0, 0, -9999, nullptr, nullptr};
    std::vector<EntryGuard> guards;  // by definition; empty after a rule changes
    Node rootNode;
    Arena<Node> nodes;
    Arena<Item> itemSlots;
    Node* executing = nullptr;
    bool inTokenPass = false;
};

// One per process: every caller shares it, and the matcher's inner loop
// reaches it without a call.
inline State& state() {
    static State s;
    return s;
}

// Inline: the library is shared, so a call to an exported function could
// not be inlined into the matcher's loop, which makes a node per definition.
inline __attribute__((always_inline)) Node* allocNode(State& s, Node* parent, int definition) {
    Node* n = s.nodes.takeUnset(1);
    n->definition = definition;
    n->alternative = 0;
    n->parent = parent;
    n->base = nullptr;
    n->entry = true;
    n->items = Items();
    return n;
}

// Gives the node its items for an alternative of n elements, each to be
// written by its element as it matches (nothing reads the item of an
// element not matched, so they are left as they are).
inline __attribute__((always_inline)) void setItems(State& s, Node* node, size_t n) {
    node->items.data = n ? s.itemSlots.takeUnset(n) : nullptr;
    node->items.count = n;
}
// Discards every node and item of the last tree.
void clearTree();

int findDefine(const std::string& name, bool create);
int findPredef(const std::string& name);

// Matches the node's definition at text from the alternative first: the length
// matched or -1.
long syntaxCheck(const char* text, Node* node, bool entry, int firstAlternative);
void renderElement(const Alternative& alt, size_t i, std::string& out);

// Position after item i of node, counted from the node's base.
size_t itemEnd(const Node* node, size_t i);

}  // namespace bnf
