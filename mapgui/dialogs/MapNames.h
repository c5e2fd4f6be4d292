// Checking a name the operator proposes for a map or a snapshot before a
// dialog acts on it: the checks accept the name (trailing blanks cut) or
// answer the error text the dialog shows.
#pragma once

#include <stddef.h>

class ActiveMap;

class MapName {
public:
    // Keeps an exact-size copy of the text (null stays null).
    explicit MapName(const char* text);
    virtual ~MapName();
    MapName(const MapName&) = delete;
    MapName& operator=(const MapName&) = delete;

    // The name, trimmed once a check has trimmed it; owned by this object.
    const char* name() const { return name_; }

    // Null when a new map may take the name, else the error text.
    const char* checkNew();
    // Null when the map named currentName may take the name, else the error
    // text; the current name itself is accepted without asking the database.
    const char* checkRename(const char* currentName);
    // Byte for byte.
    bool isSame(const char* other) const;
    bool differs(const char* other) const;

    // Null or "".
    bool isEmpty() const;
    // "." and "..", a "/", or a character other than letters, digits, "." and
    // "_" (blanks only as a run at the end, which is cut off) make a name
    // invalid; so does a name that is empty once cut.
    bool isInvalid();
    // False also when the map database cannot be read.
    bool mapExists() const;
    // Replaces the storage by an exact-size copy of its first length bytes.
    void reallocate(size_t length);

    // The error texts, formatted into nameErrorMsg.
    const char* emptyText();
    const char* invalidText();
    const char* existsText();

    // ASCII letters and digits.
    static bool isNameChar(int c);

    // Every check's error text, valid until the next check; a text never runs
    // past the buffer, whatever the length of the name.
    static char nameErrorMsg[8192];

    char* name_ = nullptr;  // owned
};

class SnapName : public MapName {
public:
    explicit SnapName(const char* text);
    ~SnapName() override;

    // Null when a new snapshot of the map may take the name, else the error
    // text.
    const char* check(ActiveMap* map);
    // The map has a snapshot of the (trimmed) name.
    bool snapshotExists(ActiveMap* map) const;
    const char* existsText();
    const char* emptyText();
};
