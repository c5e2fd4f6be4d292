// lasttrap through the running pmd: the event reaches "ems_sieve_agent"
// unconfirmed, with the station named by its IPv4 address and the local
// address encoded (read back with pyasn1); the special control request in
// pmd's log; the exit status of each failing step.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qzhost.h"
#include "require.h"
#include "svc_fixture.h"

namespace {

using svctest::Decode;
using svctest::kRoom;
using svctest::Received;
using svctest::Vector;

// Two lowercase digits a byte, with no separator: 02 01 07 gives "020107". The buffer holds the
// two digits and the final zero. A length of zero or less gives an empty string.
std::string hexOf(const unsigned char* p, int n) {
    std::string s;
    char b[3];
    for (int i = 0; i < n; i++) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

class Lasttrap : public svctest::WithPmd {};

TEST_F(Lasttrap, TheEventReachesTheSieveAgent) {
    const std::string dir = qztest::makeTempDir("lasttrap");
    const std::string seen = dir + "/seen";
    // What the agent saw comes back through the file as one line: confirmation, address,
    // information in hex, the utc flag and the type. The checks on it are made in the test's own
    // body. The return values 1, 2 and 3 name the step that failed.
    svctest::Agent a = svctest::spawn("ems_sieve_agent", [&](int32_t, QZcRcvHandle sd) {
        Received r = svctest::receive(sd);
        if (r.rc <= 0) return 1;
        Decode d;
        QZcObject* o = nullptr;
        // Starts as true, so that "unconfirmed" in the file can only come from QZcEventInd having
        // cleared it.
        bool confirmed = true;
        QZcEventType* type = nullptr;
        Vector v;
        v.add(9, nullptr).add(11, nullptr);
        if (QZcEventInd(r.msg.data(), &r.cntl, d.p(), kRoom, &o, &confirmed, &type, v.vv()) < 0) return 2;
        auto* info = v.at<QZcEventInfo>(9);
        auto* when = v.at<QZcGenTime>(11);
        // The pointers are tested in the order they are followed, and the name must have exactly
        // one relative name because the next line reads the first.
        if (!info || !when || !type || !o || !o->oi || o->oi->u.dn.n != 1) return 3;
        const QZcValue& name = o->oi->u.dn.v[0]->ava[0].attributeValue;
        char ip[INET_ADDRSTRLEN] = "";
        // A name of another kind leaves ip empty, and the comparison of the address in the test
        // then fails.
        if (name.t == QZC_VAL_SYSID && name.u.sysid.t == QZC_SYSID_INET)
            inet_ntop(AF_INET, name.u.sysid.u.inetAddr, ip, sizeof ip);
        std::string text = std::string(confirmed ? "confirmed" : "unconfirmed") + " " + ip + " " +
                           hexOf(info->ptr, info->len) + " utc " + std::to_string(when->utc) + " type ";
        // Each arc is followed by a dot, the last one too, so the expected "6.6." can't match a
        // type ending in 6.66.
        for (int i = 0; i < type->u.globalForm.length; i++) text += std::to_string(type->u.globalForm.id[i]) + ".";
        qztest::writeFile(seen, text);
        return 0;
    });
    ASSERT_GT(a.bind, 0) << log();
    qztest::RunResult r = qztest::runProgram({qztest::binPath("lasttrap"), "-l", "7"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    // The agent's status is asked before the file is read: 0 means it got as far as writing it.
    ASSERT_EQ(a.status(), 0) << log();
    std::string got = qztest::readFile(seen);
    char host[256] = {0};
    // One byte less than the array, which is zeroed, so even a name that fills the room stays
    // terminated.
    gethostname(host, sizeof host - 1);
    struct hostent* he = gethostbyname_new(host);
    ASSERT_NE(he, nullptr);
    char ip[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, he->h_addr_list[0], ip, sizeof ip);
    EXPECT_EQ(got.substr(0, got.find(' ', 12)), std::string("unconfirmed ") + ip) << got;
    EXPECT_NE(got.find(" utc 1 type 1.3.6.1.4.1.59413.2.2.6.6."), std::string::npos) << got;
    // pyasn1 reads the event information as the integer 7.
    std::string hex = got.substr(got.find(' ', 12) + 1);
    // Cuts at the blank before "utc", leaving the hex digits alone.
    hex = hex.substr(0, hex.find(' '));
    QZTEST_REQUIRE(system("python3 -c 'import pyasn1' 2>/dev/null") == 0, "python3-pyasn1", "python3 cannot import pyasn1");
    // A second decoder, independent of the library under test, reads the bytes: 02 01 07 is tag
    // integer, length one, value 7. The assertion on rest refuses any byte left after the integer.
    qztest::RunResult py = qztest::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom pyasn1.codec.ber import decoder\nfrom pyasn1.type import univ\n"
         "v, rest = decoder.decode(bytes.fromhex(sys.argv[1]), asn1Spec=univ.Integer())\n"
         "assert not rest\nprint(int(v))\n",
         hex});
    EXPECT_EQ(py.out, "7\n") << py.err << " " << hex;
    EXPECT_NE(log().find("special control 2"), std::string::npos) << log();
}

TEST_F(Lasttrap, NoSieveAgentIsTheEventReportsFailure) {
    qztest::RunResult r = qztest::runProgram({qztest::binPath("lasttrap"), "-l", "7"});
    // The report is unconfirmed: whether a destination is missing is the
    // postmaster's to say, and the program says what it was answered.
    EXPECT_TRUE(r.exitCode() == 0 || (r.exitCode() == 251 && r.err.find("id = ") == 0)) << r.exitCode() << r.err;
}

TEST(LasttrapAlone, OptionsAndNoPostmaster) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err;
    };
    // The first three cases fail on the command line. The last has a good one and gets as far as
    // opening the postmaster, which nothing has started here.
    const Case cases[] = {
        {{"-x"}, 255, "lasttrap: -l <local address>\n"},
        {{}, 255, "lasttrap: -l <local address>\n"},
        {{"-l", "7", "extra"}, 255, "lasttrap: -l <local address>\n"},
        {{"-l", "7"}, 254, "Can't Open to Postmaster\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {qztest::binPath("lasttrap")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        qztest::RunResult r = qztest::runProgram(argv);
        // The argument counts 2, 1, 4 and 3 differ from case to case, so the number printed on
        // failure tells which one it was.
        EXPECT_EQ(r.exitCode(), c.code) << argv.size();
        // Compares just the start of the message, so text after it would pass.
        EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err);
    }
}

}  // namespace
