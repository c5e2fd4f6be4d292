/*
 * Helpers that drive the facility from outside and from within: they run tracectl and forked
 * children under other credentials, call the ntl library in this process, and look at the result
 * through /proc, ipcs and raw shared memory segments. A library-level test starts with
 * facilityWithPort, whose port number then goes to portSegment or groupSegment, while records
 * written to the subsystem come back through drain. Segments handed out stay attached until the
 * caller detaches them. Failures come back as -1, false, null or an empty list, so the calling
 * test has to check for them.
 */
#include "ntl_fixture.h"

#include "../lib/ntl_private.h"
#include "squatter.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace ntltest {

qztest::RunResult tracectl(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> argv{qztest::binPath("tracectl")};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, "", env, 30000);
}

bool addQzGroup() { return qztest::overlayGroup("qz", kQzGid); }

IpcCounts ipcsCounts() {
    IpcCounts c;
    // ipcs starts each object's row with its key in hex, so counting lines that begin with "0x"
    // leaves out headings and blank lines.
    auto countRows = [](const std::string& out) {
        int n = 0;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("0x", 0) == 0) ++n;
        return n;
    };
    c.shm = countRows(qztest::runProgram({"/usr/bin/ipcs", "-m"}).out);
    c.sem = countRows(qztest::runProgram({"/usr/bin/ipcs", "-s"}).out);
    return c;
}

bool becomeMember() {
    const gid_t groups[] = {kQzGid};
    // The user id changes last, because setgroups and setgid need the privileges that setuid gives
    // up. Membership rests on the supplementary group alone; the primary group is nobody's.
    return setgroups(1, groups) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

int runAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& fn,
          std::string* err) {
    int pipefd[2] = {-1, -1};
    if (err && pipe(pipefd) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        if (err) {
            // Once descriptor 2 refers to the pipe, both original ends are closed, so the pipe's
            // write side closes when the child's standard error does.
            dup2(pipefd[1], 2);
            close(pipefd[0]);
            close(pipefd[1]);
        }
        // Exit code 120 means the credentials could not be set, so fn should not use it. Only the
        // low eight bits of fn's result survive: -1 arrives as 255.
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(120);
        _exit(fn());
    }
    if (err) {
        // The parent's copy of the write end must go first, or the read loop would never see end
        // of file. Reading comes before waitpid so that a child with much output cannot block on a
        // full pipe.
        close(pipefd[1]);
        char buf[512];
        ssize_t n;
        while ((n = read(pipefd[0], buf, sizeof buf)) > 0) err->append(buf, static_cast<size_t>(n));
        close(pipefd[0]);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool waitForText(const std::string& path, const std::string& needle, int timeoutMs) {
    // The whole file is read again on each try and searched as one string; the result is only
    // whether needle turned up in time.
    return qztest::eventually([&] { return qztest::readFile(path).find(needle) != std::string::npos; },
                              timeoutMs);
}

std::vector<std::string> cmdline(pid_t pid) {
    std::string raw = qztest::readFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Each argument ends with a NUL byte: "a\0b\0" gives "a" and "b". Bytes after the last NUL
        // are dropped, and an empty file gives an empty list.
        if (raw[i] == '\0') {
            out.push_back(raw.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

std::vector<pid_t> readerPids() {
    std::vector<pid_t> pids;
    // Other tests run readers at the same time; ours share our IPC namespace.
    auto ns = [](const std::string& pid) {
        char buf[128];
        // readlink adds no terminating NUL, so the string is built from the returned length. A
        // process that has gone meanwhile yields an empty name.
        ssize_t n = readlink(("/proc/" + pid + "/ns/ipc").c_str(), buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    };
    const std::string own = ns("self");
    DIR* d = opendir("/proc");
    if (!d) return pids;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = strtol(e->d_name, &end, 10);
        // Skips entries that are not wholly a number, such as "self", where strtol stops before
        // the end of the name.
        if (*end || pid <= 0) continue;
        auto args = cmdline(static_cast<pid_t>(pid));
        if (!args.empty() && args[0] == qztest::binPath("ntl_reader") && ns(e->d_name) == own)
            pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(d);
    return pids;
}

bool rootReaderSleeps(int slot) {
    const std::vector<pid_t> readers = readerPids();
    if (readers.size() != 1) return false;
    const std::string stat = qztest::readFile("/proc/" + std::to_string(readers[0]) + "/stat");
    // The process name stands in parentheses and may itself hold spaces or parentheses, so the
    // search runs from the end. In "12 (ntl_reader) S 1" the last ')' is at 14 and the state
    // letter at 16.
    const size_t at = stat.rfind(')');
    if (at == std::string::npos || at + 2 >= stat.size() || stat[at + 2] != 'S') return false;
    bool flagged = true;
    for (int id : {ntl::ownRingOf(slot), qztest::recordedIpcId((std::string(NTL_PORT_RECORD) + std::to_string(slot) + ".shm").c_str())}) {
        // A negative id is turned into shmat's own failure value, so one check covers both a
        // missing ring and a failed attach.
        void* seg = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, SHM_RDONLY);
        if (seg == reinterpret_cast<void*>(-1)) return false;
        const auto* sync = reinterpret_cast<const ntl::RingSync*>(static_cast<char*>(seg) + ntl::kRingSyncOffset);
        flagged = flagged && __atomic_load_n(&sync->readerWaiting, __ATOMIC_ACQUIRE) == 1;
        shmdt(seg);
    }
    return flagged;
}

bool callerWantsEverything(int subsystem) {
    err_num st = 0;
    tl_bind_type bf{};
    tl_ctl_flag_type ctl{};
    set_of_32 all = 0xFFFFFFFFu;
    return ntl_bind(0, subsystem, bf, &st) == 0 && ntl_control(subsystem, nullptr, enable, nullptr, ctl, -1, &st) == 0 &&
           ntl_control(subsystem, nullptr, set_kind, &all, ctl, -1, &st) == 0;
}

// The steps build on each other: table, port, binding, enabling, then the mask. A log port takes
// mask as classes, a trace port as kinds, and trace_log_bit must agree in the create and control
// flags.
int facilityWithPort(bool log, int ss, set_of_32 mask, int sizeKb) {
    err_num st = 0;
    if (ntl_init(nullptr, &st) != 0) return -1;
    tl_create_type cf{};
    cf.trace_log_bit = log;
    int port = -1;
    if (ntl_create(cf, sizeKb, &port, &st) != 0) return -1;
    tl_bind_type bf{};
    if (ntl_bind(port, ss, bf, &st) != 0) return -1;
    tl_ctl_flag_type ctl{};
    ctl.trace_log_bit = log;
    if (ntl_control(ss, nullptr, enable, nullptr, ctl, -1, &st) != 0) return -1;
    if (ntl_control(ss, nullptr, log ? set_class : set_kind, &mask, ctl, -1, &st) != 0) return -1;
    return port;
}

seg_hdr_type* portSegment(int port, bool readOnly) {
    // Root's records go into root's own ring of the port.
    const int own = getuid() == 0 ? ntl::ownRingOf(port) : -1;
    // Only a missing own ring leads to the group's segment; if attaching the own ring fails, the
    // result is null.
    if (own >= 0) {
        void* seg = shmat(own, nullptr, readOnly ? SHM_RDONLY : 0);
        return seg == reinterpret_cast<void*>(-1) ? nullptr : static_cast<seg_hdr_type*>(seg);
    }
    return groupSegment(port, readOnly);
}

seg_hdr_type* groupSegment(int port, bool readOnly) {
    tl_ctl_tbl_type* tbl = nullptr;
    err_num st = 0;
    if (get_tbl_addr(&tbl, &st) != 0) return nullptr;
    // The segment id is read from the table while that is still attached, and port indexes it
    // unchecked, so it must be a valid slot.
    void* seg = shmat(tbl->port_tbl.tl_port[port].port_shmid, nullptr, readOnly ? SHM_RDONLY : 0);
    shmdt(tbl);
    return seg == reinterpret_cast<void*>(-1) ? nullptr : static_cast<seg_hdr_type*>(seg);
}

std::vector<std::string> drain(int subsystem, bool log) {
    std::vector<std::string> out;
    tl_attach_flag_type af{};
    af.trace_log_bit = log;
    int port = -1;
    err_num st = 0;
    if (ntl_attach(subsystem, af, &port, &st) != 0) return out;
    std::vector<char> buf(1 << 20);
    for (;;) {
        // Reset on every pass, since ntl_read receives its address and may change it.
        int len = static_cast<int>(buf.size());
        int n = 0;
        tlread_flag_type rf{};
        // Without this bit the read would wait for a record once the queue is empty; with it, the
        // nonzero result ends the loop.
        rf.no_wait_bit = 1;
        if (ntl_read(port, buf.data(), &len, rf, &n, &st) != 0) break;
        out.emplace_back(buf.data(), static_cast<size_t>(n));
    }
    tl_detach_flag_type df{};
    ntl_detach(port, df, &st);
    return out;
}

int writeLogRecord(int ss, const std::string& data) {
    ntlwrt_info_type info{};
    ntlwrt_flag_type f{};
    f.trace_log_bit = 1;
    vector_buf_type bufs[2] = {{data.data(), static_cast<int>(data.size())}, {nullptr, 0}};
    return ntl_write(ss, 0, error_bit, &info, f, bufs);
}

bool ScratchRing::make() {
    // Call make once per object: a second call would overwrite the ids that the destructor needs
    // for clean-up.
    shmid = shmget(IPC_PRIVATE, 8192, IPC_CREAT | 0600);
    err_num st = 0;
    if (shmid < 0 || init_seg_hdr(shmid, 1, &st) != 0) return false;
    seg = shmat(shmid, nullptr, 0);
    if (seg == reinterpret_cast<void*>(-1)) {
        // Back to null, so that the destructor does not try to detach shmat's failure value; it
        // still removes the segment.
        seg = nullptr;
        return false;
    }
    return ntl::openOwnRing(seg, shmid, &ring);
}

ScratchRing::~ScratchRing() {
    if (seg) shmdt(seg);
    if (shmid >= 0) shmctl(shmid, IPC_RMID, nullptr);
}

tl_msg_hdr_type headerOf(const std::string& rec) {
    tl_msg_hdr_type h;
    memset(&h, 0, sizeof h);
    // Copying avoids reading the header at an unaligned address, and a record shorter than the
    // header leaves the remaining fields zero.
    memcpy(&h, rec.data(), rec.size() < sizeof h ? rec.size() : sizeof h);
    return h;
}

int memberLogsAcrossStart(const std::function<int(const char*)>& logLine) {
    int looked[2], made[2];
    if (pipe(looked) != 0 || pipe(made) != 0) return -1;
    int rc = -1;
    // runAs blocks until its child exits, so it runs in a thread while this one starts the
    // facility between the child's two log calls. Results 2, 3 and 4 name the failed step: first
    // record, pipe handshake, second record.
    std::thread writer([&] {
        rc = runAs(kNobody, kNobody, {kQzGid}, [&] {
            if (logLine("before root's start") != -1) return 2;
            char b = 'l';
            if (write(looked[1], &b, 1) != 1 || read(made[0], &b, 1) != 1) return 3;
            return logLine("after root's start") == 1 ? 0 : 4;
        });
    });
    char b = 0;
    const bool started = read(looked[0], &b, 1) == 1 && tracectl({"-st"}).exitCode() == 0;
    // Sent even if the start failed, because the child waits for this byte and join would
    // otherwise not return.
    if (write(made[1], "m", 1) != 1) rc = -1;
    writer.join();
    for (int fd : {looked[0], looked[1], made[0], made[1]}) close(fd);
    return started ? rc : -1;
}

}  // namespace ntltest
