// Raw SNMP registrations over the postmaster client.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "pm_internal.h"
#include "qzcsnmp.h"

int QZcSNMPOpen(const char* objmgr_name, const char* passwd, const char* nmchar_name) {
  if (!nmchar_name || (std::strcmp(nmchar_name, "QZCRAWSNMPREQ") != 0 && std::strcmp(nmchar_name, "QZCRAWAGENTTRAP") != 0))
    return PM_FAIL(QZC_SNMP_BADCHAR, "Communication characteristics name");
  int slot = _find_appl();
  if (slot < 0) return PM_FAIL(PM_TABLEFULL, "appl sockets");
  int sock = _p_connect(nullptr, "pmd");
  if (sock < 0) return PM_FAIL(QZC_SNMP_LINK, "connect");
  short laddr = -1;
  int status = _p_open(sock, objmgr_name ? objmgr_name : "", passwd, nmchar_name, &laddr, Version_QZcAPI, nullptr,
                       nullptr);
  if (status < 0) {
    close(sock);
    return PM_FAIL(status, "_p_open failed, status");
  }
  _save_applicationid(slot, sock, laddr);
  return sock;
}

int QZcSNMPClose(int fd) {
  int laddr = _get_appladdr(fd);
  if (laddr < 0) return PM_FAIL(QZC_SNMP_NOTREGISTERED, "socket");
  _rm_applicationid(static_cast<short>(laddr));
  int rc = _p_close(fd, static_cast<short>(laddr), nullptr);
  shutdown(fd, SHUT_RDWR);
  close(fd);
  return rc < 0 ? PM_FAIL(QZC_SNMP_LINK, "_p_close failed, status") : 0;
}

int QZcSNMPReceive(int fd, void* source, unsigned char* pdubuf, int* buflen) {
  P_OP_RSP r{};
  int room = buflen ? *buflen : 0;
  int rc = p_receive(fd, &r, nullptr, pdubuf, room, 0);
  p_free();
  if (rc < 0) return PM_FAIL(rc, "p_receive failed, status");
  if (source) std::memcpy(source, &r.source_address.u.rm_addr.u.addr, sizeof(sockaddr_in));
  if (buflen) *buflen = r.length;
  return r.transactid;
}

int QZcSNMPSendRsp(int fd, int tid, unsigned char* pdubuf, int pdulen) {
  int laddr = _get_appladdr(fd);
  if (laddr < 0) return PM_FAIL(QZC_SNMP_NOTREGISTERED, "socket");
  P_OP_REQ c{};
  c.fu.type = 2;
  c.fu.cnfmode = 1;
  c.fu.op = 8;
  c.transactid_supplied = 1;
  c.transactid = tid;
  c.pei_type = PEI_QZCAPI;
  c.fwd_evt_to_laddr = -1;
  int ignored = -1;
  int rc = p_operation(static_cast<short>(laddr), &c, nullptr, nullptr, pdubuf, pdulen, &ignored);
  if (rc < 0) {
    // p_operation has closed the connection and removed the registration.
    return PM_FAIL(rc, "p_operation failed, status");
  }
  return 0;
}
