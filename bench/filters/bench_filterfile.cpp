// The filter-file layer on a file of 10,000 rules (about 1 MB): listing it
// against awk listing the same names and descriptions (the anchor), getting
// its last rule, and replacing a rule in the middle against cp of the file
// (the anchor of a rewrite), in turns within one run. Goals: listing faster
// than awk (ratio awk time / ours above 1), the replace within 2x cp (ratio
// ours / cp at most 2).
//
// usage: bench_filterfile [ROUNDS]   (default 7)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../figures.h"
#include "zrfilterapi.h"

namespace {

// Seconds on the steady clock, which a change of the system time can't move; only differences
// between two calls mean anything.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Milliseconds from fork to the child's end, so the start of the program counts towards the
// anchor's time. execv sets two conditions on argv: its last element is nullptr, and argv[0] is a
// full path, since PATH is not searched.
double runMs(const std::vector<const char*>& argv) {
    double t0 = now();
    pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], const_cast<char* const*>(argv.data()));
        // Reached only when execv failed. _exit leaves the stdio buffers copied from the parent
        // unflushed, so no output appears twice, and 127 fails the status check below.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A command that failed early would pass for a fast one, so it ends the benchmark instead of
    // adding a time.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
        std::exit(1);
    }
    return (now() - t0) * 1000;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    const char* tmp = std::getenv("TMPDIR");
    // The pid keeps runs going on at the same time apart; an empty TMPDIR counts as unset.
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_filterfile." + std::to_string(getpid());
    std::string path = dir + "/rules", copy = dir + "/copy", listed = dir + "/listed";
    if (mkdir(dir.c_str(), 0700) != 0) return 1;
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "RuleName=rule" + std::to_string(i) + "\nRuleDescription=the rule number " + std::to_string(i) +
                "\nRuleContent=(IP_ADDR = 10.0." + std::to_string(i % 256) + ".1 || IP_ADDR = host" +
                std::to_string(i) + ") && PRESENT=SNMP_TRAP\n";
    // The temporary stream closes at the end of this statement, so the file is written out before
    // anything reads it.
    std::ofstream(path) << text;
    std::printf("a file of 10000 rules, %zu bytes\n", text.size());

    // "RuleName=" has 9 characters and "RuleDescription=" 16, hence the values start at 10 and 17.
    // A rule is printed when the next name arrives, the last one at END; clearing d keeps a rule
    // without a description from showing its predecessor's.
    const std::string awkProgram =
        "/^RuleName=/ { if (n) print n, d; n = substr($0, 10); d = \"\" } "
        "/^RuleDescription=/ { d = substr($0, 17) } END { if (n) print n, d }";
    qzbench::Figure list, awk, get, replace, cp;
    int toggle = 0;
    // The replace comes last, so within a round the other four work on the same file, as the
    // previous round's replace left it.
    qzbench::inTurns(rounds, {
        [&] {
            std::string cmd = awkProgram;
            awk.add(runMs({"/bin/sh", "-c", ("awk '" + cmd + "' " + path + " > " + listed).c_str(), nullptr}));
        },
        [&] {
            double t0 = now();
            FilterRuleNode* l = nullptr;
            if (zrFilterListRules(path.c_str(), &l) != 0) std::exit(1);
            FILE* out = std::fopen(listed.c_str(), "w");
            for (FilterRuleNode* n = l; n; n = n->next) std::fprintf(out, "%s %s\n", n->name, n->description);
            // Closing inside the timed part counts the flush of the listing, which awk's time
            // includes too.
            std::fclose(out);
            zrFilterFreeRuleList(l);
            list.add((now() - t0) * 1000);
        },
        [&] {
            double t0 = now();
            FilterRule r{const_cast<char*>("rule9999"), nullptr};
            char buf[512];
            int size = sizeof buf;
            if (zrFilterGetRule(&r, path.c_str(), buf, &size, 0) != 0) std::exit(1);
            std::free(r.description);
            get.add((now() - t0) * 1000);
        },
        [&] { cp.add(runMs({"/bin/cp", path.c_str(), copy.c_str(), nullptr})); },
        [&] {
            double t0 = now();
            // The description alternates, "again" first and then "changed", so each round's
            // replace differs from the one before.
            FilterRule r{const_cast<char*>("rule5000"), const_cast<char*>(toggle++ % 2 ? "changed" : "again")};
            if (zrFilterPutRule(&r, path.c_str(), "PRESENT=SNMP_TRAP", 1) != 0) std::exit(1);
            replace.add((now() - t0) * 1000);
        },
    });
    // Both ratios pair times of the same round, but point opposite ways: awk 6 ms against ours 3
    // ms gives 2, where higher is better; replace 3 ms against cp 2 ms gives 1.5, where lower is
    // better.
    qzbench::Figure listRatio = awk.over(list), replaceRatio = replace.over(cp);
    std::printf("  anchor awk listing:    %s\n", awk.text("%.2f", " ms").c_str());
    std::printf("  zrFilterListRules:     %s\n", list.text("%.2f", " ms").c_str());
    std::printf("  ratio awk/ours:        %s (goal: above 1)%s\n", listRatio.text("%.2f").c_str(),
                listRatio.median() > 1 ? "" : " -- goal not met");
    std::printf("  zrFilterGetRule, last: %s\n", get.text("%.2f", " ms").c_str());
    std::printf("  anchor cp of the file: %s\n", cp.text("%.2f", " ms").c_str());
    std::printf("  replace, middle rule:  %s\n", replace.text("%.2f", " ms").c_str());
    std::printf("  ratio ours/cp:         %s (goal: 2 or less)%s\n", replaceRatio.text("%.2f").c_str(),
                replaceRatio.median() <= 2 ? "" : " -- goal not met");
    for (const qzbench::Figure* f : {&awk, &list, &get, &cp, &replace}) qzbench::warnIfUntrusted("time", *f);
    qzbench::goalLine({"awk / zrFilterListRules listing a filter file", " ms", "%.2f", false, 1.0}, awk, list,
                      listRatio);
    qzbench::goalLine({"zrFilterPutRule replacing a middle rule / cp of the file", " ms", "%.2f", true, 2.0}, cp,
                      replace, replaceRatio);
    // rmdir removes only an empty directory, so the files go first.
    for (const std::string& p : {path, copy, listed}) unlink(p.c_str());
    rmdir(dir.c_str());
    // A missed goal still returns 0; the verdict is in the printed lines.
    return 0;
}
