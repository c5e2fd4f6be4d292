/*
 * Runs arbitrary bytes through one of two readers, picked by the lowest bit of the first byte, and
 * aborts when a result breaks a rule, so that a fuzzer or replay sees a crash. The default-map
 * path decodes a record, encodes what it read and decodes that again; name and uid must survive
 * the trip. The registry path turns the texts into a list value, checks the words read from it,
 * and then runs the edits on that same value, so the reads have to come before the edits.
 */
#include "registry_one.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/DefaultMap.h"
#include "model/MapRegistry.h"
#include "qzwdb.h"

namespace {

int defaultMapRecord(const uint8_t* data, size_t size) {
    std::vector<char> bytes(data, data + size);
    auto* record = static_cast<dbmap*>(decodeMapName(bytes.data(), static_cast<int>(size)));
    if (record == nullptr) return 1;
    std::string name = record->mapName ? record->mapName : "";
    // An empty name and no name both leave name empty, so this flag keeps them apart for the
    // comparison.
    bool hadName = record->mapName != nullptr;
    long uid = record->uid;
    if (name.size() > 256) abort();
    // From here on the decoded name is gone; name, hadName and uid hold what the second decoding
    // is compared with.
    free(record->mapName);
    record->mapName = nullptr;
    // What was read is stored back the same.
    dbmap copy;
    copy.mapName = hadName ? const_cast<char*>(name.c_str()) : nullptr;
    copy.uid = uid;
    char* out = nullptr;
    int length = 0;
    if (!encodeMapName(&copy, &out, &length)) abort();
    auto* again = static_cast<dbmap*>(decodeMapName(out, length));
    if (again == nullptr || again->uid != uid || (again->mapName != nullptr) != hadName ||
        (hadName && name != again->mapName))
        abort();
    free(again->mapName);
    again->mapName = nullptr;
    free(out);
    return 0;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A word of an entry, as the registry splits it: no blank inside, not empty,
// at most 255 characters.
void checkWord(const char* word) {
    if (word == nullptr) return;
    size_t n = strlen(word);
    if (n == 0 || n > 255) abort();
    for (size_t i = 0; i < n; ++i)
        if (isSpace(word[i])) abort();
}

int registryEntries(const uint8_t* data, size_t size) {
    // Starts with one empty text, so texts[0] exists even without input. The bytes "a", NUL, "b
    // c", NUL give three texts: "a", "b c" and an empty one, which makes two entries.
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            texts.emplace_back();
        else
            texts.back() += static_cast<char>(data[i]);
    }
    const std::string mapName = texts[0];
    std::vector<QZwListFieldEntry> entries(texts.size() - 1);
    // The entries borrow their characters from texts, which must not change from here on. The
    // edits work on the copy made below, which is freed separately.
    for (size_t i = 1; i < texts.size(); ++i) entries[i - 1].un.string_val = const_cast<char*>(texts[i].c_str());
    QZwListFieldValue items = {static_cast<int>(entries.size()), entries.empty() ? nullptr : entries.data()};
    QZwFieldValue list = {};
    list.is_list = 1;
    list.field_type = qzwStringField;
    list.un.list_val = &items;
    QZwFieldValue* value = _QZwDbCopyFieldValue(&list);
    if (value == nullptr) return 1;

    int read = 0;
    for (const QZwListFieldEntry& e : entries) {
        char* map = mapdbEntryMapName(e.un.string_val);
        char* host = mapdbEntryHost(e.un.string_val);
        // An entry splits into both words or into neither.
        if ((map == nullptr) != (host == nullptr)) abort();
        checkWord(map);
        checkWord(host);
        read += map != nullptr;
        free(map);
        free(host);
    }
    char* host = mapdbFindHost(mapName.c_str(), value);
    checkWord(host);
    free(host);
    mapdbIsRegisteredHere(mapName.c_str(), value);
    mapdbCheckHost(mapName.c_str(), value, 0, 0);
    // The edits end in a write that finds no database; the list is changed
    // in place before that.
    mapdbRemoveMap(mapName.c_str(), value, 0, 0, 1);
    mapdbSetHost("elsewhere", mapName.c_str(), value, 0, 0);
    mapdbSetHost("everywhere", nullptr, value, 0, 0);
    mapdbAddMap(mapName.c_str(), value, 0, 0);
    // What the edits put in place of the block's own parts is freed with it.
    QZwDbFreeFieldValue(value);
    return read ? 0 : 1;
}

}  // namespace

int atlasRegistryOne(const uint8_t* data, size_t size) {
    // Without a first byte there is nothing to choose by, and size - 1 below would wrap round to a
    // huge length.
    if (size == 0) return 1;
    return (data[0] & 1) ? registryEntries(data + 1, size - 1) : defaultMapRecord(data + 1, size - 1);
}
