// libFuzzer entry: the PEI message reader on arbitrary bytes, self-checked.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzcPeiDecodeOne(data, size);
  return 0;
}
