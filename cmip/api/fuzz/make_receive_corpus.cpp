// Writes the seed corpus of the client's receive: read responses of each
// kind pmd sends, two back to back, and headers cut short or malformed.
//
// usage: cmip_receive_make_corpus DIR
#include <fstream>
#include <string>

#include "fake_pmd.h"

using codectest::Bytes;
using codectest::operator+;

namespace {

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// when put returns.
void put(const std::string& dir, const std::string& name, const Bytes& b) {
  std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string dir = argv[1];
  pmtest::Read ind;
  put(dir, "indication", pmtest::readRsp(ind));
  pmtest::Read rootSender;
  rootSender.senderUid = 0;
  put(dir, "indication-with-sender-uid", pmtest::readRsp(rootSender));
  pmtest::Read cnf;
  cnf.mode = 4;
  cnf.link = 2;
  cnf.sourceLaddr = -1;
  cnf.community = true;
  cnf.peitype = 2;
  put(dir, "linked-confirmation-ip-source", pmtest::readRsp(cnf));
  pmtest::Read err;
  err.mode = 4;
  err.error = true;
  err.errLog = 3;
  err.pei.clear();
  put(dir, "error-report", pmtest::readRsp(err));
  pmtest::Read big;
  // A PEI of 1000 octets pushes the message length past 127, the most a single length octet can
  // hold.
  big.pei = Bytes(1000, 0x42);
  put(dir, "long-form-length", pmtest::readRsp(big));
  put(dir, "two-messages", pmtest::readRsp(ind) + pmtest::readRsp(cnf));
  Bytes whole = pmtest::readRsp(ind);
  // The header still announces the full length, so the receiver runs out of octets inside the
  // message.
  put(dir, "cut-short", Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
  put(dir, "open-answer", pmtest::openRsp(3, 0));
  // Five length octets encode 32, and 32 octets do follow, so only the width of the length field
  // is unusual.
  put(dir, "five-length-octets", codectest::hex("30 85 00 00 00 00 20") + Bytes(32, 0));
  // The length 01 00 00 01 is 16777217, one more than 16 MiB, while only 20 octets follow.
  put(dir, "over-16mib", codectest::hex("30 84 01 00 00 01") + Bytes(20, 0));
  return 0;
}
