// A test fixture around our authentication server zrauthd, started from
// /usr/QZ/bin for each case, with a principal database that knows the server,
// the user "alice" (password "secret1") and the daemon "zrsecd" (kDaemonKey).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "enginetest.h"
#include "qztest.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_session.h"

namespace authserver {

inline const char* const kSocket = "/tmp/agent/.zelta_as_req";
inline const char* const kDb = "/tmp/as/principals";
inline const std::string kDaemonKey("zr\x01sec\x7f!", 8);

// A name as the engine writes it (with the realm).
inline std::string nameText(const std::string& name) {
    zelta_principal p = nullptr;
    EXPECT_EQ(zelta_parse_name(name.c_str(), &p), 0);
    char* t = nullptr;
    zelta_unparse_name(p, &t);
    std::string s = t ? t : "";
    free(t);
    xfree_princ(p);
    return s;
}

// The key a password gives a principal, in hex.
inline std::string keyHex(const std::string& name, const std::string& password) {
    zelta_principal p = nullptr;
    zelta_parse_name(name.c_str(), &p);
    zelta_data pw = {static_cast<uint32_t>(password.size()), const_cast<char*>(password.data())};
    zelta_keyblock k = {0, 0, nullptr};
    EXPECT_EQ(pwd2key(ZELTA_KEYTYPE_DES, &k, &pw, p), 0);
    std::string h = enginetest::hex(k.contents, 8);
    xfree_keyblock_contents(&k);
    xfree_princ(p);
    return h;
}

class AuthServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        enginetest::installEngineFiles(std::string("cacheroot /tmp/tkt/\ncomdname ") + kSocket +
                                       "\nlsfroot /tmp/files/lsf/\nusroot /tmp/files/us/\n" + extraConfig());
        ASSERT_EQ(mkdir("/tmp/agent", 0755), 0);
        chmod("/tmp/agent", 0755);
        ASSERT_EQ(mkdir("/tmp/as", 0700), 0);
        zelta_principal as = nullptr;
        ASSERT_EQ(get_AS_name(&as), 0);
        char* asText = nullptr;
        zelta_unparse_name(as, &asText);
        xfree_princ(as);
        db_ = std::string(asText) + " 0123456789abcdef\n" + nameText("alice") + " " +
              keyHex("alice", "secret1") + "\n" + nameText("zrsecd") + " " +
              enginetest::hex(reinterpret_cast<const unsigned char*>(kDaemonKey.data()), 8) + "\n";
        free(asText);
        qztest::writeFile(kDb, db_, 0600);
    }
    void TearDown() override {
        if (server_ > 0) qztest::stopProgram(server_);
        server_ = -1;
    }
    // Lines added to the engine configuration of the case.
    virtual std::string extraConfig() { return ""; }
    // Arguments every start of the server gets besides the socket and database.
    virtual std::vector<std::string> serverArgs() { return {"--files", "/tmp/as"}; }

    // errFile: where the server's standard error goes (the test's own when empty).
    void start(std::vector<std::string> extra = {}, const std::string& errFile = "") {
        std::vector<std::string> argv = {qztest::binPath("zrauthd"), "--socket", kSocket, "--db", kDb};
        for (auto& a : serverArgs()) argv.push_back(a);
        argv.insert(argv.end(), extra.begin(), extra.end());
        if (!errFile.empty()) argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + errFile});
        server_ = qztest::startProgram(argv);
        ASSERT_GT(server_, 0);
        ASSERT_TRUE(qztest::eventually(
            [] {
                struct stat st;
                return lstat(kSocket, &st) == 0 && S_ISSOCK(st.st_mode);
            },
            5000));
    }
    void restart(std::vector<std::string> extra) {
        if (server_ > 0) qztest::stopProgram(server_);
        server_ = -1;
        start(extra);
    }

    pid_t server_ = -1;
    std::string db_;
};

}  // namespace authserver
