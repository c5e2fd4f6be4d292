/*
 * Finds the next matching line by a circular scan and formats lines into columns; no state is kept
 * here, so callers hold the last found position.
 */
#include "ListSearch.h"

int nextMatch(const std::vector<std::string>& items, int selected, int lastFound, const std::string& text) {
    int count = static_cast<int>(items.size());
    if (count == 0) return -1;
    int start = 0;
    if (selected > 0) {
        // With selected 3 and lastFound 2 the scan starts at index 3, or at 0 in a list of three.
        if (selected - 1 == lastFound)
            start = selected >= count ? 0 : selected;
        else
            start = selected - 1;
    }
    for (int k = 0; k < count; ++k) {
        int at = (start + k) % count;
        if (items[at].find(text) != std::string::npos) return at;
    }
    return -1;
}

std::string collectionLine(const char* name, const char* desc, size_t longestName) {
    std::string n = name ? name : "";
    if (n.size() < longestName) n.append(longestName - n.size(), ' ');
    return n + "     " + (desc ? desc : "") + "     ";
}
