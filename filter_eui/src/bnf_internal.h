// The parser library's process-wide tables and parse tree, shared by its
// rule reader, matcher and executor.
#pragma once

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

struct Item {
    unsigned char kind = 0;
    size_t whitespace = 0;  // characters skipped before the element
    const char* start = nullptr;
    size_t length = 0;
    int value = 0;
    Node* child = nullptr;
};

struct Node {
    int definition = 0;
    int alternative = 0;
    Node* parent = nullptr;  // also the free list's link
    const char* base = nullptr;
    bool entry = true;
    std::vector<Item> items;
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
    Node rootNode;
    Node* freeList = nullptr;
    std::vector<Node*> blocks;
    Node* executing = nullptr;
    bool inTokenPass = false;
};

State& state();

Node* allocNode();
void freeSubtree(Node* node);  // every descendant, not the node
void setChild(Item& item, Node* child);

int findDefine(const std::string& name, bool create);
int findPredef(const std::string& name);

// Matches the node's definition at text from the alternative first: the length
// matched or -1.
long syntaxCheck(const char* text, Node* node, bool entry, int firstAlternative);
void renderElement(const Alternative& alt, size_t i, std::string& out);

// Position after item i of node, counted from the node's base.
size_t itemEnd(const Node* node, size_t i);

}  // namespace bnf
