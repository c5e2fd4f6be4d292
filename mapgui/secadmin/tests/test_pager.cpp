// The pager form's checks, the carriers file's reader, and the pager data
// of a user saved and read again through a real zrsecd.
#include <gtest/gtest.h>

#include <errno.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Carriers.h"
#include "PagerCheck.h"
#include "UserEdit.h"
#include "qztest.h"
#include "secdaemon.h"
#include "secprofiles.h"

namespace {

// Compares whole messages, trailing blank included. The row with neither pin nor carrier fixes the
// order: the empty Pager ID is reported before the empty carrier. The alpha flag decides which
// characters pass, so AB12 is accepted only with it set, while a dash or a blank is refused.
TEST(PagerCheck, TheFormsChecksInTheirOrder) {
    const struct {
        const char* pin;
        const char* carrier;
        bool alpha;
        const char* message;   // "" for accepted
    } cases[] = {
        {"AB12", "SkyTel", true, ""},
        {"AB-12", "SkyTel", true, "Invalid character(s) in Pager ID ! "},
        {"5551234", "SkyTel", false, ""},
        {"555 1234", "SkyTel", false, "Invalid character(s) in Pager ID ! "},
        {"55A", "SkyTel", false, "Invalid character(s) in Pager ID ! "},
        {"", "SkyTel", true, "Please fill in Pager ID !"},
        {"", "", true, "Please fill in Pager ID !"},
        {"AB12", "", true, "Please fill in Carrier Name !"},
        // The profile's entry would end at the blank and keep "Sky".
        {"AB12", "Sky Tel", true, "A carrier name cannot hold a blank."},
    };
    for (const auto& c : cases) {
        zrsadmin::PagerFields f;
        f.pin = c.pin;
        f.carrier = c.carrier;
        f.alpha = c.alpha;
        EXPECT_EQ(zrsadmin::checkPagerFields(f).message, c.message) << c.pin << " | " << c.carrier;
    }
    // A user's save leaves out what is not given, and checks what is.
    zrsadmin::PagerFields none;
    // Nothing given passes here, whereas checkPagerFields refuses the same empty pin.
    EXPECT_TRUE(zrsadmin::checkSavedPager(none).empty());
    // Only the carrier is set, so the message below shows that a missing pin does not keep the
    // carrier from being checked.
    none.carrier = "Sky Tel";
    EXPECT_EQ(zrsadmin::checkSavedPager(none).message, "A carrier name cannot hold a blank.");
}

// The table pins the line format: "Carrier:" has to start the line, so the indented and the
// XCarrier lines do not count. A tab may follow the colon, a carriage return is dropped, and a
// last line without a newline still counts. The order zz, aa shows that nothing is sorted, and the
// 26-letter name is left out whole rather than cut.
TEST(Carriers, TheFirstWordOfEachCarrierLineInTheFilesOrder) {
    const struct {
        const char* text;
        std::vector<std::string> carriers;
    } cases[] = {
        {"Carrier: one\nsomething else\nCarrier: two\n", {"one", "two"}},
        {"Carrier: PageNet primary\nCarrier:\n", {"PageNet"}},
        {"Carrier:\tMetro\r\n  Carrier: indented\nXCarrier: no\n", {"Metro"}},
        {"Carrier: zz\nCarrier: aa", {"zz", "aa"}},
        // Longer than the field holds: not offered.
        {"Carrier: ABCDEFGHIJKLMNOPQRSTUVWXYZ\nCarrier: ok\n", {"ok"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(zrsadmin::parseCarriers(c.text), c.carriers) << c.text;
}

TEST(Carriers, TheFileIsReadOrTheFailureSaid) {
    const char* path = "/usr/QZ/conf/zr.carriers";
    // Removing the file first makes ENOENT the certain outcome below, whatever an earlier run left
    // at this fixed path.
    ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf && rm -f /usr/QZ/conf/zr.carriers"));
    // Seeded so that the empty check below proves a failed read clears the caller's list.
    std::vector<std::string> carriers{"stale"};
    EXPECT_FALSE(zrsadmin::readCarriers(path, carriers));
    // Looked at straight after the read, since a later library call may change errno.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(carriers.empty());
    qztest::writeFile(path, "Carrier: one\n# comment\nCarrier: two\n", 0644);
    ASSERT_TRUE(zrsadmin::readCarriers(path, carriers));
    EXPECT_EQ(carriers, (std::vector<std::string>{"one", "two"}));
    // A link planted at the name is not followed.
    ASSERT_EQ(0, system("mv /usr/QZ/conf/zr.carriers /usr/QZ/conf/real && ln -s real /usr/QZ/conf/zr.carriers"));
    // The link leads to a readable file with valid carriers in the same directory, so following it
    // would succeed; false therefore means the link itself was refused.
    EXPECT_FALSE(zrsadmin::readCarriers(path, carriers));
}

class PagerSave : public ::testing::Test {
protected:
    // sec.conf has to be in place before startZrsecd, so that the daemon starts with security off.
    // Should an ASSERT return early, daemon_ stays -1 and TearDown still runs with it.
    void SetUp() override {
        uint16_t port = 0;
        ASSERT_TRUE(secpeer::prepareDaemon(&port));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/audit/old && install -d -m 1733 /usr/QZ/security/cache"), 0);
        qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = OFF\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&daemon_));
    }
    void TearDown() override { secpeer::stopZrsecd(daemon_); }
    pid_t daemon_ = -1;
};

// Each case saves the same user, so it replaces the pager data of the case before. The flag picks
// the key the pin is stored under, and an empty carrier is written as NONE yet has to load as an
// empty string again.
TEST_F(PagerSave, PagerDataIsSavedAndShownAgain) {
    const struct {
        const char* pin;
        bool alpha;
        const char* carrier;
        const char* entry;
    } cases[] = {
        {"AB12", true, "SkyTel", "PAGER_ALPHANUM_NUMBER = AB12\n"},
        {"5551234", false, "PageNet", "PAGER_NUMERIC_NUMBER = 5551234\n"},
        {"", true, "", "PAGER_CARRIER_NAME = NONE\n"},
    };
    for (const auto& c : cases) {
        zrsadmin::UserFields f;
        f.id = "pat";
        f.groups = "ops";
        f.clients = f.managers = "*";
        f.pager.pin = c.pin;
        f.pager.alpha = c.alpha;
        f.pager.carrier = c.carrier;
        const zrsadmin::SaveError e = zrsadmin::saveUser(f, false, "pat", "ops", "secret12", nullptr, nullptr);
        ASSERT_TRUE(e.empty()) << e.title << " " << e.message;
        const std::string text = qztest::readFile("/usr/QZ/security/C/Users/pat");
        EXPECT_NE(text.find(c.entry), std::string::npos) << text;
        zrsadmin::UserFields back;
        ASSERT_TRUE(zrsadmin::loadUser("pat", back, nullptr));
        EXPECT_EQ(back.pager.pin, c.pin);
        // The last case has no pin to tell the kind by, and still has to come back as
        // alphanumeric.
        EXPECT_EQ(back.pager.alpha, c.alpha);
        EXPECT_EQ(back.pager.carrier, c.carrier);
    }
    // A carrier with a blank is refused and the profile keeps what it had.
    const std::string before = qztest::readFile("/usr/QZ/security/C/Users/pat");
    zrsadmin::UserFields f;
    f.id = "pat";
    f.groups = "ops";
    f.clients = f.managers = "*";
    // The last case left the profile without a pin, so an AB12 written before the carrier was
    // refused would show in the comparison below.
    f.pager.pin = "AB12";
    f.pager.carrier = "Sky Tel";
    EXPECT_EQ(zrsadmin::saveUser(f, false, "pat", "ops", "", nullptr, nullptr).message,
              "A carrier name cannot hold a blank.");
    EXPECT_EQ(qztest::readFile("/usr/QZ/security/C/Users/pat"), before);
}

}  // namespace
