// A trace call of a process of the facility's group while no facility runs.
// Until a process of root's has made the control table's generation word,
// such a call looks whether root's record of the word is there yet (one
// lstat), so
// that root's first start is seen at the very next call; once the word is
// there, the call reads memory alone. Both are measured in turns: rounds in
// which the word is removed, a member's process measures, root makes the
// word again and another member's process measures.
//
// The program re-runs itself inside tools/qz-isolate (private mount and IPC
// namespaces), so no station's facility is touched.
#include "../figures.h"
#include "../reexec_isolated.h"
#include "squatter.h"
#include <benchmark/benchmark.h>
#include <grp.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ntl.h"
#include "qztest.h"
#include "qztl.h"

namespace {

constexpr int kSS = 84;
constexpr gid_t kQzGid = 4242;
constexpr uid_t kNobody = 65534;

// Nanoseconds of one QZuTraceS in a member's process, or a negative number.
double memberCall(int calls) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const gid_t groups[] = {kQzGid};
        if (setgroups(1, groups) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
        QZuTraceS(kSS, QZTL_PROC, "", 0, 0, "first");
        auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < calls; ++k) QZuTraceS(kSS, QZTL_PROC, "", 0, 0, "step %d", k);
        double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / calls;
        _exit(write(fds[1], &ns, sizeof ns) == sizeof ns ? 0 : 1);
    }
    close(fds[1]);
    double ns = -1;
    if (read(fds[0], &ns, sizeof ns) != sizeof ns) ns = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ns : -1;
}

// The word's id as root's record names it, or -1.
int wordId() { return qztest::recordedIpcId(NTL_GEN_RECORD); }

bool removeWord() {
    const int id = wordId();
    if (id != -1 && shmctl(id, IPC_RMID, nullptr) != 0) return false;
    return unlink((std::string("/usr/QZ/pids/ipc.") + NTL_GEN_RECORD).c_str()) == 0 || errno == ENOENT;
}

bool wordThere() {
    struct shmid_ds ds {};
    const int id = wordId();
    return id != -1 && shmctl(id, IPC_STAT, &ds) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    if (!qztest::overlayGroup("qz", kQzGid)) {
        fprintf(stderr, "bench_ntl_waiting: cannot add the group qz\n");
        return 1;
    }
    const int calls = qzbench::quick() ? 20000 : 2000000;
    qzbench::Figure before, after;
    // At most seven rounds, fewer once they agree (bench/figures.h).
    for (qzbench::Rounds r(7); r.next();) {
        if (!removeWord()) return 1;
        const double looking = memberCall(calls);
        // A call of a process of root's makes the word, as a daemon of root's
        // does at its first record.
        pid_t root = fork();
        if (root == 0) {
            QZuTraceS(kSS, QZTL_PROC, "", 0, 0, "root");
            _exit(0);
        }
        waitpid(root, nullptr, 0);
        if (!wordThere()) {
            fprintf(stderr, "bench_ntl_waiting: root's call made no generation word\n");
            return 1;
        }
        const double reading = memberCall(calls);
        if (looking < 0 || reading < 0) {
            fprintf(stderr, "bench_ntl_waiting: a member's process failed\n");
            return 1;
        }
        before.add(looking);
        after.add(reading);
    }
    // Goal, from the figures as they are (26 ns with the word against about
    // 2,000 before it): with root's word a member's call costs at most
    // 0.017 of the call before it; a third slower fails.
    qzbench::goalLine({"QZuTraceS of a member, no facility: with root's word / before it", " ns a call", "%.1f",
                       true, 0.017},
                      before, after, after.over(before));
    return 0;
}
