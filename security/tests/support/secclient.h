// What a test's client processes do at a daemon, the real one or a stand-in:
// sealed exchanges on the process's connection, the administrator's plain
// refresh, and log-ons and log-offs from processes of their own.
#pragma once

#include <sys/types.h>

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "zrstransport.h"

namespace qztest {
class Station;
}

namespace secpeer {

// A login record: the login, the group, the account on the client host and
// that host.
ZRSLogInfo loginRecord(const char* login, const char* group, const char* clientId, const char* host);
// The same with the server "srv" and the status of a logged-on session.
ZRSLogInfo sessionRecord(const char* login, const char* group, const char* clientId, const char* host);

// A sealed request on the process's connection and the bytes of the answer
// of replyType (0: the request's type), or "send N" / "status N" with the
// status of the step that failed.
std::string exchange(int type, const std::string& text, int conf = 0, int replyType = 0);
// The bytes before the first NUL.
std::string firstField(const std::string& bytes);
// The NUL-separated fields joined by '|' (without a last empty one).
std::string joinedFields(const std::string& bytes);

// The plain lock, reload or unlock request on the channel and the status
// answered; -1 when no such answer came.
int refresh(_MsgChannel* ch, int code);

// n administration requests of a peer without a context on the connection,
// plain as root's while security is off would be: in turn a profile list, a
// settings read and a lock. 0 when each was answered 36 (refused), else the
// number of the first that was not.
int refusedAdministration(secInfo& conn, int n);

// A client process whose login record is `record`, put in place without a
// log-on; body runs once the daemon says security is on (101 when not).
int withRecord(const ZRSLogInfo& record, const std::function<int()>& body);

// The same in a process of the operating-system account `account` (root:
// as withRecord), which uses alice's credential from its own default cache.
// 104 when the account cannot be taken.
int withRecordAs(const char* account, const ZRSLogInfo& record, const std::function<int()>& body);

// A client process connected over TCP to the daemon at host, with a context
// made under the daemons' service principal as a distribution server's is
// (under the user's default credential when asService is false); body runs
// then. 101, 102, 103: the connection, the credential or the context failed.
int asDaemonClient(const std::string& host, bool asService, const std::function<int()>& body);

// The user logs in to the group with the passkey from a process of its own,
// as the log-on program does: 0, or 100 + the login's status.
int loginFromOwnProcess(const char* login, const char* group, const std::string& passkey);
// Runs body in another process of the user's, which finds the session
// through the login cache; 99 when it finds none.
int inSession(const std::function<int()>& body);
// Ends the user's session from a process of its own that finds it through
// the login cache (a logout ends the session's other processes): the
// logout's status, or 99 when there is no session to end.
int logoutFromOwnProcess(const char* login);

// In a forked child: becomes the operating-system user uid, logs in with
// "login,group" and the password on the display, connects the process to its
// session, writes one byte to readyFd and waits to be signalled. Exits 10 to
// 14 at the step that failed (user, security level, login, connect, ready).
[[noreturn]] void stayLoggedIn(uid_t uid, const char* display, const char* loginAndGroup, const char* password,
                               int readyFd);

// The security server (this station, keeping its host name) and a client
// station "clientst" on link 1 (qztest::Station): both name zrsecd and
// zrsecltd on the two ports in /etc/services and know each other by name,
// and both installations have the security directories with the daemons'
// seeds shared across them; the server lists "clientst" as its client
// station (/usr/QZ/conf/zrsecd.clients). Call with a private network (qztest::
// privateNetwork) in place. Null when the station could not be made; *why
// says why (a need missing: QZTEST_REQUIRE it).
std::unique_ptr<qztest::Station> serverAndClientStation(uint16_t secPort, uint16_t cltPort, std::string* why);

// stayLoggedIn in a child that joined the station (qztest::Station::join)
// and names server through ZRSERVER: the child's pid once it is logged on,
// or -1 (the child ended or did not say it was ready in 30 seconds).
pid_t stayLoggedInAtStation(const qztest::Station& station, const std::string& server, uid_t uid,
                            const char* display, const char* loginAndGroup, const char* password);

}  // namespace secpeer
