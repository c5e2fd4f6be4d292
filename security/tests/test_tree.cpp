// Permission trees: what a group is granted and what it is told it lacks
// follow one rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zrsec.h"

namespace {

// Builds small permission trees by hand and compares what they grant with what they report as
// lacking. Elements are added by path under a root, then asked about through the first child's
// bits, through yes-or-no authorization by letters, or through lists of unauthorized elements,
// which this helper copies into vectors for comparison.
std::vector<std::string> items(const ListPerm& l) {
    std::vector<std::string> v;
    for (StringList* e = l.ElmList; e; e = e->next) v.push_back(e->element);
    return v;
}

TEST(PermissionTree, CarryOverComesOnlyFromTheDeepestNode) {
    // Here r is 0x01 and x is 0x04, so "rx" gives 0x05. App->View has no node, so App, added with
    // TRUE, passes its letters down. App->Edit->Copy stops at Edit, added with FALSE, and gets 0
    // although App above it would pass its letters on.
    const struct { const char* appLetters; const char* fn; zrAccess want; } cases[] = {
        {".", "App->Edit", 0x01}, {".", "App->Edit->Copy", 0},
        {".", "App->View", 0},    {"rx", "App->View", 0x05},
        {"rx", "Other", 0},       {"rx", "", 0},
    };
    for (const auto& c : cases) {
        ZRDomain root("dom", "->", "rx");
        root.AddElement("App", c.appLetters, "TRUE");
        root.AddElement("App->Edit", "r", "FALSE");
        auto* first = static_cast<ZRDomain*>(root.FirstChild());
        EXPECT_EQ(first->GetPerms(c.fn, "->"), c.want) << c.appLetters << " " << c.fn;
    }
    // A parent listed after its child gets its own bits.
    ZRDomain root("dom", "->", "rx");
    root.AddElement("App->Edit", "r", "FALSE");
    root.AddElement("App", "x", "FALSE");
    auto* app = static_cast<ZRDomain*>(root.FirstChild());
    EXPECT_EQ(app->GetPerms("App", "->"), 0x04u);
    EXPECT_EQ(app->GetPerms("App->Edit", "->"), 0x01u);
}

TEST(PermissionTree, RequestsNeedEveryLetterOfTheDomainAlphabet) {
    // The base letters come first, and only letters not among them are appended: "rxsv" adds just
    // s and v.
    EXPECT_EQ(zrs_domainAlphabet("rw"), "rwxcidt");
    EXPECT_EQ(zrs_domainAlphabet("rq"), "rwxcidtq");
    EXPECT_EQ(zrs_domainAlphabet("rxsv"), "rwxcidtsv");
    ZRDomain root("dom", "->", "rq");
    root.AddElement("App", "rq", "FALSE");
    root.AddElement("Tool", "r", "FALSE");
    // One missing letter refuses the whole request: Tool holds r, so "rx" fails. No letters, or
    // one outside the alphabet, is refused too.
    const struct { const char* fn; const char* letters; Boolean ok; } cases[] = {
        {"App", "r", 1}, {"App", "q", 1}, {"App", "rq", 1}, {"Tool", "rx", 0},
        {"Tool", "", 0}, {"Tool", "z", 0}, {"Tool", "r", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(root.IsFunctionAuthorized(c.fn, c.letters), c.ok) << c.fn << c.letters;
}

TEST(PermissionTree, UnauthorizedElementsAgreeWithAuthorization) {
    ZRDomain root("dom", "->", "rq");
    root.AddElement("App->Edit", "r", "FALSE");
    root.AddElement("App->Ext", "q", "FALSE");
    const char* const perms[] = {"r", "w", "q"};
    ListPerm lists[3] = {};
    root.GetUnauthElements(perms, 3, lists);
    // Parents before children; the intermediate App lacks everything.
    EXPECT_EQ(items(lists[0]), (std::vector<std::string>{"App", "App->Ext"}));
    EXPECT_EQ(items(lists[1]), (std::vector<std::string>{"App", "App->Edit", "App->Ext"}));
    EXPECT_EQ(items(lists[2]), (std::vector<std::string>{"App", "App->Edit"}));
    for (const char* fn : {"App", "App->Edit", "App->Ext"})
        for (int i = 0; i < 3; ++i) {
            bool listed = false;
            for (const std::string& s : items(lists[i])) listed = listed || s == fn;
            EXPECT_EQ(root.IsFunctionAuthorized(fn, perms[i]), listed ? 0 : 1) << fn << perms[i];
        }
    zrs_freeListPerm(lists, 3);
}

}  // namespace
