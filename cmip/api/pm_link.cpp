// The link to the postmaster: connecting (UNIX-domain socket, or TCP to the
// management server on a client station), sending a formatted request,
// reading one answer by its BER length, the credential text of an open and
// the client's error report.
#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pm_internal.h"
#include "qzhost.h"
#include "qzlookup.h"

namespace {

// The path of the UNIX-domain socket last used.
char sockpath[108];

// How long an answer may take to come: the bound the receive preview has
// always had (1000 waits of 50 ms).
constexpr int kAnswerMs = 50000;

const char* kDefaultSocket = "/usr/QZ/sockets/QZcPMDSocket";

// Waits for sock to become readable; false after the bound or on an error.
bool wait_readable(int sock, int ms) {
  pollfd p{sock, POLLIN, 0};
  for (;;) {
    int r = poll(&p, 1, ms);
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Reads exactly n octets; false when the peer closed, an error, or the bound.
bool read_exact(int sock, unsigned char* p, int n) {
  int got = 0;
  while (got < n) {
    if (!wait_readable(sock, kAnswerMs)) return false;
    ssize_t r = recv(sock, p + got, static_cast<size_t>(n - got), 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<int>(r);
  }
  return true;
}

}  // namespace

namespace qzc::pm {

int fail(int code, const char* file, int line, const char* text, int tid, int len, const unsigned char* data) {
  api_err_trace(code, file, line, tid, len, data, text);
  return code;
}

int read_message(int sock) {
  // The tag and the first length octet, then the rest of the length, then
  // the contents: one message and nothing of the next.
  unsigned char head[6];
  if (!read_exact(sock, head, 2)) return 0;
  if (head[0] != 0x30 || head[1] == 0x80) return PM_DECODERSP;
  int lenlen = getlenlen(head + 1);
  if (lenlen < 1 || lenlen > 5) return PM_DECODERSP;
  if (lenlen > 1 && !read_exact(sock, head + 2, lenlen - 1)) return 0;
  long content = head[1];
  if (lenlen > 1) {
    content = 0;
    for (int i = 0; i < lenlen - 1; i++) content = content * 256 + head[2 + i];
  }
  long total = 1 + lenlen + content;
  if (total > PM_MAX_MESSAGE) return PM_DECODERSP;
  if (prepare_response(static_cast<int>(total)) != 0) return PM_NOMEMORY;
  std::memcpy(rsp.p, head, static_cast<size_t>(1 + lenlen));
  if (!read_exact(sock, rsp.p + 1 + lenlen, static_cast<int>(content))) return 0;
  return static_cast<int>(total);
}

}  // namespace qzc::pm

using namespace qzc::pm;

int _p_connect(const char* /*mgmt_node*/, const char* psname) {
  if (_ZRisClient()) {
    char* server = _QZDefaultServerName();
    if (!server) return PM_FAIL(PM_NOSERVER, "mgmt_node");
    hostent* h = gethostbyname_new(server);
    if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0]) {
      PM_FAIL(PM_NOSERVER, "mgmt_node", -1, static_cast<int>(std::strlen(server)),
              reinterpret_cast<const unsigned char*>(server));
      std::free(server);
      return PM_NOSERVER;
    }
    std::free(server);
    servent* se = psname ? getservbyname(psname, "tcp") : nullptr;
    if (!se) return PM_FAIL(PM_NOSERVICE, nullptr);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = static_cast<in_port_t>(se->s_port);
    std::memcpy(&sin.sin_addr, h->h_addr_list[0], 4);
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return PM_FAIL(PM_SOCKET, nullptr);
    if (connect(s, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
      close(s);
      return PM_FAIL(PM_CONNECT, "socket address");
    }
    return s;
  }

  const char* path = std::getenv("PSOCKPATH");
  if (!path) path = kDefaultSocket;
  // A path the socket address cannot hold would connect to some other name.
  if (std::strlen(path) > sizeof(sockaddr_un::sun_path) - 1) return PM_FAIL(PM_CONNECT, "UNIX domain socket name");
  std::snprintf(sockpath, sizeof sockpath, "%s", path);
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return PM_FAIL(PM_SOCKET, nullptr);
  sockaddr_un sun{};
  sun.sun_family = AF_UNIX;
  std::memcpy(sun.sun_path, sockpath, std::strlen(sockpath) + 1);
  if (connect(s, reinterpret_cast<sockaddr*>(&sun), sizeof sun) != 0) {
    close(s);
    return PM_FAIL(PM_CONNECT, "UNIX domain socket name");
  }
  int size = 0x7fff;
  if (setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0)
    PM_FAIL(0, "setsockopt SNDBUF failed, socket", s);
  if (setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0)
    PM_FAIL(0, "setsockopt RCVBUF failed, socket", s);
  return s;
}

int _send_p_req(int sock, int l) {
  const unsigned char* m = request_start(l);
  // The support library stars out the password octets of what it traces.
  api_trace(0, sock, l, 0, l, m, 0);
  int sent = 0;
  while (sent < l) {
    ssize_t r = send(sock, m + sent, static_cast<size_t>(l - sent), MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return PM_SENDRECV;
    sent += static_cast<int>(r);
  }
  return sent;
}

int _recv_p_rsp(int sock) {
  int n = read_message(sock);
  if (n > 0) api_trace(2, sock, 0, 0, n, rsp.p, 0);
  return n;
}

short ins_pw(char* dest, const char* src) {
  if (!dest) return -1;
  long id = gethostid();
  if (id == -1) return -1;
  // The host identifier's four octets as they lie in memory.
  uint32_t v = static_cast<uint32_t>(id);
  unsigned char o[4];
  std::memcpy(o, &v, 4);
  char host[16];
  std::snprintf(host, sizeof host, "%u.%u.%u.%u", o[0], o[1], o[2], o[3]);
  passwd* pw = getpwuid(getuid());
  const char* user = pw && pw->pw_name ? pw->pw_name : "";
  char text[512];
  std::snprintf(text, sizeof text, "%s@%s%%%s", user, host, src ? src : "(null)");
  std::memcpy(dest, text, std::strlen(text) + 1);
  return static_cast<short>(std::strlen(text));
}
