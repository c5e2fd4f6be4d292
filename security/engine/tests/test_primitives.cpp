// DES, MD5 and CDMF against published vectors, and cross-checked with
// OpenSSL's implementations.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "enginetest.h"
#include "qztest.h"
#include "zrgss/zelta_crypto.h"
#include "require.h"

using enginetest::hex;
using enginetest::unhex;

namespace {

// Gets a single ECB block out of encstring, which chains blocks, by handing it a chaining value of
// zeros: the XOR with zero leaves the block as it is. Both arguments are 16 hex digits, and the
// result is hex again, so it can go straight back in as blockHex, which the weak-key test does.
std::string desEcb(const std::string& keyHex, const std::string& blockHex) {
    auto key = unhex(keyHex), block = unhex(blockHex);
    uint32_t ktab[GXQ_DES_KTAB_WORDS];
    const unsigned char zero[8] = {0};
    initktab(key.data(), ktab);
    // The first argument picks the direction, 1 to encrypt and 0 to decrypt. The work is done in
    // place, and ktab must have been filled by initktab before.
    encstring(1, ktab, zero, 8, block.data());
    return hex(block.data(), 8);
}

// The reference value for desEcb, computed by OpenSSL alone. The key must hold at least 8 bytes,
// since that many are copied without a look at its size. The result is in the same hex form as
// desEcb's, so the two compare as strings.
std::string opensslEcb(const std::vector<unsigned char>& key, const unsigned char in[8]) {
    DES_key_schedule ks;
    DES_cblock k, block, out;
    memcpy(k, key.data(), 8);
    memcpy(block, in, 8);
    // The unchecked setter takes a key whatever its parity and even if it is weak. Random test
    // keys seldom have odd parity in all 8 bytes, and the checked setter would refuse them.
    DES_set_key_unchecked(&k, &ks);
    DES_ecb_encrypt(&block, &out, &ks, DES_ENCRYPT);
    return hex(out, 8);
}

// The tables below print ciphertexts in capitals while hex() gives small letters, so expected
// values pass through here before a comparison. The cast to unsigned char is needed because
// tolower is undefined for negative values other than EOF, which a signed char could produce.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// One row of a table: three strings of 16 hex digits, 8 bytes each. The key's digits include the
// parity bits, which is why an otherwise empty key is written as 01 in each byte.
struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

// NIST SP 800-17 known-answer tables (plaintext, key, permutation and
// substitution tests), encryption direction.
const KnownAnswer kSp80017[] = {
    // Variable plaintext, key 0101010101010101.
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
    {"0101010101010101", "2000000000000000", "2E8653104F3834EA"},
    {"0101010101010101", "1000000000000000", "4BD388FF6CD81D4F"},
    {"0101010101010101", "0800000000000000", "20B9E767B2FB1456"},
    {"0101010101010101", "0400000000000000", "55579380D77138EF"},
    {"0101010101010101", "0200000000000000", "6CC5DEFAAF04512F"},
    {"0101010101010101", "0100000000000000", "0D9F279BA5D87260"},
    {"0101010101010101", "0080000000000000", "D9031B0271BD5A0A"},
    {"0101010101010101", "0040000000000000", "424250B37C3DD951"},
    {"0101010101010101", "0020000000000000", "B8061B7ECD9A21E5"},
    {"0101010101010101", "0010000000000000", "F15D0F286B65BD28"},
    {"0101010101010101", "0008000000000000", "ADD0CC8D6E5DEBA1"},
    {"0101010101010101", "0004000000000000", "E6D5F82752AD63D1"},
    {"0101010101010101", "0002000000000000", "ECBFE3BD3F591A5E"},
    {"0101010101010101", "0001000000000000", "F356834379D165CD"},
    {"0101010101010101", "0000800000000000", "2B9F982F20037FA9"},
    {"0101010101010101", "0000400000000000", "889DE068A16F0BE6"},
    {"0101010101010101", "0000200000000000", "E19E275D846A1298"},
    {"0101010101010101", "0000100000000000", "329A8ED523D71AEC"},
    {"0101010101010101", "0000080000000000", "E7FCE22557D23C97"},
    {"0101010101010101", "0000040000000000", "12A9F5817FF2D65D"},
    {"0101010101010101", "0000020000000000", "A484C3AD38DC9C19"},
    {"0101010101010101", "0000010000000000", "FBE00A8A1EF8AD72"},
    {"0101010101010101", "0000008000000000", "750D079407521363"},
    {"0101010101010101", "0000004000000000", "64FEED9C724C2FAF"},
    {"0101010101010101", "0000002000000000", "F02B263B328E2B60"},
    {"0101010101010101", "0000001000000000", "9D64555A9A10B852"},
    {"0101010101010101", "0000000800000000", "D106FF0BED5255D7"},
    {"0101010101010101", "0000000400000000", "E1652C6B138C64A5"},
    {"0101010101010101", "0000000200000000", "E428581186EC8F46"},
    {"0101010101010101", "0000000100000000", "AEB5F5EDE22D1A36"},
    {"0101010101010101", "0000000080000000", "E943D7568AEC0C5C"},
    {"0101010101010101", "0000000040000000", "DF98C8276F54B04B"},
    {"0101010101010101", "0000000020000000", "B160E4680F6C696F"},
    {"0101010101010101", "0000000010000000", "FA0752B07D9C4AB8"},
    {"0101010101010101", "0000000008000000", "CA3A2B036DBC8502"},
    {"0101010101010101", "0000000004000000", "5E0905517BB59BCF"},
    {"0101010101010101", "0000000002000000", "814EEB3B91D90726"},
    {"0101010101010101", "0000000001000000", "4D49DB1532919C9F"},
    {"0101010101010101", "0000000000800000", "25EB5FC3F8CF0621"},
    {"0101010101010101", "0000000000400000", "AB6A20C0620D1C6F"},
    {"0101010101010101", "0000000000200000", "79E90DBC98F92CCA"},
    {"0101010101010101", "0000000000100000", "866ECEDD8072BB0E"},
    {"0101010101010101", "0000000000080000", "8B54536F2F3E64A8"},
    {"0101010101010101", "0000000000040000", "EA51D3975595B86B"},
    {"0101010101010101", "0000000000020000", "CAFFC6AC4542DE31"},
    {"0101010101010101", "0000000000010000", "8DD45A2DDF90796C"},
    {"0101010101010101", "0000000000008000", "1029D55E880EC2D0"},
    {"0101010101010101", "0000000000004000", "5D86CB23639DBEA9"},
    {"0101010101010101", "0000000000002000", "1D1CA853AE7C0C5F"},
    {"0101010101010101", "0000000000001000", "CE332329248F3228"},
    {"0101010101010101", "0000000000000800", "8405D1ABE24FB942"},
    {"0101010101010101", "0000000000000400", "E643D78090CA4207"},
    {"0101010101010101", "0000000000000200", "48221B9937748A23"},
    {"0101010101010101", "0000000000000100", "DD7C0BBD61FAFD54"},
    {"0101010101010101", "0000000000000080", "2FBC291A570DB5C4"},
    {"0101010101010101", "0000000000000040", "E07C30D7E4E26E12"},
    {"0101010101010101", "0000000000000020", "0953E2258E8E90A1"},
    {"0101010101010101", "0000000000000010", "5B711BC4CEEBF2EE"},
    {"0101010101010101", "0000000000000008", "CC083F1E6D9E85F6"},
    {"0101010101010101", "0000000000000004", "D2FD8867D50D2DFE"},
    {"0101010101010101", "0000000000000002", "06E7EA22CE92708F"},
    {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
    // Variable key, plaintext 0.
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
    {"2001010101010101", "0000000000000000", "7AD16FFB79C45926"},
    {"1001010101010101", "0000000000000000", "D3746294CA6A6CF3"},
    {"0801010101010101", "0000000000000000", "809F5F873C1FD761"},
    {"0401010101010101", "0000000000000000", "C02FAFFEC989D1FC"},
    {"0201010101010101", "0000000000000000", "4615AA1D33E72F10"},
    {"0180010101010101", "0000000000000000", "2055123350C00858"},
    {"0140010101010101", "0000000000000000", "DF3B99D6577397C8"},
    {"0120010101010101", "0000000000000000", "31FE17369B5288C9"},
    {"0110010101010101", "0000000000000000", "DFDD3CC64DAE1642"},
    {"0108010101010101", "0000000000000000", "178C83CE2B399D94"},
    {"0104010101010101", "0000000000000000", "50F636324A9B7F80"},
    {"0102010101010101", "0000000000000000", "A8468EE3BC18F06D"},
    {"0101800101010101", "0000000000000000", "A2DC9E92FD3CDE92"},
    {"0101400101010101", "0000000000000000", "CAC09F797D031287"},
    {"0101200101010101", "0000000000000000", "90BA680B22AEB525"},
    {"0101100101010101", "0000000000000000", "CE7A24F350E280B6"},
    {"0101080101010101", "0000000000000000", "882BFF0AA01A0B87"},
    {"0101040101010101", "0000000000000000", "25610288924511C2"},
    {"0101020101010101", "0000000000000000", "C71516C29C75D170"},
    {"0101018001010101", "0000000000000000", "5199C29A52C9F059"},
    {"0101014001010101", "0000000000000000", "C22F0A294A71F29F"},
    {"0101012001010101", "0000000000000000", "EE371483714C02EA"},
    {"0101011001010101", "0000000000000000", "A81FBD448F9E522F"},
    {"0101010801010101", "0000000000000000", "4F644C92E192DFED"},
    {"0101010401010101", "0000000000000000", "1AFA9A66A6DF92AE"},
    {"0101010201010101", "0000000000000000", "B3C1CC715CB879D8"},
    {"0101010180010101", "0000000000000000", "19D032E64AB0BD8B"},
    {"0101010140010101", "0000000000000000", "3CFAA7A7DC8720DC"},
    {"0101010120010101", "0000000000000000", "B7265F7F447AC6F3"},
    {"0101010110010101", "0000000000000000", "9DB73B3C0D163F54"},
    {"0101010108010101", "0000000000000000", "8181B65BABF4A975"},
    {"0101010104010101", "0000000000000000", "93C9B64042EAA240"},
    {"0101010102010101", "0000000000000000", "5570530829705592"},
    {"0101010101800101", "0000000000000000", "8638809E878787A0"},
    {"0101010101400101", "0000000000000000", "41B9A79AF79AC208"},
    {"0101010101200101", "0000000000000000", "7A9BE42F2009A892"},
    {"0101010101100101", "0000000000000000", "29038D56BA6D2745"},
    {"0101010101080101", "0000000000000000", "5495C6ABF1E5DF51"},
    {"0101010101040101", "0000000000000000", "AE13DBD561488933"},
    {"0101010101020101", "0000000000000000", "024D1FFA8904E389"},
    {"0101010101018001", "0000000000000000", "D1399712F99BF02E"},
    {"0101010101014001", "0000000000000000", "14C1D7C1CFFEC79E"},
    {"0101010101012001", "0000000000000000", "1DE5279DAE3BED6F"},
    {"0101010101011001", "0000000000000000", "E941A33F85501303"},
    {"0101010101010801", "0000000000000000", "DA99DBBC9A03F379"},
    {"0101010101010401", "0000000000000000", "B7FC92F91D8E92E9"},
    {"0101010101010201", "0000000000000000", "AE8E5CAA3CA04E85"},
    {"0101010101010180", "0000000000000000", "9CC62DF43B6EED74"},
    {"0101010101010140", "0000000000000000", "D863DBB5C59A91A0"},
    {"0101010101010120", "0000000000000000", "A1AB2190545B91D7"},
    {"0101010101010110", "0000000000000000", "0875041E64C570F7"},
    {"0101010101010108", "0000000000000000", "5A594528BEBEF1CC"},
    {"0101010101010104", "0000000000000000", "FCDB3291DE21F0C0"},
    {"0101010101010102", "0000000000000000", "869EFD7F9F265A09"},
    // Permutation operation, plaintext 0.
    {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
    {"1007103489988020", "0000000000000000", "0C0CC00C83EA48FD"},
    {"10071034C8980120", "0000000000000000", "83BC8EF3A6570183"},
    {"1046103489988020", "0000000000000000", "DF725DCAD94EA2E9"},
    {"1086911519190101", "0000000000000000", "E652B53B550BE8B0"},
    {"1086911519580101", "0000000000000000", "AF527120C485CBB0"},
    {"5107B01519580101", "0000000000000000", "0F04CE393DB926D5"},
    {"1007B01519190101", "0000000000000000", "C9F00FFC74079067"},
    {"3107915498080101", "0000000000000000", "7CFD82A593252B4E"},
    {"3107919498080101", "0000000000000000", "CB49A2F9E91363E3"},
    {"10079115B9080140", "0000000000000000", "00B588BE70D23F56"},
    {"3107911598080140", "0000000000000000", "406A9A6AB43399AE"},
    {"1007D01589980101", "0000000000000000", "6CB773611DCA9ADA"},
    {"9107911589980101", "0000000000000000", "67FD21C17DBB5D70"},
    {"9107D01589190101", "0000000000000000", "9592CB4110430787"},
    {"1007D01598980120", "0000000000000000", "A6B7FF68A318DDD3"},
    {"1007940498190101", "0000000000000000", "4D102196C914CA16"},
    {"0107910491190401", "0000000000000000", "2DFA9F4573594965"},
    {"0107910491190101", "0000000000000000", "B46604816C0E0774"},
    {"0107940491190401", "0000000000000000", "6E7E6221A4F34E87"},
    {"19079210981A0101", "0000000000000000", "AA85E74643233199"},
    {"1007911998190801", "0000000000000000", "2E5A19DB4D1962D6"},
    {"10079119981A0801", "0000000000000000", "23A866A809D30894"},
    {"1007921098190101", "0000000000000000", "D812D961F017D320"},
    {"100791159819010B", "0000000000000000", "055605816E58608F"},
    {"1004801598190101", "0000000000000000", "ABD88E8B1B7716F1"},
    {"1004801598190102", "0000000000000000", "537AC95BE69DA1E1"},
    {"1004801598190108", "0000000000000000", "AED0F6AE3C25CDD8"},
    {"1002911498100104", "0000000000000000", "B3E35A5EE53E7B8D"},
    {"1002911598190104", "0000000000000000", "61C79C71921A2EF8"},
    {"1002911598100201", "0000000000000000", "E2F5728F0995013C"},
    {"1002911698100101", "0000000000000000", "1AEAC39A61F0A464"},
    // Substitution table.
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
    {"3849674C2602319E", "51454B582DDF440A", "7178876E01F19B2A"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "AF37FB421F8C4095"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "86A560F10EC6D85B"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "0CD3DA020021DC09"},
    {"43297FAD38E373FE", "762514B829BF486A", "EA676B2CB7DB2B7A"},
    {"07A7137045DA2A16", "3BDD119049372802", "DFD64A815CAF1A0F"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "5C513C9C4886C088"},
    {"37D06BB516CB7546", "164D5E404F275232", "0A2AEEAE3FF4AB77"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "EF1BF03E5DFA575A"},
    {"584023641ABA6176", "004BD6EF09176062", "88BF0DB6D70DEE56"},
    {"025816164629B007", "480D39006EE762F2", "A1F9915541020B56"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "6FBF1CAFCFFD0556"},
    {"4FB05E1515AB73A7", "072D43A077075292", "2F22E49BAB7CA1AC"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "5A6B612CC26CCE4A"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "5F4C038ED12B2E41"},
    {"1C587F1C13924FEF", "305532286D6F295A", "63FAC0D034D9F793"},
};

}  // namespace

// Runs each row in both directions. Decryption starts from the published ciphertext and not from
// our own output, so an error that encryption and decryption share cannot cancel itself out.
TEST(DesCipher, PublishedKnownAnswersAndTheirInverse) {
    for (const auto& v : kSp80017) {
        SCOPED_TRACE(std::string(v.key) + " " + v.plain);
        EXPECT_EQ(desEcb(v.key, v.plain), lower(v.cipher));

        auto key = unhex(v.key), block = unhex(v.cipher);
        uint32_t ktab[GXQ_DES_KTAB_WORDS];
        const unsigned char zero[8] = {0};
        initktab(key.data(), ktab);
        // With 0 as first argument the same key table decrypts; no separate schedule is built for
        // the reverse direction. The zero chaining value again reduces CBC to the bare block.
        encstring(0, ktab, zero, 8, block.data());
        EXPECT_EQ(hex(block.data(), 8), lower(v.plain));
    }
    // One more vector outside the table. The command-line test further down uses the same key and
    // plaintext, so this fixed value ties both tests to one known result.
    EXPECT_EQ(desEcb("133457799BBCDFF1", "0123456789ABCDEF"), "85e813540f0ab405");
}

// The text is 24 bytes, exactly three blocks, so the handling of a partial last block plays no
// part here. The second and third blocks come out right only if each is chained to the ciphertext
// before it.
TEST(DesCipher, Fips81CbcExample) {
    auto key = unhex("0123456789abcdef"), iv = unhex("1234567890abcdef");
    std::string text = "Now is the time for all ";
    std::vector<unsigned char> buf(text.begin(), text.end());
    uint32_t ktab[GXQ_DES_KTAB_WORDS];
    initktab(key.data(), ktab);
    encstring(1, ktab, iv.data(), static_cast<uint32_t>(buf.size()), buf.data());
    EXPECT_EQ(hex(buf.data(), buf.size()), "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");
    // The chaining value is only read.
    EXPECT_EQ(hex(iv.data(), 8), "1234567890abcdef");
    // Decrypts in place with the same iv buffer. This gives the text back only because the
    // encryption left that buffer alone; had it been advanced to the last ciphertext block, the
    // first block would come out wrong.
    encstring(0, ktab, iv.data(), static_cast<uint32_t>(buf.size()), buf.data());
    EXPECT_EQ(std::string(buf.begin(), buf.end()), text);
}

// Compares whole buffers with OpenSSL over 200 rounds. The length is 8 * (1 + round % 9): round 0
// gives 8 bytes, round 8 gives 72, and round 9 starts again at 8. Full blocks only, since the
// treatment of a tail is our own and has its own test.
TEST(DesCipher, AgreesWithOpenSslOnRandomKeysAndBuffers) {
    // The fixed seed makes each run draw the same keys and buffers, so a failure can be repeated.
    // Adding or removing a draw from rng shifts every value after it.
    std::mt19937_64 rng(20240611);
    for (int round = 0; round < 200; ++round) {
        std::vector<unsigned char> key(8), iv(8), data(8 * (1 + round % 9));
        for (auto* v : {&key, &iv, &data})
            for (auto& b : *v) b = static_cast<unsigned char>(rng());

        // One block: ECB.
        EXPECT_EQ(desEcb(hex(key.data(), 8), hex(data.data(), 8)), opensslEcb(key, data.data()));

        // Whole buffer: CBC both ways.
        uint32_t ktab[GXQ_DES_KTAB_WORDS];
        initktab(key.data(), ktab);
        // Ours starts as a copy of the plaintext because encstring overwrites its buffer, whereas
        // OpenSSL reads data and writes to theirs. That leaves data intact for the comparison
        // after decryption.
        std::vector<unsigned char> ours = data, theirs(data.size());
        encstring(1, ktab, iv.data(), static_cast<uint32_t>(ours.size()), ours.data());
        DES_key_schedule ks;
        DES_cblock k, ivb;
        memcpy(k, key.data(), 8);
        // OpenSSL's ncbc function writes the last ciphertext block back into its chaining value,
        // so it gets a copy. The original iv is still needed for our decryption below.
        memcpy(ivb, iv.data(), 8);
        DES_set_key_unchecked(&k, &ks);
        DES_ncbc_encrypt(data.data(), theirs.data(), static_cast<long>(data.size()), &ks, &ivb,
                         DES_ENCRYPT);
        // An assertion, not an expectation: the first round that differs ends the test, instead of
        // up to 200 failures with the same cause.
        ASSERT_EQ(hex(ours.data(), ours.size()), hex(theirs.data(), theirs.size()));
        encstring(0, ktab, iv.data(), static_cast<uint32_t>(ours.size()), ours.data());
        EXPECT_EQ(ours, data);
    }
}

// Asks the openssl program for the same block, a path that does not go through the library calls
// used above. The octal escapes spell the bytes 01 23 45 67 89 ab cd ef (\043 is 0x23, \357 is
// 0xef); their backslashes are doubled so that the shell's printf is the one to read them. Without
// -nopad a second block of padding would follow. DES-ECB sits in the legacy provider, and naming
// one provider stops the default from loading by itself, so both are named.
TEST(DesCipher, OpenSslCommandLineAgrees) {
    auto r = qztest::runProgram({"/bin/sh", "-c",
                                 "printf '\\001\\043\\105\\147\\211\\253\\315\\357' | "
                                 "openssl enc -des-ecb -nopad -K 133457799BBCDFF1 "
                                 "-provider legacy -provider default | od -An -tx1 | tr -d ' \\n'"});
    // The exit code of a pipeline is that of its last command, here tr, which succeeds even when
    // openssl fails. Empty output is what gives such a failure away, so both conditions are
    // needed.
    QZTEST_REQUIRE(r.exitCode() == 0 && !r.out.empty(), "the openssl command", r.err);
    EXPECT_EQ(r.out, desEcb("133457799BBCDFF1", "0123456789ABCDEF"));
}

// Covers lengths that are not a multiple of 8. The ciphertext is as long as the plaintext, with no
// padding, and the tail must still decrypt to what it was.
TEST(DesCipher, TrailingPartialBlockRoundTrips) {
    auto key = unhex("0123456789abcdef"), iv = unhex("fedcba9876543210");
    uint32_t ktab[GXQ_DES_KTAB_WORDS];
    initktab(key.data(), ktab);
    // The four lengths are the distinct cases: 3 has no full block before the tail, 8 has no tail,
    // 13 is one block and 5 bytes, 21 is two blocks and 5 bytes.
    for (uint32_t length : {3u, 8u, 13u, 21u}) {
        std::vector<unsigned char> data(length);
        // Gives 1, 8, 15 and so on up to 141 at index 20, so no value wraps and no two bytes of a
        // buffer are equal; a byte that ended up in the wrong place would show.
        for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<unsigned char>(i * 7 + 1);
        auto buf = data;
        encstring(1, ktab, iv.data(), length, buf.data());
        EXPECT_NE(buf, data) << length;
        // The full blocks are plain CBC, untouched by the tail.
        if (length >= 8) {
            // The integer division drops the tail: 13 / 8 * 8 is 8 and 21 / 8 * 8 is 16.
            // Encrypting this head alone must give the same bytes as the start of the longer
            // buffer.
            std::vector<unsigned char> head(data.begin(), data.begin() + length / 8 * 8);
            encstring(1, ktab, iv.data(), static_cast<uint32_t>(head.size()), head.data());
            EXPECT_TRUE(std::equal(head.begin(), head.end(), buf.begin())) << length;
        }
        // The length has to be the one used for encryption, because it alone tells encstring where
        // the full blocks end and the tail begins.
        encstring(0, ktab, iv.data(), length, buf.data());
        EXPECT_EQ(buf, data) << length;
    }
}

// Parity first, then the list of weak keys. The parity bits count in the weak-key check: the near
// miss ending in FF differs from the weak key of FE bytes in just that one bit and is expected not
// to match. The answer for a key therefore depends on whether its parity was fixed up before.
TEST(DesKeys, ParityAndWeakKeys) {
    // Mixes bytes that need a change with bytes that do not. 0x00 has no bit set and becomes 0x01,
    // 0xFF has eight and becomes 0xFE; the other six already have an odd number of bits.
    unsigned char k[8] = {0x00, 0xFF, 0x01, 0xFE, 0x02, 0x10, 0x7F, 0x80};
    des_fixup_key_parity(k);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(__builtin_popcount(k[i]) % 2, 1) << i;
    EXPECT_EQ(k[0], 0x01);
    EXPECT_EQ(k[1], 0xFE);
    // Goes through all values of a byte to show that only the lowest bit, which DES ignores, may
    // change. A fix-up that touched one of the upper seven would turn the key into a different
    // one.
    for (int v = 0; v < 256; ++v) {
        unsigned char one[8] = {static_cast<unsigned char>(v), 1, 1, 1, 1, 1, 1, 1};
        des_fixup_key_parity(one);
        EXPECT_EQ(one[0] & 0xFE, v & 0xFE);
    }

    // Weak keys are their own inverses; semi-weak keys come in pairs that
    // undo each other. The list is checked by that property, not by restating it.
    const char* weakKeys[] = {"0101010101010101", "FEFEFEFEFEFEFEFE", "1F1F1F1F0E0E0E0E",
                              "E0E0E0E0F1F1F1F1"};
    // In each pair, encrypting under the second key undoes encryption under the first. With the
    // four weak keys above this makes the 16 keys that des_is_weak_key has to recognise.
    const char* semiPairs[][2] = {{"01FE01FE01FE01FE", "FE01FE01FE01FE01"},
                                  {"1FE01FE00EF10EF1", "E01FE01FF10EF10E"},
                                  {"01E001E001F101F1", "E001E001F101F101"},
                                  {"1FFE1FFE0EFE0EFE", "FE1FFE1FFE0EFE0E"},
                                  {"011F011F010E010E", "1F011F010E010E01"},
                                  {"E0FEE0FEF1FEF1FE", "FEE0FEE0FEF1FEF1"}};
    const std::string probe = "0123456789abcdef";
    for (const char* w : weakKeys) {
        EXPECT_TRUE(des_is_weak_key(unhex(w).data())) << w;
        // No decryption is involved: the block is encrypted twice under the same key and must come
        // back. An ordinary key would not do this, so a mistyped entry in the list fails here even
        // if des_is_weak_key held the same mistake.
        EXPECT_EQ(desEcb(w, desEcb(w, probe)), probe) << w;
    }
    for (auto& p : semiPairs) {
        EXPECT_TRUE(des_is_weak_key(unhex(p[0]).data())) << p[0];
        EXPECT_TRUE(des_is_weak_key(unhex(p[1]).data())) << p[1];
        EXPECT_EQ(desEcb(p[1], desEcb(p[0], probe)), probe) << p[0];
    }
    // Near misses are not weak.
    for (const char* k2 : {"0101010101010102", "0123456789abcdef", "FEFEFEFEFEFEFEFF",
                           "01FE01FE01FE01FF"})
        EXPECT_FALSE(des_is_weak_key(unhex(k2).data())) << k2;
}

namespace {

// The CDMF key shortening computed independently with OpenSSL's DES.
std::vector<unsigned char> opensslShorten(std::vector<unsigned char> key) {
    // opensslEcb returns hex text, hence the unhex to get bytes for the next step. The input must
    // be at least 8 bytes long.
    auto enc = [](const char* keyHex, const std::vector<unsigned char>& in) {
        auto k = unhex(keyHex);
        return unhex(opensslEcb(k, in.data()));
    };
    // Has to come before both uses of key below. It makes the result independent of parity: 01 and
    // 00 both enter as 00.
    for (auto& b : key) b &= 0xFE;
    auto e1 = enc("C408B0540BA1E0AE", key);
    std::vector<unsigned char> x(8);
    // The mask is what shortens the key. 0x0E keeps 3 bits and 0xFE keeps 7, four times each, so 4
    // * 3 + 4 * 7 = 40 bits survive of the 56. The second encryption spreads them over 8 bytes
    // again but adds no strength.
    const unsigned char mask[8] = {0x0E, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE};
    for (int i = 0; i < 8; ++i) x[i] = (e1[i] ^ key[i]) & mask[i];
    return enc("EF2C041CE6382FE6", x);
}

}  // namespace

// shortnkey overwrites its argument, so it works on a copy while opensslShorten gets the untouched
// key. The inputs include the extremes: 01 in each byte is all zeros once parity is cleared, ff is
// all ones in the bits that count.
TEST(Cdmf, ShortenedKeysMatchAnIndependentComputation) {
    for (const char* k : {"0123456789abcdef", "fedcba9876543210", "0101010101010101",
                          "133457799bbcdff1", "ffffffffffffffff", "8001010101010101"}) {
        auto key = unhex(k);
        unsigned char ours[8];
        memcpy(ours, key.data(), 8);
        shortnkey(ours);
        EXPECT_EQ(hex(ours, 8), hex(opensslShorten(key).data(), 8)) << k;
    }
    // The parity bits do not matter.
    unsigned char a[8], b[8];
    auto key = unhex("0123456789abcdef");
    memcpy(a, key.data(), 8);
    memcpy(b, key.data(), 8);
    // Flips the lowest bit of each byte, so 01 23 45 becomes 00 22 44. The two keys then differ in
    // all eight parity bits and in nothing else.
    for (auto& x : b) x ^= 1;
    shortnkey(a);
    shortnkey(b);
    EXPECT_EQ(hex(a, 8), hex(b, 8));
}

// Rebuilds the expected ciphertext step by step with OpenSSL, then decrypts it and tries the
// inputs that must be refused. The 13 byte message needs 3 bytes of padding to reach 16.
TEST(Cdmf, EncryptIsDesCbcUnderTheShortenedKeyWithZeroPadding) {
    auto key = unhex("3b6d5a7e1c9f2a4d");
    // The key block and the input data below only point into key and msg, so both have to stay
    // alive and keep their size until the last call.
    zelta_keyblock kb = {ZELTA_KEYTYPE_DES, 8, key.data()};
    std::string msg = "thirteen byte";  // 13 bytes
    zelta_data in = {static_cast<uint32_t>(msg.size()), &msg[0]};
    // Starts out empty; the call allocates the buffer and the caller releases it with free, as at
    // the end of this test.
    zelta_data out = {0, nullptr};
    ASSERT_EQ(zelta_cdmf_encrypt(&kb, &in, &out, 1), 0);
    ASSERT_EQ(out.length, 16u);

    auto shortKey = opensslShorten(key);
    DES_key_schedule ks;
    // zelta_cdmf_encrypt takes no chaining value, and comparing with a zero one here pins down
    // that it uses zeros. Changing that would make existing ciphertexts unreadable in their first
    // block.
    DES_cblock k, iv = {0};
    memcpy(k, shortKey.data(), 8);
    DES_set_key_unchecked(&k, &ks);
    // Zeroed in full before the message is copied in, so bytes 13 to 15 are the padding. Those
    // same bytes are expected again after decryption.
    unsigned char padded[16] = {0}, expected[16];
    memcpy(padded, msg.data(), msg.size());
    DES_ncbc_encrypt(padded, expected, 16, &ks, &iv, DES_ENCRYPT);
    EXPECT_EQ(hex(out), hex(expected, 16));

    zelta_data back = {0, nullptr};
    // The last argument 0 selects decryption. The length stays 16 and not 13: the padding leaves
    // no trace of the real length, so a caller who needs it must carry it separately.
    ASSERT_EQ(zelta_cdmf_encrypt(&kb, &out, &back, 0), 0);
    EXPECT_EQ(back.length, 16u);
    EXPECT_EQ(hex(back), hex(padded, 16));  // the added zero bytes stay

    // Borrows the buffer of out with a length that is not a multiple of 8. Encryption pads such
    // input, decryption refuses it. As the memory is shared, this has to run before out.data is
    // freed, and odd itself is never freed.
    zelta_data odd = {13, out.data};
    zelta_data none = {0, nullptr};
    EXPECT_EQ(zelta_cdmf_encrypt(&kb, &odd, &none, 0), GXQ_E_CDMF_LENGTH);
    // Each block is wrong in one respect only, the type or the length, so the shared error code is
    // shown for both causes. The input is the same message that was accepted above, which rules it
    // out as the reason.
    zelta_keyblock wrongType = {2, 8, key.data()}, wrongLength = {ZELTA_KEYTYPE_DES, 7, key.data()};
    EXPECT_EQ(zelta_cdmf_encrypt(&wrongType, &in, &none, 1), GXQ_E_CDMF_KEY);
    EXPECT_EQ(zelta_cdmf_encrypt(&wrongLength, &in, &none, 1), GXQ_E_CDMF_KEY);
    // After three refused calls the output is still empty, so a caller has nothing to free when an
    // error comes back.
    EXPECT_EQ(none.data, nullptr);
    free(out.data);
    free(back.data);
}

namespace {

// Hashes the whole string in one update. The digest is not returned by a call but left in the
// context, and is valid only after GXQ_MD5Final.
std::string md5Of(const std::string& s) {
    GXQ_MD5_CTX ctx;
    GXQ_MD5Init(&ctx);
    GXQ_MD5Update(&ctx, reinterpret_cast<const unsigned char*>(s.data()),
                  static_cast<uint32_t>(s.size()));
    GXQ_MD5Final(&ctx);
    return hex(ctx.digest, 16);
}

}  // namespace

TEST(Md5, Rfc1321TestSuite) {
    // The lengths matter as well as the contents. MD5 appends at least 9 bytes, so the 62
    // character message needs a second 64 byte block for its padding alone, and the 80 digit one
    // already fills a first block with data.
    const struct {
        std::string in;
        const char* digest;
    } suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& t : suite) EXPECT_EQ(md5Of(t.in), t.digest) << '"' << t.in << '"';
}

// Checks each length twice against OpenSSL, once hashed in one piece and once in random pieces, so
// a failure tells whether the hash or the buffering between updates is wrong.
TEST(Md5, PiecewiseFeedingAndOpenSslAgree) {
    std::mt19937 rng(7);
    // Chosen around the block borders. Padding takes 1 byte and the bit count 8, so 55 is the
    // longest input that fits one block (55 + 9 = 64) and 56 spills into a second; 119 and 120 are
    // the same pair one block later.
    for (size_t length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 4097u}) {
        std::string data(length, '\0');
        for (auto& c : data) c = static_cast<char>(rng());
        unsigned char ref[16];
        unsigned int refLength = 0;
        EVP_Digest(data.data(), data.size(), ref, &refLength, EVP_md5(), nullptr);
        EXPECT_EQ(md5Of(data), hex(ref, 16)) << length;

        GXQ_MD5_CTX ctx;
        GXQ_MD5Init(&ctx);
        size_t at = 0;
        while (at < length) {
            // Pieces run from 1 to 70 bytes, cut to what is left. They can stay within a 64 byte
            // block, complete one, or run past its end, so the carried-over remainder is exercised
            // in each way. At least 1 keeps the loop moving. For length 0 the loop is skipped and
            // the context goes straight from init to final.
            size_t piece = std::min<size_t>(length - at, 1 + rng() % 70);
            GXQ_MD5Update(&ctx, reinterpret_cast<const unsigned char*>(data.data()) + at,
                          static_cast<uint32_t>(piece));
            GXQ_MD5Update(&ctx, nullptr, 0);  // an empty update changes nothing
            at += piece;
        }
        GXQ_MD5Final(&ctx);
        EXPECT_EQ(hex(ctx.digest, 16), hex(ref, 16)) << length;
    }
}
