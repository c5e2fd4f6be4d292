// The registration scanner and grammar over one fuzz input.
#pragma once

#include <stddef.h>
#include <stdint.h>

int registrationParseOne(const uint8_t* data, size_t size);
