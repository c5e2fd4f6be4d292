// Registrations: the open exchange, the close request and the one control
// request the client builds.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "pm_internal.h"

using namespace qzc::pm;

namespace {

// Registers the program with the postmaster, ends a registration and sends the one control
// request. Every exchange follows the same path: prepare_request, a record chain built on the
// stack, encode_request, _send_p_req, and for open and control also _recv_p_rsp, decode_answer and
// p_free. All connections share the request and response buffers, so one exchange has to end
// before the next begins. A registration joins a socket to the application id pmd gave it; close
// and control find the socket again by that id.
bool registrar_ready = false;

// A text into a bounded record field, cut to its room.
template <int N>
void put_text(octstgN<N>& f, const char* s, int len = -1) {
  // A null s gives length 0, and a negative len means s is terminated text to be measured. No
  // terminator is stored, the length alone bounds the text: with N = 32, 40 characters become the
  // first 32.
  int n = s ? (len >= 0 ? len : static_cast<int>(std::strlen(s))) : 0;
  if (n > N) n = N;
  f.length = static_cast<int16_t>(n);
  if (n) std::memcpy(f.value, s, static_cast<size_t>(n));
}

// Decodes the answer in the response buffer; 0 or -107.
int decode_answer(int len, PSERVERMSG* msg) {
  // Success also promises a control header, so callers follow nmControlHeader without a check.
  // What msg points to lies in the decoder pool, and the caller has to run p_free after success
  // and failure alike.
  setp(rsp.p, len);
  int got = 0;
  int rc = aarecover([&] { got = aPSERVERMSG(msg); });
  return rc == 0 && got == 1 && msg->nmControlHeader ? 0 : PM_DECODERSP;
}

}  // namespace

int p_free() {
  // Pointers taken from a decoded answer dangle after this, so values still needed must be copied
  // out first.
  aafreeall(aagetlist());
  return 0;
}

int _p_open(int sock, const char* name, const char* passwd, const char* nmc, short* laddr, int version,
            PSERVERConnectionParms* connect_in, PSERVERConnectionParms** connect_out) {
  if (!registrar_ready) {
    registrar_ready = true;
    QZsInitRegistrar();
  }
  if (connect_out) *connect_out = nullptr;
  if (prepare_request() != 0) return PM_FAIL(PM_NOMEMORY, "malloc failed");

  PSERVERPsOpenReq open{};
  open.m = 0x8;
  put_text(open.nmUserName, name);
  put_text(open.nmCommChar, nmc);
  // ins_pw is told no size: it builds its text in 512 octets of its own and copies that, so this
  // array must not be smaller.
  char credential[512];
  short clen = ins_pw(credential, passwd);
  if (clen < 0) return PM_FAIL(PM_NOMEMORY, "malloc failed in ins_pw");
  put_text(open.passwd, credential, clen);
  open.pid = static_cast<int32_t>(getpid());
  if (connect_in) {
    // The bits of m tell which optional fields are present; bit and pointer have to be set
    // together.
    open.m |= 0x10;
    open.connectparms = connect_in;
  }
  PSERVERPsHeader h{};
  h.t = 0x4000;
  h.v.psreq.t = 0x4000;
  // The records are linked by address only, so open, h and msg must stay alive until
  // encode_request has returned.
  h.v.psreq.v.openReq = &open;
  PSERVERMSG msg{0, static_cast<int16_t>(version), &h, nullptr};
  int l = encode_request(&msg);
  // Tested ahead of the general case because the codec's own codes, -(2000 + c), are all folded
  // into PM_ENCODEREQ.
  if (l == PM_NOMEMORY) return PM_FAIL(PM_NOMEMORY, "malloc failed");
  if (l < 0) {
    p_free();
    return PM_FAIL(PM_ENCODEREQ, "psopen");
  }
  int sent = _send_p_req(sock, l);
  std::memset(credential, 0, sizeof credential);
  if (sent < 0) return PM_FAIL(PM_SENDFAILED, "formatted open req", -1, 0, nullptr);

  int n = _recv_p_rsp(sock);
  if (n == PM_DECODERSP) return PM_FAIL(PM_DECODERSP, "psrspmsg");
  if (n <= 0) return PM_FAIL(PM_NORESPONSE, nullptr);
  PSERVERMSG back{};
  if (decode_answer(n, &back) != 0) {
    p_free();
    return PM_FAIL(PM_DECODERSP, "psrspmsg");
  }
  // Two tags are checked before the union is read: 0x4001 marks an answer, and 0x4000 inside it
  // the answer to an open.
  if (back.nmControlHeader->t != 0x4001) {
    p_free();
    return PM_FAIL(PM_NOTRSP, "psheadrsp");
  }
  if (back.nmControlHeader->v.psrsp.t != 0x4000 || !back.nmControlHeader->v.psrsp.v.openRsp) {
    p_free();
    return PM_FAIL(PM_NOTOPENRSP, "psheadrsp");
  }
  const PSERVERPsOpenRsp& r = *back.nmControlHeader->v.psrsp.v.openRsp;
  *laddr = r.applicationId;
  // The id and the status are copied now because r points into the pool that p_free may release
  // below.
  int status = r.openStatus;
  if (connect_out && (r.m & 0x4)) *connect_out = r.connectparms;
  // The connection parameters handed out live in the decoder pool until the
  // caller's next p_free; without them the pool goes now.
  if (!(connect_out && *connect_out)) p_free();
  if (status != 0) PM_FAIL(status, "open status");
  return status;
}

int p_open(const char* /*mgmt_node*/, const char* psname, const char* app_name, const char* passwd,
           const char* nmcharname, int version, PSERVERConnectionParms* connect_in,
           PSERVERConnectionParms** connect_out) {
  ps_init();
  int slot = _find_appl();
  if (slot < 0) return PM_FAIL(PM_TABLEFULL, "appl sockets");
  int sock = _p_connect(nullptr, psname);
  if (sock < 0) return sock;
  short laddr = -1;
  int status = _p_open(sock, app_name ? app_name : "", passwd, nmcharname, &laddr, version, connect_in,
                       connect_out);
  // Only a negative status refuses the registration; a positive one has been traced by _p_open and
  // goes on to be saved. The caller gets one of two general codes, while the detailed one is found
  // in the error trace.
  if (status < 0) {
    close(sock);
    return app_name ? PM_FAIL(PM_OMREFUSED, "OM open failed,status") : PM_FAIL(PM_APPLREFUSED, "APPL open failed,status");
  }
  _save_applicationid(slot, sock, laddr);
  // The socket goes in the upper 16 bits and the application id in the lower: socket 5 with id 12
  // gives 5 * 65536 + 12 = 327692.
  return static_cast<int>((static_cast<uint32_t>(sock & 0xffff) << 16) | static_cast<uint32_t>(static_cast<int32_t>(laddr)));
}

int _p_close(int sock, short laddr, PSERVERConnectionParms* connect_info) {
  if (prepare_request() != 0) return PM_FAIL(PM_NOMEMORY, "malloc failed");
  PSERVERPsCloseReq c{};
  c.m = 0x1;
  c.applicationId = laddr;
  if (connect_info) {
    c.m |= 0x2;
    c.connectparms = connect_info;
  }
  PSERVERPsHeader h{};
  h.t = 0x4000;
  h.v.psreq.t = 0x4001;
  h.v.psreq.v.closeReq = &c;
  // Close, control and operation requests carry version 2; only the open sends the caller's
  // version.
  PSERVERMSG msg{0, 2, &h, nullptr};
  int l = encode_request(&msg);
  if (l < 0) {
    // Half a request is worse than none: pmd sees the connection end instead.
    PM_FAIL(PM_ENCODEREQ, "formatted close req");
    return 0;
  }
  return _send_p_req(sock, l) < 0 ? PM_SENDFAILED : 0;
}

int p_close(short laddr, PSERVERConnectionParms* connect_info) {
  int sock = _get_applsd(laddr);
  if (sock < 0) return PM_FAIL(PM_BADLADDR, "local address");
  // The socket had to be looked up before this, as the id no longer leads to it afterwards.
  // Removal does not wait for the send, so the registration is gone even when p_close returns
  // PM_CLOSESEND.
  _rm_applicationid(laddr);
  int rc = _p_close(sock, laddr, connect_info);
  // shutdown ends the connection even if a forked child still holds a copy of the socket; close
  // alone would release just this descriptor.
  shutdown(sock, SHUT_RDWR);
  close(sock);
  if (rc < 0) return PM_FAIL(PM_CLOSESEND, "local address");
  return 0;
}

int p_control(short laddr, int request, void* arg) {
  int sock = _get_applsd(laddr);
  if (sock < 0) return PM_FAIL(PM_BADLADDR, "local address");
  auto drop = [&](int code) {
    // A control exchange that went wrong leaves the connection in an unknown
    // state: the registration goes with it.
    close(sock);
    _rm_applicationid(laddr);
    return code;
  };
  // An unknown request or a null arg also costs the caller the registration, although nothing has
  // been sent yet.
  if (request != PSC_SPECIAL || !arg) return drop(PM_FAIL(PM_BADCONTROL, "control request"));
  psc_special* sp = static_cast<psc_special*>(arg);
  if (prepare_request() != 0) return drop(PM_FAIL(PM_NOMEMORY, "malloc failed"));
  PSERVERPsControlReq c{};
  c.m = 0;
  c.applicationId = laddr;
  c.choice.t = 0x4002;
  PSERVERPsControlReq_special& s = c.choice.v.special;
  put_text(s.password, sp->passwd);
  s.command = static_cast<int16_t>(sp->command);
  if (sp->otherinfo) {
    s.m = 0x4;
    // A negative otherlen becomes 0 because put_text would take it as a wish to measure the data
    // with strlen.
    put_text(s.otherinfo, reinterpret_cast<const char*>(sp->otherinfo), sp->otherlen < 0 ? 0 : sp->otherlen);
  }
  PSERVERPsHeader h{};
  h.t = 0x4000;
  h.v.psreq.t = 0x4002;
  h.v.psreq.v.controlReq = &c;
  PSERVERMSG msg{0, 2, &h, nullptr};
  int l = encode_request(&msg);
  if (l == PM_NOMEMORY) return drop(PM_FAIL(PM_NOMEMORY, "malloc failed"));
  if (l < 0) return drop(PM_FAIL(PM_ENCODEREQ, "formatted control req"));
  if (_send_p_req(sock, l) < 0) return drop(PM_FAIL(PM_SENDFAILED, "formatted control req"));

  // No answer, a negative status or another choice all leave the caller
  // without a reply value: -101 for each.
  int n = _recv_p_rsp(sock);
  if (n <= 0) return drop(PM_FAIL(PM_NORESPONSE, "no control response"));
  PSERVERMSG back{};
  int result = PM_NORESPONSE;
  if (decode_answer(n, &back) != 0) {
    PM_FAIL(PM_NORESPONSE, "psrspmsg");
  } else if (back.nmControlHeader->t != 0x4001) {
    PM_FAIL(PM_NORESPONSE, "bad response");
  } else if (back.nmControlHeader->v.psrsp.t != 0x4002 || !back.nmControlHeader->v.psrsp.v.controlRsp) {
    PM_FAIL(PM_NORESPONSE, "not a control response");
  } else {
    const PSERVERPsControlRsp& r = *back.nmControlHeader->v.psrsp.v.controlRsp;
    if (r.controlStatus >= 0 && r.choice.t == 0x4002) {
      // A negative value in the answer is stored in reply as well, but then counts as a failure
      // below and drops the registration.
      result = r.choice.v.special;
      sp->reply = result;
    } else {
      PM_FAIL(PM_NORESPONSE, "control status");
    }
  }
  p_free();
  if (result < 0) return drop(result);
  return result;
}
