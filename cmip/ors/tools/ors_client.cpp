#include "ors_client.h"

#include <unistd.h>

#include <vector>

#include "ors_request.h"
#include "qzshost.h"

namespace {

bool gDead = false;
bool gOpen = false;
std::string gId;

}  // namespace

const std::string& ORSClientId() { return gId; }

int ORSInit(const std::string& clientName) {
    if (clientName.size() > 20) return -1;
    gId = clientName;
    char host[257] = {0};
    char network[10] = {0};
    if (QZs_GetHostname(host, 256, host, network) == 0) {
        struct hostent* h = QZs_GetHostByName(host, host, network, nullptr);
        gId += h ? h->h_name : host;
    }
    if (ORSBind(clientName.c_str(), nullptr) != 0) {
        gDead = true;
        return -3;
    }
    gOpen = true;
    return 0;
}

int ORSMgrDelete(const std::string& agent, const std::string& host) {
    if (gDead || !gOpen) return -3;
    std::vector<unsigned char> info;
    if (!ORSEncodeTexts({agent, host}, true, &info)) return -7;
    OrsResult r = ORSRequest(3, false, "QZORS_M", &info, gId);
    if (r.stage == kOrsUndecodable) return -8;
    if (r.stage != kOrsConfirmed) return -3;
    if (r.error == -1) return 0;
    return r.error == 2 ? -6 : -9;
}

int ORSAdd(const QZsOrsEntry& e) {
    if (gDead || !gOpen) return -3;
    std::vector<unsigned char> info;
    if (!ORSEncodeTexts({e.objectClass, e.objectInstance, e.operations, e.stack, e.qos, e.agent, e.password,
                         e.targetHost, e.hostName},
                        true, &info))
        return -7;
    OrsResult r = ORSRequest(10, false, "QZORS_M", &info, gId);
    if (r.stage == kOrsNoBind || r.stage == kOrsSendFailed) return -3;
    if (r.stage == kOrsUndecodable) return -8;
    if (r.stage != kOrsConfirmed) return -9;
    if (r.error == -1) return 0;
    if (r.error == 2) return -6;
    if (r.error == 15) return r.withInfo ? -5 : -1;
    return -9;
}
