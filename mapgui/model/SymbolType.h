// The registered symbol types ("class:type"): picture or line style, default
// status source and child-submap layout, capability values; lookups by name.
#pragma once

#include <X11/Xlib.h>

#include "model/Containers.h"

class SymbolClass;
struct QZwFieldBindList;
struct QzmapIconTypeDesc;

class SymbolType {
public:
    // The picture number given ("Generic" icon types get 0).
    SymbolType(const char* name, SymbolClass* symbolClass, int variety, int picture);
    // A connection type: registers a line style under the type name.
    SymbolType(const char* name, SymbolClass* symbolClass, int variety, int lineStyle, int lineWidth,
               int dashOffset, int dashCount, const char* dashList);
    // An icon type: registers its picture with the map drawing widget.
    SymbolType(const char* name, SymbolClass* symbolClass, int variety, Display* display,
               const QzmapIconTypeDesc* desc);
    SymbolType(const char* name, SymbolClass* symbolClass, int variety, Display* display, const char* fileBase,
               int numSizes, const unsigned char* sizes, int cursorSize);
    virtual ~SymbolType();
    SymbolType(const SymbolType&) = delete;
    SymbolType& operator=(const SymbolType&) = delete;

    // Copies the name and builds the full name.
    void setName(const char* name);
    // Takes the list over; when the type has one, the new values are merged
    // into it (they win) and the list given is freed.
    void addCapabilities(QZwFieldBindList* bindings);

    const char* name() const;
    const char* fullName() const;
    int picture() const;
    SymbolClass* symbolClass() const;
    QZwFieldBindList* capabilities() const;
    int variety() const;
    int defaultStatusSource() const;
    void setDefaultStatusSource(int source);
    int defaultLayout() const;
    void setDefaultLayout(int layout);

    // What every constructor does before it sets the picture.
    void init(const char* name, SymbolClass* symbolClass, int variety);

    char* name_ = nullptr;
    char* fullName_ = nullptr;  // "class:type"; ":" + type without a class
    int picture_ = 0;           // 1 + registered index; 0 when registration failed
    SymbolClass* symbolClass_ = nullptr;
    int defaultStatusSource_ = 1;
    int defaultLayout_ = 2;
    int variety_ = 0;  // 1 connection, 0 icon
    QZwFieldBindList* capabilities_ = nullptr;  // owned
};

// The type of a full name "class:type"; null without a colon or when unknown.
SymbolType* findSymbolType(const char* fullName);
// Like findSymbolType, but null while there is no application manager.
SymbolType* symbolTypeByName(const char* fullName);
// An icon type in the class named by `className`; takes over `desc` (made
// with new, its file base and sizes with new[]), also when the class is not
// registered, which gives null.
SymbolType* createSymbolType(const char* className, const char* typeName, QzmapIconTypeDesc* desc);
// The first type of the first connection class, or null.
SymbolType* defaultConnSymbolType();
// Appends unless the type is already in the list.
void addSymbolType(SymbolList* list, SymbolType* type);
