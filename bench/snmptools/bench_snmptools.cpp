// agentwalk and agentget as programs against net-snmp's snmpwalk and snmpget
// (-v1 -On) on the same test agent in the same run: the whole MIB, the
// interface table, the agent's long table of every type, and one get. Each
// case alternates the two tools over a number of rounds and gives the anchor
// (net-snmp), our figure (medians of the rounds) and the median of the
// rounds' ratios of wall time and client CPU (the children's user + system
// time): a round's pair shares the machine's state, and the median keeps one
// disturbed round from moving the figure. Goal: wall <= 1.0, CPU <= 0.5.
//
// The MIB file our tools map is compiled here into a temporary directory
// (QZMIB_FILE), so that nothing of an installed station is touched.
// QZBENCH_SNMPTOOLS_BIN names another directory of our commands (an earlier
// build's, to compare two builds in one sitting).
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mib_compile.h"
#include "mib_file.h"
#include "mib_module.h"
#include "qztest.h"
#include "snmpd_fixture.h"

namespace {

std::string gDir;

struct Cost {
    double wall = 0, cpu = 0;
    size_t lines = 0;
    bool ok = true;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Runs argv with its output in a file; sets *c to its wall and CPU time.
void runTimed(const std::vector<std::string>& argv, const std::vector<std::string>& env, Cost* c) {
    std::string out = gDir + "/out";
    double t0 = now();
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) _exit(127);
        dup2(fd, 1);
        close(fd);
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execv(a[0], a.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) c->ok = false;
    c->wall = now() - t0;
    c->cpu = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    std::string text = qztest::readFile(out);
    c->lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool compileMib(const std::string& path) {
    qzmib::ModuleContents contents;
    std::vector<std::string> files;
    for (const std::string& dir : {std::string(MIB_MODULE_DIR), std::string("/usr/share/snmp/mibs")}) {
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
            closedir(d);
        }
    }
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        qzmib::ModuleError err;
        if (!qzmib::parseModuleText(qztest::readFile(f), f, &contents, &err)) {
            fprintf(stderr, "%s:%d: %s\n", err.file.c_str(), err.line, err.message.c_str());
            return false;
        }
    }
    std::vector<std::string> skipped;
    std::vector<uint8_t> bytes = qzmib::serializeTree(qzmib::buildTree(contents, &skipped));
    qztest::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return true;
}

}  // namespace

int main() {
    gDir = qztest::makeTempDir("qzbench-snmptools");
    // Made here, so that net-snmp's tools do not announce making them.
    for (const char* sub : {"/persist", "/persist/cert_indexes"}) mkdir((gDir + sub).c_str(), 0700);
    std::string mib = gDir + "/qzmib.db";
    if (!compileMib(mib)) return 1;
    qzsnmptest::TestAgent agent;
    agent.addConfig(std::string("pass_persist .1.3.6.1.4.1.8072.9999.1 ") + PASSTABLE_PATH);
    std::string why;
    if (!agent.start(&why)) {
        fprintf(stderr, "cannot start snmpd: %s\n", why.c_str());
        return 1;
    }
    std::string port = std::to_string(agent.port());
    const std::vector<std::string> ourEnv = {"QZMIB_FILE=" + mib};
    const std::vector<std::string> theirEnv = {"SNMP_PERSISTENT_DIR=" + gDir + "/persist"};
    struct Case {
        const char* what;
        std::vector<std::string> ours, theirs;
        int rounds;
    };
    const char* binEnv = getenv("QZBENCH_SNMPTOOLS_BIN");
    const std::string bin = binEnv && *binEnv ? binEnv : BIN_DIR;
    const std::string walk = bin + "/agentwalk_unsecure";
    const std::string get = bin + "/agentget_unsecure";
    const std::string comm = qzsnmptest::TestAgent::kReadCommunity;
    const std::vector<std::string> common = {"-v1", "-On", "-c", comm, "-M", "/nonexistent", agent.peer()};
    auto theirs = [&](const char* tool, const std::string& oid) {
        std::vector<std::string> a{std::string("/usr/bin/") + tool};
        a.insert(a.end(), common.begin(), common.end());
        a.push_back(oid);
        return a;
    };
    const std::vector<Case> cases = {
        {"whole MIB walk", {walk, "-p", port, "-c", comm, "127.0.0.1"}, theirs("snmpwalk", ".1.3"), 7},
        {"interface table walk", {walk, "-p", port, "-c", comm, "127.0.0.1", "ifTable"},
         theirs("snmpwalk", ".1.3.6.1.2.1.2.2"), 41},
        {"long table walk (2400 cells)", {walk, "-p", port, "-c", comm, "127.0.0.1", ".1.3.6.1.4.1.8072.9999.1"},
         theirs("snmpwalk", ".1.3.6.1.4.1.8072.9999.1"), 11},
        {"one get", {get, "-p", port, "-c", comm, "127.0.0.1", "sysDescr.0"}, theirs("snmpget", ".1.3.6.1.2.1.1.1.0"),
         61},
    };
    int failed = 0;
    for (const Case& c : cases) {
        Cost o, t;
        std::vector<double> ow, oc, tw, tc, wallRatio, cpuRatio;
        // Alternating, so that neither gets a warmer agent than the other.
        for (int i = 0; i < c.rounds && o.ok && t.ok; ++i) {
            runTimed(c.ours, ourEnv, &o);
            runTimed(c.theirs, theirEnv, &t);
            ow.push_back(o.wall);
            oc.push_back(o.cpu);
            tw.push_back(t.wall);
            tc.push_back(t.cpu);
            wallRatio.push_back(o.wall / t.wall);
            cpuRatio.push_back(t.cpu > 0 ? o.cpu / t.cpu : 1.0);
        }
        if (!o.ok || !t.ok) {
            fprintf(stderr, "%s: a run failed\n", c.what);
            ++failed;
            continue;
        }
        printf("\n%s, medians of %d alternating rounds:\n", c.what, c.rounds);
        printf("anchor  net-snmp:  %8.2f ms wall, %7.2f ms CPU, %zu lines\n", median(tw) * 1e3, median(tc) * 1e3,
               t.lines);
        printf("ours    agent*:    %8.2f ms wall, %7.2f ms CPU, %zu lines\n", median(ow) * 1e3, median(oc) * 1e3,
               o.lines);
        printf("ratio   ours / net-snmp: wall %.2f (goal <= 1.0), client CPU %.2f (goal <= 0.5)\n", median(wallRatio),
               median(cpuRatio));
    }
    agent.stop();
    std::string rm = "rm -rf '" + gDir + "'";
    if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove %s\n", gDir.c_str());
    return failed ? 1 : 0;
}
