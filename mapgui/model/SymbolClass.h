// The registered symbol classes: shape, variety, default capabilities and the
// types of each class, and the registry lookups over `symbolClasses`.
#pragma once

#include "model/Containers.h"

class FieldBindList;
struct QZwFieldBindList;
struct QzmapShapeDesc;

class SymbolClass {
public:
    SymbolClass();
    // The shape is registered with the map drawing widget at once; a null
    // description leaves the class without a shape.
    SymbolClass(const char* name, const QzmapShapeDesc* shape);
    // Deletes every type of the class.
    virtual ~SymbolClass();
    SymbolClass(const SymbolClass&) = delete;
    SymbolClass& operator=(const SymbolClass&) = delete;

    void setName(const char* name);
    // The first call stores the variety and creates the type "Generic";
    // later calls change nothing.
    void setVariety(int variety);
    // Appends unless the type is already in the class.
    void addType(SymbolType* type);
    // Merges a copy into the existing capabilities (the new values win and
    // end marked as changed), or makes a copy the class's capabilities; the
    // caller keeps the list.
    void addCapabilities(QZwFieldBindList* bindings);

    const char* name() const;
    int shape() const;
    int variety() const;
    SymbolList* typeList();
    FieldBindList* capabilities() const;

    char* name_ = nullptr;
    int shape_ = 0;  // 0: no shape (connection classes)
    int varietySet_ = 0;
    SymbolList typeList_;
    int variety_ = 0;                        // 1 connection, otherwise icon
    FieldBindList* capabilities_ = nullptr;  // owned
};

// The class named by a class name or by the class part of a full type name.
SymbolClass* findSymbolClass(const char* name);
// Appends unless the class is already in the list.
void addSymbolClass(SymbolClassList* list, SymbolClass* symbolClass);
