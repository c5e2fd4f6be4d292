// Menu paths between a connection's own separator and the registry's "->".
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "RegRequestSupport.h"
#include "registration/AppInfo.h"
#include "registration/MenuItem.h"

namespace regreq {

namespace {

// The connection's separator, none when it is unset, empty or "->" itself.
const char* ownSeparator(AppInfo* info) {
    if (info == nullptr || info->menuPathSeparator_ == nullptr || *info->menuPathSeparator_ == '\0' ||
        strcmp(info->menuPathSeparator_, MENU_PATH_SEPARATOR) == 0)
        return nullptr;
    return info->menuPathSeparator_;
}

}  // namespace

char* replaceSeparator(const char* path, const char* from, const char* to) {
    if (path == nullptr)
        return nullptr;
    size_t fromLength = from != nullptr ? strlen(from) : 0;
    if (fromLength == 0)
        return copyText(path);
    std::string out;
    size_t length = strlen(path);
    size_t at = 0;
    mbstate_t state{};
    while (at < length) {
        if (strncmp(path + at, from, fromLength) == 0) {
            out += to != nullptr ? to : "";
            at += fromLength;
            continue;
        }
        size_t step = mbrlen(path + at, length - at, &state);
        // A byte that starts no character of the locale is taken alone, so
        // the scan always moves on.
        if (step == 0 || step == static_cast<size_t>(-1) || step == static_cast<size_t>(-2)) {
            step = 1;
            state = mbstate_t{};
        }
        out.append(path + at, step);
        at += step;
    }
    return copyText(out.c_str());
}

char* pathFromConnection(AppInfo* info, const char* path) {
    return replaceSeparator(path, ownSeparator(info), MENU_PATH_SEPARATOR);
}

char* pathToConnection(AppInfo* info, const char* path) {
    const char* separator = ownSeparator(info);
    return replaceSeparator(path, separator != nullptr ? MENU_PATH_SEPARATOR : nullptr, separator);
}

}  // namespace regreq
