// Runs the BER runtime the way its callers do: the input in a heap block of
// exactly its size (so the address sanitizer sees any read past it), the
// reader or writer under the recovery point, the decoder pool released after.
#pragma once

#include <qzc_ber.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace codectest {

using Bytes = std::vector<unsigned char>;

// "A0 0C 30" -> octets; blanks are ignored.
inline Bytes hex(const std::string& s) {
  Bytes out;
  int nib = -1;
  for (char c : s) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (nib < 0) {
      nib = v;
    } else {
      out.push_back((unsigned char)(nib * 16 + v));
      nib = -1;
    }
  }
  return out;
}

inline std::string toHex(const Bytes& b) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < b.size(); i++) {
    if (i) s += ' ';
    s += d[b[i] >> 4];
    s += d[b[i] & 15];
  }
  return s;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes repeat(const Bytes& b, int n) {
  Bytes out;
  for (int i = 0; i < n; i++) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// One decode: set up on construction, the pool released on destruction.
class Decode {
 public:
  explicit Decode(const Bytes& in) : size_(in.size()), buf_(new unsigned char[in.size()]) {
    if (size_) std::memcpy(buf_.get(), in.data(), size_);
    setp(buf_.get(), (int)size_);
  }
  ~Decode() { release(); }
  Decode(const Decode&) = delete;
  Decode& operator=(const Decode&) = delete;

  // 0, or -(2000 + code) after a codec error.
  template <class F>
  int run(F&& f) {
    return aarecover(f);
  }
  void release() { aafreeall(aagetlist()); }

 private:
  size_t size_;
  std::unique_ptr<unsigned char[]> buf_;
};

// One encode into a buffer of `room` octets; the encoding lands in *out.
template <class F>
int encode(Bytes* out, size_t room, F&& writer) {
  std::unique_ptr<unsigned char[]> buf(new unsigned char[room]);
  setf(buf.get(), (int)room);
  int len = 0;
  int rc = aarecover([&] { len = writer(); });
  if (rc == 0) {
    unsigned char* start = getf();
    out->assign(start, start + len);
    if (start + len != buf.get() + room) return -9999;  // the count must match what was written
  }
  return rc;
}

constexpr int codec(int code) { return -(2000 + code); }

}  // namespace codectest
