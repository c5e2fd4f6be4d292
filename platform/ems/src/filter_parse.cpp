// QZeDefineFilter and QZeFreeFilter: the filter text of README.md into the
// CMIS interface's filter records and back to free memory.
//
// The parser descends once through the text; every record it makes is
// linked into the tree before it is filled, so a refusal at any point frees
// what was made by freeing the tree. Nesting, members and substrings are
// bounded by what the records hold and by QZE_FILTER_MAX_DEPTH, so neither
// the parse nor the free recurses without bound.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzems.h"

namespace {

// Sizes the array on the stack in which arcs() gathers an identifier before it allocates.
constexpr int kMaxArcs = 128;

// Ends the parse from any depth. why is a string literal, so it outlives the parser, and it is
// worded to follow "expected " in the caller's error text.
struct Refusal {
    int code;
    size_t at;
    const char* why;
};

// Frees the arcs but not the record, which may be embedded in an attribute or allocated by itself.
// A local form owns nothing.
void freeId(QZcAttributeId* id) {
    if (id && id->t == QZC_GLOBAL_FORM) std::free(id->u.globalForm.id);
}

// Knows just the two value kinds for which the parser allocates, strings and object identifiers. A
// new kind that allocates has to be added here, or its memory leaks.
void freeValue(QZcValue* v) {
    if (!v || v->t != QZC_VAL_OS) return;
    if (v->u.os.t == QZC_OS_STRING) std::free(v->u.os.u.string.value);
    if (v->u.os.t == QZC_OS_OBJECT) std::free(v->u.os.u.object.id);
}

void freeAttribute(QZcAttribute* a) {
    if (!a) return;
    freeId(&a->attributeId);
    freeValue(&a->attributeValue);
    std::free(a);
}

// The kind decides which pointer of the union is read, so the parser must keep item->t and the
// pointer in step wherever a refusal can occur.
void freeItem(QZcFilterItem* item) {
    switch (item->t) {
        case QZC_FI_SUBSTRINGS:
            if (QZcSubstrings* s = item->u.substrings) {
                // Entries are counted before they are filled, so the last one may still have a
                // null type or string. The free calls below all accept that.
                for (int32_t i = 0; i < s->n && i < QZC_SUBSTRINGS_MAX; i++) {
                    freeId(s->v[i].type);
                    std::free(s->v[i].type);
                    freeValue(s->v[i].string);
                    std::free(s->v[i].string);
                }
                std::free(s);
            }
            break;
        case QZC_FI_PRESENT:
            freeId(item->u.present);
            std::free(item->u.present);
            break;
        default:
            freeAttribute(item->u.attribute);
    }
}

// Takes half-built trees as well: a member already counted but not yet made is null and is passed
// over.
void freeFilter(QZcFilter* f) {
    if (!f) return;
    switch (f->t) {
        case QZC_FILTER_ITEM:
            freeItem(&f->u.item);
            break;
        case QZC_FILTER_AND:
        case QZC_FILTER_OR:
            for (int32_t i = 0; i < f->u.andor.n && i < QZC_FILTER_ANDOR_MAX; i++) freeFilter(f->u.andor.v[i]);
            break;
        case QZC_FILTER_NOT:
            freeFilter(f->u.Not);
            break;
        default:
            break;
    }
    std::free(f);
}

template <class T>
T* zeroed() {
    // Zeroed memory makes every pointer in a new record null, so freeing it before it is filled
    // does no harm. Release is by std::free, without destructors.
    void* p = std::calloc(1, sizeof(T));
    if (!p) throw Refusal{QZE_NO_MEMORY, 0, "memory"};
    return static_cast<T*>(p);
}

class Parser {
public:
    // Keeps the pointer and copies nothing, so text must stay valid until parse returns.
    explicit Parser(const char* text) : s_(text), n_(std::strlen(text)) {}

    // The whole text as one filter into *out (linked before it is filled).
    void parse(QZcFilter** out) {
        filter(out, 0);
        skipSpace();
        // In "(1=1)x" the filter ends at offset 5, and the x there is refused.
        if (p_ != n_) refuse("the end of the text after the filter");
    }

private:
    // Reports the current position, so a caller that wants to point elsewhere moves p_ first.
    // Memory that is not yet linked into the tree must be freed before the call.
    [[noreturn]] void refuse(const char* why, int code = QZE_SYNTAX) { throw Refusal{code, p_, why}; }

    void skipSpace() {
        while (p_ < n_ && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) p_++;
    }
    // Skips blanks but leaves c unread; at the end of the text it is false for any c.
    bool peek(char c) {
        skipSpace();
        return p_ < n_ && s_[p_] == c;
    }
    bool take(const char* word) {
        skipSpace();
        size_t k = std::strlen(word);
        // p_ does not pass n_, so the subtraction cannot wrap, and comparing lengths first keeps
        // memcmp inside the text. No word boundary is needed: "nullx" matches "null", and the x is
        // refused afterwards.
        if (n_ - p_ < k || std::memcmp(s_ + p_, word, k) != 0) return false;
        p_ += k;
        return true;
    }
    void expect(char c, const char* why) {
        if (!peek(c)) refuse(why);
        p_++;
    }

    void filter(QZcFilter** out, int depth) {
        // Checked before anything is allocated. The outermost filter has depth 0, so the
        // thirteenth level is refused.
        if (depth >= QZE_FILTER_MAX_DEPTH) refuse("no deeper nesting", QZE_TOO_MANY);
        expect('(', "\"(\" opening a filter");
        QZcFilter* f = *out = zeroed<QZcFilter>();
        if (peek('&') || peek('|')) {
            f->t = s_[p_] == '&' ? QZC_FILTER_AND : QZC_FILTER_OR;
            p_++;
            // An unclosed list still ends: at the end of the text peek is false, and the filter
            // call then refuses for want of a "(". The text "(&)" gives an and without members.
            while (!peek(')')) {
                if (f->u.andor.n >= QZC_FILTER_ANDOR_MAX) refuse("at most 16 members", QZE_TOO_MANY);
                // n is raised before the member is parsed, so that freeFilter reaches a member
                // whose parsing was refused halfway.
                filter(&f->u.andor.v[f->u.andor.n++], depth + 1);
            }
        } else if (peek('!')) {
            p_++;
            f->t = QZC_FILTER_NOT;
            filter(&f->u.Not, depth + 1);
        } else {
            f->t = QZC_FILTER_ITEM;
            item(&f->u.item);
        }
        expect(')', "\")\" closing the filter");
    }

    void item(QZcFilterItem* item) {
        // Until its kind is known the item is an equality whose attribute
        // holds the identifier; the tree owns it all the while.
        item->t = QZC_FI_EQUALITY;
        QZcAttribute* a = item->u.attribute = zeroed<QZcAttribute>();
        // Set before the identifier is read: a local form owns no arcs, so a refusal while reading
        // leaves nothing to free in it.
        a->attributeId.t = QZC_LOCAL_FORM;
        attributeId(&a->attributeId);
        if (take(">=") || take("<=")) {
            // take has just passed two characters, so p_ - 2 is the first of the operator.
            item->t = s_[p_ - 2] == '>' ? QZC_FI_GREATER_OR_EQUAL : QZC_FI_LESS_OR_EQUAL;
            value(&a->attributeValue);
            return;
        }
        if (!take("=")) refuse("\"=\", \">=\" or \"<=\" after the attribute");
        if (peek('*')) {
            // A star may mean presence, as in "(1=*)", or start substrings, as in "(1=*'a')". Its
            // place is kept so that substrings can read it again.
            size_t star = p_++;
            if (peek(')')) {
                // Allocated before the item changes, so that a shortage leaves the attribute in
                // the tree. The arcs then pass to id, which is why only the attribute record is
                // freed, not what it points to.
                QZcAttributeId* id = zeroed<QZcAttributeId>();
                *id = a->attributeId;
                std::free(a);
                item->t = QZC_FI_PRESENT;
                item->u.present = id;
                return;
            }
            p_ = star;
        }
        if (peek('\'')) {
            // One string alone is an equality; followed by a star it starts substrings.
            size_t start = p_;
            string(&a->attributeValue);
            if (!peek('*')) return;
            freeValue(&a->attributeValue);
            // Clears the pointer just freed; otherwise freeing the attribute later would free the
            // string a second time.
            a->attributeValue = QZcValue{};
            p_ = start;
        }
        if (peek('\'') || peek('*')) return substrings(item, a);
        value(&a->attributeValue);
    }

    // Once the item turns into substrings the tree no longer owns the attribute. This frees it on
    // return and on refusal alike.
    struct AttributeGuard {
        QZcAttribute* a;
        ~AttributeGuard() { freeAttribute(a); }
    };

    // [string] 1*("*" [string]) with at least one string: a string before
    // the first star is initial, one after the last star final, the others any.
    void substrings(QZcFilterItem* item, QZcAttribute* a) {
        item->t = QZC_FI_SUBSTRINGS;
        // The union still holds the attribute's pointer here. It must be null before the next
        // allocation can throw, or freeItem would take the attribute for substrings.
        item->u.substrings = nullptr;
        AttributeGuard held{a};  // the identifier each entry copies
        QZcSubstrings* s = item->u.substrings = zeroed<QZcSubstrings>();
        // Counts and links each part before filling it. Every entry gets its own copy of the
        // identifier, because freeItem frees the arcs of each.
        auto add = [&](int32_t kind) {
            if (s->n >= QZC_SUBSTRINGS_MAX) refuse("at most 8 substrings", QZE_TOO_MANY);
            auto& e = s->v[s->n++];
            e.t = kind;
            e.type = zeroed<QZcAttributeId>();
            copyId(e.type, &a->attributeId);
            e.string = zeroed<QZcAttributeValue>();
            string(e.string);
        };
        bool stars = false, last_star = false;
        if (peek('\'')) add(0);
        while (peek('*')) {
            p_++;
            stars = last_star = true;
            if (peek('\'')) {
                add(1);
                last_star = false;
            }
        }
        if (!stars || s->n == 0) refuse("a string of the substrings");
        // A string after a star is entered as any (1) until the end is known. In "'a'*'b'" the b
        // is last with no star behind it and becomes final (2); in "'a'*'b'*" it stays any.
        if (!last_star && s->v[s->n - 1].t == 1) s->v[s->n - 1].t = 2;
    }

    void copyId(QZcAttributeId* to, const QZcAttributeId* from) {
        *to = *from;
        if (from->t != QZC_GLOBAL_FORM) return;
        size_t bytes = sizeof(QZcOIdType) * from->u.globalForm.length;
        // malloc(0) may return null, which would pass for a shortage; hence at least one octet.
        to->u.globalForm.id = static_cast<QZcOIdType*>(std::malloc(bytes ? bytes : 1));
        if (!to->u.globalForm.id) {
            to->t = QZC_LOCAL_FORM;
            throw Refusal{QZE_NO_MEMORY, p_, "memory"};
        }
        std::memcpy(to->u.globalForm.id, from->u.globalForm.id, bytes);
    }

    // A decimal number of at most max.
    unsigned long long number(unsigned long long max, const char* why) {
        skipSpace();
        if (p_ >= n_ || s_[p_] < '0' || s_[p_] > '9') refuse(why);
        unsigned long long v = 0;
        while (p_ < n_ && s_[p_] >= '0' && s_[p_] <= '9') {
            v = v * 10 + static_cast<unsigned>(s_[p_] - '0');
            // Tested at each digit, so v cannot overflow: it is at most max, here no more than 32
            // bits, before the next multiplication. For "256" with max 255 the refusal points at
            // the 6.
            if (v > max) refuse("a smaller number", QZE_SYNTAX);
            p_++;
        }
        return v;
    }

    // Dotted arcs: at least two for an identifier.
    void arcs(QZcObjectId* out, bool* dotted) {
        QZcOIdType buf[kMaxArcs];
        uint16_t n = 0;
        buf[n++] = static_cast<QZcOIdType>(number(UINT32_MAX, "a number"));
        while (p_ < n_ && s_[p_] == '.') {
            p_++;
            if (n >= kMaxArcs) refuse("at most 128 arcs", QZE_TOO_MANY);
            // number() would skip blanks, so the digit is checked first: "1. 3" is refused.
            if (p_ >= n_ || s_[p_] < '0' || s_[p_] > '9') refuse("an arc after \".\"");
            buf[n++] = static_cast<QZcOIdType>(number(UINT32_MAX, "an arc"));
        }
        *dotted = n > 1;
        // An identifier's first two arcs share its first subidentifier.
        if (*dotted && (buf[0] > 2 || (buf[0] < 2 && buf[1] >= 40) || buf[1] > UINT32_MAX - 80))
            refuse("an identifier whose first arc is 0, 1 or 2, the second below 40 under 0 and 1");
        out->length = n;
        // Allocated last, after every check, so a refusal in the loop above has nothing to free.
        out->id = static_cast<QZcOIdType*>(std::malloc(sizeof(QZcOIdType) * n));
        if (!out->id) throw Refusal{QZE_NO_MEMORY, p_, "memory"};
        std::memcpy(out->id, buf, sizeof(QZcOIdType) * n);
    }

    void attributeId(QZcAttributeId* id) {
        skipSpace();
        QZcObjectId o{};
        bool dotted = false;
        arcs(&o, &dotted);
        if (dotted) {
            id->t = QZC_GLOBAL_FORM;
            id->u.globalForm = o;
            return;
        }
        id->t = QZC_LOCAL_FORM;
        if (o.id[0] > INT32_MAX) {
            // These arcs are in no tree yet, so they are freed before the refusal. A lone number
            // is a local form and needs only its value, which is also why the success path frees
            // them.
            std::free(o.id);
            refuse("a local form of at most 2147483647");
        }
        id->u.localForm = static_cast<int32_t>(o.id[0]);
        std::free(o.id);
    }

    void string(QZcValue* v) {
        skipSpace();
        size_t start = p_;
        expect('\'', "\"'\" opening a string");
        size_t len = 0;
        // Counts the octets the string will hold, an escape and its character as one: a\'b gives
        // 3. The loop below stores no more than this, since it refuses any escape it cannot read.
        for (size_t i = p_; i < n_ && s_[i] != '\''; i++, len++)
            if (s_[i] == '\\' && ++i >= n_) break;
        uint8_t* octets = static_cast<uint8_t*>(std::malloc(len ? len : 1));
        if (!octets) refuse("memory", QZE_NO_MEMORY);
        size_t k = 0;
        while (p_ < n_ && s_[p_] != '\'') {
            if (s_[p_] == '\\') {
                p_++;
                if (p_ >= n_ || (s_[p_] != '\'' && s_[p_] != '\\')) {
                    std::free(octets);
                    refuse("\"\\'\" or \"\\\\\" in a string");
                }
            }
            octets[k++] = static_cast<uint8_t>(s_[p_++]);
        }
        if (p_ >= n_) {
            std::free(octets);
            // Points the error at the opening quote rather than at the end of the text.
            p_ = start;
            refuse("\"'\" closing the string opened here");
        }
        p_++;
        // v is written only now, so a refused string leaves it as it was.
        v->t = QZC_VAL_OS;
        v->u.os.t = QZC_OS_STRING;
        v->u.os.u.string.length = static_cast<int32_t>(k);
        v->u.os.u.string.value = octets;
    }

    void value(QZcValue* v) {
        skipSpace();
        v->t = QZC_VAL_OS;
        if (peek('\'')) return string(v);
        if (take("#")) return hex(v);
        if (take("oid:")) {
            bool dotted = false;
            // The kind is set before arcs() allocates. An identifier refused for having one arc is
            // then freed with the tree; v must come in zeroed, so that an earlier refusal finds a
            // null pointer.
            v->u.os.t = QZC_OS_OBJECT;
            arcs(&v->u.os.u.object, &dotted);
            if (!dotted) refuse("an identifier of at least two arcs");
            return;
        }
        if (take("ip:")) {
            v->u.os.t = QZC_OS_ADDRESS;
            v->u.os.u.address.t = QZC_NETADDR_IP;
            for (int i = 0; i < 4; i++) {
                if (i && !take(".")) refuse("\".\" in the address");
                v->u.os.u.address.u.ipAddress[i] = static_cast<uint8_t>(number(255, "an address octet"));
            }
            return;
        }
        if (take("counter:") || take("gauge:") || take("ticks:")) {
            // The letter is r for counter, e for gauge and s for ticks; a further prefix would
            // need a distinct last letter.
            char kind = s_[p_ - 2];  // the last letter before the colon
            uint32_t n = static_cast<uint32_t>(number(UINT32_MAX, "a number"));
            if (kind == 'r') {
                v->u.os.t = QZC_OS_COUNTER;
                v->u.os.u.counter = n;
            } else if (kind == 'e') {
                v->u.os.t = QZC_OS_GAUGE;
                v->u.os.u.gauge = n;
            } else {
                v->u.os.t = QZC_OS_TICKS;
                v->u.os.u.ticks = n;
            }
            return;
        }
        if (take("null")) {
            v->u.os.t = QZC_OS_EMPTY;
            return;
        }
        bool negative = take("-");
        // The magnitude may be one larger after a minus, to allow -2147483648. The sign is applied
        // in long long, where that number can be negated without overflow.
        unsigned long long n = number(negative ? 2147483648ull : 2147483647ull, "a value");
        v->u.os.t = QZC_OS_NUMBER;
        v->u.os.u.number = static_cast<int32_t>(negative ? -static_cast<long long>(n) : static_cast<long long>(n));
    }

    void hex(QZcValue* v) {
        size_t start = p_;
        while (p_ < n_ && std::strchr("0123456789abcdefABCDEF", s_[p_]) && s_[p_]) p_++;
        size_t digits = p_ - start;
        // "#1f" gives the one octet 31, "#0" is refused, and "#" alone is an empty string.
        if (digits % 2) refuse("hexadecimal digits in pairs");
        uint8_t* octets = static_cast<uint8_t*>(std::malloc(digits ? digits / 2 : 1));
        if (!octets) refuse("memory", QZE_NO_MEMORY);
        for (size_t i = 0; i < digits / 2; i++) {
            char pair[3] = {s_[start + 2 * i], s_[start + 2 * i + 1], 0};
            octets[i] = static_cast<uint8_t>(std::strtoul(pair, nullptr, 16));
        }
        v->u.os.t = QZC_OS_STRING;
        v->u.os.u.string.length = static_cast<int32_t>(digits / 2);
        v->u.os.u.string.value = octets;
    }

    const char* s_;
    size_t n_;
    // Offset of the next unread character, at most n_. Moving it back is how item() rereads a
    // string or star.
    size_t p_ = 0;
};

}  // namespace

extern "C" {

int QZeDefineFilter(const char* text, QZcFilter** filter, QZeFilterError* err) {
    if (err) *err = QZeFilterError{};
    if (filter) *filter = nullptr;
    if (!text || !filter) return QZE_NULL_ARGUMENT;
    QZcFilter* tree = nullptr;
    try {
        Parser(text).parse(&tree);
    } catch (const Refusal& r) {
        // Whatever was made before the refusal hangs on tree, so this one call releases it, and
        // *filter stays null.
        freeFilter(tree);
        if (err) {
            err->position = static_cast<int32_t>(r.at > INT32_MAX ? INT32_MAX : r.at);
            std::snprintf(err->text, sizeof err->text, "expected %s", r.why);
        }
        return r.code;
    }
    *filter = tree;
    return 0;
}

// Every part is released with std::free, so a filter laid out inside a caller's buffer must not be
// given to it.
void QZeFreeFilter(QZcFilter* filter) { freeFilter(filter); }

}  // extern "C"
