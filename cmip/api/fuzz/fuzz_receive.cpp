// libFuzzer entry: the client's preview and receive on what a peer sent.
#include "receive_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  receiveOne(data, size);
  return 0;
}
