// The console's line of a correlated event as the dump command reads it
// back: its host where the trap log has its hosts, its origin, the cause
// ids only when there are some, a kind the console has no name for kept by
// its number, and nothing a peer sent (a node's name) breaking the line or
// its words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "correlated_event.h"
#include "event_dump.h"

namespace {

TEST(CorrelatedLine, TheDumpReadsItsHostAndOriginAndEveryResultKeepsItsNumbers) {
    CorrelatedEvent forward;
    forward.when = 1798656483;
    forward.kind = 1;
    forward.ruleSet = "links.rs";
    forward.cid = 12;
    forward.node = "gw1";
    forward.origin = "10.1.2.3";
    forward.severity = 3;
    forward.status = 6;
    forward.enterprise = "1.3.6.1.4.1.4242";
    forward.generic = 6;
    forward.specific = 17;
    CorrelatedEvent caused = forward;
    caused.hasCausing = true;
    caused.causing = 9;
    caused.hasCaused = true;
    caused.caused = 14;
    CorrelatedEvent resolve;
    resolve.kind = 2;
    resolve.ruleSet = "links.rs";
    resolve.cid = 12;
    CorrelatedEvent other = forward;
    other.kind = 7;
    CorrelatedEvent hostile = forward;
    hostile.node = "evil host\nforged line";
    CorrelatedEvent numbered = forward;
    numbered.result = 18446744073709551615ull;

    const struct {
        const char* what;
        CorrelatedEvent event;
        std::string host, origin, tail;
        uint64_t result = 0;
    } cases[] = {
        {"a forward", forward, "gw1", "10.1.2.3",
         "gw1 C correlated forward ruleset=links.rs cid=12 origin=10.1.2.3 severity=3 status=6 "
         "enterprise=1.3.6.1.4.1.4242 generic=6 specific=17\n"},
        {"a forward with its causes", caused, "gw1", "10.1.2.3",
         "gw1 C correlated forward ruleset=links.rs cid=12 origin=10.1.2.3 severity=3 status=6 causing=9 caused=14 "
         "enterprise=1.3.6.1.4.1.4242 generic=6 specific=17\n"},
        {"a resolve of a forward never seen", resolve, "-", "-",
         "- C correlated resolve ruleset=links.rs cid=12 origin=- severity=0 status=0\n"},
        {"a kind without a name", other, "gw1", "10.1.2.3", "gw1 C correlated kind7 ruleset=links.rs cid=12 "},
        {"a node's name with a blank and a line end", hostile, "evil_host\\nforged_line", "10.1.2.3",
         "evil_host\\nforged_line C correlated forward "},
        {"a numbered result", numbered, "gw1", "10.1.2.3",
         "gw1 C correlated forward ruleset=links.rs cid=12 origin=10.1.2.3 severity=3 status=6 "
         "enterprise=1.3.6.1.4.1.4242 generic=6 specific=17 result=18446744073709551615\n",
         18446744073709551615ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string line = correlatedLine(c.event);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        EXPECT_EQ(std::atoll(line.c_str()), c.event.when);
        EXPECT_EQ(dumpLineHost(line), c.host) << line;
        EXPECT_EQ(correlatedLineOrigin(line), c.origin) << line;
        EXPECT_EQ(line.compare(39, c.tail.size(), c.tail), 0) << line;
        EXPECT_EQ(correlatedLineResult(line), c.result) << line;
    }
    // The number the keeper resumes after is only the line's own last word:
    // none in a node's name, none past 64 bits, none cut or followed.
    const std::string head = correlatedLine(forward);
    const std::string body = head.substr(0, head.size() - 1);
    for (const std::string& line :
         {body + " result=18446744073709551616\n", body + " result=\n", body + " result=12x\n",
          body + " result=12 specific=3\n", std::string("1798656483 99 x result=5\n")})
        EXPECT_EQ(0u, correlatedLineResult(line)) << line;
    // A trap log line has no origin of its own.
    EXPECT_EQ(correlatedLineOrigin("1798656483  7 Wed Dec 30 18:48:03 2026 10.1.2.3 - a text"), "");
}

}  // namespace
