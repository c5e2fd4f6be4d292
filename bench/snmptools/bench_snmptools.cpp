// agentwalk and agentget as programs against net-snmp's snmpwalk and snmpget
// (-v1 -On) on the same test agent in the same run: the whole MIB, the
// interface table, the agent's long table of every type, and one get. Each
// case alternates the two tools over a number of rounds and gives the anchor
// (net-snmp), our figure (medians of the rounds) and the median of the
// rounds' ratios of wall time and client CPU (the children's user + system
// time), each with the spread of its rounds: a round's pair shares the
// machine's state, and the median keeps one disturbed round from moving the
// figure. Goal: wall <= 1.0, CPU <= 0.5. Both tools must print the same
// number of bindings, within 1% (a value may take several lines), or the
// case fails.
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

#include "../figures.h"
#include "../reexec_isolated.h"
#include "mib_compile.h"
#include "mib_file.h"
#include "mib_module.h"
#include "qztest.h"
#include "snmpd_fixture.h"

namespace {

std::string gDir;

struct Cost {
    double wall = 0, cpu = 0;
    long bindings = 0;
    bool ok = true;
};

// How a tool's output starts a binding: net-snmp's -On lines begin with the
// numeric identifier and " = ", ours with the object's name and " : ".
// Lines that continue a value (a long hex string, a text with line breaks)
// and the closing messages start no binding.
enum class Format { NetSnmp, Ours };

bool startsBinding(const std::string& line, Format f) {
    if (line.empty() || line[0] == ' ' || line[0] == '\t') return false;
    if (f == Format::NetSnmp) {
        size_t eq = line.find(" = ");
        return line[0] == '.' && eq != std::string::npos && line.find(' ') == eq;
    }
    size_t colon = line.find(" : ");
    return colon != std::string::npos && colon > 0 && line.find(' ') == colon;
}

long countBindings(const std::string& text, Format f) {
    long n = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (startsBinding(text.substr(at, end - at), f)) ++n;
        at = end + 1;
    }
    return n;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Runs argv with its output in a file; sets *c to its wall and CPU time and
// the bindings it printed.
void runTimed(const std::vector<std::string>& argv, const std::vector<std::string>& env, Format f, Cost* c) {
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
    c->bindings = countBindings(text, f);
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

int main(int argc, char** argv) {
    // In namespaces of its own, as the agent's tests run: the agent's tables
    // of processes and sockets then hold its own and the tools', not those of
    // whatever else the machine runs, and a whole walk gives both tools the same
    // bindings.
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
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
        qzbench::Figure ow, oc, tw, tc;
        long oursFirst = -1, theirsFirst = -1;
        // The agent's tables of sockets change with the tools themselves, so
        // a whole walk may differ by a few bindings from one run to the next.
        auto near = [](long a, long b) { return a > 0 && b > 0 && labs(a - b) * 100 <= (a > b ? a : b); };
        bool agree = true;
        // Alternating, so that neither gets a warmer agent than the other;
        // up to the case's rounds, fewer once the figures agree.
        int done = 0;
        for (qzbench::Rounds r(c.rounds); o.ok && t.ok && r.next();) {
            const int i = done++;
            runTimed(c.ours, ourEnv, Format::Ours, &o);
            runTimed(c.theirs, theirEnv, Format::NetSnmp, &t);
            ow.add(o.wall * 1e3);
            oc.add(o.cpu * 1e3);
            tw.add(t.wall * 1e3);
            tc.add(t.cpu > 0 ? t.cpu * 1e3 : 1e-3);
            if (i == 0) {
                oursFirst = o.bindings;
                theirsFirst = t.bindings;
            }
            agree = agree && near(o.bindings, t.bindings);
        }
        if (!o.ok || !t.ok) {
            fprintf(stderr, "%s: a run failed\n", c.what);
            ++failed;
            continue;
        }
        if (!agree) {
            fprintf(stderr, "%s: the tools printed different numbers of bindings (last round: ours %ld, net-snmp %ld)\n",
                    c.what, o.bindings, t.bindings);
            ++failed;
            continue;
        }
        const qzbench::Figure wallRatio = ow.over(tw), cpuRatio = oc.over(tc);
        printf("\n%s, %ld bindings (net-snmp %ld), medians of %d alternating rounds:\n", c.what, oursFirst, theirsFirst,
               done);
        printf("anchor  net-snmp:  wall %s, CPU %s\n", tw.text("%.2f", " ms").c_str(), tc.text("%.2f", " ms").c_str());
        printf("ours    agent*:    wall %s, CPU %s\n", ow.text("%.2f", " ms").c_str(), oc.text("%.2f", " ms").c_str());
        printf("ratio   ours / net-snmp: wall %s (goal <= 1.0), client CPU %s (goal <= 0.5)\n",
               wallRatio.text("%.2f").c_str(), cpuRatio.text("%.2f").c_str());
        qzbench::warnIfUntrusted((std::string(c.what) + ", wall ratio").c_str(), wallRatio);
        qzbench::warnIfUntrusted((std::string(c.what) + ", client CPU ratio").c_str(), cpuRatio);
        const std::string wall = std::string(c.what) + ": ours / net-snmp, wall time",
                          cpu = std::string(c.what) + ": ours / net-snmp, client CPU";
        qzbench::goalLine({wall.c_str(), " ms", "%.2f", true, 1.0}, tw, ow, wallRatio);
        qzbench::goalLine({cpu.c_str(), " ms", "%.2f", true, 0.5}, tc, oc, cpuRatio);
    }
    agent.stop();
    std::string rm = "rm -rf '" + gDir + "'";
    if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove %s\n", gDir.c_str());
    return failed ? 1 : 0;
}
