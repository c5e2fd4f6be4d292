// Writes the seed corpus of the message readers: every request a client
// sends and the replies it reads, each behind its reader's selector byte.
//
// usage: topm_clnt_make_corpus DIR
#include "clnt_fixture.h"

#include <fstream>

using namespace clnttest;

namespace {

// Writes one seed file, the selector byte followed by the encoded message. A message that does not
// encode gets no file. Selector 0 keeps the type word, which the request reader needs; for the
// others the selector already fixes the reply class.
void put(const std::string& dir, const std::string& name, char selector, topmMessage& m) {
    TopmBufferOut out;
    if (m.encode(out) < 0) return;
    std::string b = out.bytes;
    // Replies are read after their type word.
    if (selector != 0) b.erase(0, 4);
    std::ofstream(dir + "/" + name, std::ios::binary) << selector << b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string dir = argv[1];
    Network net = makeNetwork(101, "net-a", "10.1.0.0", "255.255.0.0");
    // Without a handle the fixed numbers are stored as they stand, so neither a daemon nor an
    // object database is needed here.
    NodeInfo node = makeNode(301, "host-a", {{311, "10.1.0.5", 1, 101, 0}, {312, "10.1.0.6", 2, 101, 0}});
    node->node_obj.obj_mflags = 0x80000008u;
    const Octet lla[6] = {0, 1, 2, 3, 4, 5};

    openRequestMessage open("default");
    put(dir, "req-open", 0, open);
    nullMessage ping;
    put(dir, "req-null", 0, ping);
    closeMessage close;
    put(dir, "req-close", 0, close);
    getObjMessage get(nullptr, "host-a", 3);
    put(dir, "req-getobj", 0, get);
    listAllObjsMessage list(nullptr, 1);
    put(dir, "req-listall", 0, list);
    getNodeByLLAMessage byLla(nullptr, lla, 6);
    put(dir, "req-lla", 0, byLla);
    getNodeByIDMessage byId(nullptr, 301, 1);
    put(dir, "req-nodebyid", 0, byId);
    getNetMaskMessage mask(nullptr, 5, 6);
    put(dir, "req-netmask", 0, mask);
    listChangedObjsMessage changed(nullptr, 1, 2);
    put(dir, "req-changedobjs", 0, changed);
    updateObjMessage updNode(nullptr, reinterpret_cast<Obj>(node));
    put(dir, "req-update-node", 0, updNode);
    updateObjMessage updNet(nullptr, reinterpret_cast<Obj>(net));
    put(dir, "req-update-net", 0, updNet);

    objRespMessage objNode;
    objNode.setRecord(reinterpret_cast<Obj>(node));
    put(dir, "resp-obj-node", 1, objNode);
    // The list refers to the same net and node that the update requests used. wrapperListFree
    // leaves the records alone, which is why both are freed separately after it.
    Wrapper l = wrapperListNew();
    wrapperListAdd(l, net, nullptr);
    wrapperListAdd(l, node, nullptr);
    objListRespMessage objList;
    objList.setList(l);
    put(dir, "resp-list", 2, objList);
    openRespMessage openResp;
    openResp.setClientId(1, 2);
    openResp.setDbName("default");
    put(dir, "resp-open", 3, openResp);
    intRespMessage intResp;
    intResp.setValue(42);
    put(dir, "resp-int", 4, intResp);
    // A plain reply goes to the object reader under selector 1, so the corpus also holds a
    // refusal: status words with no record behind them.
    respMessage refused;
    refused.setErrStat(4, 0);
    put(dir, "resp-refused", 1, refused);
    wrapperListFree(l);
    freeNetwork(net);
    freeNode(node);
    return 0;
}
