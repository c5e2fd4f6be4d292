/*
 * Builds the name tree from the definitions of the parsed modules. buildTree goes over them in
 * passes, hanging a definition below its parent once that parent is known by name, until a pass
 * settles nothing more. syntaxTag follows type names down to a base type for definitions that have
 * a syntax. Nodes refer to each other by index in one growing vector, with the root at 0.
 */
#include "mib_compile.h"

#include <unordered_map>

#include "qzsnmp_types.h"

namespace qzmib {

uint8_t syntaxTag(const std::string& type, const std::map<std::string, std::string>& types) {
    static const std::map<std::string, uint8_t> base = {
        {"INTEGER", QZASN_INTEGER},       {"Integer32", QZASN_INTEGER},     {"OCTET STRING", QZASN_OCTET_STR},
        {"BITS", QZASN_OCTET_STR},        {"OBJECT IDENTIFIER", QZASN_OBJECT_ID},
        {"IpAddress", QZASN_IPADDRESS},   {"NetworkAddress", QZASN_IPADDRESS},
        {"Counter", QZASN_COUNTER},       {"Counter32", QZASN_COUNTER},     {"Gauge", QZASN_GAUGE},
        {"Gauge32", QZASN_GAUGE},         {"Unsigned32", QZASN_GAUGE},      {"TimeTicks", QZASN_TIMETICKS},
        {"Opaque", QZASN_OPAQUE},         {"Counter64", 0x46},
    };
    std::string t = type;
    // A type may rest on another: with DisplayString mapped to OCTET STRING, the first round finds
    // no base and steps on, the second returns QZASN_OCTET_STR. The limit of 16 rounds ends a
    // circle such as A to B to A, which gives 0.
    for (int depth = 0; depth < 16 && !t.empty(); ++depth) {
        auto b = base.find(t);
        if (b != base.end()) return b->second;
        auto d = types.find(t);
        if (d == types.end() || d->second == t) return 0;
        t = d->second;
    }
    return 0;
}

std::vector<BuildNode> buildTree(const ModuleContents& contents, std::vector<std::string>* skipped) {
    std::vector<BuildNode> b(1);
    std::unordered_map<std::string, size_t> byName;
    // Only a definition's own name is a descriptor other values may refer
    // to; "snmp(4)" inside a value names the arc and nothing more.
    auto addChild = [&](size_t parent, uint32_t arc, const std::string& name, bool descriptor) -> size_t {
        for (size_t c : b[parent].children)
            if (b[c].arc == arc) {
                // An arc first met as a bare number takes the first name that comes later; a name
                // once set stays.
                if (b[c].name.empty() && !name.empty()) b[c].name = name;
                if (descriptor && !byName.count(name)) byName[name] = c;
                return c;
            }
        BuildNode n;
        n.arc = arc;
        n.name = name;
        b.push_back(n);
        size_t me = b.size() - 1;
        // push_back may move the nodes, so b[parent] is looked up afresh here, and indexes, not
        // references, are handed out.
        b[parent].children.push_back(me);
        if (descriptor && !byName.count(name)) byName[name] = me;
        return me;
    };
    addChild(0, 0, "ccitt", true);
    addChild(0, 1, "iso", true);
    addChild(0, 2, "joint-iso-ccitt", true);

    std::vector<const Definition*> pending;
    for (const Definition& d : contents.definitions) pending.push_back(&d);
    // Parents may be defined after their children, or in a later module:
    // settle what can be settled until a pass makes no progress.
    bool progress = true;
    while (progress && !pending.empty()) {
        // Listed as c below b, b below a, a below iso, they take three passes; in the reverse
        // order one pass settles them, since byName grows within a pass.
        progress = false;
        std::vector<const Definition*> left;
        for (const Definition* d : pending) {
            const auto& v = d->value;
            size_t at;
            size_t i = 0;
            if (v[0].number >= 0 && v[0].name.empty()) {
                at = 0;  // { 1 3 6 ... } from the root
            } else {
                // For { mgmt 1 }, mgmt is looked up and i starts at 1. The loop over intermediate
                // arcs stops before the last element, because that one takes the definition's own
                // name.
                auto p = byName.find(v[0].name);
                if (p == byName.end()) {
                    left.push_back(d);
                    continue;
                }
                at = p->second;
                i = 1;
            }
            for (; i + 1 < v.size(); ++i) at = addChild(at, static_cast<uint32_t>(v[i].number), v[i].name, false);
            size_t me = addChild(at, static_cast<uint32_t>(v.back().number), d->name, true);
            if (!d->syntax.empty() && b[me].syntax == 0) b[me].syntax = syntaxTag(d->syntax, contents.types);
            progress = true;
        }
        pending.swap(left);
    }
    for (const Definition* d : pending)
        skipped->push_back(d->file + ":" + std::to_string(d->line) + ": " + d->name);
    return b;
}

}  // namespace qzmib
