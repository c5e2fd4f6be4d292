// DES blocks per second and MD5 bytes per second: the engine's own code and
// OpenSSL's side by side, so the report shows the ratio. The closing lines
// give, for DES-CBC over 64 KB and MD5 over 1 MB, the anchor (OpenSSL), our
// figure and the ratio: medians of rounds in which the two take turns, with
// their spread. Both must give the same ciphertext and digest first.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/des.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "../figures.h"
#include "zrgss/zelta_crypto.h"

namespace {

// Both sides of each comparison use this key and the IV below, so their ciphertexts can be
// compared byte for byte. Each key byte has odd parity, as DES keys conventionally do.
const unsigned char kKey[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
const unsigned char kIv[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xab, 0xcd, 0xef};

// Byte i is (i * 31 + 7) mod 256: 7, 38, 69, and so on, with i = 9 wrapping from 286 to 30. The
// contents depend only on the index, so two buffers of one size are equal, and 31 being odd, every
// 256 bytes in a row hold each value once.
std::vector<unsigned char> buffer(size_t n) {
    std::vector<unsigned char> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 31 + 7);
    return b;
}

// The key schedule is made before the loop, so only the cipher is timed. Encryption is in place:
// each pass takes the previous pass's ciphertext as its input, while the length, and so the number
// of blocks, stays the same.
void DesCbcEngine(benchmark::State& state) {
    auto buf = buffer(static_cast<size_t>(state.range(0)));
    uint32_t ktab[GXQ_DES_KTAB_WORDS];
    initktab(kKey, ktab);
    for (auto _ : state) {
        encstring(1, ktab, kIv, static_cast<uint32_t>(buf.size()), buf.data());
        benchmark::DoNotOptimize(buf.data());
    }
    // A DES block is 8 bytes, so a 65536-byte buffer counts as 8192 items a pass.
    state.SetItemsProcessed(state.iterations() * state.range(0) / 8);  // blocks
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void DesCbcOpenSsl(benchmark::State& state) {
    auto buf = buffer(static_cast<size_t>(state.range(0)));
    std::vector<unsigned char> out(buf.size());
    DES_key_schedule ks;
    DES_cblock key;
    memcpy(key, kKey, 8);
    // The unchecked call skips the parity and weak-key tests and only builds the schedule.
    DES_set_key_unchecked(&key, &ks);
    for (auto _ : state) {
        // DES_ncbc_encrypt writes the last ciphertext block back into the IV it is given. A fresh
        // copy makes every pass start from kIv, and keeps the constant itself untouched.
        DES_cblock iv;
        memcpy(iv, kIv, 8);
        DES_ncbc_encrypt(buf.data(), out.data(), static_cast<long>(buf.size()), &ks, &iv, DES_ENCRYPT);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) / 8);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Here the schedule is itself the work measured. No byte or item count is set, so the report gives
// time alone.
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
        // The context is set up anew in each pass, so a pass is one whole digest, padding
        // included, and not a longer running one.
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
        // The one-shot call also sets up and releases its own context, a cost that weighs most on
        // the 64-byte case.
        EVP_Digest(buf.data(), buf.size(), digest, &n, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void KeyedChecksum(benchmark::State& state) {
    auto buf = buffer(static_cast<size_t>(state.range(0)));
    unsigned char key[8];
    memcpy(key, kKey, 8);
    // The key block points at the local key array rather than holding the bytes, so that array has
    // to outlive the loop.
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
// The arguments are buffer sizes in bytes. Those for DES must stay multiples of 8, since the block
// count divides by 8 and CBC works on whole blocks.
QZ_REPEATED(DesCbcEngine)->Arg(8)->Arg(4096)->Arg(65536);
QZ_REPEATED(DesCbcOpenSsl)->Arg(8)->Arg(4096)->Arg(65536);
QZ_REPEATED(DesKeyScheduleEngine);
QZ_REPEATED(Md5Engine)->Arg(64)->Arg(4096)->Arg(1 << 20);
QZ_REPEATED(Md5OpenSsl)->Arg(64)->Arg(4096)->Arg(1 << 20);
QZ_REPEATED(KeyedChecksum)->Arg(64)->Arg(4096);

namespace {

// The engine's and OpenSSL's results on the same input.
bool sameResults() {
    auto ours = buffer(4096);
    std::vector<unsigned char> theirs(ours.size());
    // encstring overwrites its buffer, so the plaintext is copied first; OpenSSL's encryption and
    // both digests then read this copy.
    const auto plain = ours;
    uint32_t ktab[GXQ_DES_KTAB_WORDS];
    initktab(kKey, ktab);
    encstring(1, ktab, kIv, static_cast<uint32_t>(ours.size()), ours.data());
    DES_key_schedule ks;
    DES_cblock key, iv;
    memcpy(key, kKey, 8);
    memcpy(iv, kIv, 8);
    DES_set_key_unchecked(&key, &ks);
    DES_ncbc_encrypt(plain.data(), theirs.data(), static_cast<long>(plain.size()), &ks, &iv, DES_ENCRYPT);
    // All 4096 bytes are compared, so 512 chained blocks have to agree.
    if (ours != theirs) return false;
    GXQ_MD5_CTX ctx;
    GXQ_MD5Init(&ctx);
    GXQ_MD5Update(&ctx, plain.data(), static_cast<uint32_t>(plain.size()));
    GXQ_MD5Final(&ctx);
    unsigned char digest[16];
    unsigned int n = 0;
    EVP_Digest(plain.data(), plain.size(), digest, &n, EVP_md5(), nullptr);
    return n == 16 && memcmp(digest, ctx.digest, 16) == 0;
}

// Megabytes per second of f run over n bytes, repeated for about 50 ms.
double megabytesPerSecond(size_t n, const std::function<void()>& f) {
    // The body runs at least once and the loop ends only when s has reached 0.05, so the division
    // never meets zero. With n = 65536, 100 calls in 0.0512 s give 6553600 / 0.0512 / 1e6 = 128
    // MB/s, a megabyte being 10^6 bytes here.
    int calls = 0;
    auto t0 = std::chrono::steady_clock::now();
    double s = 0;
    do {
        f();
        ++calls;
        s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    } while (s < 0.05);
    return static_cast<double>(n) * calls / s / 1e6;
}

// Buffers and both key schedules are made once and shared by reference with the four closures, so
// none of that setup is timed.
void summary() {
    constexpr int kRounds = 7;
    auto desBuf = buffer(65536), md5Buf = buffer(1 << 20);
    std::vector<unsigned char> desOut(desBuf.size());
    uint32_t ktab[GXQ_DES_KTAB_WORDS];
    initktab(kKey, ktab);
    DES_key_schedule ks;
    DES_cblock key;
    memcpy(key, kKey, 8);
    DES_set_key_unchecked(&key, &ks);
    qzbench::Figure desOurs, desTheirs, md5Ours, md5Theirs;
    qzbench::inTurns(
        kRounds,
        {[&] {
             desTheirs.add(megabytesPerSecond(desBuf.size(), [&] {
                 DES_cblock iv;
                 memcpy(iv, kIv, 8);
                 DES_ncbc_encrypt(desBuf.data(), desOut.data(), static_cast<long>(desBuf.size()), &ks, &iv,
                                  DES_ENCRYPT);
                 benchmark::DoNotOptimize(desOut.data());
             }));
         },
         [&] {
             desOurs.add(megabytesPerSecond(desBuf.size(), [&] {
                 // This rewrites desBuf, which is also OpenSSL's input in the next round. The two
                 // sides therefore encrypt different bytes here, but always equally many; equality
                 // of results is settled in sameResults().
                 encstring(1, ktab, kIv, static_cast<uint32_t>(desBuf.size()), desBuf.data());
                 benchmark::DoNotOptimize(desBuf.data());
             }));
         },
         [&] {
             md5Theirs.add(megabytesPerSecond(md5Buf.size(), [&] {
                 unsigned char digest[16];
                 unsigned int n = 0;
                 EVP_Digest(md5Buf.data(), md5Buf.size(), digest, &n, EVP_md5(), nullptr);
                 benchmark::DoNotOptimize(digest);
             }));
         },
         [&] {
             md5Ours.add(megabytesPerSecond(md5Buf.size(), [&] {
                 GXQ_MD5_CTX ctx;
                 GXQ_MD5Init(&ctx);
                 GXQ_MD5Update(&ctx, md5Buf.data(), static_cast<uint32_t>(md5Buf.size()));
                 GXQ_MD5Final(&ctx);
                 benchmark::DoNotOptimize(ctx.digest);
             }));
         }});
    // Each ratio is the engine's speed over OpenSSL's, so a value above 1 means the engine is
    // faster.
    const qzbench::Figure desRatio = desOurs.over(desTheirs), md5Ratio = md5Ours.over(md5Theirs);
    printf("\nDES-CBC over 64 KB and MD5 over 1 MB, MB/s, medians of at most %d rounds taking turns:\n", kRounds);
    printf("anchor  OpenSSL: DES-CBC %s, MD5 %s\n", desTheirs.text("%.1f").c_str(), md5Theirs.text("%.1f").c_str());
    printf("ours    engine:  DES-CBC %s, MD5 %s\n", desOurs.text("%.1f").c_str(), md5Ours.text("%.1f").c_str());
    printf("ratio   engine / OpenSSL: DES-CBC %s, MD5 %s\n", desRatio.text("%.2f").c_str(),
           md5Ratio.text("%.2f").c_str());
    qzbench::warnIfUntrusted("DES-CBC ratio", desRatio);
    qzbench::warnIfUntrusted("MD5 ratio", md5Ratio);
    qzbench::figureLine("engine / OpenSSL, DES-CBC over 64 KB", " MB/s", "%.1f", desTheirs, desOurs, desRatio);
    qzbench::figureLine("engine / OpenSSL, MD5 over 1 MB", " MB/s", "%.1f", md5Theirs, md5Ours, md5Ratio);
}

}  // namespace

int main(int argc, char** argv) {
    // Each repetition runs a tenth of a second unless the command line says
    // otherwise: five of them give the spread, and the closing figures come
    // from their own rounds below.
    std::vector<char*> args(argv, argv + argc);
    bool timed = false;
    // Comparing the first 20 characters, the length of the option's name, matches it with whatever
    // value follows.
    for (int i = 1; i < argc; ++i) timed = timed || std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
    char minTime[] = "--benchmark_min_time=0.1";
    // The default goes in directly after the program name, ahead of the caller's own arguments.
    if (!timed) args.insert(args.begin() + 1, minTime);
    // The count is taken before the terminating null is added, so that the null is not counted as
    // an argument.
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    // Checked before anything is timed: speeds of two ciphers or digests that disagree would not
    // be comparable.
    if (!sameResults()) {
        fprintf(stderr, "the engine's DES-CBC or MD5 differs from OpenSSL's on the same input\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // Runs whatever benchmarks the command line selected, since it is not a registered case.
    summary();
    benchmark::Shutdown();
    return 0;
}
