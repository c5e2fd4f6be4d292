// The configuration table, the message file and the message texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "enginetest.h"
#include "qztest.h"
#include "zrgss/zelta_config.h"

using enginetest::inChild;
using enginetest::installEngineFiles;

namespace {

std::string param(int n) {
    const char* v = scan_parm(n);
    return v ? v : "(null)";
}

// A message file whose lines are the given texts, numbered from 0.
std::string messageFile(const std::vector<std::string>& lines) {
    std::string s = "; test messages\nQXS header\n";
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace

TEST(ConfigTable, KeywordLinesAndDefaults) {
    const struct {
        const char* config;
        const char* realm;
    } cases[] = {
        {"realm=ABC\n", "ABC"},
        {"realm ABC\n", "ABC"},
        {"realm = ABC\n", "ABC"},
        {"realm\tABC  trailing words\n", "ABC"},
        {"Realm=ABC\n", "Sekvo"},       // keywords are case-sensitive: the default applies
        {"realm=ABC\nrealm=XYZ\n", "ABC"},  // the first line counts
        {"realm\n", "Sekvo"},
        {"# realm=ABC\n", "Sekvo"},
    };
    for (const auto& c : cases) {
        auto r = inChild([&] {
            installEngineFiles(c.config);
            return param(GXQ_CFG_REALM);
        });
        EXPECT_EQ(r.value, c.realm) << c.config;
    }

    auto r = inChild([] {
        installEngineFiles("Unused 1\nlooseskew 45\n");
        return param(GXQ_CFG_CACHEROOT) + "|" + param(GXQ_CFG_LSFROOT) + "|" + param(GXQ_CFG_USROOT) +
               "|" + param(GXQ_CFG_COMDNAME) + "|" + std::to_string(scan_long(GXQ_CFG_LOOSESKEW)) +
               "|" + std::to_string(scan_long(GXQ_CFG_MAXKEYLIFE)) + "|" + param(802) + "|" +
               param(796) + "|" + param(810);
    });
    // Defaults keep the engine's private files out of /tmp. A keyword message
    // without the platform token leaves its parameter unset even when the file
    // sets it; an empty default leaves it unset too.
    EXPECT_EQ(r.value,
              "/usr/QZ/security/engine/tkt/|/usr/QZ/security/engine/lsf/|"
              "/usr/QZ/security/engine/us/|/usr/QZ/security/engine/agent/.zelta_as_req|45|24|"
              "(null)|(null)|(null)");
}

TEST(ConfigTable, ShippedFilesLoadWithoutTmpPaths) {
    std::string msgs = enginetest::shippedMessages();
    std::string cfg = qztest::readFile(ZRGSS_DATA_DIR "/gxqcfg");
    EXPECT_EQ(msgs.find("/tmp"), std::string::npos);
    EXPECT_EQ(cfg.find("/tmp"), std::string::npos);
    auto r = inChild([&] {
        // The shipped configuration, with the message file where this test put it.
        std::string dir = qztest::makeTempDir("shipped");
        qztest::writeFile(dir + "/qxsmsg.txt", msgs);
        std::string text = cfg;
        text.replace(text.find("/usr/QZ/conf/qxsmsg.txt"), strlen("/usr/QZ/conf/qxsmsg.txt"),
                     dir + "/qxsmsg.txt");
        qztest::writeFile(dir + "/gxqcfg", text);
        setenv("ZELTA", (dir + "/gxqcfg").c_str(), 1);
        zelta_error_code rc = CheckZeltaSetup();
        return std::to_string(rc) + " " + param(GXQ_CFG_REALM) + " " + std::to_string(opterr);
    });
    EXPECT_EQ(r.value, "0 Sekvo 0");
    EXPECT_EQ(r.out, "");
}

TEST(ConfigTable, FailuresAreReportedClearly) {
    // No configuration file at all.
    auto r = inChild([] {
        setenv("ZELTA", "/nonexistent/gxqcfg", 1);
        std::string s = std::to_string(init_cfg_table()) + " " + param(GXQ_CFG_REALM);
        char buf[16];
        s += " " + std::to_string(get_default_realm(sizeof buf, buf));
        return s;
    });
    EXPECT_EQ(r.value, "1028 (null) 1028");
    EXPECT_NE(r.out.find("QXS1028: Cannot open configuration file for Sekvo Program.\n"),
              std::string::npos);

    // A line too long to be a keyword line is a format error naming the line.
    r = inChild([] {
        installEngineFiles("realm ABC\n" + std::string(200, 'x') + "\n");
        return std::to_string(init_cfg_table()) + " " + param(GXQ_CFG_REALM);
    });
    EXPECT_EQ(r.value, "403 (null)");
    EXPECT_NE(r.out.find("QXS0403: The format of the Sekvo Program configuration file is invalid."),
              std::string::npos);
    EXPECT_NE(r.err.find("line 2: longer than 119 characters"), std::string::npos) << r.err;

    // No message file named.
    r = inChild([] {
        qztest::writeFile("/tmp/cfg", "realm ABC\n");
        setenv("ZELTA", "/tmp/cfg", 1);
        return std::to_string(init_cfg_table());
    });
    EXPECT_EQ(r.value, "403");

    // A message file that cannot be opened, or one without the platform token.
    r = inChild([] {
        qztest::writeFile("/tmp/cfg", "qxsmsg /nonexistent/qxsmsg.txt\n");
        setenv("ZELTA", "/tmp/cfg", 1);
        return std::to_string(init_cfg_table());
    });
    EXPECT_EQ(r.value, "644");
    EXPECT_NE(r.out.find("QXS0644: Could not open message file"), std::string::npos);
    r = inChild([] {
        installEngineFiles("", messageFile({"QXS0000I: only one message"}));
        return std::to_string(init_cfg_table());
    });
    EXPECT_EQ(r.value, "646");
    EXPECT_NE(r.out.find("QXS0646: Format error in message text."), std::string::npos);

    // The realm does not fit.
    r = inChild([] {
        installEngineFiles("realm ABCD\n");
        char buf[5];
        return std::to_string(get_default_realm(4, buf)) + std::to_string(get_default_realm(5, buf)) +
               buf;
    });
    EXPECT_EQ(r.value, "4040ABCD");
}

TEST(ConfigTable, EnvironmentPathIsIgnoredInDaemonsAndTableStaysUntilFreed) {
    auto r = inChild([] {
        installEngineFiles("realm FROMETC\n");
        std::string dir = qztest::makeTempDir("env");
        qztest::writeFile(dir + "/cfg", "realm FROMENV\nqxsmsg " + std::string(get_qxsmsg_file()) + "\n");
        setenv("ZELTA", (dir + "/cfg").c_str(), 1);
        std::string s = param(GXQ_CFG_REALM);
        // Removing the file changes nothing until the table is freed.
        unlink((dir + "/cfg").c_str());
        s += " " + param(GXQ_CFG_REALM);
        free_cfg_table();
        s += " " + param(GXQ_CFG_REALM);
        zelta_set_daemon(1);
        s += " " + param(GXQ_CFG_REALM);
        return s;
    });
    EXPECT_EQ(r.value, "FROMENV FROMENV (null) FROMETC");

    EXPECT_EQ(token_string_version("x -:kelvo:=1", ":kelvo:="), 1);
    EXPECT_EQ(token_string_version("x -:sun:", ":kelvo:="), 1);
    EXPECT_EQ(token_string_version("x -:tarn:=1", ":kelvo:="), 0);
    EXPECT_EQ(token_string_version(nullptr, ":kelvo:="), 0);
    EXPECT_EQ(token_version("a :sun: b"), 1);
    EXPECT_EQ(token_version("a"), 0);
}

TEST(MessageFile, LookupsInsertionsAndBadLines) {
    const std::string file = messageFile({
        "QXS0000I: zero",
        "QXS0001E: error %1 here",
        "QXS0002I: info %1 and %2 and %3",
        "QXS0003W: warn 100%%1 done%",
        "QXS0004I:",
        "QXS0006I: number 5 was skipped",
        "QXS0007I: so every later line is out of place",
        "garbage line without the layout",
    });
    auto r = inChild([&] {
        std::string dir = qztest::makeTempDir("msg");
        qztest::writeFile(dir + "/m.txt", file);
        std::string path = dir + "/m.txt";
        std::string s;
        auto get = [&](int n, std::vector<const char*> params) {
            char buf[255];
            int length = -1;
            zelta_error_code rc = DosGetMessage(params.data(), static_cast<int>(params.size()), buf,
                                                sizeof buf, n, path.c_str(), &length);
            s += rc ? "rc=" + std::to_string(rc) : "[" + std::string(buf) + "]";
            s += "\n";
        };
        get(0, {});
        get(1, {"P"});
        get(2, {"a", "b"});
        get(3, {"x"});
        get(4, {});
        get(5, {});
        get(6, {});
        get(7, {});
        get(8, {});
        std::vector<const char*> ten(10, "p");
        get(0, ten);
        return s;
    });
    EXPECT_EQ(r.value,
              "[zero]\n"
              "[QXS0001: error P here]\n"
              "[info a and b and %3]\n"
              "[QXS0003: warn 100%%1 done%]\n"
              "[]\n"
              "rc=643\n"
              "rc=643\n"
              "rc=643\n"
              "rc=641\n"
              "rc=641\n");
    EXPECT_NE(r.err.find("QXS0643: QXS0005\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("QXS0643: QXS0006\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("QXS0643: QXS0007\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("QXS0641:\n"), std::string::npos) << r.err;
}

TEST(MessageFile, BufferBoundaryAndMissingFile) {
    const char* params[] = {"12345"};
    char buf[11];
    int length = 0;
    EXPECT_EQ(DosInsertMessage(params, 1, "ab%1cde", 7, buf, sizeof buf, &length), 0);
    EXPECT_STREQ(buf, "ab12345cde");  // exactly the size minus one
    EXPECT_EQ(length, 10);
    EXPECT_EQ(DosInsertMessage(params, 1, "ab%1cdef", 8, buf, sizeof buf, &length),
              GXQ_E_MSG_BUFFER);
    EXPECT_EQ(length, 11);

    auto r = inChild([] {
        std::string s;
        char b[255];
        int n = 0;
        for (int i = 0; i < 2; ++i)
            s += std::to_string(DosGetMessage(nullptr, 0, b, sizeof b, 1, "/nonexistent", &n)) + " ";
        return s;
    });
    EXPECT_EQ(r.value, "644 644 ");
    EXPECT_EQ(r.err, "QXS0644: Could not open message file.\nQXS0644: Could not open message file.\n");
}

TEST(MessageTexts, SystemErrorsWrappingAndPrinting) {
    const std::string t75(75, 'a'), t76(76, 'b');
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu "
                              "nu xi omicron pi rho sigma";
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) lines.push_back("QXS000" + std::to_string(i) + "I: filler");
    lines[2] = "QXS0002E: %1 (%2)";
    lines[3] = "QXS0003I: " + t75;
    lines[4] = "QXS0004I: " + t76;
    lines[5] = "QXS0005I: " + words;
    lines[6] = "QXS0006I: %1";
    const std::string file = messageFile(lines);
    auto r = inChild([&] {
        installEngineFiles("", file);
        std::string s = gxqmsgstr(2) ? gxqmsgstr(2) : "(null)";
        s += "|";
        s += gxqmsgst1(2, "extra") ? gxqmsgst1(2, "extra") : "(null)";
        s += "|";
        const char* nine[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
        // Message 6 takes the system's error text as its first insertion.
        s += gxqmsgstn(6, 8, nine) ? "8ok" : "8null";
        s += gxqmsgstn(6, 9, nine) ? "9ok" : "9null";
        s += "|" + std::to_string(gxqmsgstr(40) == nullptr);
        gxqmsgf(3);
        gxqmsgf(4);
        gxqmsgf(5);
        gxqmsgfn(4, 0, nullptr);
        return s;
    });
    EXPECT_EQ(r.value, std::string("QXS0002: ") + strerror(2) + " (%2)|QXS0002: " + strerror(2) +
                           " (extra)|8ok9null|1");
    std::string expectedOut = t75 + "\n" + t76.substr(0, 75) + "\n" + t76.substr(75) + "\n";
    // Wrapped at the last blank within 75 characters.
    std::string first = words.substr(0, 75);
    first = first.substr(0, first.rfind(' '));
    expectedOut += first + "\n" + words.substr(first.size() + 1) + "\n";
    expectedOut += t76 + "\n";
    EXPECT_EQ(r.out, expectedOut);

    auto w = inChild([] {
        gxqmsgwrap(100, std::string(100, 'z').c_str());
        return std::string();
    });
    EXPECT_EQ(w.out, std::string(75, 'z') + "\n" + std::string(25, 'z') + "\n");
}
