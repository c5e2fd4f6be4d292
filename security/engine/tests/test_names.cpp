// Principal names, data lists, string checks, password and key input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "enginetest.h"
#include "zrgss/zelta_config.h"
#include "zrgss/zelta_names.h"

using enginetest::hex;

namespace {

std::string elements(zelta_principal p) {
    std::string s;
    for (zelta_principal e = p; e && *e; ++e) s += "[" + std::string((*e)->data, (*e)->length) + "]";
    return s;
}

// Parses and prints back in a child whose configuration gives realm DEFREALM.
std::string parseAndPrint(const std::string& name) {
    zelta_principal p = nullptr;
    zelta_error_code rc = zelta_parse_name(name.c_str(), &p);
    if (rc) return "rc=" + std::to_string(rc);
    std::string result = elements(p);
    char* text = nullptr;
    rc = zelta_unparse_name(p, &text);
    result += " " + (rc ? "rc=" + std::to_string(rc) : std::string(text));
    free(text);
    xfree_princ(p);
    return result;
}

}  // namespace

TEST(PrincipalNames, ParseAndPrintRoundTrip) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"alice@SEKVO", "[SEKVO][alice] alice@SEKVO"},
        {"alice", "[DEFREALM][alice] alice@DEFREALM"},
        {"zrsecd/host1@SEKVO", "[SEKVO][zrsecd][host1] zrsecd/host1@SEKVO"},
        {"a\\/b@R", "[R][a/b] a\\/b@R"},
        {"x\\y@R", "[R][xy] xy@R"},
        {"K/M/OLD@SEKVO", "[SEKVO][K][M][OLD] K/M/OLD@SEKVO"},
        // Invalid forms.
        {"", "rc=401"},
        {"/alice@R", "rc=401"},
        {"alice@@R", "rc=401"},
        {"alice@R@S", "rc=401"},
        {"alice@", "rc=401"},
        {"alice@R/x", "rc=401"},
        {"alice\\", "rc=401"},
        {"alice/@R", "rc=401"},
        {"a//b@R", "rc=401"},
        {"@R", "rc=401"},
        {"-alice@R", "rc=401"},
        {"al ice@R", "rc=401"},
        {"alice@R!", "rc=401"},
        {"a\\@b@R", "rc=401"},
    };
    auto r = enginetest::inChild([&] {
        enginetest::installEngineFiles("realm DEFREALM\n");
        std::string all;
        for (const auto& c : cases) all += parseAndPrint(c.name) + "\n";
        return all;
    });
    std::string expected;
    for (const auto& c : cases) expected += std::string(c.expected) + "\n";
    EXPECT_EQ(r.value, expected);
}

TEST(PrincipalNames, PrintingEscapesAndRefusesIncompletePrincipals) {
    std::string realm = "R", comp = std::string("a/b@c\td\0e", 9);
    zelta_data d0 = {1, &realm[0]}, d1 = {9, &comp[0]};
    zelta_data* parts[] = {&d0, &d1, nullptr};
    char* text = nullptr;
    ASSERT_EQ(zelta_unparse_name(parts, &text), 0);
    EXPECT_EQ(std::string(text), "a\\/b\\@c\\\td\\0e@R");

    // A caller's buffer that is too small grows and reports its new size.
    int size = 4;
    char* buf = static_cast<char*>(malloc(4));
    ASSERT_EQ(zelta_unparse_name_ext(parts, &buf, &size), 0);
    EXPECT_EQ(std::string(buf), text);
    EXPECT_GE(size, static_cast<int>(strlen(text)) + 1);
    free(buf);
    free(text);

    zelta_data* realmOnly[] = {&d0, nullptr};
    text = nullptr;
    EXPECT_EQ(zelta_unparse_name(realmOnly, &text), GXQ_E_BAD_NAME);
    EXPECT_EQ(zelta_unparse_name(nullptr, &text), GXQ_E_BAD_NAME);

    zelta_data flat = {0, nullptr};
    std::string ab = "ab", cd = "cd";
    zelta_data e0 = {2, &ab[0]}, e1 = {2, &cd[0]};
    zelta_data* p[] = {&e0, &e1, nullptr};
    ASSERT_EQ(princ2string(p, &flat), 0);
    EXPECT_EQ(std::string(flat.data, flat.length), "abcd");
    free(flat.data);
    ASSERT_EQ(princ2string(nullptr, &flat), 0);
    EXPECT_EQ(flat.length, 0u);
    EXPECT_EQ(flat.data, nullptr);
}

TEST(PrincipalNames, ServerNamesUseTheDefaultRealm) {
    auto r = enginetest::inChild([] {
        enginetest::installEngineFiles("realm HOME\n");
        zelta_principal as = nullptr, old = nullptr;
        zelta_error_code rc = get_AS_name(&as);
        std::string s = std::to_string(rc) + elements(as);
        rc = get_AS_old_name(&old);
        s += std::to_string(rc) + elements(old);
        xfree_princ(as);
        xfree_princ(old);
        return s;
    });
    EXPECT_EQ(r.value, "0[HOME][K][M]0[HOME][K][M][OLD]");
}

TEST(DataLists, RoundTripAndTruncatedStrings) {
    std::string a = "alpha", c = "gamma!";
    zelta_data i0 = {5, &a[0]}, i1 = {0, nullptr}, i2 = {6, &c[0]};
    zelta_data* list[] = {&i0, &i1, &i2, nullptr};
    zelta_data flat = {0, nullptr};
    ASSERT_EQ(datalist2string(list, &flat), 0);
    EXPECT_EQ(flat.length, 8u + 2 * 4 + 5 + 6);
    uint32_t count;
    memcpy(&count, flat.data + 4, 4);
    EXPECT_EQ(count, 2u);

    zelta_data** back = nullptr;
    ASSERT_EQ(string2datalist(&flat, &back), 0);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back[0], nullptr);
    ASSERT_NE(back[1], nullptr);
    EXPECT_EQ(std::string(back[0]->data), "alpha");
    EXPECT_EQ(std::string(back[1]->data), "gamma!");
    EXPECT_EQ(back[2], nullptr);
    xfree_datalist(back);

    // Every shorter prefix is refused without reading past its end.
    for (uint32_t n = 1; n < flat.length; ++n) {
        std::vector<char> prefix(flat.data, flat.data + n);
        zelta_data cut = {n, prefix.data()};
        zelta_data** l = nullptr;
        EXPECT_NE(string2datalist(&cut, &l), 0) << n;
        EXPECT_EQ(l, nullptr);
    }
    // A count far beyond the data is refused before anything is allocated for it.
    uint32_t huge = 0x7fffffff;
    memcpy(flat.data + 4, &huge, 4);
    zelta_data** l = nullptr;
    EXPECT_NE(string2datalist(&flat, &l), 0);
    free(flat.data);

    ASSERT_EQ(datalist2string(nullptr, &flat), 0);
    EXPECT_EQ(flat.length, 4u);
    EXPECT_EQ(string2datalist(&flat, &l), 0);
    EXPECT_EQ(l, nullptr);
    free(flat.data);
    zelta_data empty = {0, nullptr};
    EXPECT_EQ(string2datalist(&empty, &l), 0);
    EXPECT_EQ(l, nullptr);
}

TEST(StringChecks, CharacterRules) {
    const struct {
        const char* text;
        int options;
        zelta_error_code rc;
        const char* after;
    } cases[] = {
        {"abc  ", 3, 0, "abc"},
        {"-abc", 3, 1043, nullptr},
        {"abcdefghi", 3, 1043, nullptr},
        {"ab cd", 3, 1043, nullptr},
        {"", 3, 1043, nullptr},
        {"   ", 2, 1043, nullptr},
        {"abc,def", 3, 1043, nullptr},
        {"abc,def", 8, 0, "abc,def"},
        {"abc,de,f", 8, 1043, nullptr},
        {"AbcDef12", 0x10, 0, "AbcDef12"},
        {"abcg", 0x10, 1009, nullptr},
        {"a*b?c@d", 4, 0, "a*b?c@d"},
        {"-a", 4, 1009, nullptr},
        {"a!b", 4, 1009, nullptr},
        {"a*b", 2, 1043, nullptr},
        {"x.;()'/-_&+%=<>", 2, 0, "x.;()'/-_&+%=<>"},
    };
    for (const auto& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(check_valid_string(&t[0], c.options), c.rc) << '"' << c.text << '"';
        if (c.after) {
            EXPECT_STREQ(t.c_str(), c.after);
        }
    }

    const struct {
        const char* input;
        zelta_error_code rc;
        const char* pin;
        const char* code;
    } sdi[] = {
        {"abcdefgh,12345678", 0, "abcdefgh", "12345678"},
        {"pin", 0, "pin", ""},
        {"abcdefghi,1234", 1043, nullptr, nullptr},
        {"abc,123456789", 1043, nullptr, nullptr},
        {"ab-c,", 0, "ab-c", ""},
        {"a b,1", 1043, nullptr, nullptr},
    };
    for (const auto& c : sdi) {
        char pin[9], code[9];
        EXPECT_EQ(parse_SDI_password(c.input, pin, code), c.rc) << c.input;
        if (c.pin) {
            EXPECT_STREQ(pin, c.pin);
            EXPECT_STREQ(code, c.code);
        }
    }

    EXPECT_EQ(check_slash("a/b"), 0);
    for (const char* t : {"/ab", "ab/", "ab", "/", ""}) EXPECT_EQ(check_slash(t), 400) << t;

    char up[] = "MiXeD 1";
    to_upper(up);
    EXPECT_STREQ(up, "MIXED 1");
    to_lower(up);
    EXPECT_STREQ(up, "mixed 1");
    char part[] = "abcdef";
    to_upper_len(part, 3);
    EXPECT_STREQ(part, "ABCdef");
}

TEST(TerminalInput, HexadecimalKeys) {
    const struct {
        const char* line;
        int count;
        std::string expect;  // bytes in hex, or the code
        const char* rest;    // what the next read sees
    } cases[] = {
        {"0a 1B\nnext\n", 2, "0a1b", "next"},
        {"0a1\nnext\n", 2, "rc=284", "next"},
        {"0g12 tail\nnext\n", 2, "rc=221", "next"},
        {"0a1b2\nnext\n", 2, "rc=284", "next"},
        {" 01 23 45 67 89 ab cd ef\n", 8, "0123456789abcdef", ""},
        {"0a", 2, "rc=221", ""},
    };
    for (const auto& c : cases) {
        auto r = enginetest::inChild(
            [&] {
                unsigned char* bytes = nullptr;
                zelta_error_code rc = gethex(&bytes, c.count);
                std::string s = rc ? "rc=" + std::to_string(rc) : hex(bytes, c.count);
                free(bytes);
                char next[64] = "";
                if (fgets(next, sizeof next, stdin)) next[strcspn(next, "\n")] = '\0';
                return s + "|" + next;
            },
            c.line);
        EXPECT_EQ(r.value, c.expect + "|" + c.rest) << c.line;
    }
    unsigned char* none = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(gethex(&none, 0), 0);
    EXPECT_EQ(none, nullptr);
}

TEST(TerminalInput, PasswordsFromStandardInputWhenAsked) {
    const struct {
        const char* input;
        bool confirm;
        const char* expect;
    } cases[] = {
        {"secret\n", false, "0:secret"},
        {"secret\nsecret\n", true, "0:secret"},
        {"secret\nsecreT\n", true, "563:"},
        {"-bad\ntoolongpassword\ngood\n", false, "0:good"},
        {"abcdefgh,12345678\n", false, "0:abcdefgh,12345678"},
        {"ab,cd\n", false, "1043:"},
        {"", false, "1043:"},
    };
    for (const auto& c : cases) {
        auto r = enginetest::inChild(
            [&] {
                enginetest::installEngineFiles();
                setenv("VEJLZOQM", "VEJLZOQM", 1);
                zelta_data pw = {0, nullptr};
                zelta_error_code rc = read_password("pw: ", c.confirm ? "again: " : nullptr, &pw);
                std::string s = std::to_string(rc) + ":" + std::string(pw.data ? pw.data : "", pw.length);
                xfree_password(&pw);
                return s;
            },
            c.input);
        EXPECT_EQ(r.value, c.expect) << c.input;
    }
    // A refused entry shows its message.
    auto r = enginetest::inChild(
        [] {
            enginetest::installEngineFiles();
            setenv("VEJLZOQM", "VEJLZOQM", 1);
            zelta_data pw = {0, nullptr};
            read_password("pw: ", nullptr, &pw);
            xfree_password(&pw);
            return std::string();
        },
        "-bad\ngood\n");
    EXPECT_NE(r.out.find("QXS1043: "), std::string::npos) << r.out;
}

TEST(TerminalInput, PasswordEnvironmentIsIgnoredInDaemons) {
    auto r = enginetest::inChild([] {
        setenv("VEJLZOQM", "VEJLZOQM", 1);
        std::string s = std::to_string(scan_passwd_from_stdin());
        setenv("VEJLZOQM", "yes", 1);
        s += std::to_string(scan_passwd_from_stdin());
        setenv("VEJLZOQM", "VEJLZOQM", 1);
        zelta_set_daemon(1);
        s += std::to_string(scan_passwd_from_stdin());
        return s;
    });
    EXPECT_EQ(r.value, "100");
}

TEST(TerminalInput, AnswersArePrefixesOfTheirPrompt) {
    auto r = enginetest::inChild([] {
        enginetest::installEngineFiles();
        // Message 1800 reads VERSION.
        return std::to_string(check_prompt("v", 1800)) + std::to_string(check_prompt("  Ver", 1800)) +
               std::to_string(check_prompt("versionX", 1800)) + std::to_string(check_prompt("x", 1800));
    });
    EXPECT_EQ(r.value, "00400400");
}
