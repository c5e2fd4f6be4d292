// DES blocks per second and MD5 bytes per second: the engine's own code and
// OpenSSL's side by side, so the report shows the ratio.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/des.h>
#include <openssl/evp.h>

#include <cstring>
#include <vector>

#include "zrgss/zelta_crypto.h"

namespace {

const unsigned char kKey[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
const unsigned char kIv[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xab, 0xcd, 0xef};

std::vector<unsigned char> buffer(size_t n) {
    std::vector<unsigned char> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 31 + 7);
    return b;
}

void DesCbcEngine(benchmark::State& state) {
    auto buf = buffer(static_cast<size_t>(state.range(0)));
    uint32_t ktab[GXQ_DES_KTAB_WORDS];
    initktab(kKey, ktab);
    for (auto _ : state) {
        encstring(1, ktab, kIv, static_cast<uint32_t>(buf.size()), buf.data());
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) / 8);  // blocks
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void DesCbcOpenSsl(benchmark::State& state) {
    auto buf = buffer(static_cast<size_t>(state.range(0)));
    std::vector<unsigned char> out(buf.size());
    DES_key_schedule ks;
    DES_cblock key;
    memcpy(key, kKey, 8);
    DES_set_key_unchecked(&key, &ks);
    for (auto _ : state) {
        DES_cblock iv;
        memcpy(iv, kIv, 8);
        DES_ncbc_encrypt(buf.data(), out.data(), static_cast<long>(buf.size()), &ks, &iv, DES_ENCRYPT);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) / 8);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void DesKeyScheduleEngine(benchmark::State& state) {
    uint32_t ktab[GXQ_DES_KTAB_WORDS];
    for (auto _ : state) {
        initktab(kKey, ktab);
        benchmark::DoNotOptimize(ktab);
    }
}

void Md5Engine(benchmark::State& state) {
    auto buf = buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        GXQ_MD5_CTX ctx;
        GXQ_MD5Init(&ctx);
        GXQ_MD5Update(&ctx, buf.data(), static_cast<uint32_t>(buf.size()));
        GXQ_MD5Final(&ctx);
        benchmark::DoNotOptimize(ctx.digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Md5OpenSsl(benchmark::State& state) {
    auto buf = buffer(static_cast<size_t>(state.range(0)));
    unsigned char digest[16];
    unsigned int n = 0;
    for (auto _ : state) {
        EVP_Digest(buf.data(), buf.size(), digest, &n, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void KeyedChecksum(benchmark::State& state) {
    auto buf = buffer(static_cast<size_t>(state.range(0)));
    unsigned char key[8];
    memcpy(key, kKey, 8);
    zelta_keyblock kb = {ZELTA_KEYTYPE_DES, 8, key};
    unsigned char out[8];
    for (auto _ : state) {
        mds_checksum(&kb, buf.data(), static_cast<uint32_t>(buf.size()), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Each case runs five times and reports its mean, median, standard deviation
// and coefficient of variation (cv, the spread): one run alone moves with
// the machine's other work.
#define QZ_REPEATED(b) BENCHMARK(b)->Repetitions(5)->ReportAggregatesOnly(true)
QZ_REPEATED(DesCbcEngine)->Arg(8)->Arg(4096)->Arg(65536);
QZ_REPEATED(DesCbcOpenSsl)->Arg(8)->Arg(4096)->Arg(65536);
QZ_REPEATED(DesKeyScheduleEngine);
QZ_REPEATED(Md5Engine)->Arg(64)->Arg(4096)->Arg(1 << 20);
QZ_REPEATED(Md5OpenSsl)->Arg(64)->Arg(4096)->Arg(1 << 20);
QZ_REPEATED(KeyedChecksum)->Arg(64)->Arg(4096);

BENCHMARK_MAIN();
