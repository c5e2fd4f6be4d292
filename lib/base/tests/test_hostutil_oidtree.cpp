// OID tree files: syntax, tree shape, lookups with their fall-backs, separate
// fall-backs per tree, malformed lines.
#include "qzoidtree.h"

#include <gtest/gtest.h>

#include "qztest.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the build function makes of a line: its fields after the identifier
// and its line number.
struct LineData {
    std::vector<std::string> fields;
    int lineno;
};

class HostutilOidTree : public ::testing::Test {
protected:
    static int built;
    static int freed;
    static std::vector<std::vector<std::string>> seenFields;  // every line, identifier included

    static void* build(int n, char** fields, int lineno) {
        std::vector<std::string> all;
        for (int i = 0; i < n; ++i) all.push_back(fields[i]);
        for (int i = n; i < OID_MAX_FIELDS; ++i) {
        EXPECT_EQ(fields[i], nullptr);
    }
        seenFields.push_back(all);
        if (n >= 2 && std::strcmp(fields[1], "skip") == 0) return nullptr;
        ++built;
        return new LineData{{all.begin() + 1, all.end()}, lineno};
    }
    static void release(void* d) {
        ++freed;
        delete static_cast<LineData*>(d);
    }

    void SetUp() override {
        built = freed = 0;
        seenFields.clear();
        dir_ = qztest::makeTempDir("oid");
    }
    void TearDown() override {
        for (OidNode t : trees_) freeOidTree(t, release);
        EXPECT_EQ(freed, built) << "every datum is released exactly once";
    }

    OidNode load(const std::string& content, OidNode into = nullptr) {
        std::string path = dir_ + "/oid" + std::to_string(files_++);
        qztest::writeFile(path, content);
        OidNode t = loadOidFile(into, path.c_str(), build, release);
        if (t && !into) trees_.push_back(t);
        return t;
    }

    // First field after the identifier of the data found, "" for none.
    static std::string find(OidNode t, std::vector<Objid_t> oid) {
        auto* d = static_cast<LineData*>(findOidData(t, oid.data(), static_cast<int>(oid.size())));
        return d ? d->fields.at(0) : "";
    }

    static OidNode child(OidNode n, Objid_t val) {
        for (n = n ? n->child : nullptr; n; n = n->sib)
            if (n->val == val) return n;
        return nullptr;
    }

    std::string dir_;
    int files_ = 0;
    std::vector<OidNode> trees_;
};
int HostutilOidTree::built = 0;
int HostutilOidTree::freed = 0;
std::vector<std::vector<std::string>> HostutilOidTree::seenFields;

TEST_F(HostutilOidTree, FieldsAndLineNumbers) {
    load("# protocols\n"
         "::1.3.6:a::b\n"
         "1.3.7 : spaced \n"
         "1.3.8:x:\\\n"
         "  y\n"
         "1.3.9:1:2:3:4:5:6:7:8:9:10:11\n");
    ASSERT_EQ(seenFields.size(), 4u);
    EXPECT_EQ(seenFields[0], (std::vector<std::string>{"1.3.6", "a", "b"}));
    EXPECT_EQ(seenFields[1], (std::vector<std::string>{"1.3.7 ", " spaced"}));
    EXPECT_EQ(seenFields[2], (std::vector<std::string>{"1.3.8", "x", "  y"}));
    EXPECT_EQ(seenFields[3],
              (std::vector<std::string>{"1.3.9", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    OidNode t = trees_.at(0);
    auto* d = static_cast<LineData*>(findOidData(t, std::vector<Objid_t>{1, 3, 8}.data(), 3));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lineno, 5);  // the number of the line's last physical line
    EXPECT_EQ(find(t, {1, 3, 7}), " spaced");  // white space around the identifier is allowed
}

TEST_F(HostutilOidTree, PathsSplitInSortedLevels) {
    OidNode t = load("1.3.6.1.2.1.11:b\n1.3.6.1.2.1.2:a\n5:e\n2:c\n");
    ASSERT_NE(t, nullptr);
    // The root is the top level's first node; other first components follow it.
    std::vector<Objid_t> top;
    for (OidNode n = t; n; n = n->sib) top.push_back(n->val);
    EXPECT_EQ(top, (std::vector<Objid_t>{0, 1, 2, 5}));

    OidNode n = t->sib;  // 1
    for (Objid_t v : {3u, 6u, 1u, 2u, 1u}) n = child(n, v);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->data, nullptr);
    ASSERT_NE(n->child, nullptr);
    EXPECT_EQ(n->child->val, 2u);
    ASSERT_NE(n->child->sib, nullptr);
    EXPECT_EQ(n->child->sib->val, 11u);
    EXPECT_EQ(n->child->sib->sib, nullptr);
}

TEST_F(HostutilOidTree, LookupsFollowExactPathsWithFallbacks) {
    OidNode t = load("1.3.6.1.2.1.2:a\n1.3.6.1.2.1.11:b\nDEFAULT_IP:ip\nDEFAULT_SNMP:snmp\n"
                     "0.5:zero\n");
    struct Case {
        std::vector<Objid_t> oid;
        const char* expect;
    };
    const Case cases[] = {
        {{1, 3, 6, 1, 2, 1, 2}, "a"},
        {{1, 3, 6, 1, 2, 1, 11}, "b"},
        {{1, 3, 6, 1, 2, 1, 2, 5}, "snmp"},  // below a leaf
        {{1, 3, 6, 1, 2, 1, 3}, "snmp"},     // between two nodes of a level
        {{1, 3, 6, 1, 2, 1, 12}, "snmp"},    // behind the last node
        {{1, 3, 6, 1, 2, 1}, ""},            // a node without data: no prefix fall-back
        {{9}, "snmp"},
        {{}, "ip"},
        {{0, 5}, "zero"},  // a first component 0 goes through the root
        {{0}, ""},
    };
    for (const Case& c : cases) {
        std::string id;
        for (Objid_t v : c.oid) id += "." + std::to_string(v);
        EXPECT_EQ(find(t, c.oid), c.expect) << id;
    }
    EXPECT_EQ(findOidData(t, nullptr, -1), nullptr);
}

TEST_F(HostutilOidTree, WithoutFallbacksMissesAreNull) {
    OidNode t = load("1.3:a\n");
    EXPECT_EQ(find(t, {}), "");
    EXPECT_EQ(find(t, {1, 4}), "");
    EXPECT_EQ(find(t, {1, 3}), "a");
}

TEST_F(HostutilOidTree, EachTreeHasItsOwnFallbacks) {
    OidNode a = load("DEFAULT_IP:ip-a\nDEFAULT_SNMP:snmp-a\n1:one\n");
    OidNode b = load("1:uno\n");
    EXPECT_EQ(find(a, {}), "ip-a");
    EXPECT_EQ(find(a, {7}), "snmp-a");
    EXPECT_EQ(find(b, {}), "");
    EXPECT_EQ(find(b, {7}), "");

    // A later file's fall-back changes only its own tree...
    OidNode c = load("DEFAULT_SNMP:snmp-c\n");
    EXPECT_EQ(find(c, {7}), "snmp-c");
    EXPECT_EQ(find(a, {7}), "snmp-a");
    // ...and replaces the old one when it goes into the same tree.
    ASSERT_EQ(load("DEFAULT_SNMP:snmp-a2\n", a), a);
    EXPECT_EQ(find(a, {7}), "snmp-a2");
    EXPECT_EQ(freed, 1);

    // Freeing one tree releases its fall-backs and leaves the others alone.
    freeOidTree(a, release);
    trees_.erase(trees_.begin());
    EXPECT_EQ(freed, 4);  // snmp-a, snmp-a2, ip-a, one
    EXPECT_EQ(find(c, {7}), "snmp-c");
}

TEST_F(HostutilOidTree, LaterLineReplacesAndReleasesTheEarlier) {
    OidNode t = load("1.3.6.1.2.1.2:first\n1.3.6.1.2.1.2:second\n");
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(find(t, {1, 3, 6, 1, 2, 1, 2}), "second");
}

TEST_F(HostutilOidTree, IdentifierSyntax) {
    OidNode t = newOidTree();
    ASSERT_NE(t, nullptr);
    trees_.push_back(t);
    struct Case {
        const char* text;
        std::vector<Objid_t> oid;  // empty: rejected
    };
    const Case cases[] = {
        {"0x10.2", {16, 2}},
        {"010", {8}},
        {"1..3.", {1, 3}},
        {".0.7", {0, 7}},
        {"4294967295", {4294967295u}},
        {"1.x.3", {}},
        {"1.3x", {}},
        {"1.-3", {}},
        {"1.+3", {}},
        {"4294967296", {}},
        {"0x", {}},
        {"", {}},
        {"...", {}},
        {"DEFAULT_IPX", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string text = c.text;
        int* datum = new int(++n);
        OidNode node = insertOidData(t, &text[0], datum, nullptr);
        if (c.oid.empty()) {
            EXPECT_EQ(node, nullptr) << c.text;
            delete datum;
            continue;
        }
        EXPECT_NE(node, nullptr) << c.text;
        EXPECT_EQ(findOidData(t, c.oid.data(), static_cast<int>(c.oid.size())), datum) << c.text;
    }
    // Nodes made before a bad component stay, without data.
    OidNode one = nullptr;
    for (OidNode x = t; x; x = x->sib)
        if (x->val == 1) one = x;
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->data, nullptr);
    freeOidTree(t, [](void* d) { delete static_cast<int*>(d); });
    trees_.clear();
}

TEST_F(HostutilOidTree, MalformedLinesAddNothingAndTheirDataIsReleased) {
    OidNode t = load("1.x.3:bad\n"
                     "::::\n"
                     "nonsense:bad\n"
                     "1.2:skip\n"
                     "1.2.3:good\n");
    EXPECT_EQ(built, 3);
    EXPECT_EQ(freed, 2);  // the two rejected identifiers
    EXPECT_EQ(find(t, {1, 2, 3}), "good");
    EXPECT_EQ(find(t, {1, 2}), "");
}

TEST_F(HostutilOidTree, MissingFileLeavesTheTreeAlone) {
    OidNode t = load("1:a\n");
    EXPECT_EQ(loadOidFile(t, (dir_ + "/absent").c_str(), build, release), nullptr);
    EXPECT_EQ(loadOidFile(nullptr, (dir_ + "/absent").c_str(), build, release), nullptr);
    EXPECT_EQ(find(t, {1}), "a");
    // Adding a second file to the tree.
    EXPECT_EQ(load("2:b\n", t), t);
    EXPECT_EQ(find(t, {2}), "b");
}

TEST_F(HostutilOidTree, WalkVisitsDataInOrderParentsFirstWithoutFallbacks) {
    OidNode t = load("DEFAULT_IP:ip\nDEFAULT_SNMP:snmp\n2:c\n1.5:b\n1:a\n1.5.1:d\n3.1:e\n");
    static std::vector<std::string> visited;
    visited.clear();
    walkOidTree(t, [](OidNode n) { visited.push_back(static_cast<LineData*>(n->data)->fields[0]); });
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "d", "c", "e"}));
}

}  // namespace
