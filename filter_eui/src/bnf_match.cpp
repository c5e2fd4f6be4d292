// Matching texts against the rules: ordered choice with an explicit stack of
// frames (a text of any nesting depth needs no native stack), the
// left-recursion guard, error markers, optional back-checking, and the
// arenas that parse trees are built in.
#include <cstdio>
#include <cstring>

#include "bnf_internal.h"

namespace bnf {

namespace {

// The bound on the definitions a check enters: far above what any text of
// the filter language needs (a few per byte), far below what nested
// negations make of a few hundred bytes.
constexpr size_t kEnterBase = 100000;
constexpr size_t kEnterPerByte = 64;

// One definition being matched.
struct Frame {
    Node* node = nullptr;
    const Definition* def = nullptr;
    const Alternative* alt = nullptr;  // the current alternative, once started
    int alternative = 0;
    int alternatives = 0;  // the definition's count of them
    size_t element = 0;
    size_t pos = 0;         // from node->base, after the last matched element
    int markerCode = 0;   // the marker in force, if any
    int markerSeverity = 0;
    bool markerInForce = false;
    bool started = false;        // the alternative's items are set up
    size_t pendingWhitespace = 0;  // for a definition element whose child runs
    // The arenas' tops before the alternative's items: its failure rolls
    // back to them.
    Arena<Node>::Mark nodeMark;
    Arena<Item>::Mark itemMark;
};

const char* defName(const Node* n) {
    return n ? state().defines[n->definition].name.c_str() : "root-of-tree";
}

// True when the text at `at` starts with the n characters of lit, which hold
// no NUL: the compare stops at the text's end.
inline bool startsWith(const char* at, const char* lit, size_t n) {
    for (size_t k = 0; k < n; ++k)
        if (at[k] != lit[k]) return false;
    return true;
}

// True when the text at `at` starts with the literal el.
inline bool literalAt(const char* at, const Element& el) {
    size_t n = el.literal.size();
    if (n == 0) return true;
    const char* lit = el.literal.data();
    return *at == *lit && startsWith(at + 1, lit + 1, n - 1);
}

inline size_t skipWhite(const char* at, bool newlineIsWhite) {
    if (static_cast<unsigned char>(*at) > ' ') return 0;  // most elements start at once
    size_t n = 0;
    for (;;) {
        char c = at[n];
        if (c == ' ' || c == '\t' || (c == '\n' && newlineIsWhite))
            ++n;
        else
            return n;
    }
}

// Drops the node's children, keeping its own items.
void dropChildren(Node* node) {
    for (Item& it : node->items) it.child = nullptr;
}

void setItem(Item& item, unsigned char kind, const char* start, size_t ws, size_t len, int value) {
    item.kind = kind;
    item.start = start;
    item.whitespace = ws;
    item.length = len;
    item.value = value;
}

// A literal's, token class's or marker's item: one with no child.
void setFlatItem(Item& item, unsigned char kind, const char* start, size_t ws, size_t len, int value) {
    setItem(item, kind, start, ws, len, value);
    item.child = nullptr;
}

// Records the marker in force when an alternative fails at node->base + pos.
void recordMarker(State& s, const Frame& f) {
    if (!f.markerInForce) return;
    par_error_rec& r = s.report;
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
    State& s = state();
    const Element& el = s.defines[node->definition].alternatives[node->alternative].elements[e];
    const char* start = node->base + pos;
    size_t ws = skipWhite(start, s.newlineIsWhite);
    const char* at = start + ws;
    Item& item = node->items[e];
    switch (el.kind) {
    case PAR_LITERAL: {
        size_t n = el.literal.size();
        if (std::strncmp(at, el.literal.c_str(), n) != 0) return -1;
        setFlatItem(item, PAR_LITERAL, start, ws, n, 0);
        return static_cast<long>(ws + n);
    }
    case PAR_PREDEF: {
        int n = s.predefs[el.index].recogniser(at);
        if (n < 0) return -1;
        setFlatItem(item, PAR_PREDEF, start, ws, static_cast<size_t>(n), el.index);
        return static_cast<long>(ws + n);
    }
    case PAR_MARKER:
        if (f) {
            f->markerInForce = el.code != 0;
            f->markerCode = el.code;
            f->markerSeverity = el.severity;
        }
        setFlatItem(item, PAR_MARKER, start, ws, 0, 0);
        return static_cast<long>(ws);
    case PAR_DEFINITION: {
        const Node* parent = node->parent;
        if (!node->entry && e == 0 && parent && parent->definition == node->definition &&
            parent->alternative >= node->alternative)
            return -1;
        Node* child = allocNode(s, node, el.index);
        item.child = child;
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
            dropChildren(child);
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

const EntryGuard& guardOf(State& s, int d) {
    if (s.guards.size() != s.defines.size()) s.guards.assign(s.defines.size(), EntryGuard());
    EntryGuard& g = s.guards[d];
    if (g.status == EntryGuard::Usable || g.status == EntryGuard::Unusable) return g;
    if (g.status == EntryGuard::Working) {  // a loop through first elements
        g.status = EntryGuard::Unusable;
        return g;
    }
    g.status = EntryGuard::Working;
    const Definition& def = s.defines[d];
    bool usable = def.defined && !def.alternatives.empty();
    size_t entries = 1;
    std::vector<const Element*> literals;
    for (const Alternative& alt : def.alternatives) {
        if (!usable) break;
        if (alt.elements.empty()) {
            usable = false;
            break;
        }
        const Element& el = alt.elements[0];
        if (el.kind == PAR_LITERAL && !el.literal.empty()) {
            literals.push_back(&el);
        } else if (el.kind == PAR_DEFINITION && el.index != d) {
            // Not kept as a reference: the table may be resized below.
            EntryGuard inner = guardOf(s, el.index);
            if (s.guards[d].status != EntryGuard::Working || inner.status != EntryGuard::Usable) {
                usable = false;
                break;
            }
            entries += inner.entries;
            literals.insert(literals.end(), inner.literals.begin(), inner.literals.end());
        } else {
            usable = false;
        }
    }
    EntryGuard& done = s.guards[d];
    if (done.status != EntryGuard::Working) usable = false;  // part of a loop
    done.status = usable ? EntryGuard::Usable : EntryGuard::Unusable;
    if (usable) {
        done.entries = entries;
        done.literals = std::move(literals);
        for (const Element* l : done.literals) done.first[static_cast<unsigned char>(l->literal[0])] = true;
    }
    return done;
}

// Works out every definition's guard after the rules changed.
void prepareGuards(State& s) {
    if (s.guards.size() == s.defines.size()) return;
    for (size_t d = 0; d < s.defines.size(); ++d) guardOf(s, static_cast<int>(d));
}

// True when entering definition d at `at` is known to fail with nothing
// recorded; its entries are then counted as if it had run.
inline bool failsAtOnce(State& s, int d, const char* at) {
    const EntryGuard& g = s.guards[d];
    if (g.status != EntryGuard::Usable || s.debug) return false;  // the trace shows every entry
    if (g.first[static_cast<unsigned char>(*at)])
        for (const Element* l : g.literals)
            if (literalAt(at, *l)) return false;
    s.entered += g.entries;
    s.aborted = s.enterLimit != 0 && s.entered > s.enterLimit;
    return true;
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

void clearTree() {
    State& s = state();
    s.nodes.clear();
    s.itemSlots.clear();
    s.rootNode.items = Items();
}

long syntaxCheck(const char* text, Node* top, bool topEntry, int firstAlternative) {
    State& s = state();
    // The frames of a long text run deep (each term nests the rest of the
    // text): one stack is kept from check to check, so its pages are not
    // asked for again each time. A back-check inside a check uses its own.
    static FrameStack<Frame> keptStack;
    static bool keptInUse = false;
    FrameStack<Frame> ownStack;
    bool nested = keptInUse;
    FrameStack<Frame>& stack = nested ? ownStack : keptStack;
    stack.clear();
    keptInUse = true;
    struct Release {
        bool nested;
        ~Release() {
            if (!nested) keptInUse = false;
        }
    } release{nested};
    prepareGuards(s);
    const bool newlineIsWhite = s.newlineIsWhite;
    long result = 0;
    bool haveResult = false;

    // Starts matching a definition: false with result set when it is decided at once.
    auto enter = [&](Node* node, const char* at, bool entry, int first) __attribute__((always_inline)) -> bool {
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
            setItems(s, node, 1);
            setFlatItem(node->items[0], PAR_LITERAL, at, 0, 0, 0);
            result = 0;
            return false;
        }
        Frame& f = stack.push();
        f.node = node;
        f.def = &d;
        f.alt = nullptr;
        f.alternative = first;
        f.alternatives = static_cast<int>(d.alternatives.size());
        f.element = 0;
        f.pos = 0;
        f.markerCode = 0;
        f.markerSeverity = 0;
        f.markerInForce = false;
        f.started = false;
        f.pendingWhitespace = 0;
        return true;
    };

    if (!enter(top, text, topEntry, firstAlternative)) return result;

    while (!stack.empty()) {
        Frame& f = stack.back();
        Node* node = f.node;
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
            // An alternative whose first element cannot match here fails as
            // it would once started, without its items being set up.
            const Alternative& next = f.def->alternatives[f.alternative];
            if (!next.elements.empty() && !s.debug) {
                const Element& first = next.elements[0];
                const char* at = node->base + skipWhite(node->base, newlineIsWhite);
                bool fails = false;
                if (first.kind == PAR_LITERAL) {
                    fails = !literalAt(at, first);
                } else if (first.kind == PAR_DEFINITION) {
                    const Node* parent = node->parent;
                    fails = (!node->entry && parent && parent->definition == node->definition &&
                             parent->alternative >= f.alternative) ||
                            failsAtOnce(s, first.index, at);
                }
                if (fails) {
                    if (s.aborted) {
                        stack.pop_back();
                        result = -1;
                        haveResult = true;
                        continue;
                    }
                    f.pos = 0;
                    recordMarker(s, f);
                    if (++f.alternative >= f.alternatives) {
                        stack.pop_back();
                        result = -1;
                        haveResult = true;
                    }
                    continue;
                }
            }
            node->alternative = f.alternative;
            f.alt = &next;
            f.nodeMark = s.nodes.mark();
            f.itemMark = s.itemSlots.mark();
            setItems(s, node, f.alt->elements.size());
            f.element = 0;
            f.pos = 0;
            f.started = true;
        }

        if (!failed) {
            // The alternative's elements in a row, until one fails, a
            // definition is to be entered, or the alternative is done.
            const Element* elements = f.alt->elements.data();
            const size_t count = f.alt->elements.size();
            Node* descend = nullptr;
            const char* descendAt = nullptr;
            // Held in locals through the run: the items written below could
            // otherwise be the frame's fields, for all the compiler knows.
            const char* const base = node->base;
            Item* const items = node->items.data;
            size_t pos = f.pos, e = f.element;
            while (e < count) {
                const Element& el = elements[e];
                const char* start = base + pos;
                size_t ws = skipWhite(start, newlineIsWhite);
                const char* at = start + ws;
                Item& item = items[e];
                if (el.kind == PAR_LITERAL) {
                    size_t n = el.literal.size();
                    if (!literalAt(at, el)) {
                        failed = true;
                        break;
                    }
                    setFlatItem(item, PAR_LITERAL, start, ws, n, 0);
                    pos += ws + n;
                } else if (el.kind == PAR_PREDEF) {
                    int n = s.predefs[el.index].recogniser(at);
                    if (n < 0) {
                        failed = true;
                        break;
                    }
                    setFlatItem(item, PAR_PREDEF, start, ws, static_cast<size_t>(n), el.index);
                    pos += ws + static_cast<size_t>(n);
                } else if (el.kind == PAR_MARKER) {
                    f.markerInForce = el.code != 0;
                    f.markerCode = el.code;
                    f.markerSeverity = el.severity;
                    setFlatItem(item, PAR_MARKER, start, ws, 0, 0);
                    pos += ws;
                } else if (el.kind == PAR_DEFINITION) {
                    const Node* parent = node->parent;
                    if (!node->entry && e == 0 && parent && parent->definition == node->definition &&
                        parent->alternative >= node->alternative) {
                        failed = true;
                        break;
                    }
                    item.kind = PAR_DEFINITION;
                    item.start = start;
                    item.child = nullptr;
                    if (failsAtOnce(s, el.index, at)) {
                        failed = true;
                        break;
                    }
                    Node* child = allocNode(s, node, el.index);
                    item.child = child;
                    f.pendingWhitespace = ws;
                    descend = child;
                    descendAt = at;
                    break;
                } else {
                    f.pos = pos;
                    f.element = e;
                    if (matchFlat(node, e, pos, &f) < 0) failed = true;  // reports the kind
                    break;
                }
                ++e;
            }
            f.pos = pos;
            f.element = e;
            if (descend) {
                bool entry = !(f.element == 0 && descend->definition == node->definition);
                // f is not to be used past this: the push may move the frames.
                if (!enter(descend, descendAt, entry, 0)) haveResult = true;
                continue;
            }
            if (failed && s.aborted) {  // the bound was passed in a definition skipped
                stack.pop_back();
                result = -1;
                haveResult = true;
                continue;
            }
            if (!failed) {
                if (s.debug) debugMatched(node, f.pos);
                result = static_cast<long>(f.pos);
                haveResult = true;
                stack.pop_back();
                continue;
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
        // Everything the alternative made is its own subtree, made after its marks.
        s.nodes.release(f.nodeMark);
        s.itemSlots.release(f.itemMark);
        node->items = Items();
        recordMarker(s, f);
        ++f.alternative;
        f.started = false;
        if (f.alternative >= f.alternatives) {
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
    clearTree();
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
