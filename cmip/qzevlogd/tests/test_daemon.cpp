// qzevlogd as a program through the running pmd: event reports sent to
// "ems_sieve_agent" are logged and answered (confirmed ones only once they
// are on disk, one it cannot take with the error), a scoped get on the event
// log object is answered with one linked reply per event through its
// filter, the bound keeps the latest, and a daemon killed with SIGKILL and
// started again still has every event it confirmed.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "filter_values.h"
#include "qzevlog.h"
#include "qzevlogd_fixture.h"

namespace {

using qzevlogtest::kDaemonLog;
using qzevlogtest::kOther;
using qzevlogtest::kStatusChange;
using qzevlogtest::Qzevlogd;

TEST_F(Qzevlogd, ReportsAreLoggedAndAnsweredThroughTheFilter) {
    start();
    // The confirmations tell the reports are in; the unconfirmed one is
    // in once a get that comes after it sees it.
    int32_t a = report("first", kStatusChange, 1992, true);
    answer(QZC_FU_EVENT, a);
    report("second", kOther, 2003, false);
    int32_t c = report("third", kStatusChange, 2003, true);
    answer(QZC_FU_EVENT, c);
    EXPECT_EQ(get(), (std::vector<std::string>{"first", "second", "third"}));

    filtervalues::TypeSince f(kStatusChange, 11, 2000);
    QZcFilter notBoth = filtervalues::negation(&f.both);
    EXPECT_EQ(get(&f.isType), (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(get(&f.both), (std::vector<std::string>{"third"}));
    EXPECT_EQ(get(&notBoth), (std::vector<std::string>{"first", "second"}));
}

TEST_F(Qzevlogd, WhatItConfirmedOutlivesASigkill) {
    start();
    std::vector<std::string> want;
    for (int i = 0; i < 20; i++) {
        want.push_back("event " + std::to_string(i));
        answer(QZC_FU_EVENT, report(want.back(), kStatusChange, 2001, true));
    }
    ASSERT_EQ(kill(daemon_, SIGKILL), 0);
    qztest::waitExit(daemon_, 60000);
    daemon_ = -1;
    start({}, 2);
    EXPECT_EQ(get(), want);
    answer(QZC_FU_EVENT, report("after", kStatusChange, 2001, true));
    want.push_back("after");
    EXPECT_EQ(get(), want);
}

TEST_F(Qzevlogd, TheBoundKeepsTheLatestEvents) {
    start({"-m", "3"});
    for (const char* t : {"a", "b", "c", "d", "e"}) answer(QZC_FU_EVENT, report(t, kOther, 2001, true));
    EXPECT_EQ(get(), (std::vector<std::string>{"c", "d", "e"}));
}

TEST_F(Qzevlogd, AnArgumentTooLongToKeepIsRefusedAndTheOthersGoOn) {
    start();
    report(std::string(40000, 'x'), kOther, 2001, false);
    // Past what the daemon takes off the link at all: dropped whole, the
    // link kept.
    report(std::string(1500000, 'y'), kOther, 2001, false);
    // Confirmed, either is answered with the resource limitation rather
    // than left waiting.
    EXPECT_EQ(answerError(report(std::string(40000, 'x'), kOther, 2001, true)), 104);
    EXPECT_EQ(answerError(report(std::string(1500000, 'y'), kOther, 2001, true)), 104);
    EXPECT_EQ(answerError(report("kept", kOther, 2001, true)), 0);
    EXPECT_EQ(get(), (std::vector<std::string>{"kept"}));
    const std::string said = qztest::readFile(kDaemonLog);
    EXPECT_NE(said.find("An event report is not logged: the event argument of 40004 bytes is too long"), std::string::npos)
        << said;
    EXPECT_EQ(qzevlogtest::count(said, "A message of 1500076 bytes is dropped"), 2) << said;
    EXPECT_EQ(said.find("The postmaster link is lost"), std::string::npos) << said;
}

TEST(QzevlogdAlone, ABadCommandLine) {
    const std::vector<std::vector<std::string>> cases = {{"-x"}, {"-m"}, {"-m", "0"}, {"-m", "12x"}, {"extra"}};
    for (const auto& args : cases) {
        std::vector<std::string> argv = {qztest::binPath("qzevlogd")};
        argv.insert(argv.end(), args.begin(), args.end());
        qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(r.exitCode(), 1) << args[0];
        EXPECT_NE(r.err.find("usage: qzevlogd [-m max-events]\n"), std::string::npos) << r.err;
    }
}

}  // namespace
