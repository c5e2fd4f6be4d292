// Sealing, opening and checking tickets; time-stamp arithmetic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "enginetest.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_ticket.h"

namespace {

zelta_data D(const std::string& bytes) {
    zelta_data d = {static_cast<uint32_t>(bytes.size()), static_cast<char*>(malloc(bytes.size() + 1))};
    memcpy(d.data, bytes.data(), bytes.size());
    return d;
}

zelta_principal parse(const char* name) {
    zelta_principal p = nullptr;
    EXPECT_EQ(zelta_parse_name(name, &p), 0) << name;
    return p;
}

// A reader's key, a session key, and a ticket sealed for the reader.
class Tickets : public ::testing::Test {
protected:
    void SetUp() override {
        enginetest::installEngineFiles("realm SEKVO\nlooseskew 30\n");
        issuer = parse("K/M@SEKVO");
        initiator = parse("alice@SEKVO");
        ASSERT_EQ(get_sync_time(&now), 0);
    }
    void TearDown() override {
        xfree_ticket(ticket);
        xfree_princ(issuer);
        xfree_princ(initiator);
    }

    // Seals `session` for the reader key under `sealIssuer`, with an authenticator.
    void seal(int32_t endtime, zelta_principal sealIssuer = nullptr) {
        if (!sealIssuer) sealIssuer = issuer;
        ticket = static_cast<zelta_ticket*>(calloc(1, sizeof(zelta_ticket)));
        ticket->third_party = copy_princ(initiator);
        ticket->reader_nonce = D("rnonce!!");
        ticket->times.endtime = endtime;
        zelta_data second = {8, reinterpret_cast<char*>(sessionBytes)}, reply = {0, nullptr};
        ASSERT_EQ(mk_auth_token(&ticket->reader_nonce, &second, sealIssuer, &ticket->issuer_nonce,
                                &reply, &readerKey, 0, 0), 0);
        free(reply.data);
        ASSERT_EQ(mk_ticket(sealIssuer, ticket, &readerKey, &sessionKey), 0);
        EXPECT_EQ(ticket->token.length, 8u);
        EXPECT_NE(memcmp(ticket->token.data, sessionBytes, 8), 0) << "session key travels in clear";
    }

    zelta_error_code check(const zelta_keyblock& key, const zelta_data* nonce, zelta_principal iss,
                           std::string* opened = nullptr) {
        zelta_keyblock out = {0, 0, nullptr};
        zelta_timestamp end = 0;
        zelta_error_code rc = check_and_read_ticket(ticket, iss, initiator, nonce, &key, &out, &end);
        if (rc == 0) {
            EXPECT_EQ(out.length, 8);
            EXPECT_EQ(end, ticket->times.endtime);
            if (opened) opened->assign(reinterpret_cast<char*>(out.contents), 8);
            xfree_keyblock_contents(&out);
        } else {
            EXPECT_EQ(out.contents, nullptr);
        }
        return rc;
    }

    unsigned char readerBytes[8] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
    unsigned char otherBytes[8] = {0x01, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
    unsigned char sessionBytes[8] = {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};
    zelta_keyblock readerKey = {ZELTA_KEYTYPE_DES, 8, readerBytes};
    zelta_keyblock otherKey = {ZELTA_KEYTYPE_DES, 8, otherBytes};
    zelta_keyblock sessionKey = {ZELTA_KEYTYPE_DES, 8, sessionBytes};
    zelta_principal issuer = nullptr, initiator = nullptr;
    zelta_ticket* ticket = nullptr;
    zelta_timestamp now = 0;
};

}  // namespace

TEST_F(Tickets, SealedTicketOpensOnlyWithTheReadersKey) {
    seal(now + 3600);
    zelta_data nonce = D("rnonce!!");
    std::string opened;
    EXPECT_EQ(check(readerKey, &nonce, issuer, &opened), 0);
    EXPECT_EQ(opened, std::string(reinterpret_cast<char*>(sessionBytes), 8));
    EXPECT_EQ(check(otherKey, &nonce, issuer), 492) << "wrong key";
    zelta_principal stranger = parse("mallory@SEKVO");
    EXPECT_EQ(check(readerKey, &nonce, stranger), 492) << "another issuer";
    xfree_princ(stranger);
    // An altered end time changes the keyless token: the opened key fails.
    ticket->times.endtime += 1;
    EXPECT_EQ(check(readerKey, &nonce, issuer), 492);
    free(nonce.data);
}

TEST_F(Tickets, ClearTextChecks) {
    seal(now - 3600);   // expired
    zelta_data nonce = D("rnonce!!"), otherNonce = D("another!");
    EXPECT_EQ(check(readerKey, &nonce, issuer), 0) << "a matching nonce stands for the end time";
    EXPECT_EQ(check(readerKey, nullptr, issuer), 483) << "without a nonce the end time counts";
    EXPECT_EQ(check(readerKey, &otherNonce, issuer), 489);
    xfree_princ(initiator);
    initiator = parse("bob@SEKVO");
    EXPECT_EQ(check(readerKey, &nonce, issuer), 486);
    free(nonce.data);
    free(otherNonce.data);
}

TEST_F(Tickets, NullIssuerMeansTheAuthenticationServer) {
    zelta_principal server = nullptr;
    ASSERT_EQ(get_AS_name(&server), 0);
    seal(now + 3600, server);
    EXPECT_EQ(check(readerKey, nullptr, nullptr), 0);
    xfree_princ(server);
}

TEST_F(Tickets, KeyAndPartyValidation) {
    seal(now + 3600);
    unsigned char out[8];
    zelta_keyblock badType = {2, 8, readerBytes}, badLength = {ZELTA_KEYTYPE_DES, 7, readerBytes};
    EXPECT_EQ(mk_keyless_ticket_token(issuer, ticket, &badType, out), 524);
    EXPECT_EQ(mk_keyless_ticket_token(issuer, ticket, &badLength, out), 525);
    zelta_principal emptyName = parse("x@SEKVO");
    emptyName[1]->length = 0;
    EXPECT_EQ(mk_keyless_ticket_token(emptyName, ticket, &readerKey, out), 532);
    std::swap(ticket->third_party, emptyName);
    EXPECT_EQ(mk_keyless_ticket_token(issuer, ticket, &readerKey, out), 533);
    std::swap(ticket->third_party, emptyName);
    emptyName[1]->length = 1;
    xfree_princ(emptyName);
    ticket->reader_nonce.length = 7;
    EXPECT_EQ(mk_keyless_ticket_token(issuer, ticket, &readerKey, out), 534);
    ticket->reader_nonce.length = 8;
    ticket->token.length = 4;
    unsigned char* key = reinterpret_cast<unsigned char*>(0x1);
    EXPECT_EQ(rd_ticket(issuer, ticket, &readerKey, &key), 540);
    EXPECT_EQ(key, nullptr);
    ticket->token.length = 8;
}

TEST_F(Tickets, EndTimeAndTimeStampTolerance) {
    EXPECT_EQ(check_ticket_times(now + 31), 0);
    EXPECT_EQ(check_ticket_times(now + 29), 483);
    zelta_timestamp s = 0;
    int32_t us = 0;
    ASSERT_EQ(get_us_time(&s, &us), 0);
    // Time only moves on: the first stamp can only come closer, the second drift away.
    EXPECT_EQ(check_us_time(s + 30, us), 0);
    EXPECT_EQ(check_us_time(s - 30, us - 1), 484);
}

TEST(TimeArithmetic, NormalizeAndDifference) {
    const struct {
        int32_t s, u, ns, nu;
    } norm[] = {{0, 2500000, 2, 500000}, {5, -1500000, 4, -500000}, {7, 999999, 7, 999999}};
    for (const auto& c : norm) {
        int32_t s = c.s, u = c.u;
        normalize(&s, &u);
        EXPECT_EQ(s, c.ns);
        EXPECT_EQ(u, c.nu);
    }
    const struct {
        int32_t s1, u1, s2, u2, ds, du;
    } diff[] = {{10, 200000, 12, 100000, 1, 900000}, {10, 100000, 10, 300000, 0, 200000},
                {12, 100000, 10, 200000, 1, 900000}};
    for (const auto& c : diff) {
        int32_t ds = -1, du = -1;
        absolute_difference(c.s1, c.u1, c.s2, c.u2, &ds, &du);
        EXPECT_EQ(ds, c.ds);
        EXPECT_EQ(du, c.du);
    }
    EXPECT_TRUE(greater_than(1, 2, 1, 1));
    EXPECT_FALSE(greater_than(1, 1, 1, 1));
    EXPECT_FALSE(greater_than(0, 999999, 1, 0));
}
