// The report file "ascii.log": the first entry's title, label widths, times
// in universal, local and offset form over the years' two digits, generic
// trap names, bindings, text and hexadecimal information, missing parts;
// and a link planted at the name is not followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "qzeclient.h"
#include "qzevlog.h"
#include "qztest.h"
#include "value_records.h"

namespace {

// write_event_report takes no path and the report goes to ascii.log in the current directory. Each
// test therefore moves into a fresh directory, which also makes its first entry the first of a new
// file.
class ReportFile : public ::testing::Test {
protected:
    void SetUp() override {
        // No message catalogue can be found under this path, so the texts compared below don't
        // depend on catalogues installed on the machine.
        setenv("NLSPATH", "/nonexistent/%N", 1);
        // ems_state is global and outlives a test, so each one starts from 0.
        ems_state = 0;
        dir_ = qztest::makeTempDir("ascii");
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    std::string dir_;
};

QZcOIdType kClass[] = {1, 3, 6, 1, 2, 1, 9, 3};
QZcOIdType kType[] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 6};
QZcOIdType kSys[] = {1, 3, 6, 1, 2, 1, 1, 5};
QZcOIdType kIf[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 2};

TEST_F(ReportFile, EntriesOfEveryKind) {
    QZcObjectClass global{}, local{};
    global.t = QZC_GLOBAL_FORM;
    global.u.globalForm = {8, kClass};
    local.t = QZC_LOCAL_FORM;
    local.u.localForm = 42;
    QZcRelativeDistinguishedName r1{}, r2{};
    // Two assertions in one relative name are joined by a semicolon, and the next relative name
    // follows after a slash. The check near the end of this test expects both separators.
    r1.n = 2;
    r1.ava[0].attributeType = {8, kSys};
    r1.ava[0].attributeValue = valuerecords::octets("router1");
    r1.ava[1].attributeType = {8, kSys};
    r1.ava[1].attributeValue.t = QZC_VAL_SYSID;
    r1.ava[1].attributeValue.u.sysid.t = QZC_SYSID_INET;
    const uint8_t ip[4] = {10, 1, 2, 3};
    std::memcpy(r1.ava[1].attributeValue.u.sysid.u.inetAddr, ip, 4);
    r2.n = 1;
    r2.ava[0].attributeType = {8, kSys};
    r2.ava[0].attributeValue = valuerecords::integer(7);
    QZcObjectInstance dn{};
    dn.t = QZC_OI_DN;
    dn.u.dn.n = 2;
    dn.u.dn.v[0] = &r1;
    dn.u.dn.v[1] = &r2;
    QZcObjectInstance ns{};
    ns.t = QZC_OI_NONSPECIFIC;
    // The length decides where the text ends; the literal's final zero is not counted.
    ns.u.nonSpecificForm.length = 4;
    ns.u.nonSpecificForm.value = reinterpret_cast<uint8_t*>(const_cast<char*>("host"));
    QZcObject a{&global, &dn}, b{&local, &ns};
    QZcEventType gType{}, lType{}, trapType{};
    gType.t = QZC_GLOBAL_FORM;
    gType.u.globalForm = {11, kType};
    lType.t = QZC_LOCAL_FORM;
    lType.u.localForm = 3;
    trapType.t = QZC_SNMP_TRAP_FORM;
    // Second, minute, hour, day, month from zero, year: 7, 3, 1992 prints as 92/4/7. The next time
    // carries an offset of 30 minutes and 2 hours and its year prints as 3. The third has its last
    // field 0, which makes it local, and shows its 250 milliseconds.
    QZcGenTime utc1992{46, 24, 18, 7, 3, 1992, 0, 0, 0, 1};
    QZcGenTime utc2003{46, 24, 18, 7, 3, 2003, 0, 30, 2, 1};
    QZcGenTime local2000{5, 4, 3, 7, 3, 2000, 250, 0, 0, 0};
    unsigned char bytes[] = {0x02, 0x01, 0x07};
    // The first field of QZcAnyType says whether the bytes are encoded. These three are, and are
    // reported in hexadecimal; the five below are not, and are reported as text.
    QZcAnyType hexInfo{1, 3, bytes};
    QZcAnyType textInfo{0, 5, reinterpret_cast<uint8_t*>(const_cast<char*>("hello"))};
    QZcVarBind v1{}, v2{};
    v1.name = {11, kIf};
    v1.value.t = QZC_OS_NUMBER;
    v1.value.u.number = 2;
    v2.name = {8, kSys};
    v2.value.t = QZC_OS_STRING;
    v2.value.u.string.length = 3;
    v2.value.u.string.value = reinterpret_cast<uint8_t*>(const_cast<char*>("ab1"));
    QZcVarBindList vbl{};
    vbl.n = 2;
    vbl.v[0] = &v1;
    vbl.v[1] = &v2;
    QZcAgentTrap down{2, 0, 4242, {6, reinterpret_cast<uint8_t*>(const_cast<char*>("public"))}, &vbl};
    // Generic 9 has no name and prints as an unknown trap. The empty community and the null
    // binding list try the missing parts.
    QZcAgentTrap odd{9, 17, 1, {0, nullptr}, nullptr};
    // The pointer leads to the trap record itself, not to bytes, and the length is 0. It is the
    // event type's trap form that says so, which is why these two go with trapType in the calls
    // below.
    QZcAnyType downInfo{0, 0, reinterpret_cast<uint8_t*>(&down)};
    QZcAnyType oddInfo{0, 0, reinterpret_cast<uint8_t*>(&odd)};
    // All five calls add to one file, so their order is part of the golden text. The fourth has no
    // time and the fifth no information, which is the "*** None ***" looked for below.
    write_event_report(&a, &gType, &utc1992, &hexInfo);
    write_event_report(&b, &lType, &utc2003, &textInfo);
    write_event_report(&a, &trapType, &local2000, &downInfo);
    write_event_report(&b, &trapType, nullptr, &oddInfo);
    write_event_report(&a, &gType, &utc1992, nullptr);
    const std::string got = qztest::readFile(dir_ + "/ascii.log");
    const std::string golden = std::string(QZE_GOLDEN_DIR) + "/ascii.log";
    if (std::getenv("QZE_UPDATE_GOLDEN")) qztest::writeFile(golden, got);
    EXPECT_EQ(got, qztest::readFile(golden));
    // These 31 characters are the newline, the title line and the first character of its
    // underline.
    EXPECT_EQ(got.substr(0, 31), "\nQzentrix/UX Event Log Report\n-");
    // A label of 11 characters and 13 blanks put the value in column 24, counted from zero.
    EXPECT_NE(got.find("\nEvent Time:" + std::string(13, ' ') + "92/4/7 Universal Time:18:24:46\n"), std::string::npos)
        << got;
    EXPECT_NE(got.find("3/4/7 Universal Time:18:24:46 Local Time Difference:2 hr 30 min"), std::string::npos);
    EXPECT_NE(got.find("0/4/7 Local Time:3:4:5:250"), std::string::npos);
    EXPECT_NE(got.find("SNMP(LINK DOWN)"), std::string::npos);
    EXPECT_NE(got.find("SNMP(Unknown SNMP Trap)"), std::string::npos);
    EXPECT_NE(got.find("\nEvent Info:" + std::string(13, ' ') + "*** None ***\n"), std::string::npos);
    EXPECT_NE(got.find("1.3.6.1.2.1.1.5=router1;1.3.6.1.2.1.1.5=10.1.2.3/1.3.6.1.2.1.1.5=7"), std::string::npos);
    // An unknown label number must leave the caller's buffer as it was, so it starts with a text
    // that can be recognised.
    char l[30] = "unchanged";
    report_label(99, l);
    EXPECT_STREQ(l, "unchanged");
    report_label(40, l);
    EXPECT_STREQ(l, "%1$d/%2$d/%3$d");
}

TEST_F(ReportFile, ALinkAtTheNameIsNotFollowed) {
    const std::string target = dir_ + "/elsewhere";
    qztest::writeFile(target, "kept\n");
    // The relative name lands in dir_ because SetUp has changed into it.
    ASSERT_EQ(symlink(target.c_str(), "ascii.log"), 0);
    ems_state = 50;
    testing::internal::CaptureStdout();
    // Null for all four parts: the open has to fail before there is anything to write.
    write_event_report(nullptr, nullptr, nullptr, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    ems_state = 0;
    // The old content, whole and alone, shows that the target was neither truncated nor added to.
    EXPECT_EQ(qztest::readFile(target), "kept\n");
    EXPECT_NE(out.find("Cannot open event log file.  (QZe 501)"), std::string::npos) << out;
}

}  // namespace
