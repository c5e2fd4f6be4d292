// The library's calls of the credential engine: the protocol, the default
// credential, installing keys (and the daemons' passkey files), and a
// process's end of its security context.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "qztest.h"
#include "secclient.h"
#include "secpeer.h"
#include "zrstransport.h"

// Which mechanism the engine named (0 its two-party one, 1 its own, 2 DCE).
extern int sec_mechtype;

namespace {

using namespace secpeer;

const char kSeedFile[] = "/usr/QZ/security/conf/zrsecltd.seed";
const char kServerPasskey[] = "/usr/QZ/security/Daemons/zrsecd";
const char kClientPasskey[] = "/usr/QZ/security/Daemons/zrsecltd";
const std::string kSeed = "a seed of this installation\n";

// "PASSKEY=" is 8 bytes, so an 8-byte key and the newline make the 17 bytes checked below.
std::string passkeyLine(const std::string& key) { return "PASSKEY=" + key + "\n"; }

// The key is the first 8 of the digest's 16 bytes, taken raw. They may include a zero byte, so the
// string is built with an explicit length.
std::string clientDaemonKey(const std::string& seed) {
    unsigned char digest[16];
    zrs_secmd5_digest(reinterpret_cast<const unsigned char*>(seed.data()),
                      static_cast<unsigned>(seed.size()), digest);
    return std::string(reinterpret_cast<char*>(digest), 8);
}

// lstat reports a link as a link, so one left in place can never pass for the regular file the
// tests expect. A missing file gives 0.
mode_t modeOf(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 ? st.st_mode : 0;
}

// The chmod makes the mode exact whatever the umask took away, since the tests depend on a seed
// being 0600 or 0644.
void writeSeed(const std::string& bytes, mode_t mode) {
    ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf"), 0);
    qztest::writeFile(kSeedFile, bytes, mode);
    ASSERT_EQ(chmod(kSeedFile, mode), 0);
}

// ---- a daemon that records what a process sends when it ends its context --------------------

// The context is accepted as usual; the announcement is answered without a
// line in the log; every other message but the level request is logged as
// "<type> kind=<kind> message=<bytes> token=<ok|bad>", where the token is
// checked as the peer's delete-context token.
pid_t startRecorder(int level) {
    Script s;
    s.level = level;
    s.intercept = [](_APiMsg& m, Connection& c) {
        // kNo leaves the message to the peer's usual handling, here the level request; kYes says
        // it has been dealt with.
        if (m.id() == ZRS_MSG_SEC_ON) return Handled::kNo;
        ZRSNetMsg net;
        memset(&net, 0, sizeof net);
        // A message without a ZRSNetMsg in it is logged as "plain" and goes no further, because
        // the code below reads the fields of net.
        if (m.getFirstParameter(net) < 0) {
            logLine(std::to_string(m.id()) + " plain");
            return Handled::kYes;
        }
        const bool token = net.type == token_kind;
        Handled handled = Handled::kYes;
        if (m.id() == ZRS_MSG_SEC_ACCEPT_CONTEXT && token) {
            handled = Handled::kNo;
        } else if (m.id() == ZRS_MSG_SEC_PROCESS_CONNECT && token) {
            // The announcement is unsealed and answered here and so leaves no line in the log. The
            // length 2 makes the answer "0" with its terminating zero.
            c.unseal(std::string(static_cast<char*>(net.sec_data.token.token_value), net.sec_data.token.token_length));
            c.sendSealed(ZRS_MSG_SEC_USER_LOGIN, std::string("0", 2));
        } else {
            std::string message;
            if (!token)
                message.assign(static_cast<char*>(net.sec_data.message.message_value),
                               net.sec_data.message.message_length);
            OM_uint32 minor = 0;
            gss_buffer_desc t = {net.sec_data.message.token_length, net.sec_data.message.token_value};
            // The handle is tested first, so a message that comes before any context, or after it
            // was closed, is logged with token=bad.
            const bool verified = c.context && gss_process_context_token(&minor, c.context, &t) == GSS_S_COMPLETE;
            if (verified) c.context = GSS_C_NO_CONTEXT;   // the token closed it
            logLine(std::to_string(m.id()) + " kind=" + std::to_string(net.type) + " message=" + printable(message) +
                    " token=" + (verified ? "ok" : "bad"));
        }
        // The token's buffer is freed for both kinds; a message buffer exists only when the kind
        // is not a bare token.
        free(net.sec_data.message.token_value);
        if (!token) free(net.sec_data.message.message_value);
        return handled;
    };
    return startDaemon(s);
}

// The record is static because sec_loginfo keeps pointing to it after the call. It is filled anew
// each time, so nothing a test changed in it carries over.
ZRSLogInfo& aliceRecord() {
    static ZRSLogInfo record;
    record = loginRecord("alice", "", "root", "station1");
    return record;
}

// ---- the authentication protocol -------------------------------------------------------------

TEST(AuthProtocol, FollowsTheEnginesMechanism) {
    struct Case {
        const char* what;
        bool authenticationServer;
        authproto_t protocol;
        int mechanism;
    } cases[] = {
        {"the engine's two-party mechanism", false, TWOPP, 0},
        {"the engine's own mechanism with its authentication server", true, THREEPP, 1},
    };
    installEngine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.authenticationServer) qztest::writeFile("/tmp/no-authentication-server", "");
        // The engine decides its mechanism once per process.
        const int got = inClient([] {
            sec_mechtype = 0;
            const authproto_t p = zrs_retrieveAuthProtocol();
            // inClient hands back one number, so both values are packed into it: the protocol in
            // the low four bits and the mechanism above them. Mechanism 1 adds 16, and the checks
            // below take the two apart again.
            return static_cast<int>(p) | sec_mechtype << 4;
        });
        EXPECT_EQ(got & 0xf, static_cast<int>(c.protocol));
        EXPECT_EQ(got >> 4, c.mechanism);
        unlink("/tmp/no-authentication-server");
    }
}

// ---- the default credential -------------------------------------------------------------------

TEST(InquireCredentials, NamesTheDefaultCredentialsPrincipal) {
    installAliceAndDaemon();
    char name[256];
    // With the buffer full of '#', the comparison holds only if the call also writes the
    // terminating zero.
    memset(name, '#', sizeof name);
    EXPECT_EQ(zrs_inquireCredentials(name), 0);
    EXPECT_STREQ(name, "alice@SEKVO");
}

TEST(InquireCredentials, WithoutDefaultCredentialGives20) {
    installEngine();
    // A service's credential is not the user's default one.
    seedCache("zrsecd@SEKVO", kDaemonPasskey, ZELTA_FCC_CREATE);
    char name[256] = "untouched";
    // A failed call must leave the caller's buffer alone, which "untouched" shows.
    EXPECT_EQ(zrs_inquireCredentials(name), 20);
    EXPECT_STREQ(name, "untouched");
}

// ---- installing keys --------------------------------------------------------------------------

class InstallKey : public ::testing::Test {
protected:
    void SetUp() override {
        installEngine();
        // authproto is global and a test below sets it to THREEPP, so it is put back before each
        // test.
        authproto = TWOPP;
    }
    // The key holds a zero byte and 0xff to show that keys are handled as bytes, not text; hence
    // the explicit length. The literal is split because "\xffa" would be read as one longer hex
    // escape.
    const std::string daemonKey_ = std::string("d\x00\xff" "aemon\n", 8);
};

TEST_F(InstallKey, DaemonKeyWritesBothPasskeyFilesAndTheEngineAcceptsIt) {
    writeSeed(kSeed, 0600);
    ASSERT_EQ(install_key_credential("zrsecd", reinterpret_cast<const unsigned char*>(daemonKey_.data()),
                                     1, 2),
              0);
    EXPECT_EQ(qztest::readFile(kServerPasskey), passkeyLine(daemonKey_));
    // The second file does not hold the installed key but one derived from the seed, which is why
    // the seed has to exist before the call.
    EXPECT_EQ(qztest::readFile(kClientPasskey), passkeyLine(clientDaemonKey(kSeed)));
    for (const char* path : {kServerPasskey, kClientPasskey}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(qztest::readFile(path).size(), 17u);
        EXPECT_EQ(modeOf(path), static_cast<mode_t>(S_IFREG | 0600));
    }

    // The user's key, installed the same way, and the daemon's from above:
    // the engine establishes a context between them.
    writePasskeyFile("/usr/QZ/security/C/Users", "alice", kAlicePasskey);
    ASSERT_EQ(install_key_credential("alice", reinterpret_cast<const unsigned char*>(kAlicePasskey.data()),
                                     2, 2),
              0);
    const pid_t peer = startDaemon(Script{});
    ASSERT_GT(peer, 0);
    // The login record has to be in place before the context is set up, and the level is asked for
    // before zrs_initSecContext.
    sec_loginfo = &aliceRecord();
    EXPECT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
    EXPECT_EQ(zrs_initSecContext(), 0);
    // Closing this end lets the daemon finish; reap waits for that, and only then is its log
    // complete.
    _sec->ch.shutdown();
    EXPECT_EQ(reap(peer), 0);
    const std::vector<std::string> log = peerLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "context");
}

TEST_F(InstallKey, PasskeyFilesAreWrittenOnlyWhenSafeAndWanted) {
    const std::string victim = "/tmp/victim";
    struct Case {
        const char* what;
        const char* name;
        int nameType;
        authproto_t protocol;
        mode_t seedMode;   // 0: no seed file
        bool plantLinks;
        // A -1 does not mean that nothing was written: without a usable seed the server's file is
        // there and only the client's is missing. If the engine refuses the key, neither file
        // appears.
        int result;
        bool serverFile;
        bool clientFile;
    } cases[] = {
        {"links planted at both files are replaced", "zrsecd", 1, TWOPP, 0600, true, 0, true, true},
        {"no seed: no client key", "zrsecd", 1, TWOPP, 0, false, -1, true, false},
        {"a seed others can read is no secret", "zrsecd", 1, TWOPP, 0644, false, -1, true, false},
        {"three-party protocol keeps no passkey files", "zrsecd", 1, THREEPP, 0600, false, 0, false, false},
        {"another service's key", "zrsecltd", 1, TWOPP, 0600, false, 0, false, false},
        {"a key the engine refuses", "zrsecd", 3, TWOPP, 0600, false, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system("rm -rf /usr/QZ/security/Daemons /usr/QZ/security/conf /tmp/victim"), 0);
        if (c.seedMode) writeSeed(kSeed, c.seedMode);
        // The planted links point to this file. If its bytes stay the same, the key was not
        // written through them.
        qztest::writeFile(victim, "precious");
        if (c.plantLinks) {
            ASSERT_EQ(mkdir("/usr/QZ/security/Daemons", 0700), 0);
            ASSERT_EQ(symlink(victim.c_str(), kServerPasskey), 0);
            ASSERT_EQ(symlink(victim.c_str(), kClientPasskey), 0);
        }
        authproto = c.protocol;
        EXPECT_EQ(install_key_credential(c.name, reinterpret_cast<const unsigned char*>(daemonKey_.data()),
                                         c.nameType, 2),
                  c.result);
        EXPECT_EQ(qztest::readFile(victim), "precious");
        // The mode comes from lstat, so this also shows that a regular file has taken the link's
        // place.
        EXPECT_EQ(modeOf(kServerPasskey), c.serverFile ? static_cast<mode_t>(S_IFREG | 0600) : 0u);
        EXPECT_EQ(modeOf(kClientPasskey), c.clientFile ? static_cast<mode_t>(S_IFREG | 0600) : 0u);
        if (c.serverFile) {
            EXPECT_EQ(qztest::readFile(kServerPasskey), passkeyLine(daemonKey_));
        }
    }
}

TEST_F(InstallKey, UserKeyIsInstalledUnderTheRealUserOnly) {
    // A privileged program run by user 4321 installs that user's key: the
    // credential is the user's, and the program is privileged again after.
    const int got = inClient([this] {
        // The real user becomes 4321 while the effective one stays root, as in a set-user-ID
        // program. inClient keeps the change away from the test's own process. The 10 cannot be
        // mistaken for a sum of the bits below.
        if (setreuid(4321, 0) != 0) return 10;
        const int rc = install_key_credential("bob", reinterpret_cast<const unsigned char*>(daemonKey_.data()),
                                              2, 2);
        struct stat st;
        const bool usersOwn = stat("/tmp/tkt/u4321/U4321", &st) == 0 && st.st_uid == 4321;
        // One bit for each condition: 1 for the result, 2 for the credential file's owner, 4 for
        // root being the effective user again. All three make 7; a 3 would mean that the privilege
        // did not come back.
        return (rc == 0 ? 1 : 0) | (usersOwn ? 2 : 0) | (geteuid() == 0 ? 4 : 0);
    });
    EXPECT_EQ(got, 7);
}

TEST_F(InstallKey, RefusesMissingArguments) {
    const unsigned char key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(install_key_credential(nullptr, key, 1, 2), -1);
    EXPECT_EQ(install_key_credential("", key, 1, 2), -1);
    EXPECT_EQ(install_key_credential("zrsecd", nullptr, 1, 2), -1);
}

// ---- ending the context ------------------------------------------------------------------------

TEST(DeleteSecContext, SendsTheDeleteTokenOfAProcessAndNothingElse) {
    installAliceAndDaemon();
    ASSERT_EQ(chmod("/usr/QZ/sockets", 0755), 0);
    struct Case {
        const char* what;
        int level;   // 0: no daemon
        bool establish;
        int result;
        // The first line comes from the peer's usual acceptance of the context, the second from
        // the recorder. Without a context nothing is sent, and the result is still 0 as long as a
        // daemon answers.
        std::vector<std::string> log;
    } cases[] = {
        {"a process with a context", ZRS_SEC_ON, true, 0,
         {"context", "2310 kind=1 message=3||| token=ok"}},
        {"a process without a context", ZRS_SEC_ON, false, 0, {}},
        {"security off", ZRS_SEC_OFF, false, 0, {}},
        {"no daemon", 0, false, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(kPeerLog);
        // With no daemon peer is 0, and the guard further down then keeps reap from waiting for a
        // process that was never started.
        const pid_t peer = c.level ? startRecorder(c.level) : 0;
        ASSERT_GE(peer, 0);
        const bool establish = c.establish;
        const int rc = inClient([establish] {
            sec_loginfo = &aliceRecord();
            // 100 and 101 lie outside the expected results 0 and 5, so a failed set-up or a handle
            // left behind is not taken for the call's own result.
            if (establish && (zrs_isSecOn() != ZRS_SEC_ON || zrs_initSecContext() != 0)) return 100;
            const int result = zrs_deleteSecContext();
            // The engine's context is gone on this side too.
            if (client_context_handle != GSS_C_NO_CONTEXT) return 101;
            return result;
        });
        EXPECT_EQ(rc, c.result);
        if (peer > 0) {
            EXPECT_EQ(reap(peer), 0);
        }
        EXPECT_EQ(peerLog(), c.log);
    }
}

}  // namespace
