// Small records the object-database tools keep: an owned text line, and the
// description of a field read for every object of a report.
#pragma once

#include <stddef.h>

#include "qzwtypes.h"

class TextLine {
public:
    TextLine() = default;
    ~TextLine();
    TextLine(const TextLine&) = delete;
    TextLine& operator=(const TextLine&) = delete;

    // Keeps a copy (null clears); false when the copy cannot be made.
    bool SetText(const char* text);
    const char* GetText() const { return text_; }
    // Length + 1; 0 without a text.
    size_t GetSize() const { return size_; }

private:
    char* text_ = nullptr;
    size_t size_ = 0;
};

class FieldSpec {
public:
    enum { kMaxText = 254 };

    void SetThroughFieldId(QZwFieldId id) { throughFieldId_ = id; }
    QZwFieldId GetThroughFieldId() const { return throughFieldId_; }
    void SetFieldId(QZwFieldId id) { fieldId_ = id; }
    QZwFieldId GetFieldId() const { return fieldId_; }
    void SetFieldType(int type) { fieldType_ = type; }
    int GetFieldType() const { return fieldType_; }
    // Longer texts are cut to kMaxText characters.
    void SetVariable(const char* text) { copy(variable_, text); }
    const char* GetVariable() const { return variable_; }
    void SetFieldName(const char* text) { copy(fieldName_, text); }
    const char* GetFieldName() const { return fieldName_; }

private:
    static void copy(char* to, const char* from);

    QZwFieldId throughFieldId_ = 0;
    QZwFieldId fieldId_ = 0;
    int fieldType_ = 0;
    char variable_[kMaxText + 1] = {};
    char fieldName_[kMaxText + 1] = {};
};
