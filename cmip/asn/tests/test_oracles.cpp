// Two outside readers of what we write. OpenSSL's asn1parse must take every
// message as DER-shaped BER. pyasn1, with a description of both modules
// written from their tables, must read every message whole and write it
// again, with definite and with indefinite lengths; our reader must take
// both back to the very records we started from.
#include <gtest/gtest.h>

#include <qzc_asn_table.h>
#include <qzc_pei.h>
#include <qzc_pserver.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "codec_fixture.h"
#include "require.h"
#include "table_records.h"

using namespace codectest;
using namespace qzc::asn;

namespace {

struct Message {
  std::string name;
  const Type* type;
  std::unique_ptr<Generator> gen;
  void* rec;
};

Bytes readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

class Oracles : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qzc-oracle-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Every alternative of the PEI message, and postmaster messages whose
    // choices vary with the seed, each with everything present and with
    // everything optional left out.
    const std::pair<const char*, const Type*> tops[] = {{"PEIMSG", &tables::T_PEIMSG},
                                                         {"PSERVERMSG", &tables::T_PSERVERMSG}};
    for (const auto& [top, type] : tops) {
      unsigned seeds = type->kind == K_CHOICE ? type->nfields : 16;
      for (unsigned seed = 0; seed < seeds; seed++) {
        for (bool full : {true, false}) {
          auto gen = std::make_unique<Generator>(full, seed);
          gen->leaveOut(&tables::T_PSERVERAsyncError);
          gen->plainValues();
          void* rec = gen->alloc(type->size);
          gen->fill(type, rec, 0);
          std::string name = std::string(top) + "-" + std::to_string(seed) + (full ? "-full" : "-empty");
          Bytes out;
          ASSERT_EQ(encode(&out, 16 << 20, [&] { return writeValue(type, rec); }), 0) << name;
          writeFile(dir_ + "/" + name + ".ber", out);
          messages_.push_back(Message{name, type, std::move(gen), rec});
        }
      }
    }
  }

  void TearDown() override {
    if (!dir_.empty()) {
      std::string cmd = "rm -rf '" + dir_ + "'";
      EXPECT_EQ(system(cmd.c_str()), 0);
    }
  }

  std::string dir_;
  std::vector<Message> messages_;
};

TEST_F(Oracles, OpensslParsesEveryMessage) {
  QZTEST_REQUIRE(system("openssl version >/dev/null 2>&1") == 0, "openssl", "the openssl command is not installed");
  for (const Message& m : messages_) {
    std::string cmd = "openssl asn1parse -inform DER -i -in '" + dir_ + "/" + m.name + ".ber' >/dev/null";
    EXPECT_EQ(system(cmd.c_str()), 0) << m.name;
  }
}

TEST_F(Oracles, PyasnReadsWhatWeWriteAndWeReadWhatItWrites) {
  QZTEST_REQUIRE(system("python3 -c 'import pyasn1' 2>/dev/null") == 0, "python3-pyasn1",
                 "python3 cannot import pyasn1");
  std::string cmd = std::string("python3 '") + QZC_ORACLE_DIR + "/roundtrip.py' '" + dir_ + "'";
  ASSERT_EQ(system(cmd.c_str()), 0) << "pyasn1 refused messages (listed above)";
  for (const Message& m : messages_) {
    Bytes bad = readFile(dir_ + "/" + m.name + ".indef-bad");
    if (!bad.empty()) {
      // Malformed, but it must not take the reader past the input (the
      // sanitizer watches); a trailing end-of-contents after the value is
      // simply not read.
      Decode d(bad);
      void* back = nullptr;
      d.run([&] { readValue(m.type, &back, true); });
    }
    for (const char* form : {".def", ".indef"}) {
      if (!bad.empty() && std::string(form) == ".indef") continue;
      Bytes in = readFile(dir_ + "/" + m.name + form);
      ASSERT_FALSE(in.empty()) << m.name << form;
      Decode d(in);
      void* back = nullptr;
      int rc = d.run([&] { ASSERT_TRUE(readValue(m.type, &back, true)); });
      ASSERT_EQ(rc, 0) << m.name << form;
      std::string diff = differ(m.type, m.rec, back, m.name);
      if (!diff.empty()) {
        // Where the two writers first differ, for the report.
        Bytes ours = readFile(dir_ + "/" + m.name + ".ber");
        size_t at = 0;
        while (at < ours.size() && at < in.size() && ours[at] == in[at]) at++;
        size_t from = at > 16 ? at - 16 : 0;
        auto around = [&](const Bytes& b) {
          return toHex(Bytes(b.begin() + (long)std::min(from, b.size()), b.begin() + (long)std::min(from + 48, b.size())));
        };
        ADD_FAILURE() << diff << form << ": ours from " << from << ": " << around(ours) << "\n pyasn1's: " << around(in);
      }
    }
  }
}

}  // namespace
