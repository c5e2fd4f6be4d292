// Writes the seed corpus of the record decoders: each codec's newest form of
// small and full records, and hand-made older versions.
//
// usage: topm_make_corpus CORPUS_DIR
#include "../store_fixture.h"

#include <cstdio>

using namespace topmtest;

namespace {

// Puts the codec number in front of the record, as decodeOneRecord expects; it must be the codec's
// position in kCodecs. The directory has to exist, since a file that can't be opened is skipped
// without a message. Empty bytes from a failed encoding leave a file with just the codec byte.
void write(const std::string& dir, const std::string& name, uint8_t codec, const Bytes& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fputc(codec, f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string dir = argv[1];
    TopoInfo ti = newTopoInfo();
    ti->topo_netcnt = 3;
    write(dir, "topoinfo-v3", 0, encodeWith(encodeTopoInfo, ti));
    Network net = makeNetwork(11, "net");
    setString(&net->net_obj.obj_label, "label");
    write(dir, "network-v3", 1, encodeWith(encodeNetwork, net));
    // The segment refers to network 11, the id given to net above.
    Segment seg = makeSegment(12, "net.Segment1", 11);
    write(dir, "segment-v3", 2, encodeWith(encodeSegment, seg));
    // The interfaces give the node a chain, whose first member is then written on its own as the
    // interface samples.
    NodeInfo node = makeNode(7, "host", {70, 71, 72});
    setString(&node->node_sysdescr, "descr");
    node->node_sysobjid_len = 7;
    write(dir, "node-v7", 3, encodeWith(encodeNodeInfo, node));
    write(dir, "interface-v6", 4, encodeWith(encodeIfInfo, node->node_ifs));
    write(dir, "node1-v5", 5, encodeWith(encodeNodeInfo1, node));
    write(dir, "interface1-v5", 6, encodeWith(encodeIfInfo1, node->node_ifs));
    // Codec 7 takes any kind of record, so the same node and network serve again behind a
    // different first byte.
    write(dir, "object-node", 7, encodeWith(encodeObject, node));
    write(dir, "object-network", 7, encodeWith(encodeObject, net));

    Xdr t2;
    // The first word is the record's version. The rest must follow that version's field order
    // exactly, since nothing in the bytes names a field; words({5, 6}) writes the count 2 before
    // its values.
    t2.u(2).u(9).i(10).i(20).u(0x12345).u(1).u(2).u(3).u(4).words({5, 6});
    write(dir, "topoinfo-v2", 0, t2.bytes());
    Xdr n2;
    n2.u(2).u(11).str("net").i(1).i(2).i(3).u(2).u(0x40).u(0x0A000000).u(0xFF000000).u(4).u(5).u(6).u(7).u(8)
        .words({9, 10});
    write(dir, "network-v2", 1, n2.bytes());
    Xdr s2;
    s2.u(2).u(12).str("seg").i(1).i(2).i(3).u(4).u(0x30).u(11).u(3).u(9).u(70).words({1, 2});
    write(dir, "segment-v2", 2, s2.bytes());
    Xdr i3;
    i3.u(3).str("eth3").u(70).i(1).i(2).i(3).u(2).u(0x2100).u(0x0A000001);
    // The six address bytes take 12 in the file: a length word, the bytes and two bytes of
    // padding.
    i3.u(0xFFFFFF00).u(3).u(6).opaque({1, 2, 3, 4, 5, 6}).u(40).u(50).u(7).u(1).u(60).u(61).u(5).i(30).i(400)
        .i(500).words({1, 2, 3, 4, 5}).u(2).u(3).u(4).u(5).words({100, 0}).u(0);
    write(dir, "interface-v3", 4, i3.bytes());
    Xdr n4;
    // Each none() is a single zero word for an absent string, so the fields after it still line
    // up.
    n4.u(4).u(2).u(7).str("host").i(1).i(2).i(3).u(0).u(2).u(0).u(0).words({0, 0}).none().none().i(0).i(0);
    n4.str("descr").none().none().words({1, 3, 6}).u(1).u(2).u(3).i(4).i(5).i(6).i(7).i(8).i(9).u(10)
        .words({1, 2, 3, 4, 5});
    n4.u(0).u(0).str("Zentra").str("Vorlex Agent");
    write(dir, "node-v4", 3, n4.bytes());
    freeTopoInfo(ti);
    freeNetwork(net);
    freeSegment(seg);
    freeNode(node);
    return 0;
}
