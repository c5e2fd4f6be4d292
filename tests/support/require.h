// What a test needs of the machine it runs on (a second network namespace,
// PostgreSQL, an X server, a locale, root, ...). On a developer's machine a
// test whose need is missing skips, saying what it needs and why it is
// missing. Under CI (the variable CI set to anything but "", "0" or "false")
// the setup script has installed everything the tests need, so a missing need
// fails the test instead: a skip there would let the suite pass without
// proving what it claims.
//
//     qztest::PgServer pg;
//     QZTEST_REQUIRE(pg.available(), "PostgreSQL", pg.error());
//
// It returns from the function it is used in (a TEST body, SetUp, or a void
// helper whose caller then checks IsSkipped() or HasFatalFailure()).
#pragma once

#include <gtest/gtest.h>

#include "qztest.h"

#define QZTEST_REQUIRE(cond, what, why)                                                 \
    if (cond) {                                                                         \
    } else if (::qztest::underCI())                                                     \
        GTEST_FAIL() << ::qztest::needMessage((what), (why)) << " (CI is set: no skip)"; \
    else                                                                                \
        GTEST_SKIP() << ::qztest::needMessage((what), (why))
