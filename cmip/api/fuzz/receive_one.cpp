#include "receive_one.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "qzc_pmclient.h"
#include "qzcsession.h"

namespace {

constexpr short kLaddr = 7;
// What one input may queue on a socket pair without a reader.
constexpr size_t kMaxInput = 65536;

// The length of the message whose header starts the input, or 0.
long frameLength(const uint8_t* p, size_t n) {
  if (n < 2 || p[0] != 0x30 || p[1] == 0x80) return 0;
  if (p[1] < 0x80) return 2 + p[1];
  size_t k = p[1] & 0x7f;
  if (k > 4 || n < 2 + k) return 0;
  long v = 0;
  for (size_t i = 0; i < k; i++) v = v * 256 + p[2 + i];
  return 2 + static_cast<long>(k) + v;
}

int queued(int fd) {
  int n = 0;
  if (ioctl(fd, FIONREAD, &n) != 0) std::abort();
  return n;
}

}  // namespace

int receiveOne(const uint8_t* data, size_t size) {
  if (size > kMaxInput) size = kMaxInput;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) std::abort();
  int sndbuf = 4 * static_cast<int>(kMaxInput);
  setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
  if (size && send(sv[1], data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  // Closed after the input: a receive never waits out its bound here.
  close(sv[1]);
  _save_applicationid(_find_appl(), sv[0], kLaddr);

  int read = 0;
  size_t offset = 0;
  for (;;) {
    int before = queued(sv[0]);
    QZcPDUCntl cntl;
    QZcReceive(static_cast<QZcRcvHandle>(sv[0]), 1, &cntl, -1, nullptr);
    if (queued(sv[0]) != before) std::abort();  // a look takes nothing

    P_OP_RSP r;
    unsigned char pei[256];
    int got = p_receive(sv[0], &r, nullptr, pei, sizeof pei, 0);
    p_free();
    int after = queued(sv[0]);
    long frame = frameLength(data + offset, size - offset);
    int taken = before - after;
    if (got > 0) {
      if (taken != got || got != frame || got < PM_PREVIEW_OCTETS) std::abort();  // exactly one message
      offset += static_cast<size_t>(got);
      read++;
      continue;
    }
    // A whole message that does not decode is taken; a refused header is
    // left where it was; only a message cut short by the close is taken in
    // part.
    if (got == PM_DECODERSP && taken == frame && frame > 0) {
      offset += static_cast<size_t>(frame);
      continue;
    }
    if (got != PM_SENDRECV && taken != 0) std::abort();
    break;
  }
  _rm_applicationid(kLaddr);
  close(sv[0]);
  return read > 0 ? 0 : 1;
}
