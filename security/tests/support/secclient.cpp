// A test's client steps at a daemon.
#include "secclient.h"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "secdaemon.h"
#include "secpeer.h"
#include "station.h"
#include "zrsdaemon.h"
#include "zrsprofiles.h"

namespace secpeer {

// Plays the client side of the security daemon for tests: fills login records, exchanges messages,
// and passes bodies to inClient, whose int result is either the body's own value or the code of
// the setup step that failed. The steps work through process-wide state (sec_loginfo, _sec,
// client_cred_handle), so a helper sets what it needs there before it asks for the security level
// or makes a context. For tests with two hosts, serverAndClientStation lays out both installations
// first; stayLoggedInAtStation then forks a child that joins the client station, runs stayLoggedIn
// and reports back through a pipe.
ZRSLogInfo loginRecord(const char* login, const char* group, const char* clientId, const char* host) {
    ZRSLogInfo info;
    memset(&info, 0, sizeof info);
    snprintf(info.zrlogin, sizeof info.zrlogin, "%s", login);
    snprintf(info.zrgroup, sizeof info.zrgroup, "%s", group);
    snprintf(info.client_id, sizeof info.client_id, "%s", clientId);
    snprintf(info.client_host, sizeof info.client_host, "%s", host);
    return info;
}

ZRSLogInfo sessionRecord(const char* login, const char* group, const char* clientId, const char* host) {
    ZRSLogInfo info = loginRecord(login, group, clientId, host);
    strcpy(info.servername, "srv");
    info.status = ZRLOGIN;
    return info;
}

// The length is passed explicitly, so NULs inside text travel as field separators. The receive
// runs only after a send that returned 0, and length, filled in by it, bounds the bytes copied out
// of buf.
std::string exchange(int type, const std::string& text, int conf, int replyType) {
    int rc = zrs_secSendMsg(text.data(), static_cast<int>(text.size()), type, conf);
    if (rc) return "send " + std::to_string(rc);
    char buf[1024];
    int length = 0;
    rc = zrs_secRecvMsg(buf, sizeof buf, length, replyType ? replyType : type);
    if (rc) return "status " + std::to_string(rc);
    return std::string(buf, static_cast<size_t>(length));
}

// Without a NUL, find gives npos and the whole string comes back, so a bare "36" and a "36"
// followed by further fields compare alike.
std::string firstField(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

std::string joinedFields(const std::string& bytes) {
    std::string out = printable(bytes);
    // Drops one bar only, the one left by the last field's terminator: "a|b|" becomes "a|b", while
    // "a||" becomes "a|" and so still shows that an empty field came last.
    if (!out.empty() && out.back() == '|') out.pop_back();
    return out;
}

int refresh(_MsgChannel* ch, int code) {
    _APiMsg m(ZRS_MSG_SEC_REFRESH_CONTEXT);
    m.setParameter(code);
    if (m.send(ch) < 0 || ch->waitForData(20000) <= 0) return -1;
    _APiMsg r;
    // Stays -1 unless the reply carries the same message id and a readable first parameter; a wait
    // that ends without data is also reported as -1.
    int status = -1;
    if (r.receive(ch) < 0 || r.id() != ZRS_MSG_SEC_REFRESH_CONTEXT || r.getFirstParameter(status) < 0) return -1;
    return status;
}

// Cycles through the three request kinds by i % 3, so n must be at least 3 to try each once. It
// stops at the first request not refused and returns i + 1, which keeps 0 free for success: a lock
// accepted at i = 2 gives 3.
int refusedAdministration(secInfo& conn, int n) {
    ZRSProfileRequest list;
    list.kind = ZRS_PROFILE_KIND_USER;
    const std::string listing = zrs_packProfileRequest(list, false);
    for (int i = 0; i < n; ++i) {
        std::string reply;
        bool refused = false;
        switch (i % 3) {
            case 0:
                // The exchange itself must return 0 and the answer must start with "36"; a broken
                // connection therefore counts as not refused.
                refused = zrs_plainProfileExchange(conn, ZRS_MSG_SEC_LIST_PROFILES, listing, reply) == 0 &&
                          firstField(reply) == "36";
                break;
            case 1:
                refused = zrs_plainProfileExchange(conn, ZRS_MSG_SEC_READ_SETTINGS, std::string(1, '\0'), reply) == 0 &&
                          firstField(reply) == "36";
                break;
            default:
                refused = refresh(&conn.ch, ZRS_REFRESH_LOCK) == 36;
        }
        if (!refused) return i + 1;
    }
    return 0;
}

int withRecord(const ZRSLogInfo& record, const std::function<int()>& body) {
    return inClient([&] {
        // Static, because sec_loginfo keeps pointing at it after the lambda has returned. The
        // record is in place before the level is asked.
        static ZRSLogInfo info;
        info = record;
        sec_loginfo = &info;
        if (zrs_isSecOn() != ZRS_SEC_ON) return 101;
        return body();
    });
}

int withRecordAs(const char* account, const ZRSLogInfo& record, const std::function<int()>& body) {
    if (!strcmp(account, "root")) return withRecord(record, body);
    return inClient([&] {
        struct passwd* pw = getpwnam(account);
        // The order matters: once setresuid has given up root, the process may no longer change
        // its groups. Setting the real, effective and saved ids together leaves no way back to
        // root.
        if (!pw || setgroups(0, nullptr) != 0 || setresgid(pw->pw_gid, pw->pw_gid, pw->pw_gid) != 0 ||
            setresuid(pw->pw_uid, pw->pw_uid, pw->pw_uid) != 0)
            return 104;
        // Comes after the change of user, so the cache is made with the account's own rights and
        // for its own default place.
        seedCache("alice@SEKVO", kAlicePasskey, ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        static ZRSLogInfo info;
        info = record;
        sec_loginfo = &info;
        if (zrs_isSecOn() != ZRS_SEC_ON) return 101;
        return body();
    });
}

int asDaemonClient(const std::string& host, bool asService, const std::function<int()>& body) {
    return inClient([&] {
        secInfo* sec = nullptr;
        if (zrs_open_server_connection(host.c_str(), sec) != 0) return 101;
        // zrs_do_gss_init below gets no connection as an argument, so this one has to be in place
        // before the context is made.
        _sec = sec;
        if (asService) {
            OM_uint32 minor = 0;
            gss_name_t name = nullptr;
            // The 6 counts "zrsecd" without its NUL; another name needs its own length.
            gss_buffer_desc text = {6, const_cast<char*>("zrsecd")};
            if (gss_import_name(&minor, &text, GSS_C_NO_OID, &name) ||
                gss_acquire_cred(&minor, name, 0, GSS_C_NO_OID_SET, GSS_C_BOTH, &client_cred_handle, nullptr,
                                 nullptr))
                return 102;
        }
        if (zrs_do_gss_init() != 0) return 103;
        return body();
    });
}

int loginFromOwnProcess(const char* login, const char* group, const std::string& passkey) {
    return inClient([&] {
        std::string name = login, grp = group;
        unsigned char key[8];
        // Reads eight bytes whatever the string's size, so passkey must hold at least 8. The names
        // are copied because zrs_userLogin takes writable text.
        memcpy(key, passkey.data(), 8);
        const int status = zrs_userLogin(&name[0], &grp[0], key);
        // The remainder keeps the result small enough for an exit status and never 0 on failure:
        // 36 gives 136, but so does 236, so only the last two digits can be relied on.
        return status ? 100 + status % 100 : 0;
    });
}

int inSession(const std::function<int()>& body) {
    return inClient([&] {
        // No record is put in place here; a sec_loginfo still null after the level was asked means
        // that no session was found.
        if (zrs_isSecOn() != ZRS_SEC_ON || !sec_loginfo) return 99;
        return body();
    });
}

int logoutFromOwnProcess(const char* login) {
    return inClient([&] {
        if (zrs_isSecOn() != ZRS_SEC_ON || !sec_loginfo || zrs_do_gss_init() != 0) return 99;
        std::string name = login;
        return zrs_userLogout(&name[0]);
    });
}

void stayLoggedIn(uid_t uid, const char* display, const char* loginAndGroup, const char* password, int readyFd) {
    // Failures leave through _exit, which skips the exit handlers and stdio buffers inherited from
    // the parent.
    if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0) _exit(10);
    setenv("DISPLAY", display, 1);
    if (zrs_isSecOn() != ZRS_SEC_ON) _exit(11);
    if (authenticate_Zorvane(loginAndGroup, password) != 0) _exit(12);
    if (zrs_processConnect() != 0) _exit(13);
    // Sent only after the connect succeeded, since the reader takes this byte as proof of a
    // complete log-on.
    const char ok = 'k';
    if (write(readyFd, &ok, 1) != 1) _exit(14);
    for (;;) pause();
}

pid_t stayLoggedInAtStation(const qztest::Station& station, const std::string& server, uid_t uid,
                            const char* display, const char* loginAndGroup, const char* password) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    // Empties the buffers before the fork, so that the child holds no copy of pending output that
    // could be printed twice.
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        close(ready[0]);
        if (!station.join()) _exit(9);
        setenv("ZRSERVER", server.c_str(), 1);
        stayLoggedIn(uid, display, loginAndGroup, password, ready[1]);
    }
    // With the parent's write end closed, a child that dies early closes the last one: poll wakes,
    // read returns 0, and the failure shows at once instead of after 30 seconds.
    close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char c = 0;
    const bool on = poll(&p, 1, 30000) == 1 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    if (on) return pid;
    // Kills and reaps the child, so a failed start leaves neither a running process nor a zombie.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

std::unique_ptr<qztest::Station> serverAndClientStation(uint16_t secPort, uint16_t cltPort, std::string* why) {
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    const std::string server = host;
    // Everything the stations share of /etc is laid out before the second
    // one is made, which takes a copy of the test's mounts.
    installEngine();
    if (!qztest::overlayFile("/etc/services", "zrsecd " + std::to_string(secPort) + "/tcp\nzrsecltd " +
                                                  std::to_string(cltPort) + "/tcp\n") ||
        !qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.99.1.1 " + server + "\n10.99.1.2 clientst\n")) {
        *why = "the /etc overlays were refused";
        return nullptr;
    }
    std::unique_ptr<qztest::Station> station(new qztest::Station(1, "clientst"));
    if (!station->ok()) {
        *why = station->error();
        return nullptr;
    }
    // The station gets its own hosts file, in which both names resolve to the same link addresses
    // as on the server.
    station->writeFile("/etc/hosts", "127.0.0.1 localhost\n10.99.1.2 clientst\n10.99.1.1 " + server + "\n");
    if (station->run({"/bin/sh", "-c", "mkdir -m 1777 /tmp/tkt && chmod 1777 /tmp"}).exitCode() != 0) {
        *why = "the station's ticket directory";
        return nullptr;
    }
    const std::string security = "/usr/QZ/security";
    // Drawn once, outside the loop, because both installations must hold identical seeds; drawing
    // them per station would give the two sides different keys.
    const std::string service = randomBytes(32), client = randomBytes(32);
    for (bool there : {false, true}) {
        // Maps a path to the client station on the second pass and leaves it as it is on the
        // first, so one body lays out both installations.
        auto at = [&](const std::string& p) { return there ? station->path(p) : p; };
        // Daemons is open to its owner alone. Mode 01733 lets other users create files in cache
        // but not list it, and the sticky bit keeps them from removing each other's.
        const std::string dirs = "mkdir -p " + at(security + "/conf") + " " + at("/usr/QZ/pids") + " " +
                                 at("/usr/QZ/log") + " && install -d -m 0700 " + at(security + "/Daemons") +
                                 " && install -d -m 01733 " + at(security + "/cache");
        if (system(dirs.c_str()) != 0) {
            *why = "the security directories";
            return nullptr;
        }
        qztest::writeFile(at(security + "/conf/zrsecd.seed"), service, 0600);
        // The server serves the network only for the stations it lists.
        if (!there) {
            mkdir("/usr/QZ/conf", 0755);
            qztest::writeFile("/usr/QZ/conf/zrsecd.clients", "10.99.1.2\n", 0644);
        }
        qztest::writeFile(at(security + "/conf/zrsecltd.seed"), client, 0600);
        chmod(at("/usr/QZ/sockets").c_str(), 0755);
        chmod(at("/tmp").c_str(), 01777);
    }
    return station;
}

}  // namespace secpeer
