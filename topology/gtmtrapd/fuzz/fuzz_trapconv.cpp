/*
 * Hands each libFuzzer input unchanged to the trap conversion.
 */
#include "convert_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return gtmTrapConvertOne(data, size); }
