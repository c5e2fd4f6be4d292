// The binary tree of networks keyed by the bits of their address under their
// mask. Addresses are walked in host byte order, most significant bit first.
#include "lists_internal.h"
#include "topo_format.h"
#include "topo_log.h"

#include <arpa/inet.h>
#include <cstdlib>

namespace {

const uint32_t kTopBit = 0x80000000u;

// Depth of the node removeNetFromTree is working on; the root is depth 0.
int removeDepth = 0;

}  // namespace

NetTree newNetTreeNode(TopoHandle th) {
    NetTree n = static_cast<NetTree>(calloc(1, sizeof(netTree_struct)));
    if (n == nullptr)
        topmOutOfMemory(th);
    return n;
}

NetTree newNetTree(TopoHandle th) { return newNetTreeNode(th); }

void freeNetTreeNode(NetTree node) { free(node); }

void freeNetTree(NetTree node) {
    if (node == nullptr)
        return;
    NetTree left = node->left, right = node->right;
    freeNetTree(left);
    if (right != left)
        freeNetTree(right);
    freeNetTreeNode(node);
}

int addNetToTree(TopoHandle th, NetTree root, Network net) {
    if (root == nullptr || net == nullptr) {
        topoListError(th, 20);
        return -1;
    }
    uint32_t addr = ntohl(net->net_obj.obj_addr);
    uint32_t mask = ntohl(net->net_mask);
    if (mask == 0) {
        dblogPrint(nullptr, DBLOG_DEBUG, "addNetToTree(%s) failed: a zero net mask.\n",
                   formatIpAddress(net->net_obj.obj_addr));
        return -1;
    }
    NetTree node = root;
    while (mask != 0) {
        // A network already held above, whose address has no bits beyond
        // this depth, would hide this one.
        if (node->net != nullptr && addr == 0) {
            topoListError(th, 13);
            return -1;
        }
        NetTree* child = (addr & kTopBit) ? &node->right : &node->left;
        if (*child == nullptr)
            *child = newNetTreeNode(th);
        node = *child;
        addr <<= 1;
        mask <<= 1;
    }
    if (node->left != nullptr || node->right != nullptr) {
        bool branches = false;
        for (NetTree n = node; n != nullptr; n = n->left)
            if (n->right != nullptr) {
                branches = true;
                break;
            }
        if (!branches) {
            topoListError(th, 13);
            return -1;
        }
    }
    if (node->net != nullptr && node->net != net) {
        topoListError(th, 13);
        return -1;
    }
    node->net = net;
    return 0;
}

int removeNetFromTree(TopoHandle th, NetTree node, Network net) {
    if (node == nullptr || net == nullptr) {
        topoListError(th, 20);
        return -1;
    }
    if (node->net == net) {
        node->net = nullptr;
        if (node->left != nullptr || node->right != nullptr)
            return 0;
        if (removeDepth == 0)
            return 0;  // the root stays
        freeNetTreeNode(node);
        return 1;
    }
    uint32_t addr = ntohl(net->net_obj.obj_addr);
    NetTree* child = nullptr;
    if (removeDepth < 32)
        child = ((addr << removeDepth) & kTopBit) ? &node->right : &node->left;
    if (child == nullptr || *child == nullptr) {
        topoListError(th, 4);
        dblogPrint(th, DBLOG_DEBUG, "removeNetFromTree(%s): failed.\n", formatIpAddress(net->net_obj.obj_addr));
        return -1;
    }
    removeDepth++;
    int r = removeNetFromTree(th, *child, net);
    removeDepth--;
    if (r <= 0)
        return r;
    if (node->left == node->right) {
        node->left = nullptr;
        node->right = nullptr;
    } else {
        *child = nullptr;
    }
    if (removeDepth != 0 && node->net == nullptr && node->left == nullptr && node->right == nullptr) {
        freeNetTreeNode(node);
        return 1;
    }
    return 0;
}

Network findNetInTree(TopoHandle th, NetTree root, ipAddr_t address) {
    if (root == nullptr) {
        topoListError(th, 20);
        return nullptr;
    }
    uint32_t addr = ntohl(address);
    NetTree node = root;
    Network last = nullptr;
    while (addr != 0) {
        if (node->net != nullptr)
            last = node->net;
        NetTree next = (addr & kTopBit) ? node->right : node->left;
        if (next == nullptr) {
            // Host bits still to go and no deeper node: the longest match.
            if (last != nullptr)
                return last;
            topoListError(th, 4);
            return nullptr;
        }
        node = next;
        addr <<= 1;
        if (addr == 0 && node->net != nullptr)
            return node->net;  // the network just below the address's last 1 bit
    }
    // The address bits are used up: follow the zero bits to the chain's end.
    while (node->left != nullptr)
        node = node->left;
    if (node->net != nullptr)
        return node->net;
    topoListError(th, 4);
    return nullptr;
}
