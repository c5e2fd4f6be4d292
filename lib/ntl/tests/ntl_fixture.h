// Shared helpers of the facility's tests. Every test case runs in its own
// mount and IPC namespaces, so starting the facility here touches no other
// test and no real station.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "../lib/ntl_private.h"
#include "ntl.h"
#include "qztest.h"

namespace ntltest {

constexpr gid_t kQzGid = 4242;
constexpr uid_t kNobody = 65534;

qztest::RunResult tracectl(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// The station's group file with the group "qz" added (no members).
bool addQzGroup();
// The calling process becomes nobody in group qz (a member), for good:
// false when a step fails.
bool becomeMember();

struct IpcCounts {
    int shm = 0;
    int sem = 0;
};
// The SysV objects of this test's IPC namespace, as ipcs lists them.
IpcCounts ipcsCounts();

// Runs fn in a forked child with the given credentials; returns what fn
// returned (its exit code), or -1 when the child died otherwise. The child's
// standard error goes to *err when err is given.
int runAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& fn,
          std::string* err = nullptr);

// Waits until the file holds a line containing needle; returns the file.
bool waitForText(const std::string& path, const std::string& needle, int timeoutMs = 10000);

// Root's one reader of the port in slot is asleep waiting for records: it
// flagged both rings of the port as slept on and its process sleeps.
bool rootReaderSleeps(int slot);

// Process ids of running ntl_reader processes.
std::vector<pid_t> readerPids();
// The command line of a process, one string per argument.
std::vector<std::string> cmdline(pid_t pid);

// Library-level set-up in this process: the facility, one port of the kind,
// and subsystem ss bound to it and enabled with mask. Returns the port.
int facilityWithPort(bool log, int ss, set_of_32 mask, int sizeKb = 0);

// A writer's own subsystem bound in this process and wanting every kind, as a
// caller that traces under a subsystem of its own needs; false on a failure.
bool callerWantsEverything(int subsystem);

// The segment of the ring this process's records of the port go into
// (root's own ring for root, the group's ring for anybody else) attached in
// this process (read-only when asked), or null; the caller detaches it.
seg_hdr_type* portSegment(int port, bool readOnly = false);
// The group's segment of the port, as the table names it.
seg_hdr_type* groupSegment(int port, bool readOnly = false);

// Reads every queued record of the port (attaching for this) into raw
// records; the read side is released afterwards.
std::vector<std::string> drain(int subsystem, bool log);

// A member's process logs through logLine (1 logged, -1 not) while there is
// no table, then root's tracectl -st runs, then the process logs again: 0
// when the first record found no table and the second went into root's.
int memberLogsAcrossStart(const std::function<int(const char*)>& logLine);

// One log record of subsystem ss with the error class through ntl_write:
// its result.
int writeLogRecord(int ss, const std::string& data);

// A ring of root's own kind in a private segment of this process, for the
// lock's tests: removed at the end of the scope.
struct ScratchRing {
    int shmid = -1;
    void* seg = nullptr;
    ntl::Ring ring;
    // Whether it was made and opened.
    bool make();
    ~ScratchRing();
};

// The data of a record (what follows the 64-byte header).
inline std::string dataOf(const std::string& rec) { return rec.substr(NTL_MSG_HDR_SIZE); }
tl_msg_hdr_type headerOf(const std::string& rec);

}  // namespace ntltest
