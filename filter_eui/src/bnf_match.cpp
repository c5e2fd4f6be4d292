// Matching texts against the rules: ordered choice with an explicit stack of
// frames (a text of any nesting depth needs no native stack), the
// left-recursion guard, error markers, optional back-checking, and the node
// pool that parse trees are built from.
#include <cstdio>
#include <cstring>

#include "bnf_internal.h"

namespace bnf {

namespace {

constexpr size_t kNodeBlock = 50;
// The bound on the definitions a check enters: far above what any text of
// the filter language needs (a few per byte), far below what nested
// negations make of a few hundred bytes.
constexpr size_t kEnterBase = 100000;
constexpr size_t kEnterPerByte = 64;

// One definition being matched.
struct Frame {
    Node* node;
    int alternative;
    size_t element;
    size_t pos;           // from node->base, after the last matched element
    int markerCode = 0;   // the marker in force, if any
    int markerSeverity = 0;
    bool markerInForce = false;
    bool started = false;        // the alternative's items are set up
    size_t pendingWhitespace = 0;  // for a definition element whose child runs
};

const char* defName(const Node* n) {
    return n ? state().defines[n->definition].name.c_str() : "root-of-tree";
}

size_t skipWhite(const char* at) {
    size_t n = 0;
    for (;;) {
        char c = at[n];
        if (c == ' ' || c == '\t' || (c == '\n' && state().newlineIsWhite))
            ++n;
        else
            return n;
    }
}

void setItem(Item& item, unsigned char kind, const char* start, size_t ws, size_t len, int value) {
    item.kind = kind;
    item.start = start;
    item.whitespace = ws;
    item.length = len;
    item.value = value;
}

// Records the marker in force when an alternative fails at node->base + pos.
void recordMarker(const Frame& f) {
    if (!f.markerInForce) return;
    par_error_rec& r = state().report;
    const char* at = f.node->base + f.pos;
    if (f.markerSeverity > r.severity || (f.markerSeverity == r.severity && r.position < at)) {
        r.code = f.markerCode;
        r.severity = f.markerSeverity;
        r.definition = f.node->definition;
        r.alternative = f.alternative;
        r.position = at;
    }
}

long backCheck(Node* node, size_t failing, bool wholeNode);

// Matches element e of the node's current alternative at node->base + pos
// without descending (literals, token classes, markers): the length, or -1.
// Definitions are matched by a nested check (used by back-checking only).
long matchFlat(Node* node, size_t e, size_t pos, Frame* f) {
    const Element& el = state().defines[node->definition].alternatives[node->alternative].elements[e];
    const char* start = node->base + pos;
    size_t ws = skipWhite(start);
    const char* at = start + ws;
    Item& item = node->items[e];
    switch (el.kind) {
    case PAR_LITERAL: {
        size_t n = el.literal.size();
        if (std::strncmp(at, el.literal.c_str(), n) != 0) return -1;
        setItem(item, PAR_LITERAL, start, ws, n, 0);
        return static_cast<long>(ws + n);
    }
    case PAR_PREDEF: {
        int n = state().predefs[el.index].recogniser(at);
        if (n < 0) return -1;
        setItem(item, PAR_PREDEF, start, ws, static_cast<size_t>(n), el.index);
        return static_cast<long>(ws + n);
    }
    case PAR_MARKER:
        if (f) {
            f->markerInForce = el.code != 0;
            f->markerCode = el.code;
            f->markerSeverity = el.severity;
        }
        setItem(item, PAR_MARKER, start, ws, 0, 0);
        return static_cast<long>(ws);
    case PAR_DEFINITION: {
        const Node* parent = node->parent;
        if (!node->entry && e == 0 && parent && parent->definition == node->definition &&
            parent->alternative >= node->alternative)
            return -1;
        Node* child = allocNode();
        child->parent = node;
        child->definition = el.index;
        setChild(item, child);
        bool entry = !(e == 0 && el.index == node->definition);
        long r = syntaxCheck(at, child, entry, 0);
        if (r < 0) return -1;
        setItem(item, PAR_DEFINITION, start, ws, static_cast<size_t>(r), child->alternative);
        return static_cast<long>(ws + r);
    }
    default:
        std::fprintf(stderr, "par_match_element: the parse tree is corrupt (element kind %d)\n", el.kind);
        return -1;
    }
}

// Matches the elements from..to (inclusive) of the node's current alternative
// again after a changed earlier element: the position after `to`, or -1.
long rematch(Node* node, size_t from, size_t to, size_t pos) {
    for (size_t e = from; e <= to; ++e) {
        long r = matchFlat(node, e, pos, nullptr);
        if (r < 0) return -1;
        pos += static_cast<size_t>(r);
    }
    return static_cast<long>(pos);
}

long backCheck(Node* node, size_t failing, bool wholeNode) {
    State& s = state();
    if (!s.backtracking) return -1;
    if (s.debug)
        std::fprintf(s.debug, "BackChecking <%s>:%d of <%s>\n", defName(node), node->alternative,
                     defName(node->parent));
    size_t n = node->items.size();
    for (size_t j = failing; j-- > 0;) {
        Item& item = node->items[j];
        if (item.kind != PAR_DEFINITION || !item.child) continue;
        Node* child = item.child;
        long again = backCheck(child, child->items.size(), true);
        if (again < 0) {
            freeSubtree(child);
            continue;
        }
        item.length = static_cast<size_t>(again);
        item.value = child->alternative;
        size_t last = wholeNode ? n - 1 : failing;
        long r = j + 1 <= last ? rematch(node, j + 1, last, itemEnd(node, j)) : static_cast<long>(itemEnd(node, j));
        if (r >= 0) return r;
        break;
    }
    if (!wholeNode) return -1;
    int next = node->alternative + 1;
    if (next >= static_cast<int>(s.defines[node->definition].alternatives.size())) return -1;
    return syntaxCheck(node->base, node, node->entry, next);
}

void debugMatched(const Node* node, size_t len) {
    State& s = state();
    std::string alt;
    par_alternative_text(node->definition, node->alternative, alt);
    std::fprintf(s.debug, "# %s\t::= %s\t::= %.*s\n", defName(node), alt.c_str(), static_cast<int>(len),
                 node->base);
}

}  // namespace

size_t itemEnd(const Node* node, size_t i) {
    const Item& it = node->items[i];
    return static_cast<size_t>(it.start - node->base) + it.whitespace + it.length;
}

Node* allocNode() {
    State& s = state();
    if (!s.freeList) {
        Node* block = new Node[kNodeBlock];
        s.blocks.push_back(block);
        for (size_t i = 0; i < kNodeBlock; ++i) {
            block[i].parent = s.freeList;
            s.freeList = &block[i];
        }
    }
    Node* n = s.freeList;
    s.freeList = n->parent;
    n->parent = nullptr;
    n->alternative = 0;
    n->definition = 0;
    n->entry = true;
    n->base = nullptr;
    n->items.clear();
    return n;
}

void freeSubtree(Node* node) {
    // Most failed alternatives hold no child: nothing to walk, nothing to allocate.
    bool any = false;
    for (const Item& it : node->items) any = any || it.child;
    if (!any) return;
    State& s = state();
    static std::vector<Node*> todo;  // kept: the walk runs on every failed alternative
    todo.clear();
    for (Item& it : node->items)
        if (it.child) {
            todo.push_back(it.child);
            it.child = nullptr;
        }
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        for (Item& it : n->items)
            if (it.child) {
                todo.push_back(it.child);
                it.child = nullptr;
            }
        n->items.clear();
        n->parent = s.freeList;
        s.freeList = n;
    }
}

void setChild(Item& item, Node* child) {
    if (item.child) {
        freeSubtree(item.child);
        Node* old = item.child;
        old->items.clear();
        old->parent = state().freeList;
        state().freeList = old;
    }
    item.child = child;
}

long syntaxCheck(const char* text, Node* top, bool topEntry, int firstAlternative) {
    State& s = state();
    std::vector<Frame> stack;
    long result = 0;
    bool haveResult = false;

    // Starts matching a definition: false with result set when it is decided at once.
    auto enter = [&](Node* node, const char* at, bool entry, int first) -> bool {
        node->base = at;
        node->entry = entry;
        const Definition& d = s.defines[node->definition];
        if (s.enterLimit != 0 && ++s.entered > s.enterLimit) {
            s.aborted = true;
            result = -1;
            return false;
        }
        s.aborted = false;
        if (!d.defined) {
            std::fprintf(stderr, "par_syntax_check: Undefined definition: <%s>\n", d.name.c_str());
            s.aborted = true;
            result = -1;
            return false;
        }
        if (s.debug) std::fprintf(s.debug, "Checking <%s> of <%s>\n", d.name.c_str(), defName(node->parent));
        if (d.alternatives.empty()) {
            node->alternative = 0;
            node->items.assign(1, Item());
            setItem(node->items[0], PAR_LITERAL, at, 0, 0, 0);
            result = 0;
            return false;
        }
        Frame f{node, first, 0, 0};
        stack.push_back(f);
        return true;
    };

    if (!enter(top, text, topEntry, firstAlternative)) return result;

    while (!stack.empty()) {
        Frame& f = stack.back();
        Node* node = f.node;
        const Definition& d = s.defines[node->definition];
        bool failed = false;

        if (haveResult) {
            haveResult = false;
            if (s.aborted) {
                stack.pop_back();
                result = -1;
                haveResult = true;
                continue;
            }
            Item& item = node->items[f.element];
            if (result >= 0) {
                setItem(item, PAR_DEFINITION, node->base + f.pos, f.pendingWhitespace, static_cast<size_t>(result),
                        item.child->alternative);
                f.pos += f.pendingWhitespace + static_cast<size_t>(result);
                ++f.element;
            } else {
                failed = true;
            }
        } else if (!f.started) {
            node->alternative = f.alternative;
            node->items.resize(d.alternatives[f.alternative].elements.size());
            f.element = 0;
            f.pos = 0;
            f.started = true;
        }

        const Alternative& alt = d.alternatives[f.alternative];
        if (!failed) {
            if (f.element == alt.elements.size()) {
                if (s.debug) debugMatched(node, f.pos);
                result = static_cast<long>(f.pos);
                haveResult = true;
                stack.pop_back();
                continue;
            }
            const Element& el = alt.elements[f.element];
            if (el.kind == PAR_DEFINITION) {
                const char* start = node->base + f.pos;
                size_t ws = skipWhite(start);
                const Node* parent = node->parent;
                if (!node->entry && f.element == 0 && parent && parent->definition == node->definition &&
                    parent->alternative >= node->alternative) {
                    failed = true;
                } else {
                    Node* child = allocNode();
                    child->parent = node;
                    child->definition = el.index;
                    Item& item = node->items[f.element];
                    setChild(item, child);
                    item.kind = PAR_DEFINITION;
                    item.start = start;
                    f.pendingWhitespace = ws;
                    bool entry = !(f.element == 0 && el.index == node->definition);
                    if (!enter(child, start + ws, entry, 0)) haveResult = true;
                    continue;
                }
            } else {
                long r = matchFlat(node, f.element, f.pos, &f);
                if (r >= 0) {
                    f.pos += static_cast<size_t>(r);
                    ++f.element;
                    continue;
                }
                failed = true;
            }
        }

        // The element failed: back-check, else the alternative fails.
        if (s.backtracking && f.element > 0) {
            long r = backCheck(node, f.element, false);
            if (s.aborted) {
                stack.pop_back();
                result = -1;
                haveResult = true;
                continue;
            }
            if (r >= 0) {
                f.pos = static_cast<size_t>(r);
                ++f.element;
                continue;
            }
        }
        freeSubtree(node);
        recordMarker(f);
        ++f.alternative;
        f.started = false;
        if (f.alternative >= static_cast<int>(d.alternatives.size())) {
            stack.pop_back();
            result = -1;
            haveResult = true;
        }
    }
    return result;
}

}  // namespace bnf

using namespace bnf;

int par_check_text(const char* text) {
    if (!text || !*text) return 0;
    State& s = state();
    s.rootNode.parent = nullptr;
    freeSubtree(&s.rootNode);
    s.report = par_error_rec{0, 0, 0, -9999, text, text};
    s.checked = text;
    s.checkedLength = std::strlen(text);
    s.bufferPos = 0;
    s.entered = 0;
    s.enterLimit = kEnterBase + kEnterPerByte * s.checkedLength;
    if (s.defines.empty()) return 0;
    int root = s.root < 0 || s.root >= static_cast<int>(s.defines.size()) ? 0 : s.root;
    s.rootNode.definition = root;
    s.bufferPos = syntaxCheck(text, &s.rootNode, true, 0);
    if (s.bufferPos == static_cast<long>(s.checkedLength)) {
        s.report.code = 0;
        return 1;
    }
    return 0;
}

long par_get_buffer_pos() { return state().bufferPos < 0 ? 0 : state().bufferPos; }

int par_recheck() {
    State& s = state();
    if (s.report.code != 0 || s.defines.empty() || !s.checked) return 0;
    bool was = s.backtracking;
    s.backtracking = true;
    s.entered = 0;
    s.enterLimit = kEnterBase + kEnterPerByte * s.checkedLength;
    s.bufferPos = backCheck(&s.rootNode, s.rootNode.items.size(), true);
    s.backtracking = was;
    if (s.bufferPos == static_cast<long>(s.checkedLength)) {
        s.report.code = 0;
        return -1;
    }
    return 0;
}

int par_error_code() { return state().report.code; }

const par_error_rec& par_error_report() { return state().report; }

void par_error_position(int* line, int* column, int* offset) {
    const par_error_rec& r = state().report;
    int l = -1, c = -1, o = -1;
    if (r.code != 0 && r.text) {
        l = 1;
        c = 0;
        const char* p = r.text;
        while (p < r.position && *p) {
            if (*p == '\n') {
                ++l;
                c = 0;
            } else {
                ++c;
            }
            ++p;
        }
        o = static_cast<int>(p - r.text);
    }
    if (line) *line = l;
    if (column) *column = c;
    if (offset) *offset = o;
}

int par_report_error() {
    const par_error_rec& r = state().report;
    if (r.code == 0) return 0;
    app_par_error(r.code, r.severity, r.position, r.definition, r.alternative);
    return -1;
}
