#include "zrsnmp_trapfilter.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "qzsnmp_session.h"

namespace {

enum NodeKind { N_TRAP, N_GENERIC, N_SPECIFIC, N_CLASS, N_AND, N_OR };

struct Node {
    NodeKind kind;
    long value;
    std::unique_ptr<Node> left, right;
    std::vector<uint32_t> prefix;  // N_CLASS: the enterprise's first components
};

// An enterprise is an object identifier; no longer prefix can match one.
constexpr size_t kMaxClassComponents = 128;

// Deeper nesting than this is refused, so that a hostile text cannot run
// the parser's stack out.
constexpr int kMaxDepth = 64;

class Parser {
public:
    explicit Parser(const char* text) : p_(text) {}
    std::unique_ptr<Node> parse(const char** why) {
        std::unique_ptr<Node> n = orExpr(0);
        skipBlanks();
        if (n && *p_ != '\0') fail("text after the end of the expression");
        if (!n || why_) {
            *why = why_ ? why_ : "not a filter";
            return nullptr;
        }
        return n;
    }

private:
    void skipBlanks() {
        while (*p_ == ' ' || *p_ == '\t' || *p_ == '\n') p_++;
    }
    bool take(const char* word) {
        skipBlanks();
        size_t n = strlen(word);
        if (strncmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }
    std::unique_ptr<Node> fail(const char* why) {
        if (!why_) why_ = why;
        return nullptr;
    }
    std::unique_ptr<Node> join(NodeKind k, std::unique_ptr<Node> a, std::unique_ptr<Node> b) {
        std::unique_ptr<Node> n(new Node{k, 0, std::move(a), std::move(b), {}});
        return n;
    }
    std::unique_ptr<Node> orExpr(int depth) {
        std::unique_ptr<Node> n = andExpr(depth);
        while (n && take("||")) {
            std::unique_ptr<Node> r = andExpr(depth);
            if (!r) return nullptr;
            n = join(N_OR, std::move(n), std::move(r));
        }
        return n;
    }
    std::unique_ptr<Node> andExpr(int depth) {
        std::unique_ptr<Node> n = factor(depth);
        while (n && take("&&")) {
            std::unique_ptr<Node> r = factor(depth);
            if (!r) return nullptr;
            n = join(N_AND, std::move(n), std::move(r));
        }
        return n;
    }
    bool number(long& v) {
        skipBlanks();
        if (!isdigit(static_cast<unsigned char>(*p_))) return false;
        errno = 0;
        char* end = nullptr;
        unsigned long long u = strtoull(p_, &end, 0);
        // Trap numbers are 32-bit words.
        if (errno != 0 || end == p_ || u > 0xFFFFFFFFull) return false;
        p_ = end;
        v = static_cast<long>(static_cast<uint32_t>(u));
        return true;
    }
    // Dotted decimal components, a leading dot allowed: 1.3.6.1.4.1.99
    bool objectId(std::vector<uint32_t>& out) {
        skipBlanks();
        if (*p_ == '.') p_++;
        for (;;) {
            if (!isdigit(static_cast<unsigned char>(*p_))) return false;
            errno = 0;
            char* end = nullptr;
            unsigned long long u = strtoull(p_, &end, 10);
            if (errno != 0 || u > 0xFFFFFFFFull || out.size() == kMaxClassComponents) return false;
            out.push_back(static_cast<uint32_t>(u));
            p_ = end;
            if (*p_ != '.') return true;
            p_++;
        }
    }
    std::unique_ptr<Node> factor(int depth) {
        if (depth > kMaxDepth) return fail("parentheses nested too deeply");
        if (take("(")) {
            std::unique_ptr<Node> n = orExpr(depth + 1);
            if (!n) return nullptr;
            if (!take(")")) return fail("a parenthesis is not closed");
            return n;
        }
        if (take("PRESENT")) {
            if (!take("=") || !take("SNMP_TRAP")) return fail("PRESENT= is not followed by SNMP_TRAP");
            return std::unique_ptr<Node>(new Node{N_TRAP, 0, nullptr, nullptr, {}});
        }
        if (take("CLASS")) {
            if (!take("=")) return fail("CLASS is not followed by = and an object identifier");
            std::unique_ptr<Node> n(new Node{N_CLASS, 0, nullptr, nullptr, {}});
            if (!objectId(n->prefix)) return fail("CLASS= is not followed by an object identifier");
            return n;
        }
        // SNMP_SPECIFIC first: SNMP_TRAP is not its prefix, but keep the
        // longer word first all the same.
        NodeKind k;
        if (take("SNMP_SPECIFIC")) k = N_SPECIFIC;
        else if (take("SNMP_TRAP")) k = N_GENERIC;
        else return fail("unknown test: only PRESENT=SNMP_TRAP, SNMP_TRAP=n and SNMP_SPECIFIC=n are read");
        long v = 0;
        if (!take("=") || !number(v)) return fail("a test is not followed by = and a number");
        return std::unique_ptr<Node>(new Node{k, v, nullptr, nullptr, {}});
    }

    const char* p_;
    const char* why_ = nullptr;
};

bool eval(const Node* n, const QZsnmpPdu* pdu) {
    bool trap = pdu->command == QZSNMP_TRAP;
    switch (n->kind) {
    case N_TRAP: return trap;
    case N_GENERIC: return trap && static_cast<uint32_t>(pdu->generic_type) == static_cast<uint32_t>(n->value);
    case N_SPECIFIC: return trap && static_cast<uint32_t>(pdu->specific_type) == static_cast<uint32_t>(n->value);
    case N_CLASS:
        if (!trap || pdu->enterprise_length < n->prefix.size() || (!pdu->enterprise && !n->prefix.empty())) return false;
        for (size_t i = 0; i < n->prefix.size(); ++i)
            if (pdu->enterprise[i] != n->prefix[i]) return false;
        return true;
    case N_AND: return eval(n->left.get(), pdu) && eval(n->right.get(), pdu);
    case N_OR: return eval(n->left.get(), pdu) || eval(n->right.get(), pdu);
    }
    return false;
}

struct Sieve {
    QZsnmpTrapSieve base;
    zrSnmpTrapFilter* filter;
};

bool sieveAccepts(const QZsnmpTrapSieve* s, const QZsnmpPdu* pdu) {
    return zrSnmpTrapFilterAccepts(reinterpret_cast<const Sieve*>(s)->filter, pdu);
}

void sieveRelease(QZsnmpTrapSieve* s) {
    Sieve* sieve = reinterpret_cast<Sieve*>(s);
    zrSnmpTrapFilterFree(sieve->filter);
    delete sieve;
}

}  // namespace

struct zrSnmpTrapFilter {
    std::unique_ptr<Node> root;
};

zrSnmpTrapFilter* zrSnmpTrapFilterParse(const char* filter, const char** why) {
    const char* ignored = nullptr;
    if (why == nullptr) why = &ignored;
    if (filter == nullptr) {
        *why = "no filter text";
        return nullptr;
    }
    Parser p(filter);
    std::unique_ptr<Node> root = p.parse(why);
    if (!root) return nullptr;
    zrSnmpTrapFilter* f = new (std::nothrow) zrSnmpTrapFilter;
    if (f == nullptr) {
        *why = "out of memory";
        return nullptr;
    }
    f->root = std::move(root);
    return f;
}

bool zrSnmpTrapFilterAccepts(const zrSnmpTrapFilter* filter, const QZsnmpPdu* pdu) {
    return filter != nullptr && pdu != nullptr && eval(filter->root.get(), pdu);
}

void zrSnmpTrapFilterFree(zrSnmpTrapFilter* filter) { delete filter; }

QZsnmpSession* zrSnmpTrapOpenFilter(QZsnmpCallback callback, void* callback_data, const char* filter) {
    const char* why = nullptr;
    zrSnmpTrapFilter* f = zrSnmpTrapFilterParse(filter, &why);
    if (f == nullptr) {
        fprintf(stderr, "zrSnmpTrapOpenFilter: filter refused: %s\n", why);
        return nullptr;
    }
    Sieve* sieve = new (std::nothrow) Sieve{{sieveAccepts, sieveRelease}, f};
    if (sieve == nullptr) {
        zrSnmpTrapFilterFree(f);
        return nullptr;
    }
    QZsnmpSession* s = QZsnmpTrapOpen(callback, callback_data);
    if (s == nullptr) {
        sieveRelease(&sieve->base);
        return nullptr;
    }
    s->KVRderegSieve = &sieve->base;
    return s;
}
