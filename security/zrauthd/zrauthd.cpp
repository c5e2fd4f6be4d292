// zrauthd: the station's small authentication server, with its local agent
// in the same process. It listens on the agent's UNIX-domain datagram socket
// (the engine's "comdname"), takes each request with the reply descriptor
// that travels with it, and answers on that descriptor: the request's 8-byte
// header followed by the encoded reply, or a status datagram.
//
// It serves log-on (single sign-on), password and key changes, pass tickets,
// the three certificates (timed, ASAB, ABAS), LAN-server passwords,
// account-information files and the token-card PIN. Files and certificates
// go only to a request that proves a principal with a ticket for the server:
// the LAN-password and certificate requests carry one; the
// account-information request carries none, so its sender (as the kernel
// names it) must hold one in its own credential cache. A LAN password goes
// only to the principal it is kept under. The principal database itself is
// never handed out. The principal database
// is a text file of mode 0600 owned by the server's user, one principal per
// line: "<principal> <16 hexadecimal digits of its DES key>"; the server's
// own principal (the engine's authentication-server name) must be in it.
//
// Usage: zrauthd --socket PATH --db FILE [--files DIR] [--passticket-log FILE]
//                [--clock-offset SECONDS] [--tolerance SECONDS]
//                [--fault bad-token|silent|long-pin|cert-type|cert-seal|
//                         responder-old-key|lan-type]
// The clock offset and the faults let tests make the server misbehave the way
// a real one can (a clock ahead, a forged token, no answer, a bad answer).
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "qzwholefile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_nsm.h"
#include "zrgss/zelta_session.h"
#include "zrgss/zelta_ticket.h"
#include "qzdaemon.h"
#include "qzescape.h"
#include "qzfd.h"
#include "qzsafefile.h"
#include "senderproof.h"

namespace {

typedef std::string Key;   // 8 raw bytes

struct Options {
    std::string socket, db, files, passticketLog, fault;
    long clockOffset = 0;
    long tolerance = 300;
};

Options opt;
std::map<std::string, Key> keys;       // principal text -> current key
std::map<std::string, Key> previous;   // principal text -> key before the last change

std::string hexOf(const Key& k) {
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : k) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

bool loadDatabase() {
    struct stat st;
    QZfd fd(open(opt.db.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0) {
        qzdLog("principal database %s must be a file of mode 0600 owned by the server", opt.db.c_str());
        return false;
    }
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd.get(), buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    fd.reset();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, hex;
        words >> name >> hex;
        if (hex.size() != 16) {
            qzdLog("bad database line: %s", line.c_str());
            return false;
        }
        Key k;
        for (size_t i = 0; i < 16; i += 2) k += static_cast<char>(strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
        keys[name] = k;
    }
    return true;
}

// Rewrites the database through a private work file.
bool saveDatabase() {
    std::string text;
    for (const auto& e : keys) text += e.first + " " + hexOf(e.second) + "\n";
    return QZreplaceWholeText(opt.db, text, 0600);
}

zelta_timestamp serverTime() {
    zelta_timestamp t = 0;
    get_local_time(&t);
    return static_cast<zelta_timestamp>(t + opt.clockOffset);
}

std::string nameOf(zelta_principal p) {
    char* text = nullptr;
    if (!p || zelta_unparse_name(p, &text) != 0) return "";
    std::string s = text;
    free(text);
    return s;
}

// Owns a key block made from 8 bytes.
struct KeyBlock {
    zelta_keyblock kb = {ZELTA_KEYTYPE_DES, 8, nullptr};
    explicit KeyBlock(const Key& k) {
        kb.contents = static_cast<unsigned char*>(malloc(8));
        memcpy(kb.contents, k.data(), 8);
    }
    ~KeyBlock() { xfree_keyblock_contents(&kb); }
    KeyBlock(const KeyBlock&) = delete;
    KeyBlock& operator=(const KeyBlock&) = delete;
};

bool readServedFile(const std::string& name, std::string* text, bool secret = false);

Key randomKey() {
    unsigned char k[8];
    genkey(k);
    return Key(reinterpret_cast<char*>(k), 8);
}

zelta_data viewOf(const Key& k) { return zelta_data{8, const_cast<char*>(k.data())}; }

zelta_data copyOf(const zelta_data& d) {
    zelta_data out = {0, nullptr};
    zelta_copy_data_contents(&d, &out);
    return out;
}

// A ticket for `thirdParty` carrying `session`, sealed for the reader whose
// key is `readerKey`, issued by the server.
zelta_ticket* makeTicket(zelta_principal as, zelta_principal thirdParty, const zelta_data& readerNonce,
                         zelta_timestamp endtime, const Key& readerKey, const Key& session) {
    zelta_ticket* t = nullptr;
    compose_empty_ticket(&t);
    zelta_copy_principal(thirdParty, &t->third_party);
    t->reader_nonce = copyOf(readerNonce);
    t->times.endtime = endtime;
    KeyBlock reader(readerKey), sk(session);
    zelta_data second = viewOf(session), reply = {0, nullptr};
    mk_auth_token(&t->reader_nonce, &second, as, &t->issuer_nonce, &reply, &reader.kb, 0, 0);
    free(reply.data);
    mk_ticket(as, t, &reader.kb, &sk.kb);
    return t;
}

zelta_pointer errorReply(zelta_error_code code, bool withTime) {
    zelta_auth_error* e = static_cast<zelta_auth_error*>(calloc(1, sizeof *e));
    e->tp = ZELTA_AUTH_ERROR;
    e->error_code = code;
    if (withTime) time2data(serverTime(), &e->msg);
    return e;
}

bool outsideTolerance(zelta_timestamp t) {
    const long d = static_cast<long>(t) - serverTime();
    return d > opt.tolerance || d < -opt.tolerance;
}

zelta_pointer handleSso(const zelta_req_sso* r, zelta_principal as, const Key& asKey) {
    const std::string who = nameOf(r->principal);
    auto it = keys.find(who);
    if (it == keys.end()) return errorReply(GXQ_E_ZR_UNKNOWN_INITIATOR, false);
    if (outsideTolerance(r->auth_time)) return errorReply(NSM_M_SERVER_CLOCK, true);
    KeyBlock pk(it->second);
    zelta_data when = {0, nullptr}, token = {0, nullptr}, reply = {0, nullptr};
    times2data(r->auth_time, 0, &when);
    mk_auth_token(&r->nonce, &when, r->principal, &token, &reply, &pk.kb, 0, 0);
    const bool proven = zelta_data_compare(&token, &r->pa_token);
    xFreeDataOnly(&when);
    xFreeDataOnly(&token);
    xFreeDataOnly(&reply);
    if (!proven) return errorReply(GXQ_E_TKT_AUTHENTICATOR, false);

    const Key master = randomKey();
    zelta_timestamp ends = r->times.endtime;
    const zelta_timestamp cap = serverTime() + 24 * 3600;
    if (ends <= 0 || ends > cap) ends = cap;
    zelta_rep_sso* rep = static_cast<zelta_rep_sso*>(calloc(1, sizeof *rep));
    rep->tp = ZELTA_REP_SSO;
    rep->ticket_for_principal = makeTicket(as, as, r->nonce, ends, it->second, master);
    zelta_data asNonce = {0, nullptr};
    KeyBlock mk(master);
    get_nonce(&asNonce, &mk.kb);
    rep->ticket_for_as = makeTicket(as, r->principal, asNonce, ends, asKey, master);
    zelta_data other = {0, nullptr};
    get_nonce(&other, &mk.kb);
    rep->asnonce = other;
    mk_auth_token(&r->nonce, &rep->asnonce, as, &rep->auth_token, &reply, &mk.kb, 0, 0);
    xFreeDataOnly(&reply);
    xFreeDataOnly(&asNonce);
    if (opt.fault == "bad-token") rep->auth_token.data[0] ^= 0x55;
    return rep;
}

// Opens the sealed key of a password-change ticket with `key`.
Key openWith(const zelta_ticket* t, const zelta_data& token, zelta_principal issuer, const Key& key) {
    zelta_ticket copy = *t;
    copy.token = token;
    KeyBlock kb(key);
    unsigned char* out = nullptr;
    if (rd_ticket(issuer, &copy, &kb.kb, &out) != 0) return "";
    Key k(reinterpret_cast<char*>(out), 8);
    free(out);
    return k;
}

Key passwordKey(const Key& raw, zelta_principal p) {
    char text[9] = {0};
    memcpy(text, raw.data(), 8);
    zelta_data pw = {static_cast<uint32_t>(strlen(text)), text};
    zelta_keyblock kb = {0, 0, nullptr};
    if (pw.length == 0 || pwd2key(ZELTA_KEYTYPE_DES, &kb, &pw, p) != 0) return "";
    Key k(reinterpret_cast<char*>(kb.contents), 8);
    xfree_keyblock_contents(&kb);
    return k;
}

// The new key of a change request when it was sealed with `old`, or "".
Key newKeyIfProven(const zelta_req_cpw* r, zelta_principal p, const Key& old) {
    const zelta_ticket* t = r->new_ticket;
    const Key sealedNew = openWith(t, t->token, p, old);
    if (sealedNew.empty()) return "";
    // A server's change seals converted keys, a user's change the passwords.
    for (int user = 0; user < 2; ++user) {
        const Key candidate = user ? passwordKey(sealedNew, p) : sealedNew;
        if (candidate.empty()) continue;
        const Key sealedOld = openWith(t, r->check, p, candidate);
        if (sealedOld.empty()) continue;
        const Key oldKey = user ? passwordKey(sealedOld, p) : sealedOld;
        KeyBlock kb(candidate);
        zelta_data stashed = {0, nullptr};
        stash_nonce(&kb.kb, &t->reader_nonce, &stashed);
        const bool nonceOk = zelta_data_compare(&stashed, &t->issuer_nonce);
        xFreeDataOnly(&stashed);
        if (oldKey == old && nonceOk) return candidate;
    }
    return "";
}

zelta_pointer handleCpw(const zelta_req_cpw* r, zelta_principal as) {
    const zelta_ticket* t = r->new_ticket;
    if (!t) return errorReply(GXQ_E_BAD_MESSAGE, false);
    const std::string who = nameOf(t->third_party);
    auto it = keys.find(who);
    if (it == keys.end()) return errorReply(GXQ_E_ZR_UNKNOWN_INITIATOR, false);
    if (outsideTolerance(t->times.endtime)) return errorReply(GXQ_E_TKT_EXPIRED, true);
    bool repeat = false;
    Key fresh = newKeyIfProven(r, t->third_party, it->second);
    if (fresh.empty() && previous.count(who)) {
        fresh = newKeyIfProven(r, t->third_party, previous[who]);
        if (fresh != it->second) fresh.clear();
        repeat = !fresh.empty();
    }
    if (fresh.empty()) return errorReply(GXQ_E_TKT_AUTHENTICATOR, false);
    if (!repeat) {
        previous[who] = it->second;
        it->second = fresh;
        if (!saveDatabase()) qzdLog("cannot rewrite %s", opt.db.c_str());
    }
    zelta_rep_cpw* rep = static_cast<zelta_rep_cpw*>(calloc(1, sizeof *rep));
    rep->tp = ZELTA_REP_CPW;
    zelta_data issuerNonce = copyOf(t->issuer_nonce), reply = {0, nullptr};
    if (repeat) issuerNonce.data[0] = static_cast<char>(issuerNonce.data[0] + 1);
    KeyBlock kb(fresh);
    mk_auth_token(&issuerNonce, &t->reader_nonce, as, &rep->auth_token, &reply, &kb.kb, 0, 0);
    xFreeDataOnly(&reply);
    xFreeDataOnly(&issuerNonce);
    return rep;
}

// The master key of a principal from its ticket for the server.
zelta_error_code masterFromTicket(const zelta_ticket* t, const Key& asKey, Key* master) {
    if (!t) return GXQ_E_TKT_TOKEN;
    KeyBlock kb(asKey);
    zelta_keyblock session = {0, 0, nullptr};
    zelta_timestamp ends = 0;
    zelta_error_code rc = check_and_read_ticket(t, nullptr, t->third_party, nullptr, &kb.kb, &session, &ends);
    if (rc) return rc;
    *master = Key(reinterpret_cast<char*>(session.contents), 8);
    xfree_keyblock_contents(&session);
    return 0;
}

zelta_pointer handlePassticket(const zelta_req_passtkt* r, zelta_principal as, const Key& asKey) {
    Key master;
    zelta_error_code rc = masterFromTicket(r->ticket_for_as, asKey, &master);
    if (rc) return errorReply(rc, false);
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    unsigned char random[8];
    genkey(random);
    Key pt;
    for (unsigned char c : random) pt += alphabet[c % 32];
    zelta_rep_passtkt* rep = static_cast<zelta_rep_passtkt*>(calloc(1, sizeof *rep));
    rep->tp = ZELTA_REP_PASSTKT;
    rep->ticket_for_principal =
        makeTicket(as, r->application, r->nonce, serverTime() + 600, master, pt);
    if (!opt.passticketLog.empty()) {
        // Never through a link, and only into a regular file of the server's own.
        int fd = QZopenNoFollow(opt.passticketLog.c_str(), QZ_SAFE_APPEND, 0600);
        if (fd >= 0) {
            std::string user(r->user.data ? r->user.data : "", r->user.length ? r->user.length - 1 : 0);
            // Names from the request never start a line of their own in the log.
            std::string line = QZescapeText(user.data(), user.size()) + " " +
                               QZescapeText(nameOf(r->application).c_str()) + " " + pt + " " +
                               QZescapeText(nameOf(r->ticket_for_as->third_party).c_str()) + "\n";
            if (write(fd, line.data(), line.size()) < 0) qzdLog("cannot log pass ticket");
            close(fd);
        }
    }
    return rep;
}

// The master key of a party to a certificate: from its ticket for the server
// when it has one (a logged-on user), else the database key of the named
// principal (a daemon with an installed key).
zelta_error_code partyKey(const zelta_ticket* ticket, zelta_principal named, const Key& asKey,
                          zelta_principal* who, Key* key) {
    if (ticket) {
        zelta_error_code rc = masterFromTicket(ticket, asKey, key);
        if (rc) return rc;
        *who = ticket->third_party;
        return 0;
    }
    auto it = keys.find(nameOf(named));
    if (!named || it == keys.end()) return GXQ_E_ZR_UNKNOWN_INITIATOR;
    *who = named;
    *key = it->second;
    return 0;
}

zelta_data freshNonce(const Key& seed) {
    KeyBlock kb(seed);
    zelta_data n = {0, nullptr};
    get_nonce(&n, &kb.kb);
    return n;
}

zelta_timestamp certificateEnd(const zelta_ticket_times& wanted) {
    const zelta_timestamp cap = serverTime() + 8 * 3600;
    return wanted.endtime > 0 && wanted.endtime < cap ? wanted.endtime : cap;
}

// The certificate faults: a reply of a type nobody asked for, or a ticket for
// the initiator sealed under a key that is not the initiator's.
zelta_pointer wrongTypeReply() {
    zelta_rep_passtkt* rep = static_cast<zelta_rep_passtkt*>(calloc(1, sizeof *rep));
    rep->tp = ZELTA_REP_PASSTKT;
    return rep;
}

Key initiatorSealKey(const Key& initiatorKey) {
    return opt.fault == "cert-seal" ? randomKey() : initiatorKey;
}

// The two parties of a certificate with the master keys their tickets are
// sealed under.
struct Parties {
    zelta_principal initiator = nullptr, responder = nullptr;
    Key ikey, rkey;
};

// Finds both parties of a certificate request, each by its ticket for the
// server or else by name: null, or the reply that refuses the request. A
// request that only names its parties proves nobody and gets nothing.
zelta_pointer findParties(const zelta_ticket* iticket, zelta_principal iname,
                          const zelta_ticket* rticket, zelta_principal rname, const Key& asKey,
                          Parties* p) {
    if (!iticket && !rticket) return errorReply(GXQ_E_TKT_TOKEN, false);
    if (opt.fault == "cert-type") return wrongTypeReply();
    zelta_error_code rc = partyKey(iticket, iname, asKey, &p->initiator, &p->ikey);
    if (rc) return errorReply(rc, false);
    if (partyKey(rticket, rname, asKey, &p->responder, &p->rkey))
        return errorReply(GXQ_E_ZR_UNKNOWN_RESPONDER, false);
    return nullptr;
}

// Timed certificate: the initiator asks alone; both tickets carry one new
// session key. The responder's ticket is read by the responder later, against
// its end time, so its reader nonce is a fresh one.
zelta_pointer handleTimedCert(const zelta_req_timed_cert* r, zelta_principal as, const Key& asKey) {
    Parties p;
    if (zelta_pointer refusal =
            findParties(r->iticket_for_as, r->initiator, nullptr, r->responder, asKey, &p))
        return refusal;
    const Key session = randomKey();
    const zelta_timestamp ends = certificateEnd(r->itimes);
    zelta_rep_timed_cert* rep = static_cast<zelta_rep_timed_cert*>(calloc(1, sizeof *rep));
    rep->tp = ZELTA_REP_TIMED_CERT;
    rep->ticket_for_initiator =
        makeTicket(as, p.responder, r->inonce, ends, initiatorSealKey(p.ikey), session);
    zelta_data rnonce = freshNonce(session);
    rep->ticket_for_responder = makeTicket(as, p.initiator, rnonce, ends, p.rkey, session);
    xFreeDataOnly(&rnonce);
    // The data the initiator sent comes back reversed, so a test can tell
    // the server's answer from the request.
    if (r->datain.length) {
        std::string back(r->datain.data, r->datain.length);
        back.assign(back.rbegin(), back.rend());
        zelta_data v = {static_cast<uint32_t>(back.size()), const_cast<char*>(back.data())};
        zelta_copy_data_contents(&v, &rep->dataout);
    }
    return rep;
}

// ASAB certificate: the initiator brings the responder's token; the reply's
// token proves the server knows the initiator's master key.
zelta_pointer handleAsabCert(const zelta_req_asab_cert* r, zelta_principal as, const Key& asKey) {
    Parties p;
    if (zelta_pointer refusal =
            findParties(r->iticket_for_as, r->initiator, r->rticket_for_as, r->responder, asKey, &p))
        return refusal;
    const Key session = randomKey();
    const zelta_timestamp ends = certificateEnd(r->itimes);
    zelta_rep_asab_cert* rep = static_cast<zelta_rep_asab_cert*>(calloc(1, sizeof *rep));
    rep->tp = ZELTA_REP_ASAB_CERT;
    rep->ticket_for_initiator =
        makeTicket(as, p.responder, r->inonce, ends, initiatorSealKey(p.ikey), session);
    rep->ticket_for_responder = makeTicket(as, p.initiator, r->rnonce, ends, p.rkey, session);
    KeyBlock kb(p.ikey);
    zelta_data replyToken = {0, nullptr};
    mk_auth_token(&r->inonce, &r->rnonce, p.responder, &rep->auth_token, &replyToken, &kb.kb, 0, 0);
    xFreeDataOnly(&replyToken);
    if (opt.fault == "bad-token" && rep->auth_token.length) rep->auth_token.data[0] ^= 0x55;
    return rep;
}

// ABAS certificate: the responder asks on behalf of both.
zelta_pointer handleAbasCert(const zelta_req_abas_cert* r, zelta_principal as, const Key& asKey) {
    Parties p;
    if (zelta_pointer refusal =
            findParties(r->iticket_for_as, r->initiator, r->rticket_for_as, r->responder, asKey, &p))
        return refusal;
    // A responder whose key was changed here still holds the previous one
    // until it installs the new key: seal with what it can open.
    if (opt.fault == "responder-old-key" && previous.count(nameOf(p.responder)))
        p.rkey = previous[nameOf(p.responder)];
    const Key session = randomKey();
    const zelta_timestamp ends = certificateEnd(r->rtimes);
    zelta_rep_abas_cert* rep = static_cast<zelta_rep_abas_cert*>(calloc(1, sizeof *rep));
    rep->tp = ZELTA_REP_ABAS_CERT;
    rep->ticket_for_initiator = makeTicket(as, p.responder, r->inonce, ends, p.ikey, session);
    rep->ticket_for_responder = makeTicket(as, p.initiator, r->rnonce, ends, p.rkey, session);
    return rep;
}

// LAN-server passwords come from the file "lanpwd" in the files directory:
// "<user> <server> <type> <password> <exit name>", at most 8 characters for
// the password and the exit name. Both travel as ticket keys sealed under the
// asking principal's master key.
//
// The user of a line is the principal the password belongs to (its name as
// the engine writes it, or without the realm for the server's own), and a
// line is served only to that principal: the one the request's ticket
// proves, whatever user the request names. A request that names another
// user is answered as one for a password that is not there, so nobody
// learns whose passwords the server keeps. The file is the administrator's
// alone (the server's own, mode 0600): nobody else sets a password in it.
std::string canonicalName(const std::string& text) {
    zelta_principal p = nullptr;
    if (text.empty() || zelta_parse_name(text.c_str(), &p) != 0) return "";
    const std::string name = nameOf(p);
    xfree_princ(p);
    return name;
}

zelta_pointer handleLanPassword(const zelta_req_lspwd* r, zelta_principal as, const Key& asKey) {
    if (opt.fault == "lan-type") return wrongTypeReply();
    Key master;
    zelta_error_code rc = masterFromTicket(r->ticket_for_as, asKey, &master);
    if (rc) return errorReply(rc, false);
    auto text = [](const zelta_data& d) {
        return std::string(d.data ? d.data : "", d.length ? strnlen(d.data, d.length) : 0);
    };
    const zelta_principal owner = r->ticket_for_as->third_party;
    const std::string proven = nameOf(owner);
    const std::string asked = text(r->user), server = text(r->lsname);
    // No user named: the asker's own.
    const std::string user = asked.empty() ? proven : canonicalName(asked);
    if (proven.empty() || user != proven) {
        qzdLog("a LAN password refused to a principal asking for another user's (%s for %s)", proven.c_str(),
               asked.c_str());
        return errorReply(GXQ_E_ZR_UNKNOWN_INITIATOR, false);
    }
    std::string table;
    struct stat there;
    const std::string path = opt.files + "/lanpwd";
    if (!opt.files.empty() && lstat(path.c_str(), &there) == 0 && !readServedFile("lanpwd", &table, true)) {
        qzdLog("%s must be a file of mode 0600 owned by the server; no LAN password is served", path.c_str());
        table.clear();
    }
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string u, s, password, exitName;
        unsigned long type = 0;
        if (!(words >> u >> s >> type >> password >> exitName)) continue;
        if (s != server || type != r->lstype || canonicalName(u) != proven) continue;
        if (password.size() > 8 || exitName.size() > 8) break;
        password.resize(8, '\0');
        exitName.resize(8, '\0');
        zelta_rep_lspwd* rep = static_cast<zelta_rep_lspwd*>(calloc(1, sizeof *rep));
        rep->tp = ZELTA_REP_LSPWD;
        const zelta_timestamp ends = serverTime() + 600;
        rep->lspwd_ticket_for_principal = makeTicket(as, owner, r->nonce, ends, master, password);
        rep->exitname_ticket_for_principal = makeTicket(as, owner, r->nonce, ends, master, exitName);
        return rep;
    }
    return errorReply(GXQ_E_ZR_UNKNOWN_INITIATOR, false);
}

// The process that sent the request, as the kernel gives it.
struct Sender {
    bool known = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// A file of the files directory as one regular file read without following
// a link, never the principal database (which may share the directory). A
// secret one must be the server's own and readable by it alone.
bool readServedFile(const std::string& name, std::string* text, bool secret) {
    const int fd = open((opt.files + "/" + name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st, db;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              !(stat(opt.db.c_str(), &db) == 0 && db.st_dev == st.st_dev && db.st_ino == st.st_ino) &&
              (!secret || (st.st_uid == geteuid() && (st.st_mode & 077) == 0));
    char buf[4096];
    ssize_t n = 0;
    while (ok && (n = read(fd, buf, sizeof buf)) > 0) text->append(buf, static_cast<size_t>(n));
    close(fd);
    return ok && n == 0;
}

// What an account-information request asks for, kept while its sender's
// proof is checked.
struct InfoRequest {
    std::string principal;
    uint32_t type = 0;
    std::string name;
};

// The file's name, or "" when the request names none the server may hand out.
std::string infoFileName(const zelta_req_get_info* r) {
    std::string name = r->type_file == 2 ? "ACCOUNTS"
                                         : std::string(r->name_file.data ? r->name_file.data : "",
                                                       r->name_file.length ? r->name_file.length - 1 : 0);
    if (opt.files.empty() || name.empty() || name.find('/') != std::string::npos || name[0] == '.' ||
        name.find('\0') != std::string::npos)
        return "";
    return name;
}

zelta_pointer infoReply(const InfoRequest& r, bool proven) {
    if (!proven) {
        qzdLog("account information refused to a request that proves no principal (%s)", r.principal.c_str());
        return errorReply(GXQ_E_TKT_TOKEN, false);
    }
    std::string text;
    if (!readServedFile(r.name, &text)) return errorReply(NSM_E_FILE_NAME, false);
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(r.type == 2 ? line : line + "\n");
    zelta_rep_get_info* rep = static_cast<zelta_rep_get_info*>(calloc(1, sizeof *rep));
    rep->tp = ZELTA_REP_GET_INFO;
    zelta_data n = {static_cast<uint32_t>(r.name.size() + 1), const_cast<char*>(r.name.c_str())};
    zelta_copy_data_contents(&n, &rep->name_file);
    rep->file_info = static_cast<zelta_data**>(calloc(lines.size() + 1, sizeof(zelta_data*)));
    for (size_t i = 0; i < lines.size(); ++i) {
        zelta_data v = {static_cast<uint32_t>(lines[i].size()), const_cast<char*>(lines[i].data())};
        zelta_copy_data(&v, &rep->file_info[i]);
    }
    return rep;
}

// The token-card answer: status 0 and the PIN now in force.
std::string sdiAnswer(const unsigned char* block, uint32_t length) {
    sdi_pin_data pin;
    memset(&pin, 0, sizeof pin);
    memcpy(&pin, block, length < sizeof pin ? length : sizeof pin);
    std::string newPin(pin.acNewPin, strnlen(pin.acNewPin, sizeof pin.acNewPin));
    if (opt.fault == "long-pin") newPin = "123456789012345";
    std::string body(4, '\0');
    body += newPin;
    body += '\0';
    zelta_data out = {0, nullptr};
    zelta_encode_sdidata(reinterpret_cast<const unsigned char*>(body.data()),
                         static_cast<uint32_t>(body.size()), &out, ZELTA_SDI_REP);
    std::string image(out.data, out.length);
    free(out.data);
    return image;
}

// One request image in, one reply image out ("" for no reply).
// What serveNow answers for a request whose reply comes later.
const std::string kLater("\0later", 6);
std::string serveNow(const std::string& image, const Sender& sender,
                     const std::function<void(const std::string&)>& answer);

// The encoded reply (released here), or "" when it does not encode.
std::string encoded(zelta_pointer reply) {
    std::string out;
    zelta_msgtype replyType = *static_cast<zelta_msgtype*>(reply);
    zelta_data bytes = {0, nullptr};
    if (encode(reply, &bytes, replyType) == 0) out.assign(bytes.data, bytes.length);
    free(bytes.data);
    zelta_release_decoded(reply);
    return out;
}

// One request image in; `answer` gets the reply image ("" for no reply),
// at once or, for a request whose sender must first prove its principal,
// from the loop once that is known.
void serve(const std::string& image, const Sender& sender, const std::function<void(const std::string&)>& answer) {
    std::string out = serveNow(image, sender, answer);
    if (out != kLater) answer(out);
}

std::string serveNow(const std::string& image, const Sender& sender,
                     const std::function<void(const std::string&)>& answer) {
    zelta_principal as = nullptr;
    get_AS_name(&as);
    auto asIt = keys.find(nameOf(as));
    if (asIt == keys.end()) {
        xfree_princ(as);
        qzdLog("the database has no key for the server itself");
        return "";
    }
    const Key asKey = asIt->second;
    zelta_data in = {static_cast<uint32_t>(image.size()), const_cast<char*>(image.data())};
    std::string out;
    zelta_msgtype type = 0;
    uint32_t header = 0;
    if (zelta_verify_msgheader(reinterpret_cast<const unsigned char*>(image.data()),
                               static_cast<uint32_t>(image.size()), &type, &header) == 0 &&
        type == ZELTA_SDI_REQ) {
        out = sdiAnswer(reinterpret_cast<const unsigned char*>(image.data()) + header,
                        static_cast<uint32_t>(image.size() - header));
        xfree_princ(as);
        return out;
    }
    zelta_pointer request = nullptr;
    zelta_pointer reply = nullptr;
    if (decode(&in, &request, &type) != 0) {
        reply = errorReply(GXQ_E_BAD_MESSAGE, false);
    } else {
        switch (type) {
            case ZELTA_REQ_SSO: reply = handleSso(static_cast<zelta_req_sso*>(request), as, asKey); break;
            case ZELTA_REQ_CPW: reply = handleCpw(static_cast<zelta_req_cpw*>(request), as); break;
            case ZELTA_REQ_PASSTKT:
                reply = handlePassticket(static_cast<zelta_req_passtkt*>(request), as, asKey);
                break;
            case ZELTA_REQ_GET_INFO: {
                const zelta_req_get_info* r = static_cast<zelta_req_get_info*>(request);
                InfoRequest info{nameOf(r->principal), r->type_file, infoFileName(r)};
                if (info.name.empty()) {
                    reply = errorReply(NSM_E_FILE_NAME, false);
                } else if (!sender.known || info.principal.empty() || !keys.count(info.principal)) {
                    reply = infoReply(info, false);
                } else {
                    senderproof::checkServerTicket(sender.uid, sender.gid, info.principal, asKey,
                                                   static_cast<long>(serverTime()), 5000,
                                                   [info, answer](bool proven) {
                                                       answer(encoded(infoReply(info, proven)));
                                                   });
                    zelta_release_decoded(request);
                    xfree_princ(as);
                    return kLater;
                }
                break;
            }
            case ZELTA_REQ_TIMED_CERT:
                reply = handleTimedCert(static_cast<zelta_req_timed_cert*>(request), as, asKey);
                break;
            case ZELTA_REQ_ASAB_CERT:
                reply = handleAsabCert(static_cast<zelta_req_asab_cert*>(request), as, asKey);
                break;
            case ZELTA_REQ_ABAS_CERT:
                reply = handleAbasCert(static_cast<zelta_req_abas_cert*>(request), as, asKey);
                break;
            case ZELTA_REQ_LSPWD:
                reply = handleLanPassword(static_cast<zelta_req_lspwd*>(request), as, asKey);
                break;
            default: reply = errorReply(GXQ_E_BAD_MESSAGE, false); break;
        }
    }
    zelta_release_decoded(request);
    out = encoded(reply);
    xfree_princ(as);
    return out;
}

// Sends the reply datagram on the descriptor that came with the request and
// closes it.
void reply(int replyFd, const std::string& header, const std::string& answer) {
    std::string datagram;
    if (answer.empty()) {
        const uint32_t status[2] = {0, htonl(GXQ_E_AS_COMM)};
        datagram.assign(reinterpret_cast<const char*>(status), 8);
    } else {
        datagram = header + answer;
    }
    // The reply descriptor is the sender's: it never holds the server up.
    if (send(replyFd, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0)
        qzdLog("reply failed");
    close(replyFd);
}

// One datagram from the agent socket: the request, its reply descriptor and
// the sender as the kernel names it.
void receive(int s) {
    char buf[8 + ZELTA_AS_MAX_REQUEST + 64];
    union {
        char c[CMSG_SPACE(sizeof(int)) + CMSG_SPACE(sizeof(struct ucred))];
        struct cmsghdr align;
    } control;
    struct iovec iov = {buf, sizeof buf};
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control.c;
    msg.msg_controllen = sizeof control.c;
    const ssize_t n = recvmsg(s, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    if (n < 0) return;
    int replyFd = -1;
    Sender sender;
    for (struct cmsghdr* cm = CMSG_FIRSTHDR(&msg); cm; cm = CMSG_NXTHDR(&msg, cm)) {
        if (cm->cmsg_level != SOL_SOCKET) continue;
        if (cm->cmsg_type == SCM_RIGHTS && cm->cmsg_len >= CMSG_LEN(sizeof(int))) {
            // Every descriptor that came along is closed; the first is the reply's.
            const size_t count = (cm->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd = -1;
                memcpy(&fd, CMSG_DATA(cm) + i * sizeof(int), sizeof fd);
                if (replyFd < 0)
                    replyFd = fd;
                else
                    close(fd);
            }
        } else if (cm->cmsg_type == SCM_CREDENTIALS && cm->cmsg_len >= CMSG_LEN(sizeof(struct ucred))) {
            struct ucred cred;
            memcpy(&cred, CMSG_DATA(cm), sizeof cred);
            sender.known = true;
            sender.uid = cred.uid;
            sender.gid = cred.gid;
        }
    }
    if (replyFd < 0) return;
    if (n < 8 || opt.fault == "silent") {
        close(replyFd);
        return;
    }
    const std::string header(buf, 8);
    serve(std::string(buf + 8, static_cast<size_t>(n) - 8), sender,
          [replyFd, header](const std::string& answer) { reply(replyFd, header, answer); });
}

int run() {
    QZdDescription d;
    d.name = "zrauthd";
    // Started by hand (or a test), never by the station's process manager.
    d.reportsToManager = false;
    // Every line, the database's too, is the skeleton's: stamped, named and
    // bounded as every daemon's.
    if (qzdInit(d) < 0 || init_cfg_table() != 0) return 1;
    struct Table {
        ~Table() { free_cfg_table(); }
    } table;
    if (!loadDatabase()) return 1;
    unsigned char seed[8];
    random_number(seed);
    zelta_keyblock kb = {ZELTA_KEYTYPE_DES, 8, seed};
    init_random_number_generators(&kb);
    int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    if (s < 0 || opt.socket.size() >= sizeof a.sun_path) return qzdFail("bad socket path " + opt.socket);
    memcpy(a.sun_path, opt.socket.c_str(), opt.socket.size() + 1);
    unlink(opt.socket.c_str());
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return qzdFail("cannot bind " + opt.socket);
    // Every user's processes send here; the directory is what is protected.
    chmod(opt.socket.c_str(), 0666);
    // The kernel names the sender of every datagram: what a request that
    // carries no ticket is judged by.
    const int on = 1;
    if (setsockopt(s, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0)
        return qzdFail("cannot learn the senders on " + opt.socket);
    qzdWatch(s, POLLIN, [](int fd, short) { receive(fd); });
    qzdOnExit([s] {
        qzdUnwatch(s);
        unlink(opt.socket.c_str());
        close(s);
    });
    return qzdRun();
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--socket") opt.socket = v;
        else if (k == "--db") opt.db = v;
        else if (k == "--files") opt.files = v;
        else if (k == "--passticket-log") opt.passticketLog = v;
        else if (k == "--clock-offset") opt.clockOffset = atol(v.c_str());
        else if (k == "--tolerance") opt.tolerance = atol(v.c_str());
        else if (k == "--fault") opt.fault = v;
        else {
            fprintf(stderr, "zrauthd: unknown option %s\n", k.c_str());
            return 2;
        }
    }
    if (opt.socket.empty() || opt.db.empty()) {
        fprintf(stderr, "usage: zrauthd --socket PATH --db FILE [options]\n");
        return 2;
    }
    zelta_set_daemon(1);
    return run();
}
