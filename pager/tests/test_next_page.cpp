// The daemon's choice of the next page, in this process over a real queue:
// the retry time to the second, the way each addressing is delivered, and
// the skip counts of carriers whose calls failed.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "line_fixture.h"
#include "pager_daemon.h"
#include "qztest.h"

namespace {

PagingCarrier* carrier(const char* name, const char* modem, const char* dtmf, int numericOnModem, int maxDigits) {
    auto* c = static_cast<PagingCarrier*>(calloc(1, sizeof(PagingCarrier)));
    snprintf(c->name, sizeof c->name, "%s", name);
    snprintf(c->modemPhone, sizeof c->modemPhone, "%s", modem);
    snprintf(c->dtmfPhone, sizeof c->dtmfPhone, "%s", dtmf);
    c->numericOnModem = numericOnModem;
    c->maxMessageLength = 80;
    c->maxTransactionsPerCall = 1;
    c->maxAlphaPagerDigits = maxDigits;
    strcpy(c->baudRate, "9600");
    c->parity = 'N';
    c->dataBits = 8;
    c->stopBits = 1;
    strcpy(c->protocol, "TAP");
    return c;
}

using pagertest::Page;

class NextPage : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"/usr/QZ/log", "/usr/QZ/databases"}) mkdir(d, 0755);
        unlink("/usr/QZ/log/zrpager.dumped");
        page_queue = page_q_create(PAGE_Q_RECORD);
        ASSERT_NE(nullptr, page_queue);
        carrier_list = nameListCreate();
        retry_list = nameListCreate();
        // Both: numeric ids on its modem line and a touch-tone number.
        nameListAdd(carrier_list, "Both", carrier("Both", "5550100", "5550199", 1, 6));
        nameListAdd(carrier_list, "ModemOnly", carrier("ModemOnly", "5550200", "", 1, 10));
        nameListAdd(carrier_list, "NoTones", carrier("NoTones", "5550300", "", 0, 10));
        std::string why;
        ASSERT_TRUE(journal.open(PAGE_JOURNAL_DIR, &why)) << why;
        page_in_hand = false;
    }
    void TearDown() override {
        drop_page();
        journal.close();
        page_q_destroy(page_queue);
        page_queue = nullptr;
        pager_free_lists();
    }
    void skip(const char* name, int skips) {
        auto* r = static_cast<CarrierRetry*>(calloc(1, sizeof(CarrierRetry)));
        snprintf(r->name, sizeof r->name, "%s", name);
        r->loops = 1;
        r->skips = skips;
        nameListAdd(retry_list, r->name, r);
    }
    int skipsOf(const char* name) {
        auto* r = static_cast<CarrierRetry*>(nameListFind(retry_list, name));
        return r != nullptr ? r->skips : -1;
    }
    int queued() {
        int n = 0;
        page_q_each(page_queue, [&](const PAGE_Q_ENTRY&) { ++n; });
        return n;
    }
};

// The limit is "more than 7200 seconds": a page exactly 7200 seconds old
// is still delivered. The daemon notes the time once per choice, so the
// page is queued and chosen within one second of the clock, tried again
// when the clock turned in between.
TEST_F(NextPage, RetryTimeToTheSecond) {
    struct Case {
        int ago;
        bool delivered;
    } cases[] = {{7200, true}, {7199, true}, {7201, false}, {86400, false}};
    for (const Case& c : cases) {
        bool sameSecond = false;
        std::string out;
        for (int attempt = 0; attempt < 50 && !sameSecond; ++attempt) {
            drop_page();
            while (PAGE_Q_ENTRY* e = page_q_first(__LINE__, "test", page_queue)) page_q_del(__LINE__, "test", page_queue, e->id);
            testing::internal::CaptureStdout();
            const time_t before = time(nullptr);
            pagertest::queue({{"5551212", "5551212", "", "", "1", c.ago}});
            next_page();
            sameSecond = time(nullptr) == before;
            out = testing::internal::GetCapturedStdout();
        }
        ASSERT_TRUE(sameSecond) << "the clock turned during every one of 50 choices";
        EXPECT_EQ(c.delivered, page_in_hand) << c.ago << "\n" << out;
        if (c.delivered) {
            EXPECT_EQ(direct, page_kind) << c.ago;
            EXPECT_EQ(std::string::npos, out.find("Retry time")) << out;
        } else {
            EXPECT_NE(std::string::npos, out.find("Error: Retry time of 120 minutes exceeded\n")) << out;
            EXPECT_NE(std::string::npos, out.find(" DUMPED to zrpager.dumped (ID ")) << out;
            EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/log/zrpager.dumped").find(" - Retry time exceeded\n"));
            EXPECT_EQ(0, queued());
        }
    }
}

TEST_F(NextPage, TheWayEachAddressingIsDelivered) {
    struct Case {
        const char* name;
        Page page;
        const char* skipping;  // a carrier with a retry record whose skips is 1
        bool inHand;
        int kind;
        const char* logged;  // a text of the delivery log, or ""
    } cases[] = {
        {"numeric message with dashes and stars, no carrier", {"5551212", "5551212", "", "", "123-456*"}, "", true, direct, ""},
        {"empty message counts as numeric", {"5551212", "5551212", "", "", ""}, "", true, direct, ""},
        {"blank in the message", {"5551212", "5551212", "", "", "12 34"}, "", false, 0,
         "Error: AlphaNumeric message for numeric address\n"},
        {"no pager at all", {"ann", "", "", "", "12"}, "", false, 0, "Error: Person cannot receive pages\n"},
        {"id as long as the carrier's maximum", {"123456@Both", "123456", "123456", "Both", "hi"}, "", true, alpha, ""},
        {"id longer than the carrier's maximum", {"1234567@Both", "1234567", "1234567", "Both", "hi"}, "", false, 0,
         "Error: Pager number 1234567 is too long for carrier's maximum of 6\n"},
        {"unknown carrier, numeric, with a direct number", {"ann", "5551212", "77", "Gone", "12"}, "", true, direct,
         "Error: Carrier Gone doesn't exist\n"},
        {"unknown carrier, alphanumeric", {"ann", "5551212", "77", "Gone", "hi"}, "", false, 0,
         "Carrier Gone doesn't exist"},
        {"unknown carrier of a numeric page", {"ann", "5551212", "", "Gone", "12"}, "", false, 0,
         "Error: Carrier Gone doesn't exist\n"},
        {"numeric id on the modem line", {"bob", "777", "", "Both", "12"}, "", true, modem_numeric, ""},
        {"numeric id while the carrier is skipped: its tones", {"bob", "777", "", "Both", "12"}, "Both", true,
         carrier_dtmf, ""},
        {"numeric id while skipped, no tone number: direct", {"bob", "777", "", "ModemOnly", "12"}, "ModemOnly", true,
         direct, ""},
        {"explicit address goes to the tones despite the modem line", {"777@Both", "777", "", "Both", "12"}, "", true,
         carrier_dtmf, ""},
        {"explicit address, carrier without tones", {"777@NoTones", "777", "", "NoTones", "12"}, "", false, 0,
         "Error: Carrier NoTones doesn't have a DTMF #\n"},
        {"numeric page of a carrier without either way: direct", {"bob", "777", "", "NoTones", "12"}, "", true, direct,
         ""},
    };
    for (const Case& c : cases) {
        drop_page();
        while (PAGE_Q_ENTRY* e = page_q_first(__LINE__, "test", page_queue)) page_q_del(__LINE__, "test", page_queue, e->id);
        nameListWalk(retry_list, [](void* d) {
            free(d);
            return 1;
        });
        if (*c.skipping) skip(c.skipping, 1);
        testing::internal::CaptureStdout();
        pagertest::queue({c.page});
        next_page();
        const std::string out = testing::internal::GetCapturedStdout();
        // A skipped carrier's alphanumeric pages wait; its numeric ones go
        // another way at once.
        EXPECT_EQ(c.inHand, page_in_hand) << c.name << "\n" << out;
        if (c.inHand && page_in_hand) {
            EXPECT_EQ(c.kind, page_kind) << c.name;
            EXPECT_STREQ(c.page.person, current_page.person) << c.name;
        }
        if (*c.logged) {
            EXPECT_NE(std::string::npos, out.find(c.logged)) << c.name << "\n" << out;
        }
        EXPECT_EQ(0, queued()) << c.name;
    }
}

// A carrier with skips 2 has its alphanumeric pages passed over until two
// walks reached the end of the queue; the first walk takes any other page.
TEST_F(NextPage, SkippedCarrierWaitsTwoWalks) {
    skip("Both", 2);
    skip("NoTones", 0);
    testing::internal::CaptureStdout();
    pagertest::queue({{"12@Both", "12", "12", "Both", "hi"}, {"5551212", "5551212", "", "", "1"}});
    next_page();
    ASSERT_TRUE(page_in_hand);
    EXPECT_STREQ("5551212", current_page.person);
    EXPECT_EQ(2, skipsOf("Both"));
    drop_page();
    next_page();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(page_in_hand);
    EXPECT_EQ(alpha, page_kind);
    EXPECT_STREQ("12@Both", current_page.person);
    EXPECT_EQ(0, skipsOf("Both"));
    EXPECT_EQ(0, skipsOf("NoTones"));
    drop_page();
    next_page();
    EXPECT_FALSE(page_in_hand);
}

}  // namespace

namespace {

// A page that cannot be taken out (here: it cannot be recorded first) is
// passed over; walk after walk of nothing but such pages ends the daemon
// rather than have it spin.
TEST_F(NextPage, EndsWhenNoPageCanBeTakenOutWalkAfterWalk) {
    pagertest::queue({{"5551212", "5551212", "", "", "1"}});
    journal.close();
    EXPECT_EXIT(next_page(), ::testing::ExitedWithCode(254), "Cannot take pages out of the queue");
    EXPECT_EQ(1, queued()) << "the page stays queued";
}

}  // namespace
