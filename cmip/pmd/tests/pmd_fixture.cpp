/*
 * Runs pmd for the tests under an overlaid group and service entry, and talks to it in raw pmdwire
 * messages. SetUp lays the overlays first, because pmd is started against them. start then
 * launches pmd and waits for its socket to carry the group, so a registration can follow at once.
 * An open made as another user comes back to the test over a socket pair, as a descriptor together
 * with its id. stop expects an exit status of 0 and shows the log when it gets anything else.
 */
#include "pmd_fixture.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "qztest.h"

namespace pmdtest {

void PmdTest::SetUp() {
    ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
    // With kPort filled in the entry reads "pmd 17674/tcp", the port openAsOperator connects to
    // over loopback.
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd " + std::to_string(kPort) + "/tcp\n"));
}

// A failed ASSERT returns from this function alone, so the caller runs on and has to look for a
// fatal failure itself. *pid is set before the waits, so stop can still end a pmd that never came
// up.
void startPmd(const std::vector<std::string>& args, const std::vector<std::string>& env, pid_t* pid) {
    std::vector<std::string> argv = {qztest::binPath("pmd")};
    argv.insert(argv.end(), args.begin(), args.end());
    *pid = qztest::startProgram(argv, env);
    ASSERT_GT(*pid, 0);
    ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << pmdLog();
    // The group is given right after the socket listens.
    ASSERT_TRUE(qztest::eventually(
        [] {
            struct stat st;
            return lstat(kSocket, &st) == 0 && st.st_gid == kQzGid;
        },
        20000))
        << pmdLog();
}

namespace {

// The id goes as ordinary data because a stream socket carries a descriptor only along with at
// least one octet. With fd below 0 the id goes alone.
bool passLink(int over, int fd, int id) {
    char room[CMSG_SPACE(sizeof(int))] = {};
    iovec iov{&id, sizeof id};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    if (fd >= 0) {
        m.msg_control = room;
        m.msg_controllen = sizeof room;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    return sendmsg(over, &m, 0) == ssize_t(sizeof id);
}

bool takeLink(int over, int* fd, int* id) {
    char room[CMSG_SPACE(sizeof(int))] = {};
    iovec iov{id, sizeof *id};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = room;
    m.msg_controllen = sizeof room;
    // The sender has finished by now, so the message is either queued or will not come. A blocking
    // read could hang, since the test itself still holds the other end open.
    if (recvmsg(over, &m, MSG_DONTWAIT | MSG_CMSG_CLOEXEC) != ssize_t(sizeof *id)) return false;
    *fd = -1;
    // Without a rights message *fd stays -1, which makes a Link that is not ok.
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(fd, CMSG_DATA(c), sizeof *fd);
    return true;
}

}  // namespace

OpenedAs openAsOperator(const std::string& name, bool byTcp, const std::string& credential) {
    OpenedAs out;
    int sp[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sp) != 0) return out;
    // The kernel notes the user at connect: the link keeps it in the test.
    const int rc = qztest::asMemberOf(kQzGid, [&] {
        pmdwire::Link l = byTcp ? pmdwire::Link::tcp("127.0.0.1", kPort) : pmdwire::Link::unix(kSocket);
        // This stays -2 when the connection or the send fails; a missing, unreadable or refusing
        // answer makes it -1.
        int id = -2;
        if (l.ok() && l.send(pmdwire::openReq(name, "", 2, credential))) {
            pmdwire::OpenRsp r;
            pmdwire::Octets m = l.receive();
            id = !m.empty() && pmdwire::decode(m, &r) && r.status == 0 ? r.appId : -1;
        }
        return passLink(sp[1], l.ok() ? l.fd() : -1, id) ? 0 : 1;
    });
    int fd = -1;
    if (rc == 0 && takeLink(sp[0], &fd, &out.id)) out.link = pmdwire::Link(fd);
    close(sp[0]);
    close(sp[1]);
    return out;
}

std::string pmdLog() {
    return qztest::readFile("/usr/QZ/log/pmd.log");
}

void PmdTest::start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> argv = {"-raw-request-port", std::to_string(kRawRequestPort), "-raw-trap-port",
                                     std::to_string(kRawTrapPort)};
    argv.insert(argv.end(), args.begin(), args.end());
    startPmd(argv, env, &pid_);
}

void PmdTest::stop() {
    // pid_ is -1 before start and after a stop, so TearDown may follow a test's own stop.
    if (pid_ <= 0) return;
    int st = qztest::stopProgram(pid_);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "pmd ended with status " << st << "\n" << log();
    pid_ = -1;
}

std::string PmdTest::log() const {
    return pmdLog();
}

pmdwire::Link PmdTest::reg(const std::string& name, int* id, const std::string& commChar, int version) {
    pmdwire::Link l = pmdwire::Link::unix(kSocket);
    *id = l.ok() ? l.open(name, commChar, version) : -1;
    return l;
}

int PmdTest::control(pmdwire::Link& l, int appId, int command, int* status) {
    // -1000 stands for no answer or one that does not read; *status is then left as it was.
    if (!l.send(pmdwire::controlReq(appId, command))) return -1000;
    pmdwire::ControlRsp r;
    pmdwire::Octets m = l.receive();
    if (m.empty() || !pmdwire::decode(m, &r)) return -1000;
    if (status) *status = r.status;
    return r.value;
}

// The modes run 1 from the manager (Op's default), 2 at the agent, 3 from the agent and 4 back at
// the manager. The agent answers with the tid it was shown, and the manager must get its own tid
// back.
bool PmdTest::roundTrip(pmdwire::Link& manager, int managerId, pmdwire::Link& agent, int agentId, int tid) {
    pmdwire::Op op;
    op.appId = managerId;
    op.tid = tid;
    op.toAppId = agentId;
    if (!manager.send(pmdwire::operationReq(op))) return false;
    pmdwire::ReadRsp ind;
    if (!agent.read(&ind) || ind.mode != 2 || ind.sourceAppId != managerId) return false;
    pmdwire::Op rsp;
    rsp.appId = agentId;
    rsp.tid = ind.tid;
    rsp.mode = 3;
    if (!agent.send(pmdwire::operationReq(rsp))) return false;
    pmdwire::ReadRsp cnf;
    return manager.read(&cnf) && cnf.mode == 4 && cnf.tid == tid && !cnf.error && cnf.sourceAppId == agentId;
}

}  // namespace pmdtest
