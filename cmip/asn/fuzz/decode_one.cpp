#include "decode_one.h"

#include <qzc_pei.h>
#include <qzc_pserver.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Octets = std::vector<unsigned char>;

// Writes with a buffer that grows while the encoder says it is full.
template <class W>
bool writeAll(W write, Octets* out) {
  for (size_t room = 4096; room <= (64u << 20); room *= 4) {
    std::unique_ptr<unsigned char[]> buf(new unsigned char[room]);
    setf(buf.get(), (int)room);
    int len = 0;
    int rc = aarecover([&] { len = write(); });
    if (rc == 0) {
      out->assign(getf(), getf() + len);
      return true;
    }
    if (rc != -2026) return false;
  }
  return false;
}

// Reads a copy of exactly the input's size (so the sanitizer sees any read
// past it); the reader's record is written with the decoder pool still live.
template <class R, class W>
int readThenWrite(const uint8_t* data, size_t size, R read, W write, Octets* out, bool* written) {
  std::unique_ptr<unsigned char[]> in(new unsigned char[size ? size : 1]);
  if (size) std::memcpy(in.get(), data, size);
  setp(in.get(), (int)size);
  bool present = false;
  int rc = aarecover([&] { present = read(); });
  *written = false;
  if (rc == 0 && present) *written = writeAll(write, out);
  aafreeall(aagetlist());
  return rc != 0 ? rc : present ? 0 : 1;
}

template <class R, class W>
int decodeOne(const uint8_t* data, size_t size, R read, W write) {
  Octets first, second;
  bool written = false;
  int rc = readThenWrite(data, size, read, write, &first, &written);
  if (rc != 0) return rc;
  if (!written) std::abort();  // a record the reader made must be writable
  if (readThenWrite(first.data(), first.size(), read, write, &second, &written) != 0 || !written) std::abort();
  if (first != second) std::abort();
  return 0;
}

}  // namespace

int qzcPeiDecodeOne(const uint8_t* data, size_t size) {
  PEIMSG* msg = nullptr;
  return decodeOne(
      data, size,
      [&] {
        msg = aPEIMSG();
        return msg != nullptr;
      },
      [&] { return fPEIMSG(msg); });
}

int qzcPserverDecodeOne(const uint8_t* data, size_t size) {
  PSERVERMSG msg{};
  return decodeOne(
      data, size, [&] { return aPSERVERMSG(&msg) == 1; }, [&] { return fPSERVERMSG(&msg); });
}
