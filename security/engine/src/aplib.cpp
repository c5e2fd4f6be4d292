// The channel to the authentication-server agent (one request, one reply at
// a time, as datagrams on a UNIX-domain socket) and the password change that
// travels through it.
//
// The agent's socket must be writable by every user (any process may send to
// it), so what keeps a local user from standing in for the agent is its
// directory: only root may create entries there, and the engine refuses to
// send when the directory lets anybody else in. Every wait for the agent has
// an overall deadline, however often the agent says it is still working.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzbytes.h"
#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_nsm.h"
#include "zrgss/zelta_session.h"
#include "zrgss/zelta_ticket.h"
#include "zrgss/zelta_trace.h"
#include "record_util.h"

namespace {

using zelta_internal::wipeData;

const char* kModule = "aplib";
const int kSocketBuffer = 4128;

int init_flag = 0;
int rsp_sock[2] = {-1, -1};
int req_sock = -1;
struct sockaddr_un req_sname;
socklen_t req_sname_length = 0;
uint32_t request_id = 0;

int silenceLimitMs = 33000;
int overallLimitMs = 120000;

void closeAll() {
    for (int* fd : {&rsp_sock[0], &rsp_sock[1], &req_sock}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

int64_t monotonicMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The agent's directory: a real directory of root's that nobody else may write.
bool trustedAgentDirectory(const char* socketPath) {
    std::string dir = socketPath;
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 ||
        (st.st_mode & 022) != 0) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_AS_SEND,
                  "agent directory %s is not a directory that only root may write.\n", dir.c_str());
        return false;
    }
    if (lstat(socketPath, &st) != 0 || !S_ISSOCK(st.st_mode)) {
        TraceUtil(5, __LINE__, kModule, errno, GXQ_E_AS_SEND, "agent socket %s is missing.\n",
                  socketPath);
        return false;
    }
    return true;
}

// Replies left over from a request that timed out must not answer this one.
void drainReplies() {
    unsigned char buf[ZELTA_AS_MAX_REPLY];
    while (recv(rsp_sock[0], buf, sizeof buf, MSG_DONTWAIT) >= 0) {
    }
}

// Waits until a reply can be read or the deadline passes; 0, or 227.
zelta_error_code waitReadable(int64_t deadline) {
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGALRM, &ignore, &previous);
    int result = 0, err = 0;
    for (;;) {
        const int64_t left = deadline - monotonicMs();
        if (left <= 0) {
            result = 0;
            break;
        }
        struct pollfd p = {rsp_sock[0], POLLIN, 0};
        result = poll(&p, 1, static_cast<int>(left));
        if (result < 0 && errno == EINTR) continue;
        err = result < 0 ? errno : 0;
        break;
    }
    sigaction(SIGALRM, &previous, nullptr);
    if (result > 0) return 0;
    TraceUtil(5, __LINE__, kModule, err, result,
              "select error or timeout occurred on AS request.\n");
    return GXQ_E_AS_NO_ANSWER;
}

}  // namespace

void zelta_set_as_wait_limits(int silence_ms, int overall_ms) {
    silenceLimitMs = silence_ms > 0 ? silence_ms : 33000;
    overallLimitMs = overall_ms > 0 ? overall_ms : 120000;
}

zelta_error_code zelta_init_app(void) {
    if (init_flag) return 0;
    zelta_error_code rc = init_cfg_table();
    if (rc) return rc;
    const char* path = scan_parm(GXQ_CFG_COMDNAME);
    memset(&req_sname, 0, sizeof req_sname);
    req_sname.sun_family = AF_UNIX;
    if (!path || strlen(path) >= sizeof req_sname.sun_path) return GXQ_E_AS_CHANNEL;
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, rsp_sock) != 0) return GXQ_E_AS_CHANNEL;
    req_sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (req_sock < 0 ||
        setsockopt(rsp_sock[0], SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer) != 0 ||
        setsockopt(rsp_sock[1], SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer) != 0) {
        closeAll();
        return GXQ_E_AS_CHANNEL;
    }
    memcpy(req_sname.sun_path, path, strlen(path) + 1);
    req_sname_length = static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + strlen(path) + 1);
    // The request number only pairs requests with replies in the agent's log.
    unsigned char seed[8];
    if (random_number(seed) == 0) request_id = QZgetNet32(seed);
    explicit_bzero(seed, sizeof seed);
    init_flag = 1;
    return 0;
}

zelta_error_code zelta_fini(void) { return 0; }

zelta_error_code app_AS_request(const unsigned char* request, int length, unsigned char** reply,
                                int* reply_length) {
    *reply = nullptr;
    *reply_length = 0;
    zelta_error_code rc = zelta_init_app();
    if (rc) return rc;
    if (length < 0 || length > ZELTA_AS_MAX_REQUEST) return GXQ_E_AS_TOO_LONG;
    if (!trustedAgentDirectory(req_sname.sun_path)) return GXQ_E_AS_SEND;

    unsigned char datagram[8 + ZELTA_AS_MAX_REQUEST];
    QZputNet32(datagram, static_cast<uint32_t>(getpid()));
    QZputNet32(datagram + 4, ++request_id);
    if (length) memcpy(datagram + 8, request, static_cast<size_t>(length));
    drainReplies();

    struct iovec iov = {datagram, static_cast<size_t>(length) + 8};
    union {
        char buf[CMSG_SPACE(sizeof(int))];
        struct cmsghdr align;
    } control;
    memset(&control, 0, sizeof control);
    struct msghdr msg = {};
    msg.msg_name = &req_sname;
    msg.msg_namelen = req_sname_length;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control.buf;
    msg.msg_controllen = sizeof control.buf;
    struct cmsghdr* cm = CMSG_FIRSTHDR(&msg);
    cm->cmsg_level = SOL_SOCKET;
    cm->cmsg_type = SCM_RIGHTS;
    cm->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(cm), &rsp_sock[1], sizeof(int));
    ssize_t sent;
    do {
        sent = sendmsg(req_sock, &msg, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    explicit_bzero(datagram, sizeof datagram);
    if (sent < 0) {
        TraceUtil(5, __LINE__, kModule, errno, GXQ_E_AS_SEND, "send to the agent failed.\n");
        return GXQ_E_AS_SEND;
    }
    if (sent - 8 < length) return GXQ_E_AS_SHORT_SEND;

    const int64_t overall = monotonicMs() + overallLimitMs;
    unsigned char buf[ZELTA_AS_MAX_REPLY];
    for (;;) {
        int64_t deadline = monotonicMs() + silenceLimitMs;
        if (deadline > overall) deadline = overall;
        if ((rc = waitReadable(deadline))) return rc;
        ssize_t n = recv(rsp_sock[0], buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) return GXQ_E_AS_NO_ANSWER;
        if (n >= 8 && QZgetNet32(buf) == 0) {
            const uint32_t status = QZgetNet32(buf + 4);
            if (status == 0) continue;   // still working
            return static_cast<zelta_error_code>(status);
        }
        if (n <= 8) return GXQ_E_AS_NO_ANSWER;
        unsigned char* out = static_cast<unsigned char*>(malloc(static_cast<size_t>(n) - 8));
        if (!out) return GXQ_E_NOMEM_SHORT;
        memcpy(out, buf + 8, static_cast<size_t>(n) - 8);
        *reply = out;
        *reply_length = static_cast<int>(n - 8);
        return 0;
    }
}

int zelta_zero_one_semantic(zelta_error_code code) {
    switch (code) {
        case 10:
        case 12:
        case GXQ_E_AS_SEND:
        case GXQ_E_AS_SHORT_SEND:
        case GXQ_E_AS_RECEIVE:
        case GXQ_E_AS_NO_ANSWER:
        case GXQ_E_AS_COMM: return 1;
        default: return 0;
    }
}

zelta_error_code fetch_pw(const char* prompt, const char* confirm, zelta_data* password) {
    return read_password(prompt, confirm, password);
}

// ---- password change -----------------------------------------------------------------------

zelta_error_code zelta_cos_req_cpw(zelta_req_cpw** request) {
    *request = nullptr;
    zelta_req_cpw* r = static_cast<zelta_req_cpw*>(calloc(1, sizeof *r));
    if (!r) {
        TraceUtil(5, __LINE__, "useruti", 0, GXQ_E_NOMEM,
                  "malloc failed in zelta_cos_req_cpw fctn.  size = %d\n",
                  static_cast<int>(sizeof *r));
        return GXQ_E_NOMEM;
    }
    r->tp = ZELTA_REQ_CPW;
    r->new_ticket = static_cast<zelta_ticket*>(calloc(1, sizeof(zelta_ticket)));
    if (!r->new_ticket) {
        TraceUtil(5, __LINE__, "useruti", 0, GXQ_E_NOMEM,
                  "malloc failed in zelta_cos_req_cpw fctn.  size = %d\n",
                  static_cast<int>(sizeof(zelta_ticket)));
        free(r);
        return GXQ_E_NOMEM;
    }
    *request = r;
    return 0;
}

namespace {

// A working DES key from a key block: type 1 is copied, type 2 (a password
// text) is turned into a key with the principal as salt.
zelta_error_code workingKey(const zelta_keyblock* in, zelta_principal principal,
                            zelta_keyblock* out) {
    *out = zelta_keyblock{0, 0, nullptr};
    if (in->keytype != 2) return zelta_copy_keyblock(in, out);
    size_t n = 0;
    const size_t limit = in->length > 0 ? static_cast<size_t>(in->length) : 0;
    while (n < limit && n < 8 && in->contents[n]) ++n;
    char text[9] = {0};
    memcpy(text, in->contents, n);
    zelta_data pw = {static_cast<uint32_t>(n), text};
    zelta_error_code rc = pwd2key(ZELTA_KEYTYPE_DES, out, &pw, principal);
    explicit_bzero(text, sizeof text);
    return rc;
}

// The key as given, first 8 bytes, zero-padded: what a user's change seals.
void rawKey(const zelta_keyblock* in, unsigned char out[8]) {
    memset(out, 0, 8);
    size_t n = in->length > 0 ? static_cast<size_t>(in->length) : 0;
    if (n > 8) n = 8;
    if (n && in->contents) memcpy(out, in->contents, n);
}

}  // namespace

zelta_error_code compose_req_cpw(zelta_principal principal, const zelta_keyblock* old_key,
                                 const zelta_keyblock* new_key, zelta_req_cpw** request,
                                 zelta_data* expected, zelta_data* expected_repeat, int server) {
    *request = nullptr;
    *expected = zelta_data{0, nullptr};
    *expected_repeat = zelta_data{0, nullptr};
    zelta_req_cpw* r = nullptr;
    zelta_principal as = nullptr;
    zelta_keyblock oldWork = {0, 0, nullptr}, newWork = {0, 0, nullptr};
    unsigned char oldRaw[8], newRaw[8];
    zelta_data reply = {0, nullptr};
    auto finish = [&](zelta_error_code rc) {
        xfree_keyblock_contents(&oldWork);
        xfree_keyblock_contents(&newWork);
        explicit_bzero(oldRaw, sizeof oldRaw);
        explicit_bzero(newRaw, sizeof newRaw);
        xfree_princ(as);
        wipeData(&reply);
        if (rc) {
            TraceUtil(5, __LINE__, "useruti", 0, rc, "compose_req_cpw error\n");
            xfree_req_cpw(r);
            wipeData(expected);
            wipeData(expected_repeat);
            return rc;
        }
        *request = r;
        return 0;
    };
    zelta_timestamp now = 0;
    zelta_error_code rc = get_sync_time(&now);
    if (rc) return finish(rc);
    if ((rc = zelta_cos_req_cpw(&r))) return finish(rc);
    zelta_ticket* t = r->new_ticket;
    if ((rc = zelta_copy_principal(principal, &t->third_party))) return finish(rc);
    t->times.endtime = now;
    if ((rc = get_AS_name(&as))) return finish(rc);
    if ((rc = workingKey(old_key, principal, &oldWork))) return finish(rc);
    if ((rc = workingKey(new_key, principal, &newWork))) return finish(rc);
    if ((rc = get_nonce(&t->reader_nonce, &newWork))) return finish(rc);
    if ((rc = stash_nonce(&newWork, &t->reader_nonce, &t->issuer_nonce))) return finish(rc);
    rawKey(old_key, oldRaw);
    rawKey(new_key, newRaw);
    zelta_keyblock oldSealed = {ZELTA_KEYTYPE_DES, 8, oldRaw};
    zelta_keyblock newSealed = {ZELTA_KEYTYPE_DES, 8, newRaw};
    if ((rc = mk_ticket(principal, t, &newWork, server ? &oldWork : &oldSealed))) {
        TraceUtil(5, __LINE__, "useruti", 0, rc, "mk_ticket oldkey\n");
        return finish(rc);
    }
    r->check = t->token;
    t->token = zelta_data{0, nullptr};
    if ((rc = mk_ticket(principal, t, &oldWork, server ? &newWork : &newSealed))) {
        TraceUtil(5, __LINE__, "useruti", 0, rc, "mk_ticket newkey\n");
        return finish(rc);
    }
    if ((rc = mk_auth_token(&t->issuer_nonce, &t->reader_nonce, as, expected, &reply, &newWork, 0, 0)))
        return finish(rc);
    wipeData(&reply);
    t->issuer_nonce.data[0] = static_cast<char>(t->issuer_nonce.data[0] + 1);
    rc = mk_auth_token(&t->issuer_nonce, &t->reader_nonce, as, expected_repeat, &reply, &newWork, 0, 0);
    t->issuer_nonce.data[0] = static_cast<char>(t->issuer_nonce.data[0] - 1);
    return finish(rc);
}

zelta_error_code change_password(zelta_principal principal, const zelta_keyblock* old_key,
                                 const zelta_keyblock* new_key, int server) {
    zelta_req_cpw* req = nullptr;
    zelta_data expected = {0, nullptr}, repeat = {0, nullptr}, encoded = {0, nullptr};
    unsigned char* replyBytes = nullptr;
    int replyLength = 0;
    zelta_pointer reply = nullptr;
    zelta_msgtype type = 0;
    zelta_error_code rc = compose_req_cpw(principal, old_key, new_key, &req, &expected, &repeat, server);
    if (!rc && (rc = encode(req, &encoded, ZELTA_REQ_CPW)))
        TraceUtil(5, __LINE__, "useruti", 0, rc, "encode error\n");
    // A send that fails is tried again at once, up to ten times in all.
    for (int attempt = 0; !rc && attempt < 10; ++attempt) {
        rc = app_AS_request(reinterpret_cast<unsigned char*>(encoded.data),
                            static_cast<int>(encoded.length), &replyBytes, &replyLength);
        if (!rc) break;
        if (attempt < 9) rc = 0;
    }
    if (!rc) {
        zelta_data replyData = {static_cast<uint32_t>(replyLength), reinterpret_cast<char*>(replyBytes)};
        if ((rc = decode(&replyData, &reply, &type)))
            TraceUtil(5, __LINE__, "useruti", 0, rc, "decode error\n");
    }
    if (!rc) {
        if (type == ZELTA_REP_CPW) {
            const zelta_data* token = &static_cast<zelta_rep_cpw*>(reply)->auth_token;
            if (zelta_data_compare(token, &expected)) {
                rc = 0;
            } else if (zelta_data_compare(token, &repeat)) {
                TraceUtil(5, __LINE__, "useruti", 0, 0,
                          "Change_password: This is a re-try: password already changed.\n");
                rc = 0;
            } else {
                rc = GXQ_E_CPW_REPLY_TOKEN;
            }
        } else if (type == ZELTA_AUTH_ERROR) {
            const zelta_auth_error* e = static_cast<zelta_auth_error*>(reply);
            rc = e->error_code;
            // The correction is bounded and logged there; the callers try once more.
            if (rc == GXQ_E_TKT_EXPIRED) zelta_apply_server_time(&e->msg, "useruti");
        } else {
            rc = GXQ_E_CPW_REPLY_TYPE;
        }
    }
    zelta_release_decoded(reply);
    free(replyBytes);
    free(encoded.data);
    wipeData(&expected);
    wipeData(&repeat);
    xfree_req_cpw(req);
    if (rc) TraceUtil(5, __LINE__, "useruti", 0, rc, "change_password\n");
    return rc;
}
