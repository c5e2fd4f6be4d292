// libFuzzer entry: one registration request from the fuzzer's bytes.
#include "reg_request_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return regRequestOne(data, size); }
