// Output elements: what one parsed outstring is made of. Printing an
// outstring for an object asks each element, in order, to print itself for
// that object; field elements fetch their values once for all objects first.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "outputlist.h"
#include "qzwtypes.h"

// Set by every element whenever it prints anything, so that the caller knows
// whether an object's line needs its newline.
extern int Printed;

// The field id of "Selection Name", looked up once at start.
extern QZwFieldId selFid;

// Escaping modes of string values and literal text.
enum { kEscapeNone = 0, kEscapeHtml = 1, kEscapeQuoted = 2 };

// The text escaped for the mode. Mode 0 gives the text itself; the others a
// buffer that the next call reuses. A null text gives "".
const char* escapeText(const char* text, int mode);

class VOutput {
public:
    static const char* const kObjectIDFieldName;   // "OBJECT ID"
    enum { kText = 0, kField = 2, kComposite = 4 };

    virtual void Print(QZwObjectId objectId, int mode) = 0;
    virtual void GetValues(const QZwObjectIdList* objects) = 0;
    virtual const char* GetFieldName() { return nullptr; }
    virtual void Finalize() {}
    virtual int GetKind() = 0;
    virtual ~VOutput() {}
    virtual VOutput* GetOutput() { return this; }

protected:
    VOutput() {}

private:
    VOutput(const VOutput&);
    VOutput& operator=(const VOutput&);
};

class TStringOutput : public VOutput {
public:
    explicit TStringOutput(const char* text);
    ~TStringOutput() override;
    void Print(QZwObjectId objectId, int mode) override;
    void GetValues(const QZwObjectIdList*) override {}
    int GetKind() override { return kText; }

private:
    char* ivText;
};

class TFieldOutput : public VOutput {
public:
    // Takes over the definition (released with QZwDbFreeFieldInfo).
    explicit TFieldOutput(QZwFieldInfo* fieldInfo);
    ~TFieldOutput() override;
    void Print(QZwObjectId objectId, int mode) override;
    void GetValues(const QZwObjectIdList* objects) override;
    const char* GetFieldName() override;
    int GetKind() override { return kField; }

    virtual void PrintValue(const QZwFieldValue* value, int mode, const char* elementBegin, const char* elementEnd);
    virtual void PrintElement(int fieldType, const QZwListFieldEntry* entry, int mode);
    virtual const char* GetEnumName(int index);

private:
    void ReleaseValues();

    QZwFieldInfo* ivInfo;
    QZwEnumConstants* ivEnums;
    QZwObjectFieldList* ivValues;
    // The first pair of each object in ivValues, by object id.
    std::unordered_map<QZwObjectId, int> ivIndex;
    char ivEnumBuf[16];
};

class TOIDField : public VOutput {
public:
    void Print(QZwObjectId objectId, int mode) override;
    void GetValues(const QZwObjectIdList*) override {}
    const char* GetFieldName() override { return kObjectIDFieldName; }
    int GetKind() override { return kField; }
};

// A reference that names nothing known: prints its bare name.
class TFakeField : public VOutput {
public:
    TFakeField(const char* fieldName, const char* text);
    ~TFakeField() override;
    void Print(QZwObjectId objectId, int mode) override;
    void GetValues(const QZwObjectIdList*) override {}
    const char* GetFieldName() override { return ivFieldName; }
    int GetKind() override { return kField; }

private:
    char* ivFieldName;
    char* ivText;
};

// A further reference to a field element of the same composite, which owns
// and fetches for it.
class TFieldShadow : public VOutput {
public:
    explicit TFieldShadow(VOutput* target) : ivTarget(target) {}
    void Print(QZwObjectId objectId, int mode) override { ivTarget->Print(objectId, mode); }
    void GetValues(const QZwObjectIdList*) override {}
    const char* GetFieldName() override { return ivTarget->GetFieldName(); }
    int GetKind() override { return kField; }

private:
    VOutput* ivTarget;
};

// One parsed outstring. Owns its elements and both value arrays.
class TCompositeOutput : public VOutput {
public:
    enum { kTextKind = 0, kArgumentKind = 1, kFieldKind = 2, kFakeFieldKind = 3 };

    TCompositeOutput();
    ~TCompositeOutput() override;

    void Print(QZwObjectId objectId, int mode) override;
    void GetValues(const QZwObjectIdList* objects) override;
    void Finalize() override;
    int GetKind() override { return kComposite; }

    // Building, as the outstring parser meets its tokens.
    void AddText(const char* text);
    void FlushText();
    void AddField(const char* token);
    void AddArgument(const char* token);
    VOutput* CreateOutput(const char* text, int kind);

    // Takes over the arrays and their texts (each text may be null).
    void SetDefaults(char** values, int count);
    void SetValues(char** values, int count);

    BB_ULONG NumberOfElements() const { return ivList.NumberOfElements(); }

private:
    void Append(VOutput* element);
    static void FreeValues(char** values, int count);

    int ivPieces;
    // Literal text collected since the last element; it has no length limit.
    std::string ivPending;
    VOutputList ivList;
    int ivFakeCount;
    char** ivDefaults;
    int ivDefaultCount;
    char** ivValues;
    int ivValueCount;
};

// The four walks over an element list.
class TOutputListPrinter : public VOutputListIterator {
public:
    TOutputListPrinter(QZwObjectId objectId, int mode) : ivObjectId(objectId), ivMode(mode) {}
    bool Visit(VOutput* element) override;

private:
    QZwObjectId ivObjectId;
    int ivMode;
};

class TOutputListGetValueIterator : public VOutputListIterator {
public:
    explicit TOutputListGetValueIterator(const QZwObjectIdList* objects) : ivObjects(objects) {}
    bool Visit(VOutput* element) override;

private:
    const QZwObjectIdList* ivObjects;
};

class TOutputListFinalizer : public VOutputListIterator {
public:
    bool Visit(VOutput* element) override;
};

class TOutputListFindFieldIterator : public VOutputListIterator {
public:
    explicit TOutputListFindFieldIterator(const char* name) : ivName(name), ivResult(nullptr) {}
    bool Visit(VOutput* element) override;
    VOutput* Result() const { return ivResult; }

private:
    const char* ivName;
    VOutput* ivResult;
};
