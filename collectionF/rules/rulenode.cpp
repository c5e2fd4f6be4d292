// Rule nodes, the address-pattern reader and the parse entry point.
#include <cstdlib>
#include <cstring>
#include <string>

#include "safe_regex.h"
#include "zrcollection.h"
#include "zrrule.h"

// Gives rule nodes deep copies of their strings, values and compiled expressions, reads address
// patterns into range tables, and runs the generated parser over a rule text. A parse hands its
// input over in _string and takes its result from _ruletree, while error codes come back through
// _zrCollectionErrno and the refused pattern through patternFault. All of these are globals, so
// two parses must not overlap.
char* _string = nullptr;
RuleTree* _ruletree = nullptr;

namespace {
std::string patternFault;
}

// The pointer leads into patternFault and is good only until the next parse clears or refills it.
const char* zrRulePatternFault() { return patternFault.c_str(); }

void _zrRuleSetPatternFault(const char* pattern, const char* why) {
    if (!patternFault.empty()) return;  // the first pattern refused is the one to tell
    std::string p = pattern ? pattern : "";
    if (p.size() > 60) p = p.substr(0, 60) + "...";
    patternFault = "pattern \"" + p + "\": " + (why ? why : "not a valid regular expression");
}

RuleNode::RuleNode()
    : nodeId(0), nodeType(0), operatorType(0), operandType(0), compareOp(0), text(nullptr),
      attributeId(0), value(nullptr), fieldValue(), patternText(nullptr), regex(nullptr) {}

RuleNode::RuleNode(const RuleNode& o) : RuleNode() { copyFrom(o); }

RuleNode& RuleNode::operator=(const RuleNode& o) {
    // Without this test a self-assignment would free the very strings it is about to copy.
    if (this != &o) {
        clear();
        copyFrom(o);
    }
    return *this;
}

RuleNode::~RuleNode() { clear(); }

// A String value holds a text, or for an address pattern the 8-byte range
// table (not a text: it is copied by its size, never by strlen).
static char* copyStringValue(const char* s, bool table) {
    if (!s) return nullptr;
    if (!table) return strdup(s);
    char* t = static_cast<char*>(malloc(8));
    if (t) std::memcpy(t, s, 8);
    return t;
}

// Expects a node that is freshly constructed or cleared: nothing old is freed here, and value and
// regex are left alone when the source has none.
void RuleNode::copyFrom(const RuleNode& o) {
    nodeId = o.nodeId;
    nodeType = o.nodeType;
    operatorType = o.operatorType;
    operandType = o.operandType;
    compareOp = o.compareOp;
    attributeId = o.attributeId;
    text = o.text ? strdup(o.text) : nullptr;
    patternText = o.patternText ? strdup(o.patternText) : nullptr;
    // A node with patternText holds the 8-byte table in its string value, where a zero octet would
    // end a strdup early.
    bool table = o.patternText != nullptr;
    // The plain assignment shares the string pointer; the next step replaces it with an own copy,
    // as clear() frees it in both nodes. Lists stay shared and are not freed by clear().
    fieldValue = o.fieldValue;
    if (o.fieldValue.field_type == qzwStringField && !o.fieldValue.is_list)
        fieldValue.un.string_val = copyStringValue(o.fieldValue.un.string_val, table);
    if (o.value) {
        value = static_cast<QZwFieldValue*>(malloc(sizeof(QZwFieldValue)));
        *value = *o.value;
        if (o.value->field_type == qzwStringField && !o.value->is_list)
            value->un.string_val = copyStringValue(o.value->un.string_val, table);
    }
    // A regex_t holds internal pointers, so it is compiled again from the text and not copied
    // bytewise.
    if (o.regex && value && value->field_type == qzwStringField && value->un.string_val) {
        regex = static_cast<regex_t*>(malloc(sizeof(regex_t)));
        // The parse checked this text; the copy passes the same check.
        if (qzRegcomp(regex, value->un.string_val, REG_EXTENDED | REG_NOSUB) != 0) {
            free(regex);
            regex = nullptr;
        }
    }
}

void RuleNode::clear() {
    free(text);
    text = nullptr;
    if (value && value != &fieldValue) {
        if (value->field_type == qzwStringField && !value->is_list) free(value->un.string_val);
        free(value);
    }
    value = nullptr;
    if (fieldValue.field_type == qzwStringField && !fieldValue.is_list) free(fieldValue.un.string_val);
    fieldValue = QZwFieldValue();
    if (regex) {
        regfree(regex);
        free(regex);
        regex = nullptr;
    }
    free(patternText);
    patternText = nullptr;
}

// Fills table with low and high per octet: "10.1-5.*.7" gives 10,10, 1,5, 0,255, 7,7. On failure
// the octets already finished have been written.
int zrReadAddressPattern(const char* text, int* position, unsigned char table[8]) {
    int octet = 0, number = 0;
    bool hasHigh = false, anyBracket = false, inOctet = false;
    // Starting as if after a dot lets the first octet open with '*' or '[' and refuses a leading
    // dot.
    char prev = '.', lastSep = '.';
    int low = 0;
    const char* p = text;
    auto fail = [&](const char* at) {
        int pos = static_cast<int>(at - text) + 1;
        if (position) *position = pos;
        return pos;
    };
    for (; *p; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            number = number * 10 + (c - '0');
            if (number > 255) return fail(p);
            inOctet = true;
        } else if (c == '*') {
            if (prev != '.') return fail(p);
            low = 0;
            number = 255;
            hasHigh = true;
            inOctet = true;
        } else if (c == '-') {
            low = number;
            number = 0;
            hasHigh = true;
            lastSep = '-';
            inOctet = true;
        } else if (c == '[') {
            if (prev != '.') return fail(p);
            anyBracket = true;
            lastSep = '[';
        } else if (c == ']') {
            if (lastSep != '-') return fail(p);
            lastSep = ']';
        } else if (c == '.') {
            if (lastSep == '[' || prev == '.' || !inOctet) return fail(p);
            if (anyBracket && lastSep == '-') return fail(p);
            if (octet >= 3) return fail(p);
            table[2 * octet] = static_cast<unsigned char>(hasHigh ? low : number);
            table[2 * octet + 1] = static_cast<unsigned char>(number);
            ++octet;
            number = low = 0;
            hasHigh = inOctet = false;
            lastSep = '.';
        } else {
            return fail(p);
        }
        prev = c;
    }
    // A text that ends too early is reported one past its last character: "1.2.3" gives 6.
    if (octet != 3 || !inOctet) return fail(p);
    table[6] = static_cast<unsigned char>(hasHigh ? low : number);
    table[7] = static_cast<unsigned char>(number);
    if (position) *position = 0;
    return 0;
}

int zrRuleParse(const char* text, RuleTree& tree) {
    tree.Reset();
    if (!text) return 20;
    // The caller's error code is put back at the end; the parse's own code is only returned.
    int saved = _zrCollectionErrno;
    _zrCollectionErrno = 0;
    patternFault.clear();
    char* copy = strdup(text);
    _string = copy;
    RuleTree* before = _ruletree;
    int rc = zrruleparse();
    zrrulerestart(stdin);
    int code = _zrCollectionErrno;
    // A syntax error overrides any recorded code and leaves tree empty from the Reset above.
    if (rc != 0) {
        code = 20;
    } else if (_ruletree != before || _ruletree) {
        // The result is copied out before the shared tree is emptied for the next parse.
        tree = *_ruletree;
        if (tree.GetStatus() == BBlCol::StatusPoolExhausted() && !code) code = 2;
        _ruletree->Reset();
    }
    // Freed through copy, so it does not matter where the parse left _string.
    free(copy);
    _string = nullptr;
    _zrCollectionErrno = saved;
    return code;
}
