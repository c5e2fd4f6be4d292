// The receiving primitives on arbitrary octets.
#include "svc_one.h"

#include <cstdlib>
#include <vector>

#include "qzcops.h"
#include "svc_receivers.h"

int svcReceiveOne(const uint8_t* data, size_t size) {
  // The decode buffer's size comes from the input too, so that its
  // exhaustion is reached at every point of a conversion.
  const int32_t room = size > 0 ? 64 + 64 * (data[0] % 64) : 64;
  std::vector<unsigned char> msg(data, data + size);
  std::vector<unsigned char> decode(static_cast<size_t>(room));
  int read = 0;
  for (const svctest::Receiver& r : svctest::receivers()) {
    std::vector<QZcOpParmsPair> vv;
    int stale = 1;
    for (int kw : r.keywords) vv.push_back(QZcOpParmsPair{kw, &stale});
    vv.push_back(QZcOpParmsPair{0, nullptr});
    QZcPDUCntl c{};
    c.u.msg.len_read = static_cast<int32_t>(size);
    c.u.msg.linked = static_cast<int32_t>(size % 2);
    int rc = r.call(msg.empty() ? nullptr : msg.data(), &c, decode.data(), room, vv.data());
    if (rc > room) std::abort();
    if (rc < 0)
      for (const QZcOpParmsPair& p : vv)
        if (p.variable) std::abort();
    if (rc > 0) read++;
  }
  QZcPDUCntl c{};
  c.u.msg.len_read = static_cast<int32_t>(size);
  QZcVarBindList* vbl = nullptr;
  QZcCommunityName* community = nullptr;
  int rc = QZcGetNxtInd(msg.empty() ? nullptr : msg.data(), &c, decode.data(), room, &vbl, &community);
  if (rc > room) std::abort();
  if (rc > 0) read++;
  QZc_parse_pdu(msg.empty() ? nullptr : msg.data(), static_cast<int>(size));
  return read;
}
