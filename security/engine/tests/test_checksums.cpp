// Keyed checksums, password keys, authentication tokens, key wrapping,
// the random generator and time values.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "enginetest.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"

using enginetest::hex;
using enginetest::unhex;

namespace {

// The key block below points straight at this array instead of owning a copy. Both last for the
// whole run, so neither may go to a routine that frees key contents.
unsigned char kKeyBytes[8] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
zelta_keyblock kKey = {ZELTA_KEYTYPE_DES, 8, kKeyBytes};

// Returns the eight checksum bytes as 16 hex digits, so two results compare as plain strings and a
// failed expectation prints them readably.
std::string checksum(const zelta_keyblock& key, const std::string& input) {
    unsigned char out[8];
    mds_checksum(&key, reinterpret_cast<const unsigned char*>(input.data()),
                 static_cast<uint32_t>(input.size()), out);
    return hex(out, 8);
}

// MD5 over key and input, folded: computed with OpenSSL.
std::string referenceChecksum(const zelta_keyblock& key, const std::string& input) {
    // Key and input are joined with no separator or length, the key first. With a key of length 0
    // the digest covers the input alone.
    std::string all(reinterpret_cast<const char*>(key.contents), static_cast<size_t>(key.length));
    all += input;
    unsigned char d[16];
    unsigned int n = 0;
    EVP_Digest(all.data(), all.size(), d, &n, EVP_md5(), nullptr);
    unsigned char out[8];
    // Folding XORs the two halves of the 16-byte digest: byte 0 with byte 8, up to byte 7 with
    // byte 15, leaving 8 bytes.
    for (int i = 0; i < 8; ++i) out[i] = d[i] ^ d[i + 8];
    return hex(out, 8);
}

// A principal from its elements, realm first.
struct Principal {
    // Three layers that refer to each other: ptrs holds addresses of elements of data, and each of
    // those points at the characters of a string in parts. None of the vectors may change after
    // construction, and a copied Principal would still point into its source.
    std::vector<std::string> parts;
    std::vector<zelta_data> data;
    std::vector<zelta_data*> ptrs;
    explicit Principal(std::vector<std::string> p) : parts(std::move(p)) {
        data.reserve(parts.size());
        // An empty element still gets a non-null pointer, to the string's terminator, with length
        // 0. The token tests use this for an empty realm or component.
        for (auto& s : parts) data.push_back({static_cast<uint32_t>(s.size()), &s[0]});
        // Addresses are taken only after data is full, because a vector that grows moves its
        // elements.
        for (auto& d : data) ptrs.push_back(&d);
        // The list carries no count; a null pointer marks its end.
        ptrs.push_back(nullptr);
    }
    // The result is borrowed from this object and must not be freed or used after the object is
    // gone.
    zelta_principal get() { return ptrs.data(); }
};

// Derives a key and returns it as 16 hex digits, or as an empty string when no contents were
// produced. A null principal means a key made from the password alone.
std::string keyFromPassword(const std::string& password, zelta_principal principal) {
    std::string copy = password;
    zelta_data pw = {static_cast<uint32_t>(copy.size()), &copy[0]};
    zelta_keyblock key = {0, 0, nullptr};
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns a string.
    EXPECT_EQ(pwd2key(ZELTA_KEYTYPE_DES, &key, &pw, principal), 0);
    std::string k = key.contents ? hex(key.contents, 8) : "";
    // The contents were allocated by pwd2key, so they are released here, after the hex copy has
    // been taken.
    xfree_keyblock_contents(&key);
    return k;
}

}  // namespace

TEST(KeyedChecksum, DigestsEveryByteOfTheInput) {
    // MD5 works in blocks of 64 bytes. An input of exactly one block must not count as empty, and
    // the next pair shares its first block, so only the second block can tell the two apart.
    const std::string block64(64, 'x');
    EXPECT_NE(checksum(kKey, block64), checksum(kKey, ""));
    std::string a = block64 + std::string(64, 'a'), b = block64 + std::string(64, 'b');
    EXPECT_NE(checksum(kKey, a), checksum(kKey, b));
    // The lengths lie on both sides of 64, at its double and beyond, where an error in handling
    // partial blocks would show.
    for (size_t n : {0u, 1u, 63u, 64u, 65u, 128u, 200u}) {
        std::string in(n, '\0');
        // The pattern starts 5, 18, 31 and wraps at 256: index 20 gives 265, stored as 9.
        // Neighbouring bytes differ, so skipped or shifted input changes the digest.
        for (size_t i = 0; i < n; ++i) in[i] = static_cast<char>(i * 13 + 5);
        EXPECT_EQ(checksum(kKey, in), referenceChecksum(kKey, in)) << n;
    }
    // The key enters in full, whatever its length.
    unsigned char longKey[20] = {1, 2, 3};
    // The bytes after the first three are zeros. A checksum that stopped after 8 key bytes would
    // hash 12 bytes fewer and differ from the reference.
    zelta_keyblock twenty = {ZELTA_KEYTYPE_DES, 20, longKey};
    EXPECT_EQ(checksum(twenty, "abc"), referenceChecksum(twenty, "abc"));
    zelta_keyblock empty = {ZELTA_KEYTYPE_DES, 0, nullptr};
    EXPECT_EQ(checksum(empty, "abc"), referenceChecksum(empty, "abc"));
}

TEST(KeyedChecksum, ChainingValueCoversOnlyWholeWords) {
    // The two words hold different patterns, so applying the first word where the second belongs
    // would change the result.
    const unsigned char chain[8] = {0xff, 0xff, 0xff, 0xff, 0xaa, 0xaa, 0xaa, 0xaa};
    const unsigned char zero[8] = {0};
    // Runs one checksum with a given chaining value. The tests below state its effect by XORing
    // the input by hand and running again with a zero chain, which changes nothing.
    auto run = [&](const std::string& in, const unsigned char* c) {
        unsigned char out[8];
        EXPECT_EQ(cksumint(reinterpret_cast<const unsigned char*>(in.data()), out,
                           static_cast<uint32_t>(in.size()), &kKey, c),
                  0);
        return hex(out, 8);
    };
    // 6 bytes: only the first four take the chaining value.
    std::string six = "abcdef", sixXored = six;
    // The first chain word is all 0xff, so 'a' (0x61) becomes 0x9e. The bytes 'e' and 'f' do not
    // fill a word and stay as they are.
    for (int i = 0; i < 4; ++i) sixXored[i] = static_cast<char>(sixXored[i] ^ 0xff);
    EXPECT_EQ(run(six, chain), run(sixXored, zero));
    // Under 4 bytes nothing is chained.
    EXPECT_EQ(run("abc", chain), run("abc", zero));
    // 8 bytes and more: both words.
    std::string nine = "abcdefghi", nineXored = nine;
    // Here 'e' (0x65) meets 0xaa and becomes 0xcf, while the ninth byte, 'i', is past the chaining
    // value and stays unchanged.
    for (int i = 0; i < 8; ++i) nineXored[i] = static_cast<char>(nineXored[i] ^ chain[i]);
    EXPECT_EQ(run(nine, chain), run(nineXored, zero));

    unsigned char out[8];
    // Each key has one wrong property only, so the returned code shows which check refused it.
    zelta_keyblock badType = {2, 8, kKeyBytes}, badLength = {ZELTA_KEYTYPE_DES, 7, kKeyBytes};
    EXPECT_EQ(cksumint(zero, out, 8, &badType, zero), GXQ_E_KEYTYPE);
    EXPECT_EQ(cksumint(zero, out, 8, &badLength, zero), GXQ_E_KEYLENGTH);
}

TEST(PasswordKey, SaltAndLimits) {
    Principal alice({"REALM", "alice"}), bob({"REALM", "bob"});
    const std::string k = keyFromPassword("secret", alice.get());
    EXPECT_EQ(k.size(), 16u);
    EXPECT_EQ(keyFromPassword("secret", alice.get()), k);
    EXPECT_NE(keyFromPassword("secret", bob.get()), k);
    EXPECT_NE(keyFromPassword("secreT", alice.get()), k);
    // A null principal is accepted and gives a key different from the salted one, which shows that
    // the principal really takes part.
    EXPECT_NE(keyFromPassword("secret", nullptr), k);

    // A password that fills the 511 bytes leaves no room for the principal;
    // one byte less lets the principal in.
    EXPECT_EQ(keyFromPassword(std::string(600, 'p'), alice.get()),
              keyFromPassword(std::string(600, 'p'), bob.get()));
    // At exactly 511 bytes the result equals the one with no principal at all, so nothing of the
    // principal is mixed in.
    EXPECT_EQ(keyFromPassword(std::string(511, 'p'), alice.get()),
              keyFromPassword(std::string(511, 'p'), nullptr));
    // With 510 password bytes one byte is left for the principal, so the realms must differ in
    // their first letter, 'A' against 'B'. The names alice and bob would not do here, as both
    // realms start with 'R'.
    Principal realmA({"AREALM", "x"}), realmB({"BREALM", "x"});
    EXPECT_NE(keyFromPassword(std::string(510, 'p'), realmA.get()),
              keyFromPassword(std::string(510, 'p'), realmB.get()));
    // Copying stops at a zero byte, the rest of that piece counting as zeros.
    EXPECT_EQ(keyFromPassword(std::string("ab\0cd", 5), nullptr),
              keyFromPassword(std::string("ab\0xy", 5), nullptr));

    zelta_keyblock key = {0, 0, nullptr};
    std::string pw = "x";
    zelta_data d = {1, &pw[0]};
    EXPECT_EQ(pwd2key(2, &key, &d, nullptr), GXQ_E_KEYTYPE);
    // A refused key type leaves the key block empty, so there is nothing to release.
    EXPECT_EQ(key.contents, nullptr);
}

namespace {

// The outcome of one call, with both tokens as hex. They stay empty when rc is not 0.
struct Tokens {
    zelta_error_code rc;
    std::string token, reply;
};

Tokens makeTokens(const std::string& in, const std::string& rn, zelta_principal name,
                  const zelta_keyblock& key, int32_t treq, int32_t trec) {
    // The nonces are copied because zelta_data needs a pointer to writable characters.
    std::string inonce = in, rnonce = rn;
    zelta_data i = {static_cast<uint32_t>(inonce.size()), &inonce[0]};
    zelta_data r = {static_cast<uint32_t>(rnonce.size()), &rnonce[0]};
    zelta_data t = {0, nullptr}, rt = {0, nullptr};
    Tokens out;
    out.rc = mk_auth_token(&i, &r, name, &t, &rt, &key, treq, trec);
    if (out.rc == 0) {
        out.token = hex(t);
        out.reply = hex(rt);
    }
    // Both outputs began as null, so these calls do nothing when no token was made. On success the
    // buffers belong to the caller.
    free(t.data);
    free(rt.data);
    return out;
}

}  // namespace

TEST(AuthToken, MatchesAnIndependentComputation) {
    Principal server({"SEKVO", "zrsecd", "host1"});
    const std::string in = "INONCE01", rn = "RNONCE02";
    Tokens t = makeTokens(in, rn, server.get(), kKey, 1700000000, 1700000005);
    ASSERT_EQ(t.rc, 0);

    // Rebuilds the chained checksum from the plain one: 8 bytes take the chain if the data has
    // that many, 4 bytes if it has 4 to 7, otherwise none.
    auto cks = [](const std::string& data, const std::string& chain) {
        std::string c = data;
        size_t words = c.size() >= 8 ? 8 : (c.size() >= 4 ? 4 : 0);
        for (size_t k = 0; k < words; ++k) c[k] = static_cast<char>(c[k] ^ chain[k]);
        return referenceChecksum(kKey, c);
    };
    auto bytes = [](const std::string& h) {
        auto v = unhex(h);
        return std::string(v.begin(), v.end());
    };
    // The computation is a chain: the checksum of inonce under a zero chain feeds the one of
    // rnonce, which is the reply token, and that in turn feeds the authentication token.
    std::string w = bytes(cks(in, std::string(8, '\0')));
    std::string reply = bytes(cks(rn, w));
    // Name parts and decimal times are joined without separators: 16 characters of name and 20 of
    // times make 36.
    std::string r = "SEKVOzrsecdhost1" + std::string("17000000001700000005");
    // Pads to a multiple of 8: (36 + 7) / 8 * 8 is 40. Padding must come before the XOR, which
    // turns the four zero bytes into the nonce bytes "CE01".
    r.resize((r.size() + 7) / 8 * 8, '\0');
    for (size_t k = 0; k < r.size(); ++k) r[k] = static_cast<char>(r[k] ^ in[k % 8]);
    EXPECT_EQ(t.reply, hex(reinterpret_cast<const unsigned char*>(reply.data()), 8));
    EXPECT_EQ(t.token, cks(r, reply));
}

TEST(AuthToken, TimesCountOnlyWhenPositiveAndArgumentsAreChecked) {
    Principal server({"SEKVO", "zrsecd"});
    // A request time of 0 and one of -5 must give the same token, and 5 a different one; the last
    // argument is the same throughout.
    Tokens none = makeTokens("INONCE01", "RNONCE02", server.get(), kKey, 0, 99);
    Tokens negative = makeTokens("INONCE01", "RNONCE02", server.get(), kKey, -5, 99);
    Tokens timed = makeTokens("INONCE01", "RNONCE02", server.get(), kKey, 5, 99);
    ASSERT_EQ(none.rc, 0);
    EXPECT_EQ(none.token, negative.token);
    EXPECT_NE(none.token, timed.token);
    EXPECT_EQ(none.reply, timed.reply);  // the reply token does not involve the name or times

    Principal noRealm({"", "zrsecd"}), noComponent({"SEKVO", ""}), realmOnly({"SEKVO"});
    zelta_keyblock badType = {2, 8, kKeyBytes}, badLength = {ZELTA_KEYTYPE_DES, 4, kKeyBytes};
    // The early rows break several rules at once and expect the code of the first check, which
    // fixes the order: key type, key length, rnonce, inonce, name.
    const struct {
        const char* what;
        std::string in, rn;
        zelta_principal name;
        const zelta_keyblock* key;
        zelta_error_code rc;
    } cases[] = {
        {"key type first", "short", "short", noRealm.get(), &badType, GXQ_E_KEYTYPE},
        {"key length", "short", "short", noRealm.get(), &badLength, GXQ_E_KEYLENGTH},
        {"rnonce before inonce", "short", "short", server.get(), &kKey, GXQ_E_RNONCE_LENGTH},
        {"inonce", "short", "RNONCE02", server.get(), &kKey, GXQ_E_INONCE_LENGTH},
        {"empty realm", "INONCE01", "RNONCE02", noRealm.get(), &kKey, GXQ_E_RNAME},
        {"empty component", "INONCE01", "RNONCE02", noComponent.get(), &kKey, GXQ_E_RNAME},
        {"no component", "INONCE01", "RNONCE02", realmOnly.get(), &kKey, GXQ_E_RNAME},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeTokens(c.in, c.rn, c.name, *c.key, 0, 0).rc, c.rc) << c.what;
}

TEST(KeyWrapping, WrapAndUnwrapAreInverseAndDependOnThePrincipal) {
    Principal alice({"SEKVO", "alice"}), bob({"SEKVO", "bob"});
    unsigned char master[8] = {9, 8, 7, 6, 5, 4, 3, 2}, plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char wrapped[8], back[8], other[8];
    // The blocks point at the local arrays, and the wrapping routines write their results there,
    // so nothing has to be freed.
    zelta_keyblock m = {1, 8, master}, p = {1, 8, plain}, w = {1, 8, wrapped}, b = {1, 8, back},
                   o = {1, 8, other};
    mds_encrypt_key(alice.get(), &p, &m, &w);
    mds_decrypt_key(alice.get(), &w, &m, &b);
    EXPECT_EQ(hex(back, 8), hex(plain, 8));
    EXPECT_NE(hex(wrapped, 8), hex(plain, 8));
    // Same plain key and same master key, only the principal differs, so a different result must
    // come from the principal.
    mds_encrypt_key(bob.get(), &p, &m, &o);
    EXPECT_NE(hex(other, 8), hex(wrapped, 8));

    std::string nonce = "NONCE123";
    zelta_data n = {8, &nonce[0]}, s = {0, nullptr};
    ASSERT_EQ(stash_nonce(&m, &n, &s), 0);
    // The stashed value is the keyed checksum of the nonce under the master key, in a buffer that
    // the caller frees.
    EXPECT_EQ(hex(s), referenceChecksum(m, nonce));
    free(s.data);
}

// Each case of the generator runs in a fresh child: its state is process-wide.
TEST(RandomGenerator, NothingBeforeInitialisationAndAfterCleanup) {
    auto r = enginetest::inChild([] {
        std::string log;
        zelta_error_code rc;
        unsigned char buf[8];
        // A known fill shows that the two refused calls wrote nothing into the buffer.
        memset(buf, 0x5a, sizeof buf);
        rc = gennonce(buf);
        log += std::to_string(rc) + " " + std::to_string(genkey(buf)) + " ";
        log += hex(buf, 8) + "|";
        zelta_data nonce = {0, nullptr};
        // This call succeeds on a generator that was not yet initialised, and the draws after it
        // succeed too, so it sets the generator up from the key.
        rc = get_nonce(&nonce, &kKey);
        log += std::to_string(rc) + " " + std::to_string(nonce.length) + "|";
        free(nonce.data);
        rc = gennonce(buf);
        log += std::to_string(rc) + std::to_string(genkey(buf)) + "|";
        cleanup_encint();
        log += std::to_string(gennonce(buf)) + "|";
        init_random_number_generators(&kKey);
        log += std::to_string(gennonce(buf));
        return log;
    });
    // In order: both draws refused with the buffer untouched, get_nonce giving 8 bytes, both draws
    // working, refusal after cleanup, and success after a new initialisation.
    EXPECT_EQ(r.value, "521 522 5a5a5a5a5a5a5a5a|0 8|00|521|0");
}

TEST(RandomGenerator, ForkedCopiesOfTheGeneratorDoNotRepeatEachOther) {
    // The children inherit identical generator state and draw at once; their
    // nonces must still differ, and no nonce repeats within a process.
    auto draw = [] {
        return enginetest::inChild([] {
            init_random_number_generators(&kKey);
            std::set<std::string> seen;
            std::string first;
            unsigned char buf[8];
            for (int i = 0; i < 2000; ++i) {
                gennonce(buf);
                if (i == 0) first = hex(buf, 8);
                // The insertion reports false when the value is already in the set, so a repeat
                // among the 2000 draws ends the child with a marker instead of a nonce.
                if (!seen.insert(hex(buf, 8)).second) return std::string("repeat");
            }
            return first;
        });
    };
    auto a = draw(), b = draw();
    EXPECT_NE(a.value, "repeat");
    EXPECT_NE(a.value, b.value);
}

TEST(TimeValues, SkewAndWireForms) {
    auto r = enginetest::inChild([] {
        zelta_timestamp local = 0, synced = 0, us = 0;
        int32_t micro = 0;
        // The skew is set in a child so that it cannot leak into other tests. Corrected time is
        // local time plus the skew, so local minus corrected is about 30.
        set_clock_skew(-30);
        get_local_time(&local);
        get_sync_time(&synced);
        get_us_time(&us, &micro);
        // A second may pass between the clock readings, hence the range 29 to 31 instead of
        // exactly 30.
        long d1 = static_cast<long>(local) - synced, d2 = static_cast<long>(local) - us;
        return std::to_string(get_clock_skew()) + " " + std::to_string(d1 >= 29 && d1 <= 31) +
               std::to_string(d2 >= 29 && d2 <= 31) + std::to_string(micro >= 0 && micro < 1000000);
    });
    EXPECT_EQ(r.value, "-30 111");

    zelta_data d = {0, nullptr};
    // 256 shows the byte order: the high bytes come first, giving 00000100, where the reverse
    // order would give 00010000.
    ASSERT_EQ(time2data(256, &d), 0);
    EXPECT_EQ(hex(d), "00000100");
    EXPECT_EQ(data2time(&d), 256);
    free(d.data);
    ASSERT_EQ(times2data(1, 2, &d), 0);
    EXPECT_EQ(hex(d), "0000000100000002");
    free(d.data);
    unsigned char bytes[5] = {0, 0, 1, 0, 0};
    // A time is exactly four bytes; one byte fewer or more is answered with -1.
    zelta_data three = {3, reinterpret_cast<char*>(bytes)}, five = {5, reinterpret_cast<char*>(bytes)};
    EXPECT_EQ(data2time(&three), -1);
    EXPECT_EQ(data2time(&five), -1);
    // The wire value is signed: fffffffe reads as -2. The value -1 would not do here, since it is
    // also the failure result.
    unsigned char neg[4] = {0xff, 0xff, 0xff, 0xfe};
    zelta_data n = {4, reinterpret_cast<char*>(neg)};
    EXPECT_EQ(data2time(&n), -2);
}
