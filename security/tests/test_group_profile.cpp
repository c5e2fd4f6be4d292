// Group profiles and the group cache: the file as written, read back,
// refused when malformed, and the cache's use counts around logins.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "qztest.h"
#include "zrsec.h"

namespace {

const std::string kGroups = "/usr/QZ/security/C/Groups";
const std::string kDomains = "/usr/QZ/security/C/Domains";

void put(const std::string& dir, const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(zrs_makeProfileDir(dir.c_str()));
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

const std::string kBanner =
    "###########################################################\n"
    "#                                                         #\n"
    "#       File for Network Management Security System       #\n"
    "#                                                         #\n"
    "#  Group Profile file created by SaveGroupProfile method  #\n"
    "#                                                         #\n"
    "###########################################################\n"
    "\n";

std::string domainFile(const std::string& elements) {
    return "DOMAIN_ID = d\nDESCRIPTION = \"x\"\nSEPARATORS = ->\nVALID_PERMISSIONS = rx\n"
           "ELEMENTS =\n" + elements;
}

std::vector<std::string> domainsOf(ZRGroup& g) {
    std::vector<std::string> v;
    for (char* d = g.GetFirstDomain(); d; d = g.GetCurDomain()) v.push_back(d);
    return v;
}

TEST(GroupProfile, FixtureReadsAndIsWrittenBackByteForByte) {
    const std::string fixture = kBanner + "GROUP_ID = ops\n";
    put(kGroups, "ops", fixture);
    chmod((kGroups + "/ops").c_str(), 0640);
    ZRGroup g("ops");
    EXPECT_EQ(g.ParserError(), 0);
    EXPECT_EQ(g.IsNewGroup(), 0);
    EXPECT_STREQ(g.GetGroupId(), "ops");
    ASSERT_EQ(g.SaveGroupProfile(), 1);
    EXPECT_EQ(qztest::readFile(kGroups + "/ops"), fixture);
    struct stat st;
    ASSERT_EQ(stat((kGroups + "/ops").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);  // a rewrite keeps no more than the owner's
}

TEST(GroupProfile, NewGroupMakesItsDomainDirectoryAndSavesForTheOwnerOnly) {
    umask(022);
    ZRGroup g("fresh");
    EXPECT_EQ(g.IsNewGroup(), 1);
    EXPECT_EQ(g.ParserError(), 0);
    struct stat st;
    ASSERT_EQ(stat((kDomains + "/fresh").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(g.SaveGroupProfile(), 1);
    ASSERT_EQ(stat((kGroups + "/fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(qztest::readFile(kGroups + "/fresh"), kBanner + "GROUP_ID = fresh\n");
    EXPECT_EQ(ZRGroup("fresh").ParserError(), 0);
}

TEST(GroupProfile, LayoutVariantsThatStillRead) {
    const std::string cases[] = {
        "GROUP_ID = ops",
        "GROUP_ID=ops\n\n  \n",
        std::string("\0\t GROUP_ID \t= ops \n", 20),
        "#" + std::string(70, 'c') + "\nGROUP_ID = ops\n",
        "# one\n# two\nGROUP_ID\n=\nops\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        put(kGroups, "ops", text);
        ZRGroup g("ops");
        EXPECT_EQ(g.ParserError(), 0);
        EXPECT_STREQ(g.GetGroupId(), "ops");
    }
}

TEST(GroupProfile, MalformedFilesAreFaultsButDomainsStillLoad) {
    put(kDomains + "/ops", "alpha", domainFile(""));
    const struct { const char* why; std::string text; const char* id; } cases[] = {
        {"a further keyword", "GROUP_ID = ops\nDOMAINS = alpha\n", "ops"},
        {"a ninth character", "GROUP_ID = opsabcdef\n", "ops"},
        {"another group's id", "GROUP_ID = dev\n", "ops"},
        {"missing =", "GROUP_ID ops\n", "ops"},
        {"another keyword", "GROUPID = ops\n", "ops"},
        {"empty file", "", "ops"},
        {"no value", "GROUP_ID =\n", "ops"},
        {"a blank inside the id", "GROUP_ID = op s\n", "ops"},
        {"an id that is a path", "GROUP_ID = ..\n", "ops"},
        {"carriage return", "GROUP_ID = ops\r\n", "ops"},
        {"comment beyond 80", "#" + std::string(85, 'c') + "\nGROUP_ID = ops\n", "ops"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        put(kGroups, "ops", c.text);
        ZRGroup g("ops");
        EXPECT_EQ(g.ParserError(), 1);
        EXPECT_EQ(g.IsNewGroup(), 0);
        EXPECT_STREQ(g.GetGroupId(), c.id);
        EXPECT_EQ(domainsOf(g), std::vector<std::string>{"alpha"});
    }
}

TEST(GroupProfile, DomainListAndNotes) {
    ZRGroup g("ops");
    g.InsertDomain(strdup(std::string(300, 'd').c_str()));
    g.InsertDomain(strdup("b"));
    g.InsertDomain(strdup("b"));
    g.DeleteDomain("b");
    g.DeleteDomain("none");
    EXPECT_EQ(domainsOf(g), (std::vector<std::string>{std::string(255, 'd'), "b"}));
    EXPECT_EQ(g.GetNoteBuffer(), nullptr);
    g.InsertNote(std::string(4090, 'n').c_str());
    g.InsertNote("abcdefgh");
    EXPECT_EQ(std::string(g.GetNoteBuffer()), std::string(4090, 'n') + "abcde");
    testing::internal::CaptureStdout();
    g.SetGroupId("ops");
    ZRGroup small("x");
    small.InsertDomain(strdup("a"));
    small.InsertDomain(strdup("b"));
    small.DisplayInfo();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "GROUP_ID......: x\nDOMAINS_LIST..: a b \nNOTES.........: \n");
}

class GroupCache : public testing::Test {
protected:
    void TearDown() override {
        // Empty whatever a failed case left, so the next starts afresh.
        while (_theGroupsList && !_theGroupsList->isEmpty()) {
            theGroupsStr* e = (*_theGroupsList)[0];
            e->use = 1;
            groupDiscard(e->name);
        }
    }
    static theGroupsStr* entry(const char* id) {
        if (!_theGroupsList) return nullptr;
        _theGroupsList->reset();
        for (theGroupsStr* e; (e = (*_theGroupsList)++) != nullptr;)
            if (!strcmp(e->name, id)) return e;
        return nullptr;
    }
};

TEST_F(GroupCache, UnknownOrBadGroupsLeaveNoTrace) {
    for (const char* id : {"ghost", "../x", "", "abcdefghi", "a=b"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(groupFind(id, 0), nullptr);
        EXPECT_EQ(groupFind(id, 1), nullptr);
        EXPECT_EQ(entry(id), nullptr);
    }
    EXPECT_FALSE(exists(kDomains + "/ghost"));
    EXPECT_EQ(groupLoginSucceeded("ghost"), 0);
    groupDiscard("ghost");  // logged, nothing else
}

TEST_F(GroupCache, UseCountsFollowSuccessfulLoginsOnly) {
    put(kGroups, "ops", "GROUP_ID = ops\n");
    put(kDomains + "/ops", "app", domainFile("    \"App\" r TRUE \n"));
    // A login that fails after its group check counts nothing.
    ZRGroup* g = groupFind("ops", 0);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(entry("ops"), nullptr);
    EXPECT_EQ(entry("ops")->use, 1);
    EXPECT_EQ(groupFind("ops", 0), g);
    EXPECT_EQ(entry("ops")->use, 1);
    // Two logins that succeed share the entry.
    ASSERT_EQ(groupLoginSucceeded("ops"), 1);
    EXPECT_EQ(entry("ops")->use, 1);
    EXPECT_EQ(groupFind("ops", 0), g);
    ASSERT_EQ(groupLoginSucceeded("ops"), 1);
    EXPECT_EQ(entry("ops")->use, 2);
    groupDiscard("ops");
    ASSERT_NE(entry("ops"), nullptr);
    EXPECT_EQ(g->Domains().size(), 1);
    EXPECT_EQ(g->IsClientAuthorized("App", "r"), 1);
    groupDiscard("ops");
    EXPECT_EQ(entry("ops"), nullptr);
}

TEST_F(GroupCache, TreesOfReadableDomainsAnswerForTheGroup) {
    put(kGroups, "ops", "GROUP_ID = ops\n");
    const std::string dir = kDomains + "/ops";
    put(dir, "one", domainFile("    \"App\" r FALSE \n"));
    put(dir, "two", domainFile("    \"App->Run\" x FALSE \n    \"Tool\" rx FALSE \n"));
    put(dir, "three", domainFile("    \"Other\" r FALSE \n"));
    put(dir, "broken", domainFile("    \"App->Run\" rx MAYBE \n"));
    ZRGroup* g = groupFind("ops", 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Domains().size(), 3);  // the malformed domain grants nothing
    const struct { const char* fn; const char* letters; Boolean ok; } cases[] = {
        {"App->Run", "x", 1},  // only the second tree grants it
        {"App->Run", "r", 0},  // the broken domain's grant is not used
        {"Tool", "rx", 1},     {"App", "rx", 0}, {"Nothing", "r", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g->IsClientAuthorized(c.fn, c.letters), c.ok) << c.fn << " " << c.letters;
    EXPECT_EQ(g->GetClientPerms("App"), 0x01u);
    EXPECT_EQ(g->GetClientPerms("Tool"), 0x05u);

    const char* const perms[] = {"x"};
    ListPerm lists[1];
    g->GetUnauthElements(perms, 1, lists);
    std::vector<std::string> lacking;
    for (StringList* e = lists[0].ElmList; e; e = e->next) lacking.push_back(e->element);
    std::sort(lacking.begin(), lacking.end());  // the trees come in directory order
    EXPECT_EQ(lacking, (std::vector<std::string>{"App", "App", "Other"}));
    EXPECT_STREQ(lists[0].permission, "x");
    zrs_freeListPerm(lists, 1);
}

}  // namespace
