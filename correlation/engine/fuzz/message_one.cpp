#include "message_one.h"

#include <sys/socket.h>

#include <cstdlib>

#include "esemessage.h"
#include "eventpducodec.h"

namespace {

class RawMsg : public _Msg {
public:
    int sendRaw(_MsgChannel* ch, const uint8_t* body, size_t size) {
        type(0x47000);
        if (writeHeader(ch, 0, uint32_t(size)) < 0) return -1;
        if (size && ch->send(int(size), body) < 0) return -1;
        return ch->enddata();
    }
};

}  // namespace

int zrcorrMessageOne(const uint8_t* data, size_t size) {
    // Below what a socket pair holds, so one thread writes and then reads.
    if (size > 32768) return 0;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
    _MsgChannel out(new _phoneline(sv[0]));
    _MsgChannel in(new _phoneline(sv[1]));
    RawMsg raw;
    if (raw.sendRaw(&out, data, size) != 0) return 0;
    _ESEMsg m;
    if (m.receive(&in) != 0) return 0;
    // A get of another type still moves on: every entry is looked at.
    for (int i = 0; i < m.parameterCount(); ++i) {
        EseBlock b{0, nullptr};
        if (m.getNextBlockParameter(&b) != 0 || b.bytes == nullptr) continue;
        QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(std::calloc(1, sizeof(QZsnmpPdu)));
        decodeEventPdu(pdu, reinterpret_cast<const uint8_t*>(b.bytes), b.length);
        QZsnmpFreePdu(pdu);
    }
    return 0;
}
