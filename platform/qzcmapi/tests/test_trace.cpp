// The postmaster link's trace as the trace facility receives it under
// subsystem 83: records are written only when the subsystem asks for their
// class, carry the call's fields, and never the password of an open or a
// control request, which are built here with the CMIP codec itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ntl_fixture.h"
#include "qzc_ber.h"
#include "qzc_pserver.h"
#include "qzcmapi.h"

namespace {

using Bytes = std::vector<uint8_t>;

template <int N>
void put(octstgN<N>& o, const std::string& s) {
    o.length = static_cast<int16_t>(s.size());
    std::memcpy(o.value, s.data(), s.size());
}

Bytes encodeMsg(PSERVERMSG* msg) {
    std::vector<unsigned char> buf(8192);
    setf(buf.data(), static_cast<int>(buf.size()));
    int len = 0;
    int rc = aarecover([&] { len = fPSERVERMSG(msg); });
    EXPECT_EQ(0, rc);
    unsigned char* start = getf();
    return Bytes(start, start + (rc == 0 ? len : 0));
}

// An open request whose credential text carries the password, as the client
// writes it: user@address%password.
Bytes openRequest(const std::string& credential) {
    PSERVERPsOpenReq open{};
    open.m = 0x8;
    put(open.nmUserName, "QZCRAWSNMPREQ");
    put(open.nmCommChar, "chars");
    put(open.passwd, credential);
    open.pid = 4242;
    PSERVERPsHeader h{};
    h.t = 0x4000;
    h.v.psreq.t = 0x4000;
    h.v.psreq.v.openReq = &open;
    PSERVERMSG msg{0, 2, &h, nullptr};
    return encodeMsg(&msg);
}

Bytes controlRequest(int choice, const std::string& password) {
    PSERVERPsControlReq ctl{};
    ctl.applicationId = 7;
    ctl.choice.t = 0x4000 + choice;
    if (choice == 2) {
        put(ctl.choice.v.special.password, password);
        ctl.choice.v.special.command = 3;
    } else {
        put(ctl.choice.v.reconfig.password, password);
    }
    PSERVERPsHeader h{};
    h.t = 0x4000;
    h.v.psreq.t = 0x4002;
    h.v.psreq.v.controlReq = &ctl;
    PSERVERMSG msg{0, 2, &h, nullptr};
    return encodeMsg(&msg);
}

Bytes closeRequest() {
    PSERVERPsCloseReq close{};
    close.applicationId = 9;
    PSERVERPsHeader h{};
    h.t = 0x4000;
    h.v.psreq.t = 0x4001;
    h.v.psreq.v.closeReq = &close;
    PSERVERMSG msg{0, 2, &h, nullptr};
    return encodeMsg(&msg);
}

bool holds(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

TEST(MaskPasswords, OnlyThePasswordOctetsOfOpenAndControlRequests) {
    const std::string secret = "s3cr%t-pw";
    struct Case {
        const char* what;
        Bytes msg;
        int masked;
        std::string gone;  // absent afterwards
        std::string kept;  // still there
    } cases[] = {
        {"open", openRequest("alice@127.0.0.1%" + secret), static_cast<int>(secret.size()), secret, "alice@127.0.0.1%"},
        {"open, null password", openRequest("alice@127.0.0.1%(null)"), 6, "(null)", "QZCRAWSNMPREQ"},
        {"open without '%'", openRequest("no-separator"), 12, "no-separator", "chars"},
        {"control special", controlRequest(2, secret), static_cast<int>(secret.size()), secret, ""},
        {"control reconfig", controlRequest(1, secret), static_cast<int>(secret.size()), secret, ""},
        {"close", closeRequest(), 0, "", ""},
        {"not a message", Bytes{0x02, 0x01, 0x05}, 0, "", ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.msg.empty());
        Bytes before = c.msg;
        EXPECT_EQ(c.masked, QZcMaskPasswords(c.msg.data(), static_cast<int>(c.msg.size())));
        std::string after(c.msg.begin(), c.msg.end());
        if (!c.gone.empty()) {
            EXPECT_FALSE(holds(after, c.gone));
        }
        if (!c.kept.empty()) {
            EXPECT_TRUE(holds(after, c.kept));
        }
        ASSERT_EQ(before.size(), c.msg.size());
        int changed = 0;
        for (size_t i = 0; i < before.size(); i++) changed += before[i] != c.msg[i];
        EXPECT_EQ(c.masked, changed);  // the structure is left as it was
    }
    // A message cut short is not taken apart, and nothing of it is changed.
    Bytes cut = openRequest("alice@127.0.0.1%" + secret);
    cut.resize(cut.size() - 3);
    Bytes copy = cut;
    EXPECT_EQ(0, QZcMaskPasswords(cut.data(), static_cast<int>(cut.size())));
    EXPECT_EQ(copy, cut);
}

class LinkTrace : public testing::Test {
protected:
    void on(set_of_32 mask) { ASSERT_GE(ntltest::facilityWithPort(false, QZC_TRACE_SUBSYSTEM, mask), 0); }
    static std::vector<std::string> records() {
        std::vector<std::string> out;
        for (const std::string& rec : ntltest::drain(QZC_TRACE_SUBSYSTEM, false)) out.push_back(ntltest::dataOf(rec));
        return out;
    }
};

TEST_F(LinkTrace, MessagesAreRecordedWithTheirFieldsAndWithoutThePassword) {
    on(0xFFFFFFFFu);
    const std::string secret = "Very-Secret-42";
    Bytes open = openRequest("bob@10.0.0.1%" + secret);
    Bytes ctl = controlRequest(2, secret);
    api_trace(QZC_LINK_SENT, 5, 0, 0, static_cast<int>(open.size()), open.data(), 0);
    api_trace(QZC_LINK_SENT, 5, 0, 0, static_cast<int>(ctl.size()), ctl.data(), 0);
    api_trace(QZC_LINK_READ, 6, 40, 1, static_cast<int>(open.size()), open.data(), 12);
    api_trace(QZC_LINK_RESPONSE, 6, 0, 0, 0, nullptr, 0);
    api_err_trace(-1131, "p_open", 321, -1, static_cast<int>(open.size()), open.data(), "formatted open req");
    std::vector<std::string> recs = records();
    ASSERT_EQ(5u, recs.size());
    const uint8_t kinds[] = {QZC_TR_LINK_SENT, QZC_TR_LINK_SENT, QZC_TR_LINK_READ, QZC_TR_LINK_RESPONSE,
                             QZC_TR_LINK_ERROR};
    for (size_t i = 0; i < recs.size(); i++) {
        SCOPED_TRACE(i);
        ASSERT_GE(recs[i].size(), 3u);
        EXPECT_EQ('\xFF', recs[i][0]);
        EXPECT_EQ(83, recs[i][1]);
        EXPECT_EQ(kinds[i], static_cast<uint8_t>(recs[i][2]));
        EXPECT_FALSE(holds(recs[i], secret)) << "the password reached the trace";
    }
    // kind 21: socket, total, mode, length, local address, then the octets.
    const std::string& read = recs[2];
    ASSERT_EQ(3 + 24 + open.size(), read.size());
    int32_t f[4];
    int64_t laddr;
    std::memcpy(f, read.data() + 3, sizeof f);
    std::memcpy(&laddr, read.data() + 3 + 16, sizeof laddr);
    EXPECT_EQ(6, f[0]);
    EXPECT_EQ(40, f[1]);
    EXPECT_EQ(1, f[2]);
    EXPECT_EQ(static_cast<int32_t>(open.size()), f[3]);
    EXPECT_EQ(12, laddr);
    EXPECT_TRUE(holds(read, "bob@10.0.0.1%" + std::string(secret.size(), '*')));
    EXPECT_EQ(3u + 24u, recs[3].size());
    // kind 23: code, line, transaction id, length, source and text, data.
    const std::string& err = recs[4];
    std::memcpy(f, err.data() + 3, sizeof f);
    EXPECT_EQ(-1131, f[0]);
    EXPECT_EQ(321, f[1]);
    EXPECT_EQ(-1, f[2]);
    EXPECT_TRUE(holds(err, std::string("p_open\0formatted open req\0", 26)));
    EXPECT_TRUE(holds(err, "bob@10.0.0.1%"));
    // The caller's message itself is left as it was.
    EXPECT_TRUE(holds(std::string(open.begin(), open.end()), secret));
}

TEST_F(LinkTrace, OnlyTheClassesTheSubsystemAsksForAreWritten) {
    struct Case {
        const char* what;
        set_of_32 mask;
        size_t traffic;  // records of api_trace
        size_t errors;   // records of api_err_trace
    } cases[] = {
        {"error trace only", QZC_TRACE_ERROR_MASK, 0, 1},
        {"API trace only", QZC_TRACE_API_MASK, 1, 0},
        {"both", QZC_TRACE_API_MASK | QZC_TRACE_ERROR_MASK, 1, 1},
        {"neither", 0x4u, 0, 0},
    };
    on(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        err_num st = 0;
        tl_ctl_flag_type ctl{};
        set_of_32 mask = c.mask;
        ASSERT_EQ(0, ntl_control(QZC_TRACE_SUBSYSTEM, nullptr, set_kind, &mask, ctl, -1, &st));
        const unsigned char octets[] = {0x30, 0x00};
        api_trace(QZC_LINK_SENT, 3, 0, 0, 2, octets, 0);
        api_err_trace(-1119, "p_receive", 10, 4, 0, nullptr, nullptr);
        size_t traffic = 0, errors = 0;
        for (const std::string& r : records()) (static_cast<uint8_t>(r[2]) == QZC_TR_LINK_ERROR ? errors : traffic)++;
        EXPECT_EQ(c.traffic, traffic);
        EXPECT_EQ(c.errors, errors);
        EXPECT_EQ(c.traffic || c.errors, QZcTraceCheck(QZC_TRACE_SUBSYSTEM, QZC_TRACE_API_MASK | QZC_TRACE_ERROR_MASK) == 0);
    }
}

// The CMIP library's own records (a failed receive, kind 11) go through the
// same writing call: one record of every entry's octets, in order.
TEST_F(LinkTrace, TheWritingCallJoinsTheVectorIntoOneRecord) {
    on(QZC_TRACE_ERROR_MASK);
    std::string head = "\xFF\x53\x0B";
    std::string body(176, 'b');
    vector_buf_type vec[] = {{head.data(), 3}, {body.data(), static_cast<int>(body.size())}, {nullptr, 0}};
    QZcTraceWrite(QZC_TRACE_SUBSYSTEM, QZC_TRACE_ERROR_MASK, vec);
    std::vector<std::string> recs = ntltest::drain(QZC_TRACE_SUBSYSTEM, false);
    ASSERT_EQ(1u, recs.size());
    EXPECT_EQ(head + body, ntltest::dataOf(recs[0]));
    tl_msg_hdr_type h = ntltest::headerOf(recs[0]);
    EXPECT_EQ(QZC_TRACE_SUBSYSTEM, h.subsystemid);
    EXPECT_EQ(-1, h.device_id);
    EXPECT_EQ(getpid(), h.invoke_id);
    EXPECT_EQ(getuid(), h.uid);
    EXPECT_EQ(179u, h.data_len);
}

}  // namespace
