// The pattern check in front of regcomp. One pass over the text with a stack
// of open groups; nothing recurses, so the depth of the groups costs no stack.
#include "safe_regex.h"

#include <cstring>
#include <vector>

namespace {

const char* const kTooLong = "longer than 1024 characters";
const char* const kRepeatedRepeat = "a repetition operator applies to another one";
const char* const kNested = "a repetition operator applies to a group that holds one";
const char* const kCount = "a repetition count above 255";
const char* const kBackReference = "a back-reference";
const char* const kExpansion = "its repetitions add more than 512 elements";
const char* const kInvalid = "not a valid regular expression";

// Counts above any limit stay there, so no sum or product overflows.
constexpr size_t kHuge = size_t(1) << 40;

size_t capped(size_t v) { return v > kHuge ? kHuge : v; }

// What the next repetition operator would apply to.
struct Item {
    enum Kind { None, Atom, Group, Repeated } kind = None;
    bool holdsRepetition = false;  // a group with a repetition inside
    size_t elements = 0;           // once expanded
};

struct Group {
    bool holdsRepetition = false;
    size_t elements = 0;  // of the items already closed
    Item last;
};

class Checker {
public:
    Checker(const char* text, int cflags) : p_(text), extended_((cflags & REG_EXTENDED) != 0) {}

    const char* run(size_t* at) {
        size_t n = strlen(p_);
        if (n > QZ_REGEX_MAX_LENGTH) return fail(QZ_REGEX_MAX_LENGTH, at, kTooLong);
        groups_.emplace_back();
        for (i_ = 0; i_ < n;) {
            size_t start = i_;
            if (const char* why = step()) return fail(start, at, why);
            if (added_ > QZ_REGEX_MAX_EXPANSION) return fail(start, at, kExpansion);
        }
        // Groups left open are the compiler's to refuse.
        return nullptr;
    }

private:
    static const char* fail(size_t where, size_t* at, const char* why) {
        if (at) *at = where;
        return why;
    }

    Group& top() { return groups_.back(); }
    const Group& top() const { return groups_.back(); }

    void settle() {
        Group& g = top();
        g.elements = capped(g.elements + g.last.elements);
        g.last = Item();
    }

    void atom() {
        settle();
        top().last.kind = Item::Atom;
        top().last.elements = 1;
    }

    void open() {
        settle();
        groups_.emplace_back();
    }

    void close() {
        settle();
        Group inner = top();
        groups_.pop_back();
        settle();
        Item& it = top().last;
        it.kind = Item::Group;
        it.holdsRepetition = inner.holdsRepetition;
        it.elements = capped(inner.elements + 1);
        top().holdsRepetition = top().holdsRepetition || inner.holdsRepetition;
    }

    void alternative() {
        settle();
        // Both sides of the bar share the group; the bar itself is one element.
        top().elements = capped(top().elements + 1);
    }

    // A repetition that copies what it applies to `copies` times.
    const char* repeat(size_t copies) {
        Item& it = top().last;
        if (it.kind == Item::None) {
            atom();
            return nullptr;
        }
        if (it.kind == Item::Repeated) return kRepeatedRepeat;
        if (it.kind == Item::Group && it.holdsRepetition) return kNested;
        if (copies > 1) added_ = capped(added_ + capped((copies - 1) * it.elements));
        it.kind = Item::Repeated;
        it.elements = capped(it.elements * (copies ? copies : 1));
        top().holdsRepetition = true;
        return nullptr;
    }

    // After "{" (or "\{"): the counts up to the closing brace, as a
    // repetition. An interval the compiler would not read stays its to refuse,
    // counted as a plain repetition.
    const char* interval() {
        size_t j = i_, low = 0, high = 0;
        bool comma = false, anyHigh = false;
        while (p_[j] >= '0' && p_[j] <= '9') low = capped(low * 10 + size_t(p_[j++] - '0'));
        if (p_[j] == ',') {
            comma = true;
            ++j;
            while (p_[j] >= '0' && p_[j] <= '9') {
                high = capped(high * 10 + size_t(p_[j++] - '0'));
                anyHigh = true;
            }
        }
        bool closed = extended_ ? p_[j] == '}' : (p_[j] == '\\' && p_[j + 1] == '}');
        if (!closed) return repeat(1);
        i_ = j + (extended_ ? 1 : 2);
        if (low > QZ_REGEX_MAX_COUNT || high > QZ_REGEX_MAX_COUNT) return kCount;
        size_t copies = !comma ? low : (anyHigh ? (high > low ? high : low) : low + 1);
        return repeat(copies);
    }

    // A bracket expression from its "[" on; one element. An unclosed one
    // runs to the end, where the compiler refuses it.
    void bracket() {
        size_t j = i_ + 1;
        if (p_[j] == '^') ++j;
        if (p_[j] == ']') ++j;
        while (p_[j] && p_[j] != ']') {
            if (p_[j] == '[' && (p_[j + 1] == ':' || p_[j + 1] == '=' || p_[j + 1] == '.')) {
                char kind = p_[j + 1];
                const char* end = nullptr;
                for (const char* q = p_ + j + 2; *q && !end; ++q)
                    if (q[0] == kind && q[1] == ']') end = q;
                if (end) {
                    j = size_t(end - p_) + 2;
                    continue;
                }
            }
            ++j;
        }
        i_ = p_[j] ? j + 1 : j;
        atom();
    }

    // Whether a "*" here repeats nothing (basic syntax: the start of the
    // text or of a group or alternative, or just after a leading "^").
    bool leadingStar() const {
        if (top().last.kind == Item::None) return true;
        if (!extended_ && top().last.kind == Item::Atom && i_ >= 1 && p_[i_ - 1] == '^') {
            size_t k = i_ - 1;
            return k == 0 || (k >= 2 && p_[k - 2] == '\\' && (p_[k - 1] == '(' || p_[k - 1] == '|'));
        }
        return false;
    }

    // One of ( ) | { + ? that is an operator in this syntax (plain in the
    // extended one, after a backslash in the basic one), the text already
    // past it.
    const char* op(char c) {
        switch (c) {
        case '(': open(); return nullptr;
        case ')':
            // An unmatched ")" is a character.
            if (groups_.size() > 1) close();
            else atom();
            return nullptr;
        case '|': alternative(); return nullptr;
        case '{': return interval();
        case '+': return repeat(2);
        default: return repeat(1);  // '?'
        }
    }

    static bool isOp(char c) { return c && std::strchr("()|{+?", c) != nullptr; }

    const char* step() {
        char c = p_[i_];
        if (c == '[') {
            bracket();
            return nullptr;
        }
        if (c == '\\') {
            char d = p_[i_ + 1];
            i_ += d ? 2 : 1;
            if (d >= '1' && d <= '9') return kBackReference;
            if (!extended_ && isOp(d)) return op(d);
            atom();
            return nullptr;
        }
        if (c == '*') {
            bool lead = leadingStar();
            ++i_;
            if (lead) {
                atom();
                return nullptr;
            }
            return repeat(1);
        }
        ++i_;
        if (extended_ && isOp(c)) return op(c);
        atom();
        return nullptr;
    }

    const char* p_;
    bool extended_;
    size_t i_ = 0;
    size_t added_ = 0;  // elements the expansion of the repetitions adds
    std::vector<Group> groups_;
};

}  // namespace

const char* qzRegexFault(const char* text, int cflags, size_t* at) {
    if (!text) text = "";
    return Checker(text, cflags).run(at);
}

int qzRegcomp(regex_t* re, const char* text, int cflags, const char** fault) {
    if (const char* why = qzRegexFault(text, cflags)) {
        if (fault) *fault = why;
        return REG_BADPAT;
    }
    int rc = regcomp(re, text ? text : "", cflags);
    // A failed compile keeps nothing that regfree would release.
    if (fault) *fault = rc != 0 ? kInvalid : nullptr;
    return rc;
}
