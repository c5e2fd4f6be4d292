// The single-block DES cipher: published vectors, decryption through the
// reversed schedule, parity bits, and random blocks against OpenSSL's DES
// when its legacy provider can be loaded.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "zrsdaemon.h"
#include "require.h"

namespace {

void bytesOf(uint64_t v, unsigned char out[8]) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(v >> (56 - 8 * i));
}

uint64_t encrypt(uint64_t key, uint64_t plain) {
    unsigned char k[8];
    bytesOf(key, k);
    zrs_des_keysched ks;
    EXPECT_EQ(zrs_des_setkey(k, ks), 0);
    const uint32_t in[2] = {static_cast<uint32_t>(plain >> 32), static_cast<uint32_t>(plain)};
    uint32_t out[2] = {0, 0};
    EXPECT_EQ(des(ks, in, out), 0);
    return static_cast<uint64_t>(out[0]) << 32 | out[1];
}

uint64_t decrypt(uint64_t key, uint64_t cipher) {
    unsigned char k[8];
    bytesOf(key, k);
    zrs_des_keysched ks;
    zrs_des_setkey(k, ks);
    EXPECT_EQ(reverse_key_list(ks), 0);
    const uint32_t in[2] = {static_cast<uint32_t>(cipher >> 32), static_cast<uint32_t>(cipher)};
    uint32_t out[2] = {0, 0};
    des(ks, in, out);
    return static_cast<uint64_t>(out[0]) << 32 | out[1];
}

TEST(Des, PublishedVectors) {
    // From FIPS 81 / NBS SP 500-20 and the classic worked example.
    const struct {
        uint64_t key, plain, cipher;
    } cases[] = {
        {0x133457799BBCDFF1ull, 0x0123456789ABCDEFull, 0x85E813540F0AB405ull},
        {0x0123456789ABCDEFull, 0x4E6F772069732074ull, 0x3FA40E8A984D4815ull},
        {0x0101010101010101ull, 0x95F8A5E5DD31D900ull, 0x8000000000000000ull},
        {0x0101010101010101ull, 0x0000000000000000ull, 0x8CA64DE9C1B123A7ull},
        {0x8001010101010101ull, 0x0000000000000000ull, 0x95A8D72813DAA94Dull},
        {0x7CA110454A1A6E57ull, 0x01A1D6D039776742ull, 0x690F5B0D9A26939Bull},
        {0x0131D9619DC1376Eull, 0x5CD54CA83DEF57DAull, 0x7A389D10354BD271ull},
        {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0x7359B2163E4EDC58ull},
        {0x3000000000000000ull, 0x1000000000000001ull, 0x958E6E627A05557Bull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key);
        EXPECT_EQ(encrypt(c.key, c.plain), c.cipher);
        EXPECT_EQ(decrypt(c.key, c.cipher), c.plain);
    }
}

TEST(Des, ParityBitsDoNotChangeTheSchedule) {
    const unsigned char a[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = a[i] ^ 1;
    zrs_des_keysched ka, kb;
    zrs_des_setkey(a, ka);
    zrs_des_setkey(b, kb);
    EXPECT_EQ(memcmp(ka, kb, sizeof ka), 0);
}

TEST(Des, ReversingTwiceRestoresTheSchedule) {
    const unsigned char key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    zrs_des_keysched ks, copy;
    zrs_des_setkey(key, ks);
    memcpy(copy, ks, sizeof ks);
    reverse_key_list(ks);
    EXPECT_NE(memcmp(ks, copy, sizeof ks), 0);
    reverse_key_list(ks);
    EXPECT_EQ(memcmp(ks, copy, sizeof ks), 0);
}

// OpenSSL's DES-ECB, reached at run time so that the library's tests do not
// link it; null when the library or its legacy provider cannot be loaded.
struct OpenSslDes {
    void* lib = nullptr;
    void* legacy = nullptr;
    void* cipher = nullptr;
    void* (*ctxNew)() = nullptr;
    void (*ctxFree)(void*) = nullptr;
    int (*init)(void*, const void*, void*, const unsigned char*, const unsigned char*) = nullptr;
    int (*update)(void*, unsigned char*, int*, const unsigned char*, int) = nullptr;
    int (*padding)(void*, int) = nullptr;
    void (*cipherFree)(void*) = nullptr;
    int (*providerUnload)(void*) = nullptr;

    ~OpenSslDes() {
        if (cipher && cipherFree) cipherFree(cipher);
        if (legacy && providerUnload) providerUnload(legacy);
    }

    bool load() {
        lib = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;
        auto providerLoad = reinterpret_cast<void* (*)(void*, const char*)>(dlsym(lib, "OSSL_PROVIDER_load"));
        auto fetch = reinterpret_cast<void* (*)(void*, const char*, const char*)>(dlsym(lib, "EVP_CIPHER_fetch"));
        ctxNew = reinterpret_cast<void* (*)()>(dlsym(lib, "EVP_CIPHER_CTX_new"));
        ctxFree = reinterpret_cast<void (*)(void*)>(dlsym(lib, "EVP_CIPHER_CTX_free"));
        init = reinterpret_cast<decltype(init)>(dlsym(lib, "EVP_EncryptInit_ex"));
        update = reinterpret_cast<decltype(update)>(dlsym(lib, "EVP_EncryptUpdate"));
        padding = reinterpret_cast<decltype(padding)>(dlsym(lib, "EVP_CIPHER_CTX_set_padding"));
        cipherFree = reinterpret_cast<decltype(cipherFree)>(dlsym(lib, "EVP_CIPHER_free"));
        providerUnload = reinterpret_cast<decltype(providerUnload)>(dlsym(lib, "OSSL_PROVIDER_unload"));
        if (!providerLoad || !fetch || !ctxNew || !ctxFree || !init || !update || !padding || !cipherFree ||
            !providerUnload)
            return false;
        legacy = providerLoad(nullptr, "legacy");
        if (!legacy) return false;
        cipher = fetch(nullptr, "DES-ECB", "provider=legacy");
        return cipher != nullptr;
    }
    bool encrypt(const unsigned char key[8], const unsigned char in[8], unsigned char out[8]) {
        void* ctx = ctxNew();
        int n = 0;
        bool ok = ctx && init(ctx, cipher, nullptr, key, nullptr) == 1 && padding(ctx, 0) == 1 &&
                  update(ctx, out, &n, in, 8) == 1 && n == 8;
        if (ctx) ctxFree(ctx);
        return ok;
    }
};

TEST(Des, AgreesWithOpenSslOnRandomBlocks) {
    OpenSslDes ossl;
    QZTEST_REQUIRE(ossl.load(), "OpenSSL's legacy provider", "it could not be loaded");
    std::mt19937_64 rng(20261217);
    for (int i = 0; i < 500; ++i) {
        const uint64_t key = rng(), plain = rng();
        unsigned char k[8], p[8], expected[8];
        bytesOf(key, k);
        bytesOf(plain, p);
        ASSERT_TRUE(ossl.encrypt(k, p, expected));
        uint64_t want = 0;
        for (int b = 0; b < 8; ++b) want = want << 8 | expected[b];
        ASSERT_EQ(encrypt(key, plain), want) << std::hex << key << " " << plain;
        ASSERT_EQ(decrypt(key, want), plain);
    }
}

}  // namespace
