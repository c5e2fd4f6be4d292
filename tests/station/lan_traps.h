// The fault loop's LAN as its devices describe it: router1's root graph
// "lan1" (labelled "LAN 1"), each device's vertex with its membership, and
// a vertex's state, as topology traps sent with snmptrap from the device's
// own namespace; and the look of a symbol's colour on the operator's
// display. Shared by the end-to-end test and the benchmark.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

#include "station/operator_input.h"
#include "test_network.h"

namespace lantraps {

using qztest::TestNetwork;

// The agent model's topology traps: enterprise, and each table's columns
// below it.
inline const std::string kTopology = "1.3.6.1.4.1.2.5.3";
inline const std::string kLanProtocol = "1.3.6.1.4.1.99.13.2";  // "IP Network"
constexpr int kEthernet = 6;
enum : int { VERTEX_CREATE = 0x70000000, VERTEX_STATE = 0x70000002, GRAPH_CREATE = 0x70000015,
             MEMBER_CREATE = 0x7000001E };

inline std::string column(const std::string& table, int col) {
    return kTopology + "." + table + ".1." + std::to_string(col);
}

// The administrator names the devices whose topology traps dadi applies:
// each with the community its traps carry, in the root-owned agents file
// that dadi reads at its start.
inline void listAgents(const TestNetwork& net) {
    std::string lines = "# the network's routers and hosts, each with its traps' community\n";
    for (const std::vector<TestNetwork::Node>* devices : {&net.routers(), &net.hosts()})
        for (const TestNetwork::Node& d : *devices) lines += d.address + " " + d.community + "\n";
    qztest::writeFile("/usr/QZ/conf/dadi.agents", lines, 0644);
}

// The root graph "lan1", labelled "LAN 1" (or that graph with that
// label), laid out as a star.
inline qztest::RunResult sendLan(const TestNetwork& net, const TestNetwork::Node& from,
                                 const std::string& graph = "lan1", const std::string& label = "LAN 1") {
    return net.trap(from, kTopology, 6, GRAPH_CREATE,
                    {column("4.1", 2), "o", kLanProtocol, column("4.1", 3), "s", graph, column("4.1", 1), "i", "3",
                     column("4.1", 4), "i", "5", column("4.1", 11), "i", "1", column("4.1", 12), "s", label});
}

// The node's vertex, up, then its membership of the LAN (or of that
// graph), each from the node itself; whether snmptrap sent both. An icon,
// when given, is the device's system object id, which the map draws by its
// picture.
inline bool sendVertexAndMember(const TestNetwork& net, const TestNetwork::Node& node, int index,
                                const std::string& icon = "", const std::string& graph = "lan1") {
    std::vector<std::string> vertex = {column("1.1", 2), "i", std::to_string(kEthernet), column("1.1", 3), "s",
                                       node.name, column("1.1", 4), "s", node.name, column("1.1", 10), "i", "2",
                                       column("1.1", 11), "i", "2", column("1.1", 12), "i", "0", column("1.1", 13),
                                       "i", "0"};
    if (!icon.empty()) vertex.insert(vertex.end(), {column("1.1", 9), "o", icon});
    qztest::RunResult r = net.trap(node, kTopology, 6, VERTEX_CREATE, vertex);
    if (r.exitCode() != 0) return false;
    r = net.trap(node, kTopology, 6, MEMBER_CREATE,
                 {column("4.4", 2), "o", kLanProtocol, column("4.4", 3), "s", graph, column("4.4", 4), "i",
                  std::to_string(index), column("4.4", 6), "i", std::to_string(kEthernet), column("4.4", 7), "s",
                  node.name});
    return r.exitCode() == 0;
}

// The vertex's states: failed (disabled, availability failed) or up.
inline qztest::RunResult sendState(const TestNetwork& net, const TestNetwork::Node& node, bool up) {
    return net.trap(node, kTopology, 6, VERTEX_STATE,
                    {column("1.1", 2), "i", std::to_string(kEthernet), column("1.1", 3), "s", node.name,
                     column("1.1", 10), "i", up ? "2" : "1", column("1.1", 11), "i", "2", column("1.1", 12), "i",
                     up ? "0" : "2"});
}

// Whether every pixel of the square of side 2*half+1 round the point shows
// the colour.
inline bool squareOf(Display* dpy, qzwstation::Point at, int half, const std::string& colour) {
    XColor shown{}, exact{};
    if (XAllocNamedColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), colour.c_str(), &shown, &exact) == 0)
        return false;
    const unsigned side = static_cast<unsigned>(2 * half + 1);
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), at.x - half, at.y - half, side, side, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool all = true;
    for (int y = 0; y < int(side) && all; ++y)
        for (int x = 0; x < int(side) && all; ++x) all = XGetPixel(image, x, y) == shown.pixel;
    XDestroyImage(image);
    return all;
}

}  // namespace lantraps
