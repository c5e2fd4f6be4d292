// The group registration dialog's logic against a real zrsecd (root on the
// local socket while security is off, whom the daemon serves): the names of
// the first stage, the rows of the second built from each group's copy or
// the registration file, the save of the edited rows, and the refusals of
// each stage with the daemon's status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AdminFixtures.h"
#include "ProfileLines.h"
#include "RegistrationEdit.h"
#include "qztest.h"
#include "secdaemon.h"
#include "secprofiles.h"

namespace {

const char* kConf = "/usr/QZ/security/conf/sec.conf";
// Holds one directory per group with that group's copies, each named after its registration file;
// the registration files themselves lie in the directory "registration" beside them.
const char* kDomains = "/usr/QZ/security/C/Domains";

using zrsadmin_test::writeRegistration;

// Gives each test two groups and two registration files of three elements each. No group copy is
// written here, so a test that needs one writes it itself before it builds the rows.
class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        uint16_t port = 0;
        ASSERT_TRUE(secpeer::prepareDaemon(&port));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/audit/old && install -d -m 1733 /usr/QZ/security/cache"), 0);
        ASSERT_TRUE(secpeer::writeGroup("g1"));
        ASSERT_TRUE(secpeer::writeGroup("g2"));
        writeRegistration("tools", {"edit", "view", "print"});
        writeRegistration("mail", {"send", "read", "purge"});
        // Written before the daemon starts, so that security is off from its first request and the
        // root test process is served.
        qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = OFF\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&daemon_));
    }
    void TearDown() override { secpeer::stopZrsecd(daemon_); }
    pid_t daemon_ = -1;
};

// Only the blanks around a name go. The one inside "a b" stays, which lets the first stage refuse
// that name as a whole instead of taking it for two groups.
TEST(RegistrationNames, SplitTrimsAndSkipsEmptyPieces) {
    const struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {" g1 , g2", {"g1", "g2"}},
        {"g1,,g2,", {"g1", "g2"}},
        {"  ", {}},
        {"", {}},
        {"one", {"one"}},
        {"a b, c", {"a b", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(zrsadmin::splitNames(c.text), c.names) << c.text;
}

// A row's Display caption: the granted letters in the domain's order,
// centred in as many characters as the domain has letters, or "..." so.
TEST(RegistrationRows, TheDisplayCaptionIsTheCentredLettersOrDots) {
    // A spare blank that cannot be shared evenly goes to the right: "xr" in a domain of three
    // letters gives "rx ", and the dots in six leave three blanks, one before and two after. A
    // domain of two letters still shows all three dots. Letters the domain does not have count as
    // not granted, so "w" in "rx" gives dots.
    const struct {
        const char* valid;
        const char* granted;
        const char* caption;
    } cases[] = {
        {"r w x", "", "..."},    {"r w x", "w", " w "},  {"r w x", "xr", "rx "}, {"rwx", "rwx", "rwx"},
        {"rx", "", "..."},       {"rx", "r", "r "},      {"rx", ".", "..."},     {"abcde", "", " ... "},
        {"abcdef", "", " ...  "}, {"abcdef", "c", "  c   "}, {"", "", "..."},     {"rx", "w", "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.valid) + " / " + c.granted);
        // The valid letters pass through permissionLetters first, so "r w x" makes a caption three
        // characters wide, not five.
        EXPECT_EQ(c.caption, zrsadmin::permissionCaption(zrsadmin::permissionLetters(c.valid), c.granted));
    }
    EXPECT_EQ("rwx", zrsadmin::permissionLetters(" r w  x "));
    // At most 32 letters are kept. Repeated letters are not merged, or forty times "a" would come
    // out as one.
    EXPECT_EQ(32u, zrsadmin::permissionLetters(std::string(40, 'a')).size());
}

// A list holding only commas and blanks counts as empty. The characters of a name are judged
// before its existence, so "g1/x" is reported as invalid and not as missing, and the message names
// the one bad entry of the list.
TEST_F(Registration, TheFirstStageRefusesEachBadName) {
    const struct {
        const char* groups;
        const char* files;
        const char* message;   // "" for accepted
    } cases[] = {
        {"", "tools", "Both fields can not have\nempty entries."},
        {"g1", " , ", "Both fields can not have\nempty entries."},
        {"g1, a b", "tools", "Group a b has invalid characters."},
        {"..", "tools", "Group .. has invalid characters."},
        {"g1/x", "tools", "Group g1/x has invalid characters."},
        {"g1, nosuch", "tools", "Group nosuch does not exist."},
        {"g1", "a/b", "SRF a/b has invalid characters."},
        {"g1", "tools,nosuch", "SRF nosuch does not exist."},
        {" g1 , g2", "tools,mail", ""},
    };
    for (const auto& c : cases) {
        zrsadmin::Registration reg;
        const zrsadmin::SaveError e = zrsadmin::checkRegistrationNames(c.groups, c.files, reg);
        EXPECT_EQ(e.message, c.message) << c.groups << " | " << c.files;
        // The lists are compared for the accepted case alone; they come out trimmed and in the
        // order typed, which is the order the rows follow later.
        if (!*c.message) {
            EXPECT_EQ(reg.groups, (std::vector<std::string>{"g1", "g2"}));
            EXPECT_EQ(reg.files, (std::vector<std::string>{"tools", "mail"}));
        }
    }
}

TEST_F(Registration, RowsComeFileByFileElementByElementOneRowPerGroup) {
    // g1 already holds its own copy of tools, with one element granted.
    ASSERT_TRUE(secpeer::writeDomain("g1", "tools", {{"edit", "r"}, {"view", "rx"}, {"print", ""}}));
    zrsadmin::Registration reg;
    ASSERT_TRUE(zrsadmin::checkRegistrationNames("g1,g2", "tools,mail", reg).empty());
    ASSERT_TRUE(zrsadmin::buildElementRows(reg).empty());
    // Two files times three elements times two groups. It is an ASSERT because the loop and the
    // checks after it index the rows directly. A row's index is file * 6 + element * 2 + group, so
    // "view" of tools is row 2 for g1 and row 3 for g2.
    ASSERT_EQ(reg.rows.size(), 12u);
    const char* expected[12][3] = {
        {"tools", "edit", "g1"}, {"tools", "edit", "g2"}, {"tools", "view", "g1"}, {"tools", "view", "g2"},
        {"tools", "print", "g1"}, {"tools", "print", "g2"}, {"mail", "send", "g1"}, {"mail", "send", "g2"},
        {"mail", "read", "g1"}, {"mail", "read", "g2"}, {"mail", "purge", "g1"}, {"mail", "purge", "g2"},
    };
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(reg.rows[i].file, expected[i][0]) << i;
        EXPECT_EQ(reg.rows[i].label, expected[i][1]) << i;
        EXPECT_EQ(reg.rows[i].group, expected[i][2]) << i;
        // Both files allow the same letters here, so one value fits every row, whether it was
        // built from a copy or from a registration file.
        EXPECT_EQ(reg.rows[i].validPerms, "rx") << i;
    }
    // g1's own copy, the registration file for g2.
    EXPECT_EQ(reg.rows[2].perms, "rx");
    // Row 3 shows that the registration file has this element without permissions or propagation,
    // so the values in row 2 can only come from g1's copy.
    EXPECT_TRUE(reg.rows[2].propagate);
    EXPECT_EQ(reg.rows[3].perms, "");
    EXPECT_FALSE(reg.rows[3].propagate);
    EXPECT_EQ(reg.rows[3].tag, "view-tag");
}

// g2's copy lacks "view". g1 has no copy and is shown from the registration file, so the mismatch
// is found between a group's copy and the registration file, not only between two copies.
TEST_F(Registration, DifferingCopiesOfOneFileAreACorruptedFile) {
    ASSERT_TRUE(secpeer::writeDomain("g2", "tools", {{"edit", "r"}, {"print", ""}}));
    zrsadmin::Registration reg;
    // The first stage passes because it looks at names and existence; what the files contain is
    // first compared when the rows are built.
    ASSERT_TRUE(zrsadmin::checkRegistrationNames("g1,g2", "tools", reg).empty());
    const zrsadmin::SaveError e = zrsadmin::buildElementRows(reg);
    EXPECT_EQ(e.title, "Corrupted File");
    EXPECT_EQ(e.message, "/usr/QZ/security/C/Domains/g2/tools");
    // A failure leaves no rows behind, not even those of g1, whose source was in order.
    EXPECT_TRUE(reg.rows.empty());
}

TEST_F(Registration, AFileThatDoesNotParseIsADomainError) {
    qztest::writeFile(std::string(kDomains) + "/registration/broken", "DOMAIN_ID = broken\nELEMENTS\n", 0600);
    zrsadmin::Registration reg;
    // The file exists under a valid name, so the first stage accepts it and the parse error comes
    // up only in the second.
    ASSERT_TRUE(zrsadmin::checkRegistrationNames("g1", "broken", reg).empty());
    const zrsadmin::SaveError e = zrsadmin::buildElementRows(reg);
    EXPECT_EQ(e.title, "Domain Error");
    // This message starts with the registration file's name, while the one for a corrupted copy is
    // the full path.
    EXPECT_EQ(e.message, "broken:Parser error or Wrong File");
}

TEST_F(Registration, TheSaveWritesEachGroupsCopyWithTheEditedRows) {
    zrsadmin::Registration reg;
    ASSERT_TRUE(zrsadmin::checkRegistrationNames("g1,g2", "tools", reg).empty());
    ASSERT_TRUE(zrsadmin::buildElementRows(reg).empty());
    // Three elements times two groups; guards the direct indexing below, where row 0 is "edit" for
    // g1 and row 3 is "view" for g2.
    ASSERT_EQ(reg.rows.size(), 6u);
    reg.rows[0].perms = "rx";       // edit, g1
    reg.rows[0].propagate = true;
    reg.rows[3].perms = "r";        // view, g2
    reg.rows[3].propagate = false;
    ASSERT_TRUE(zrsadmin::saveElementRows(reg).empty());
    const std::string g1 = qztest::readFile(std::string(kDomains) + "/g1/tools");
    const std::string g2 = qztest::readFile(std::string(kDomains) + "/g2/tools");
    // An element line holds the quoted label, the permissions, the propagate flag and the tag, in
    // that order.
    EXPECT_NE(g1.find("\"edit\" rx TRUE edit-tag\n"), std::string::npos) << g1;
    // Rows nobody edited are written as well, with a dot for no permissions, so a group's first
    // copy is complete.
    EXPECT_NE(g1.find("\"view\" . FALSE view-tag\n"), std::string::npos) << g1;
    EXPECT_NE(g2.find("\"view\" r FALSE view-tag\n"), std::string::npos) << g2;
    EXPECT_NE(g2.find("\"edit\" . FALSE edit-tag\n"), std::string::npos) << g2;
    struct stat st;
    ASSERT_EQ(stat((std::string(kDomains) + "/g2/tools").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The registration file itself is never written.
    EXPECT_EQ(qztest::readFile(std::string(kDomains) + "/registration/tools").find(" rx "), std::string::npos);

    // Built again, the rows show what was saved.
    ASSERT_TRUE(zrsadmin::buildElementRows(reg).empty());
    // Both groups now have a copy of their own, so these values come from what the save wrote and
    // no longer from the registration file.
    EXPECT_EQ(reg.rows[0].perms, "rx");
    EXPECT_EQ(reg.rows[3].perms, "r");
    EXPECT_FALSE(reg.rows[3].propagate);
}

// A refused write is reported with the daemon's status, never taken as saved.
TEST_F(Registration, ARefusedSaveReportsTheDaemonsStatus) {
    // The rows have to be built while g2 still exists. The save then works from rows that name a
    // group whose profile is gone, and the refusal comes from the daemon rather than from the
    // first stage.
    zrsadmin::Registration reg;
    ASSERT_TRUE(zrsadmin::checkRegistrationNames("g1,g2", "tools", reg).empty());
    ASSERT_TRUE(zrsadmin::buildElementRows(reg).empty());
    // Another administrator removes g2 meanwhile.
    ASSERT_EQ(0, zrs_adminDeleteProfile(ZRS_PROFILE_KIND_GROUP, "g2"));
    const zrsadmin::SaveError e = zrsadmin::saveElementRows(reg);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.message, "/usr/QZ/security/C/Domains/g2/tools: " + zrsadmin::statusText(11));
    struct stat st;
    // g2 never had a copy, its rows having come from the registration file, so a file found here
    // could only have been made by the refused save.
    EXPECT_NE(stat((std::string(kDomains) + "/g2/tools").c_str(), &st), 0);
}

}  // namespace
