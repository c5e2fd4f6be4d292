// The token reader on arbitrary bytes, as data strings come from rule-set
// files: every token read, written back and read again must be the same,
// and every node kind loads the line and stores what it loaded unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

int zrcorrTokensOne(const uint8_t* data, size_t size);
