#include "oidfile_one.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzwoidfile.h"

namespace {

// Each named node is looked up by its path, and its name back to a path:
// the first node in identifier order with that name, which is a node of the
// tree with the same name.
void checkNames(OidNode tree, OidNode level, std::vector<Objid_t>& path) {
    for (OidNode n = level; n != nullptr; n = n->sib) {
        path.push_back(n->val);
        if (n->data != nullptr) {
            const char* name = static_cast<const char*>(n->data);
            if (TreeLookupOid(tree, path.data(), static_cast<int>(path.size())) != name) abort();
            char dotted[QZW_OID_MAX_COMPONENTS * 11 + 1];
            if (findOidInTree(tree, name, dotted, sizeof dotted) == 0) {
                Objid_t back[QZW_OID_MAX_COMPONENTS];
                int len = buildEntOid(dotted, back, QZW_OID_MAX_COMPONENTS);
                const char* again = len > 0 ? TreeLookupOid(tree, back, len) : nullptr;
                if (again == nullptr || strcmp(again, name) != 0) abort();
            }
        }
        checkNames(tree, n->child, path);
        path.pop_back();
    }
}

}  // namespace

int qzwOidFileOne(const uint8_t* data, size_t size) {
    int fd = memfd_create("oidfile", MFD_CLOEXEC);
    if (fd < 0) return 1;
    for (size_t done = 0; done < size;) {
        ssize_t w = write(fd, data + done, size - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    OidNode tree = nullptr;
    int rc = parseOidFile(path.c_str(), &tree);
    close(fd);
    if (rc != 0) return 1;
    std::vector<Objid_t> at;
    checkNames(tree, tree, at);
    static FILE* sink = fopen("/dev/null", "w");
    if (sink != nullptr) {
        dumpOidTree(tree, 0, sink);
        dumpLocalList(sink);
    }
    oidFreeTree(tree);
    if (oidTree != nullptr) abort();
    return 0;
}
