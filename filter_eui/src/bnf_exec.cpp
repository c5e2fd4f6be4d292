// Running the pass functions over the parse tree of the last check: children
// before their parent, siblings left to right, each definition's pass given
// the results its children left, in element order. The walk keeps its own
// stack, so a tree of any depth runs without the native stack.
#include <cstdio>
#include <cstring>
#include <vector>

#include "bnf_internal.h"

namespace bnf {
namespace {

struct ExecFrame {
    Node* node;
    par_pass child{};   // the record handed to the children
    size_t results = 0; // where its children's results start on the results stack
    size_t item = 0;
    bool childRunning = false;
};

void fillRecord(State& s, par_pass* rec, const Node* node) {
    rec->definition = node->definition;
    rec->name = s.defines[node->definition].name.c_str();
    rec->alternative = node->alternative;
    rec->token = nullptr;
    rec->count = 0;
    rec->result.num = 0;
    rec->results = nullptr;
}

// A token class's pass over the item's matched characters.
bool runTokenPass(ExecFrame& f, const Item& item) {
    State& s = state();
    const Predef& p = s.predefs[item.value];
    if (!p.pass) {
        std::fprintf(stderr, "par_execute_parse_tree: No function for <%s>\n", p.name.c_str());
        return false;
    }
    std::string token(item.start + item.whitespace, item.length);
    f.child.token = token.c_str();
    f.child.count = 0;
    f.child.result.num = 0;
    s.inTokenPass = true;
    p.pass(&f.child);
    s.inTokenPass = false;
    f.child.token = nullptr;
    return true;
}

}  // namespace

int execute(Node* top, par_pass* rec) {
    State& s = state();
    // Frames and results live on two stacks kept from run to run: a frame's
    // record is found through its parent's index, as the frames move when
    // the stack grows; the children's results sit above their parent's. A
    // run from inside a pass has stacks of its own.
    static FrameStack<ExecFrame> keptStack;
    static std::vector<par_word> keptResults;
    static bool keptInUse = false;
    FrameStack<ExecFrame> ownStack;
    std::vector<par_word> ownResults;
    bool nested = keptInUse;
    FrameStack<ExecFrame>& stack = nested ? ownStack : keptStack;
    std::vector<par_word>& results = nested ? ownResults : keptResults;
    keptInUse = true;
    stack.clear();
    results.clear();
    auto recordOf = [&](size_t i) { return i == 0 ? rec : &stack[i - 1].child; };
    auto push = [&](Node* node) {
        ExecFrame& f = stack.push();
        // Its parent's record for it, found once the push moved the frames.
        par_pass* own = recordOf(stack.size() - 1);
        fillRecord(s, own, node);
        f.node = node;
        f.results = results.size();
        f.item = 0;
        f.childRunning = false;
        f.child = *own;
        s.executing = node;
    };
    push(top);
    int childResult = -1;
    while (!stack.empty()) {
        ExecFrame& f = stack.back();
        s.executing = f.node;
        bool stop = false;
        if (f.childRunning) {
            f.childRunning = false;
            if (childResult == 0) {
                stop = true;
            } else {
                if (f.child.count) results.push_back(f.child.result);
                f.child.count = 0;
                f.child.result.num = 0;
                ++f.item;
            }
        }
        while (!stop && !f.childRunning && s.continueExecution && f.item < f.node->items.size()) {
            Item& item = f.node->items[f.item];
            switch (item.kind) {
            case PAR_DEFINITION:
                if (item.child) {
                    f.childRunning = true;
                    break;
                }
                ++f.item;
                continue;
            case PAR_PREDEF:
                if (!runTokenPass(f, item)) {
                    stop = true;
                    break;
                }
                if (f.child.count) results.push_back(f.child.result);
                f.child.count = 0;
                f.child.result.num = 0;
                ++f.item;
                continue;
            case PAR_LITERAL:
            case PAR_MARKER:
                ++f.item;
                continue;
            default:
                std::fprintf(stderr, "par_exec:[%s.%zu]Bogus subtrace type...\n",
                             s.defines[f.node->definition].name.c_str(), f.item);
                ++f.item;
                continue;
            }
        }
        if (f.childRunning) {
            push(f.node->items[f.item].child);
            continue;
        }
        int r = 0;
        if (!stop && s.continueExecution) {
            const Definition& d = s.defines[f.node->definition];
            if (d.pass) {
                par_pass* own = recordOf(stack.size() - 1);
                own->count = static_cast<int>(results.size() - f.results);
                own->results = results.data() + f.results;
                d.pass(own);
                own->results = nullptr;
                r = -1;
            } else {
                std::fprintf(stderr, "par_execute_parse_tree: No function for <%s>\n", d.name.c_str());
            }
        }
        results.resize(f.results);
        stack.pop_back();
        childResult = r;
        if (!stack.empty()) stack.back().childRunning = true;
    }
    s.executing = nullptr;
    if (!nested) keptInUse = false;
    return childResult;
}

}  // namespace bnf

using namespace bnf;

int par_execute(par_pass* result) {
    State& s = state();
    s.continueExecution = true;
    s.report.code = 0;
    par_pass own{};
    return execute(&s.rootNode, result ? result : &own);
}

void par_stop_execution() {
    State& s = state();
    s.continueExecution = false;
    s.report.code = -1;
    s.report.alternative = 0;
    if (s.executing) {
        s.report.definition = s.executing->definition;
        if (!s.executing->items.empty()) s.report.position = s.executing->items[0].start;
    }
}

int par_nesting_depth(const char* name) {
    State& s = state();
    int d = par_define_index(name);
    if (d < 0 || !s.executing) return 0;
    const Node* n = s.inTokenPass ? s.executing : s.executing->parent;
    for (int depth = 1; n; ++depth, n = n->parent)
        if (n->definition == d) return depth;
    return 0;
}

char* par_matched_text() {
    State& s = state();
    if (s.inTokenPass || !s.executing) return nullptr;
    std::string out;
    for (const Item& it : s.executing->items) out.append(it.start + it.whitespace, it.length);
    char* copy = new char[out.size() + 1];
    std::memcpy(copy, out.c_str(), out.size() + 1);
    return copy;
}
