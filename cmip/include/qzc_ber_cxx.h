// The C++ side of the BER runtime (qzc_ber.h, which includes this header
// when compiled as C++): the exception by which the codec error exit leaves a
// reader or writer, the recovery point that catches it, and the bounded octet
// fields of the records as one template. A C program sees the same records
// with a struct of its own per capacity.
#ifndef QZC_BER_CXX_H
#define QZC_BER_CXX_H

#include <stdint.h>

#include <exception>

// The bounded octet field of a record: a length and room for N octets.
template <int N>
struct octstgN {
  int16_t length;
  unsigned char value[N];
};
#define QZC_OCTSTG(N) octstgN<N>

// What aaerror throws; only aarecover catches it.
class CodecError : public std::exception {
 public:
  explicit CodecError(int code) : code_(code) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return "BER codec error"; }

 private:
  int code_;
};

// Runs f() under the recovery point: 0 when it returns, -(2000 + code) after
// a codec error. f must not leak other exceptions.
template <class F>
int aarecover(F&& f) {
  try {
    f();
    return 0;
  } catch (const CodecError& e) {
    return -(2000 + e.code());
  }
}

#endif
