#include "filterfile_one.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "zrfilterapi.h"

namespace {

std::string scratchFile() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/filterfile-fuzz." + std::to_string(getpid());
}

void getRule(const char* name, const std::string& path) {
    FilterRule r{const_cast<char*>(name), nullptr};
    int size = 0;
    int st = zrFilterGetRule(&r, path.c_str(), nullptr, &size, 0);
    std::vector<char> buf;
    for (int tries = 0; st == ZRFILTER_SPACE && tries < 3; ++tries) {
        std::free(r.description);
        r.description = nullptr;
        buf.assign(static_cast<size_t>(size), '\0');
        st = zrFilterGetRule(&r, path.c_str(), buf.data(), &size, 0);
    }
    std::free(r.description);
}

}  // namespace

int filterFileOne(const uint8_t* data, size_t size) {
    static const std::string path = scratchFile();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (fd < 0) return 1;
    bool ok = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (!ok) return 1;
    FilterRuleNode* list = nullptr;
    int st = zrFilterListRules(path.c_str(), &list);
    for (FilterRuleNode* n = list; n; n = n->next) getRule(n->name, path);
    zrFilterFreeRuleList(list);
    getRule("", path);
    getRule("a", path);
    unlink(path.c_str());
    return st;
}
