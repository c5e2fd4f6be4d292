// A carrier's answers to the logon and to a block, through do_logon and
// send_block on a pseudo-terminal whose far end says the input's bytes and
// then hangs up.
#pragma once

#include <cstddef>
#include <cstdint>

int pagerAnswersDecodeOne(const uint8_t* data, size_t size);
