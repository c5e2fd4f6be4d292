// filter_check_text (compound) and filter_from_text (simple, with the
// passes) against the leg parser of the same grammar (the anchor), on the
// same filters of 10^3, 10^4 and 10^5 terms, in turns within one run.
// Goal: ours faster than leg at every size (ratio leg time / ours above 1).
//
// usage: bench_filter_parse [ROUNDS]   (default 5)
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../figures.h"
#include "filter_lang.h"
#include "oracle_support.h"

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A compound filter of n terms of several kinds, joined by || and &&.
std::string compound(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += i % 3 ? " || " : " && ";
        switch (i % 4) {
        case 0: s += "CLASS = 1.3.6.1.4.1." + std::to_string(i % 9000); break;
        case 1: s += "IP_ADDR = 10.0." + std::to_string(i % 256) + ".1"; break;
        case 2: s += "SNMP_TRAP = " + std::to_string(i % 7); break;
        default: s += "LOGGED_TIME >= 1:2:97:10:" + std::to_string(i % 60) + ":0"; break;
        }
    }
    return s;
}

// A simple filter of n terms: one address term of n hosts.
std::string simple(int n) {
    std::string s = "!(IP_ADDR = 10.0.0.1";
    for (int i = 1; i < n; ++i) s += " || IP_ADDR = host" + std::to_string(i);
    return s + ")";
}

// Milliseconds per parse, the best of a few runs inside one round.
template <class F>
double timed(F f, int reps) {
    double best = 1e9;
    for (int r = 0; r < reps; ++r) {
        double t0 = now();
        int ok = f();
        double t = now() - t0;
        if (!ok) {
            std::fprintf(stderr, "a parse refused its text\n");
            std::exit(1);
        }
        if (t < best) best = t;
    }
    return best * 1000;
}

}  // namespace

int measure(int rounds) {
    all_of_them = "ALL";
    filter_parser_init();
    bool met = true;
    for (int n : {1000, 10000, 100000}) {
        std::string c = compound(n), s = simple(n);
        int reps = n >= 100000 ? 1 : 3;
        qzbench::Figure ourCheck, legCheck, ourFrom, legFrom;
        ParsedFilter f;
        qzbench::inTurns(rounds, {
            [&] { legCheck.add(timed([&] { return oracle_compound(c.c_str()); }, reps)); },
            [&] { ourCheck.add(timed([&] { return filter_check_text("n", "d", c.c_str(), nullptr); }, reps)); },
            [&] { legFrom.add(timed([&] { return oracle_simple(s.c_str()); }, reps)); },
            [&] {
                ourFrom.add(timed(
                    [&] {
                        int ok = filter_from_text("n", "d", s.c_str(), &f);
                        filter_free_fields(&f);
                        return ok;
                    },
                    reps));
            },
        });
        qzbench::Figure checkRatio = legCheck.over(ourCheck), fromRatio = legFrom.over(ourFrom);
        std::printf("%d terms (compound %zu bytes, simple %zu bytes):\n", n, c.size(), s.size());
        std::printf("  anchor leg, compound: %s\n", legCheck.text("%.2f", " ms").c_str());
        std::printf("  filter_check_text:    %s\n", ourCheck.text("%.2f", " ms").c_str());
        std::printf("  ratio leg/ours:       %s (goal: above 1)%s\n", checkRatio.text("%.2f").c_str(),
                    checkRatio.median() > 1 ? "" : " -- goal not met");
        std::printf("  anchor leg, simple:   %s\n", legFrom.text("%.2f", " ms").c_str());
        std::printf("  filter_from_text:     %s\n", ourFrom.text("%.2f", " ms").c_str());
        std::printf("  ratio leg/ours:       %s (goal: above 1)%s\n", fromRatio.text("%.2f").c_str(),
                    fromRatio.median() > 1 ? "" : " -- goal not met");
        for (const qzbench::Figure* fig : {&legCheck, &ourCheck, &legFrom, &ourFrom})
            qzbench::warnIfUntrusted("time", *fig);
        const std::string terms = std::to_string(n) + " terms";
        const std::string check = "leg / filter_check_text of a compound filter, " + terms,
                          from = "leg / filter_from_text of a simple filter, " + terms;
        qzbench::goalLine({check.c_str(), " ms", "%.2f", false, 1.0}, legCheck, ourCheck, checkRatio);
        qzbench::goalLine({from.c_str(), " ms", "%.2f", false, 1.0}, legFrom, ourFrom, fromRatio);
        met = met && checkRatio.median() > 1 && fromRatio.median() > 1;
    }
    std::printf("goal %s\n", met ? "met at every size" : "not met");
    return 0;
}

// leg's parser descends once per term of a dotted number, so a filter of
// 10^5 terms takes more stack than a thread's default in a sanitizer build
// (whose frames are several times larger): the measurements run on a thread
// with a stack that holds it in either build.
int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    struct Run {
        int rounds, status;
    } run{rounds, 1};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t(1) << 30);
    pthread_t thread;
    if (pthread_create(
            &thread, &attr,
            [](void* p) -> void* {
                Run* r = static_cast<Run*>(p);
                r->status = measure(r->rounds);
                return nullptr;
            },
            &run) != 0) {
        std::fprintf(stderr, "bench_filter_parse: no thread for the measurements\n");
        return 1;
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return run.status;
}
