// libFuzzer entry: the receiving primitives on arbitrary messages.
#include "svc_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  svcReceiveOne(data, size);
  return 0;
}
