// One stored name through the parser, with self-checks that abort on an
// answer the parser must never give.
#include "dn_one.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "qzcdnstr.h"

namespace {

// Unlike assert, this still aborts in builds that define NDEBUG.
void check(bool ok) {
    if (!ok) std::abort();
}

// A digest of everything the parsed object points to: reading every octet
// lets the sanitizers see a pointer that leads outside what was made.
uint64_t digest(const QZcObject* o, int entries, size_t inputSize) {
    uint64_t h = 1469598103934665603ull;
    // Xor before multiply makes the digest depend on order as well as content; the product wraps
    // modulo 2^64, which is defined for unsigned types.
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    const auto octets = [&](int32_t n, const uint8_t* p) {
        // No string may be longer than the whole input, and a null pointer is accepted only with
        // length 0.
        check(n >= 0 && static_cast<size_t>(n) <= inputSize && (n == 0 || p));
        for (int32_t i = 0; i < n; ++i) mix(p[i]);
    };
    const auto oid = [&](const QZcObjectId& id) {
        check(id.length == 0 || id.id);
        for (unsigned i = 0; i < id.length; ++i) mix(id.id[i]);
    };
    check(o && o->oc && o->oi && o->oc->t == QZC_GLOBAL_FORM && o->oi->t == QZC_OI_DN);
    oid(o->oc->u.globalForm);
    const int rdns = o->oi->u.dn.n;
    check(rdns >= 1 && rdns <= QZC_DN_MAX);
    int assertions = 0;
    for (int r = 0; r < rdns; ++r) {
        const QZcRelativeDistinguishedName* rdn = o->oi->u.dn.v[r];
        check(rdn && rdn->n >= 1 && rdn->n <= QZC_RDN_MAX);
        for (int a = 0; a < rdn->n; ++a, ++assertions) {
            const QZcAttributeValueAssertion& ava = rdn->ava[a];
            oid(ava.attributeType);
            const QZcAttributeValue& v = ava.attributeValue;
            mix(static_cast<uint64_t>(v.t));
            check(QZcSyntaxCodeOf(&v) != 0);
            // Booleans and enumerated values are skipped because the string member of the union is
            // not the one they use; only their kind enters the digest.
            if (v.t == QZC_VAL_UNIV && v.u.univ.t != QZC_UNIV_BOOLEAN && v.u.univ.t != QZC_UNIV_ENUMERATED)
                octets(v.u.univ.u.string.length, v.u.univ.u.string.value);
            if (v.t == QZC_VAL_OS && v.u.os.t == QZC_OS_STRING) octets(v.u.os.u.string.length, v.u.os.u.string.value);
            if (v.t == QZC_VAL_OS && v.u.os.t == QZC_OS_OBJECT) oid(v.u.os.u.object);
        }
    }
    // Each value was read by an entry of its own.
    check(assertions <= entries);
    return h;
}

// Splits the input into a syntax list and a name. The bindings, list and text are locals that end
// with this call; the returned object outlives them because it lies in the parser's storage, until
// the next parse.
QZcObject* parse(const uint8_t* data, size_t size, int* entriesOut, int* error) {
    std::vector<QZwListFieldEntry> entries;
    QZwListFieldValue list{0, nullptr};
    QZwFieldValue syntax{};
    syntax.is_list = 1;
    syntax.field_type = qzwIntField;
    syntax.un.list_val = &list;
    QZwFieldBinding sb{13, &syntax};
    QZwFieldBinding* syntaxBinding = &sb;
    size_t at = 0;
    // With octets 2, 20, 10 and then text, k is 2, the entries are 20 and 10, and the name starts
    // at offset 3.
    int k = size > 0 ? data[at++] : 0;
    if (k == 255) syntaxBinding = nullptr;
    if (k == 254) syntax.field_type = qzwStringField;
    // The two marker values carry no entries, so the name starts right after the first octet.
    if (k >= 254) k = 0;
    for (int i = 0; i < k && at < size; ++i) {
        QZwListFieldEntry e{};
        // The signed cast lets the input give negative codes: 0xFF becomes -1.
        e.un.int_val = static_cast<int8_t>(data[at++]);
        entries.push_back(e);
    }
    list.count = static_cast<int>(entries.size());
    // Taken only after the last push_back, since growth of the vector would move the entries.
    list.list = entries.empty() ? nullptr : entries.data();
    *entriesOut = list.count;
    std::string text(reinterpret_cast<const char*>(data) + at, size - at);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    QZwFieldValue name{};
    name.field_type = qzwStringField;
    name.un.string_val = &text[0];
    QZwFieldBinding nb{12, &name};
    return StringDnToQZcObject(&nb, syntaxBinding, error);
}

}  // namespace

int dnParseOne(const uint8_t* data, size_t size) {
    // The error starts at 1, which is neither success nor a parser code, so a parse that leaves it
    // unset fails the checks below.
    int entries = 0, error = 1;
    QZcObject* o = parse(data, size, &entries, &error);
    if (!o) {
        check(error == -3 || error == -4 || error == -5 || error == -7);
        check(error == convErr);
        return 1;
    }
    check(error == 0);
    // The digest must be taken before the second parse, which frees the first object.
    const uint64_t first = digest(o, entries, size);
    int again = 1;
    o = parse(data, size, &entries, &again);
    check(o && again == 0 && digest(o, entries, size) == first);
    return 0;
}
