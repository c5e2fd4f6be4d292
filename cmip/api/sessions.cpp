// CMIP sessions: open, close and receive over the postmaster client, and
// the bind-table conversions the primitives call. The registrations
// themselves live in the client's application table.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "qzcapitrace.h"
#include "qzcsession.h"
#include "qztl.h"

namespace {

// The subsystem under which the library logs its own failures.
constexpr int kLogSubsystem = QZC_TRACE_SUBSYSTEM;

}  // namespace

int QZc_translate_pserver_error(int sm_error) { return sm_error - 1000; }

int QZc_nm_lookup_pserver_names(const char*, char* pserver_name) {
  std::strcpy(pserver_name, "pmd");
  return 0;
}

int32_t QZc_generate_uid(int, int laddr) { return static_cast<int16_t>(laddr); }
QZcRcvHandle QZc_convert_uid_to_handle(int32_t bindid) { return static_cast<QZcRcvHandle>(bindid & 0xffff); }
int32_t QZc_generate_reqid_from_handle(QZcRcvHandle, int pservertid) { return static_cast<int16_t>(pservertid & 0xffff); }
int QZc_search_bind_table_for_entry(int32_t) { return 0; }
int QZc_search_bind_table_for_handle(QZcRcvHandle) { return 0; }
int QZc_clear_bind_table_for_entry(int32_t) { return 0; }
int QZc_fill_bind_table(const char*, const char*, const char*, int) { return 0; }

int32_t QZcOpen(const char* node_name, const char* appl_name, const char* passwd, const char* nmchar_name,
                QZcRcvHandle* sd) {
  if (sd) *sd = -1;
  char psname[256];
  QZc_nm_lookup_pserver_names(node_name, psname);
  int h = p_open(node_name, psname, appl_name, passwd, nmchar_name, Version_QZcAPI, nullptr, nullptr);
  if (h < 0) return QZc_translate_pserver_error(h);
  int sock = static_cast<int>(static_cast<uint32_t>(h) >> 16);
  short laddr = static_cast<short>(h & 0xffff);
  if (sd) *sd = static_cast<QZcRcvHandle>(sock);
  if (sock > QZC_MAX_HANDLE) {
    // A handle that cannot be held must not leave a registration behind.
    p_close(laddr, nullptr);
    if (sd) *sd = -1;
    return -1;
  }
  int32_t bind = QZc_generate_uid(sock, laddr);
  QZc_fill_bind_table(node_name, passwd, appl_name, sock);
  return bind;
}

int32_t QZcClose(int32_t bind_id) {
  QZc_search_bind_table_for_entry(bind_id);
  int rc = p_close(static_cast<short>(QZc_convert_uid_to_handle(bind_id)), nullptr);
  QZc_clear_bind_table_for_entry(bind_id);
  return rc < 0 ? QZc_translate_pserver_error(rc) : 0;
}

int32_t QZcRcvCleanup(int32_t retcode, QZcRcvHandle handle, int mode, QZcPDUCntl* cntl, int32_t len,
                      unsigned char* msgbuff, int cntl_valid) {
  if (retcode < 0) QZc_trace_rcv(retcode, handle, mode, cntl, len, msgbuff, cntl_valid);
  return retcode;
}

int QZc_cp2usr_destaddr(const ADDR_T* psaddr, QZcAddress* usraddr) {
  if (psaddr->t == ADDR_REMOTE) {
    const remoteaddr_t& r = psaddr->u.rm_addr;
    switch (r.t) {
      case RM_NODENAME:
        usraddr->t = QZC_ADDR_NODE_NAME;
        usraddr->u.node_name = r.u.nodename;
        return 0;
      case RM_ADDR:
        usraddr->t = QZC_ADDR_NETWORK;
        usraddr->u.network_address.t = QZC_NETADDR_IP;
        std::memcpy(usraddr->u.network_address.u.ipAddress, &r.u.addr.sin_addr, 4);
        return 0;
      case RM_PADDR: {
        usraddr->t = QZC_ADDR_PADDR;
        QZcPaddr& p = usraddr->u.paddr;
        p.psuf_length = r.u.paddr.psufl;
        p.ssuf_length = r.u.paddr.ssufl;
        p.tsuf_length = r.u.paddr.tsufl;
        p.nsuf_length = r.u.paddr.nsufl;
        std::memcpy(p.psuf, r.u.paddr.psuf, 16);
        std::memcpy(p.ssuf, r.u.paddr.ssuf, 16);
        std::memcpy(p.tsuf, r.u.paddr.tsuf, 16);
        std::memcpy(p.nsuf, r.u.paddr.nsuf, 16);
        return 0;
      }
      default:
        return -114;
    }
  }
  if (psaddr->t == ADDR_LOCAL) {
    if (psaddr->u.lc_addr.t != LC_LADDR) return -113;
    usraddr->t = QZC_ADDR_LOCAL;
    usraddr->u.laddr = psaddr->u.lc_addr.u.laddr;
    return 0;
  }
  return -115;
}

int32_t QZcReceive(QZcRcvHandle handle, int mode, QZcPDUCntl* cntl, int32_t len, unsigned char* msgbuff) {
  QZc_init_tracing();
  if (!cntl) return QZcRcvCleanup(-38, handle, mode, cntl, len, msgbuff, 0);
  std::memset(cntl, 0, sizeof *cntl);
  int found = QZc_search_bind_table_for_handle(handle);
  if (found != 0) return QZcRcvCleanup(found, handle, mode, cntl, len, msgbuff, 0);
  if (mode != 0 && mode != 1) return QZcRcvCleanup(-25, handle, mode, cntl, len, msgbuff, 0);
  if (mode == 0 && len < 0) return QZcRcvCleanup(-24, handle, mode, cntl, len, msgbuff, 0);
  if (mode == 0 && len > 0 && !msgbuff) return QZcRcvCleanup(-33, handle, mode, cntl, len, msgbuff, 0);

  P_OP_RSP r{};
  int rc = p_receive(handle, &r, nullptr, msgbuff, len, mode);
  p_free();
  if (rc < 0) return QZc_translate_pserver_error(rc);

  auto& m = cntl->u.msg;
  auto fail = [&](int code) { return QZcRcvCleanup(code, handle, mode, cntl, len, msgbuff, 1); };
  cntl->incoming_connect_flag = 0;
  m.linked = r.linked;
  m.len_read = r.length;
  static const int fu_map[] = {0, 2, 4, 3, 5, 6, 1, 7, -1, 8};
  if (r.fu.op >= 0 && r.fu.op <= 9 && fu_map[r.fu.op] >= 0) {
    m.fu_type = fu_map[r.fu.op];
    if (r.fu.op == 9) m.reserved[0] = r.cancelGetId;
  } else {
    m.fu_type = r.fu.op;
    return fail(-112);
  }
  m.cnfmode = r.fu.cnfmode;
  if (r.fu.cnfmode != 0 && r.fu.cnfmode != 1) return fail(-111);
  if (r.fu.type == 1)
    m.primitive = QZC_PRIM_INDICATION;
  else if (r.fu.type == 3)
    m.primitive = QZC_PRIM_CONFIRMATION;
  else if (r.fu.type == 0 || r.fu.type == 2)
    return fail(-118);
  else
    return fail(-119);
  switch (r.stack) {
    case 1: m.stack = 4; break;
    case 0: m.stack = 2; break;
    case 2: m.stack = 1; break;
    default: m.stack = r.stack; return fail(-116);
  }
  m.log_instance = -1;
  if (r.error_supplied) {
    m.error = r.error.reason;
    if (r.error.source < 0 || r.error.source > 6) {
      m.subsysid = r.error.source;
      return fail(-117);
    }
    m.subsysid = r.error.source + 2;
    if (r.error.log_instance_supplied) m.log_instance = r.error.log_instance;
  }
  int a = QZc_cp2usr_destaddr(&r.source_address, &m.addr);
  if (a < 0) return fail(a);
  // Only a local source has a user here; pmd gives none with another.
  if (r.sender_uid_supplied && m.addr.t == QZC_ADDR_LOCAL) {
    m.reserved[1] = 1;
    m.reserved[2] = static_cast<int32_t>(r.sender_uid);
  }
  m.req_id = QZc_generate_reqid_from_handle(handle, r.transactid);
  if (m.req_id < 0) return fail(m.req_id);
  if (mode == 0 && len < m.len_read) {
    m.subsysid = 2;
    m.error = QZC_RCV_TOO_LONG;
    return 0;
  }
  return m.len_read;
}

bool QZcSenderUid(const QZcPDUCntl* cntl, uint32_t* uid) {
  if (!cntl || cntl->u.msg.reserved[1] != 1 || cntl->u.msg.addr.t != QZC_ADDR_LOCAL) return false;
  if (uid) *uid = static_cast<uint32_t>(cntl->u.msg.reserved[2]);
  return true;
}

char* i_find(char* cp, int el) {
  static int longest = -1;
  if (longest < 0) longest = static_cast<int>(MB_CUR_MAX);
  if (!cp) return nullptr;
  for (; *cp; cp++)
    if (static_cast<signed char>(*cp) == static_cast<signed char>(el)) return cp;
  return nullptr;
}

unsigned char* o_malloc(size_t size) {
  unsigned char* p = static_cast<unsigned char*>(std::malloc(size));
  if (!p) QZuLogS(kLogSubsystem, 4, "nocatfile", 1, 0, "Malloc failure.\n");
  return p;
}
