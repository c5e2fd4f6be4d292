// The running pmd and the two sides of a CMIS exchange for the primitives'
// tests: the manager is the test process, each agent a process of its own
// that registers, tells its bind id through a pipe and runs its body.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "pm_internal.h"
#include "pmd_fixture.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qztest.h"

namespace svctest {

using pmdtest::kQzGid;
using pmdtest::kSocket;

class WithPmd : public ::testing::Test {
 protected:
  // What a test lays out before pmd starts (its registration file).
  virtual void beforePmd() {}
  void SetUp() override {
    unsetenv("PSOCKPATH");
    beforePmd();
    ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd 17684/tcp\n"));
    pmdtest::startPmd({"-raw-request-port", "17171", "-raw-trap-port", "17172"}, {}, &pid_);
  }
  void TearDown() override {
    if (pid_ > 0) qztest::stopProgram(pid_);
  }
  std::string log() const { return pmdtest::pmdLog(); }
  pid_t pid_ = -1;
};

// A received message and its control block; rc as QZcReceive gave it.
struct Received {
  int32_t rc = 0;
  QZcPDUCntl cntl{};
  std::vector<unsigned char> msg;
};

inline Received receive(QZcRcvHandle sd, int room = 1 << 21) {
  Received r;
  r.msg.resize(static_cast<size_t>(room));
  r.rc = QZcReceive(sd, 0, &r.cntl, room, r.msg.data());
  r.msg.resize(r.rc > 0 ? static_cast<size_t>(r.rc) : 0);
  return r;
}

inline QZcAddress localTo(int32_t bind) {
  QZcAddress a{};
  a.t = QZC_ADDR_LOCAL;
  a.u.laddr = bind;
  return a;
}

struct Agent {
  pid_t pid = -1;
  int32_t bind = -1;
  // The body's exit code; 100 and more when it died otherwise.
  int status() {
    int st = qztest::waitExit(pid, 60000);
    pid = -1;
    return st >= 0 && WIFEXITED(st) ? WEXITSTATUS(st) : 100 + (st >= 0 && WIFSIGNALED(st) ? WTERMSIG(st) : 99);
  }
  Agent() = default;
  Agent(Agent&& o) noexcept : pid(o.pid), bind(o.bind) { o.pid = -1; }
  ~Agent() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      qztest::waitExit(pid, 60000);
    }
  }
};

// An agent in a process of its own: it opens as `name` (with the
// characteristics `chars`), tells its bind id through a pipe, then runs body,
// whose result is its exit code: 0 when all it checked held, else the number
// of the check that failed.
inline Agent spawn(const std::string& name, const std::function<int(int32_t, QZcRcvHandle)>& body,
                   const char* chars = nullptr) {
  int p[2];
  if (pipe(p) != 0) std::abort();
  Agent a;
  a.pid = fork();
  if (a.pid == 0) {
    close(p[0]);
    // The parent's registrations are not this process's own.
    for (int laddr = 0; laddr <= 32767; laddr++) _rm_applicationid(static_cast<short>(laddr));
    QZcRcvHandle sd = -1;
    int32_t bind = QZcOpen(nullptr, name.c_str(), nullptr, chars, &sd);
    (void)!write(p[1], &bind, sizeof bind);
    close(p[1]);
    _exit(bind < 0 ? 90 : body(bind, sd));
  }
  close(p[1]);
  pollfd pf{p[0], POLLIN, 0};
  if (poll(&pf, 1, 30000) == 1) (void)!read(p[0], &a.bind, sizeof a.bind);
  close(p[0]);
  return a;
}

// A keyword/value vector built pair by pair, ended by keyword 0.
class Vector {
 public:
  Vector& add(int kw, void* v) {
    pairs_.back() = QZcOpParmsPair{kw, static_cast<QZcOpVarType>(v)};
    pairs_.push_back(QZcOpParmsPair{0, nullptr});
    return *this;
  }
  QZcOpParmsPair* vv() { return pairs_.data(); }
  template <class T>
  T* at(int kw) const {
    for (const QZcOpParmsPair& p : pairs_)
      if (p.keyword == kw) return reinterpret_cast<T*>(p.variable);
    return nullptr;
  }
  bool allNull() const {
    for (const QZcOpParmsPair& p : pairs_)
      if (p.variable) return false;
    return true;
  }

 private:
  std::vector<QZcOpParmsPair> pairs_{QZcOpParmsPair{0, nullptr}};
};

// A decode buffer of the tests' size.
constexpr int kRoom = 1 << 20;
struct Decode {
  std::vector<unsigned char> buf = std::vector<unsigned char>(kRoom);
  unsigned char* p() { return buf.data(); }
};

// The test process as the manager, open on the running pmd.
class Manager : public WithPmd {
 protected:
  void SetUp() override {
    WithPmd::SetUp();
    if (HasFatalFailure()) return;
    manager_ = QZcOpen(nullptr, "manager", nullptr, nullptr, &sd_);
    ASSERT_GT(manager_, 0) << log();
  }
  // The next message for the manager: a confirmation of id.
  Received confirmation(int fu, int id) {
    Received c = receive(sd_);
    EXPECT_GT(c.rc, 0) << log();
    EXPECT_EQ(c.cntl.u.msg.fu_type, fu);
    EXPECT_EQ(c.cntl.u.msg.primitive, QZC_PRIM_CONFIRMATION);
    EXPECT_EQ(c.cntl.u.msg.req_id, id);
    return c;
  }
  int32_t manager_ = -1;
  QZcRcvHandle sd_ = -1;
};

}  // namespace svctest
