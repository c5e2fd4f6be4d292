// User profiles: the file as written, read back, refused when malformed, and
// the passkey patch. Each case runs with its own /usr/QZ.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "qztest.h"
#include "zrsec.h"

namespace {

// Writes profile files byte by byte, lets ZRUser parse them, and compares the parsed values, the
// error flag and the rewritten file with what the bytes call for. Most cases start from one
// well-formed body and change a single part of it, so a failure points at that part. Saving goes
// through ZRUser and renews the time stamp, while the passkey patch works on the file directly and
// leaves the rest as it was. The last test checks the name rule by itself.
const std::string kDir = "/usr/QZ/security/C/Users";

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// reader opens it. A failed assertion leaves only this helper, not the calling test.
void put(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(zrs_makeProfileDir(kDir.c_str()));
    std::ofstream(kDir + "/" + name, std::ios::binary) << bytes;
}

// The key holds a line feed, a comment sign, an equals sign and a zero byte, so it survives only
// if exactly eight bytes are taken by count, not up to a line end or terminator.
const char kKey[8] = {'\n', '#', '=', ' ', '\0', '\x7f', ',', 'P'};

// The key follows "PASSKEY =" with no space between. NOTES comes last and gets no line end of its
// own, so a line feed at the end of the notes belongs to them.
std::string body(const std::string& notes) {
    std::string s =
        "LOGIN_ID = joe\nGROUP_LIST = admin, oper\nCLIENT_LIST = *\nMANAGER_LIST = *\n"
        "TIME_SET = 1000\nPASSKEY =";
    s.append(kKey, 8);
    s += "\nPASSKEY_TIME_CHANGED = 2000\nLOGIN_START_TIME = 08:00\nLOGIN_END_TIME = 17:30\n"
         "LOGIN_DAYS_OF_WEEK = MON,TUE,WED\nPAGER_NUMERIC_NUMBER = 5551234\n"
         "PAGER_ALPHANUM_NUMBER = NONE\nPAGER_CARRIER_NAME = acme\n";
    if (!notes.empty()) s += "NOTES =" + notes;
    return s;
}

class UserProfile : public testing::Test {
protected:
    void SetUp() override { setenv("TZ", "UTC", 1); tzset(); }
};

TEST_F(UserProfile, FixtureReadsAndIsWrittenBackByteForByte) {
    for (const std::string notes : {"", "a\nb", "a\n"}) {
        SCOPED_TRACE(notes);
        put("joe", "# joe: anything\n\n" + body(notes));
        ZRUser u("joe");
        ASSERT_EQ(u.ParserError(), 0);
        ASSERT_EQ(u.IsNewUser(), 0);
        EXPECT_EQ(memcmp(u.AdminGetPassKey(), kKey, 8), 0);
        // MON is 0x02, TUE 0x04 and WED 0x08, which add up to 0x0e.
        EXPECT_EQ(u.getDayOfWeek(), 0x0e);
        EXPECT_EQ(u.retrieve_pin_type(), 0);  // the alphanumeric NONE line decides
        if (notes.empty()) EXPECT_EQ(u.GetNoteBuffer(), nullptr);
        else EXPECT_STREQ(u.GetNoteBuffer(), notes.c_str());
        ASSERT_EQ(u.SaveUserProfile(), 1);
        const time_t t = u.GetTimeSet();
        // The old header is replaced, not kept. The text from ctime ends in a line feed already,
        // so the added one makes the blank line.
        std::string expected = "# joe: Profile updated on " + std::string(ctime(&t)) + "\n" +
                               body(notes);
        const std::string stamp = "TIME_SET = " + std::to_string((long long)t);
        // The 15 characters are the whole of "TIME_SET = 1000"; PASSKEY_TIME_CHANGED must stay at
        // 2000.
        expected.replace(expected.find("TIME_SET = 1000"), 15, stamp);
        EXPECT_EQ(qztest::readFile(kDir + "/joe"), expected);
        struct stat st;
        ASSERT_EQ(stat((kDir + "/joe").c_str(), &st), 0);
        ZRUser again("joe");
        EXPECT_EQ(again.ParserError(), 0);
    }
}

TEST_F(UserProfile, NewProfileAndItsDirectoryAreTheOwnersAlone) {
    umask(022);
    ZRUser u("ann");
    EXPECT_EQ(u.IsNewUser(), 1);
    u.InsertGroup("oper");
    u.InsertClient(std::string(300, 'c').c_str());  // cut to 255
    u.InsertManager("*");
    u.setPermissibleTime("00:00", "23:59", 0);
    ASSERT_EQ(u.SaveUserProfile(), 1);
    struct stat st;
    ASSERT_EQ(stat((kDir + "/ann").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat(kDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ZRUser back("ann");
    ASSERT_EQ(back.ParserError(), 0);
    EXPECT_EQ(std::string(back.GetFirstClient()), std::string(255, 'c'));
    EXPECT_EQ(back.getDayOfWeek(), 0);
    // A rewrite keeps the mode an administrator gave the file.
    chmod((kDir + "/ann").c_str(), 0600);
    ASSERT_EQ(back.SaveUserProfile(), 1);
    ASSERT_EQ(stat((kDir + "/ann").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(UserProfile, MalformedFilesAreRefusedAndNeverMatchAPasskey) {
    const std::string good = body("");
    struct Case { const char* why; std::string text; };
    // The first case keeps the nine characters of "PASSKEY =" and three of the eight key bytes.
    // The carriage return case also puts one before the line feed inside the key, so the key bytes
    // shift as well.
    const Case cases[] = {
        {"truncated in the passkey", good.substr(0, good.find("PASSKEY =") + 12)},
        {"ends with a line end after the time", good.substr(0, good.find("PASSKEY ="))},
        {"keywords out of order", "GROUP_LIST = a\nLOGIN_ID = joe\n"},
        {"missing =", "LOGIN_ID joe\n"},
        {"id of nine", "LOGIN_ID = joejoejoe\n"},
        {"id that is a path", "LOGIN_ID = ..\n"},
        {"group of nine", "LOGIN_ID = joe\nGROUP_LIST = abcdefghi\n"},
        {"non-digit time", "LOGIN_ID = joe\nGROUP_LIST = a\nCLIENT_LIST = *\n"
                           "MANAGER_LIST = *\nTIME_SET = 12x\n"},
        {"empty start time", [&] {
             std::string s = good;
             s.replace(s.find("08:00"), 5, "");
             return s;
         }()},
        {"carriage returns", [&] {
             std::string s;
             for (char c : good) { if (c == '\n') s += '\r'; s += c; }
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        put("joe", c.text);
        ZRUser u("joe");
        EXPECT_EQ(u.ParserError(), 1);
        const unsigned char zero[8] = {0};
        EXPECT_EQ(u.verifyPasskey(zero), 37);
    }
}

TEST_F(UserProfile, DaysAndLongComments) {
    // NONE clears days already named, so "MON,NONE" gives 0. An unknown day is skipped without a
    // parser error, so "XYZ,TUE" gives TUE alone, 0x04.
    const struct { const char* days; int mask; } cases[] = {
        {"MON,FRI", 0x22}, {"SUN", 0x80}, {"MON,NONE", 0}, {"XYZ,TUE", 0x04}};
    for (const auto& c : cases) {
        std::string s = body("");
        s.replace(s.find("MON,TUE,WED"), 11, c.days);
        put("joe", s);
        ZRUser u("joe");
        EXPECT_EQ(u.ParserError(), 0) << c.days;
        EXPECT_EQ(u.getDayOfWeek(), c.mask) << c.days;
    }
    // A comment longer than 80 characters continues as text.
    put("joe", "#" + std::string(85, 'x') + "\n" + body(""));
    EXPECT_EQ(ZRUser("joe").ParserError(), 1);
    put("joe", "#" + std::string(70, 'x') + "\n" + body(""));
    EXPECT_EQ(ZRUser("joe").ParserError(), 0);
}

TEST_F(UserProfile, NotesAreBounded) {
    ZRUser u("bob");
    // Notes are appended without a separator and cut at 4095 characters: after 4090, only five of
    // the next eight fit.
    u.InsertNote(std::string(4090, 'n').c_str());
    u.InsertNote("abcdefgh");
    EXPECT_EQ(std::string(u.GetNoteBuffer()), std::string(4090, 'n') + "abcde");
}

TEST_F(UserProfile, PasskeyPatchTouchesOnlyThePasskeyLine) {
    // The header comment names PASSKEY before the real line does.
    const std::string file = "# PASSKEY = note in a comment\n\n" + body("x");
    put("joe", file);
    ZRSLogInfo info;
    memset(&info, 0, sizeof info);
    strcpy(info.zrlogin, "joe");
    memcpy(info.passkey, "ABCDEFGH", 8);
    ASSERT_EQ(zrs_ChgUserfilePasskey(info), 0);
    std::string expected = file;
    // The leading line feed in the search passes over the PASSKEY in the comment, which follows "#
    // ". The offset 10 is that line feed plus the nine characters of the keyword.
    expected.replace(expected.find("\nPASSKEY =") + 10, 8, "ABCDEFGH");
    EXPECT_EQ(qztest::readFile(kDir + "/joe"), expected);
    ZRUser u("joe");
    EXPECT_EQ(u.ParserError(), 0);
    EXPECT_EQ(u.verifyPasskey(reinterpret_cast<const unsigned char*>("ABCDEFGH")), 0);

    strcpy(info.zrlogin, "nobody");
    // A profile that does not exist and a name that is a path both give 44; a file that exists but
    // has no PASSKEY line gives 43.
    EXPECT_EQ(zrs_ChgUserfilePasskey(info), 44);
    strcpy(info.zrlogin, "../x");
    EXPECT_EQ(zrs_ChgUserfilePasskey(info), 44);
    put("nokey", "LOGIN_ID = nokey\n");
    strcpy(info.zrlogin, "nokey");
    EXPECT_EQ(zrs_ChgUserfilePasskey(info), 43);
}

TEST(ProfileNames, OneRuleForFileNames) {
    // Length depends on the kind: a group name may have 8 characters and not 9, while a domain
    // name may have up to 255.
    const struct { const char* name; int kind; int ok; } cases[] = {
        {"joe", ZRS_NAME_USER, 1},        {"", ZRS_NAME_USER, 0},
        {".", ZRS_NAME_GROUP, 0},         {"..", ZRS_NAME_DOMAIN, 0},
        {"a/b", ZRS_NAME_DOMAIN, 0},      {"a=b", ZRS_NAME_GROUP, 0},
        {"abcdefgh", ZRS_NAME_GROUP, 1},  {"abcdefghi", ZRS_NAME_GROUP, 0},
        {"abcdefghi", ZRS_NAME_DOMAIN, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(zrs_validProfileName(c.name, c.kind), c.ok) << c.name;
    EXPECT_EQ(zrs_validProfileName(std::string(255, 'd').c_str(), ZRS_NAME_DOMAIN), 1);
    EXPECT_EQ(zrs_validProfileName(std::string(256, 'd').c_str(), ZRS_NAME_DOMAIN), 0);
}

}  // namespace
