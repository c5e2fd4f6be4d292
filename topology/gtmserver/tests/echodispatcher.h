// A dispatcher for the session tests: updates come back as notifications
// to whoever subscribed; a query is answered with the asker's id as the
// vertex name, with nothing for the name "none" and with three rows for
// the name "three".
#pragma once

#include <memory>
#include <string>

#include "gtmdispatcher.h"

namespace gtmtest {

class EchoDispatcher : public TMSDispatcherFather {
public:
    int handlerRecvNotif(Entry* e, TopoMgrSessionGtm* s) override {
        std::unique_ptr<Entry> own(e);
        if (e->getNotifId() == gtmSet && e->getTableId() == trapGenerationId) return s->setTrapVar(*e);
        sendAllAppl(*e);
        return 0;
    }
    int handlerRecvGet(Entry* e, TopoMgrSessionGtm* s) override {
        std::string asked = name(*e);
        if (asked == "none") return s->sendRespError(gtmCode(GTM_EMPTY_ENTRY));
        int n = asked == "three" ? 3 : 1;
        for (int i = 0; i < n; i++) {
            Entry r(*e);
            r.freeRow();
            r.setValidAttributes(0x3);
            std::string v = "appl " + std::to_string(s->applId()) + (n > 1 ? " " + std::to_string(i) : "");
            r.getRow().vertexEntry.vertexName = new OctetString(v.data(), static_cast<unsigned int>(v.size()));
            s->sendGetResp(r, i + 1 < n ? 1 : 0);
        }
        return 0;
    }
    static std::string name(Entry& e) {
        OctetString* v = e.getRow().vertexEntry.vertexName;
        return (e.getValidAttributes() & 0x2) && v != nullptr ? std::string(v->getStrPtr(), v->getLen()) : "";
    }
};

}  // namespace gtmtest
