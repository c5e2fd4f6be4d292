// Global variables: named text values that rules keep across events. The
// process has one pool, Global_Pool, reached through zrGV; every rule set
// of the process shares it, and nothing of it is written anywhere.
#pragma once

#include <iosfwd>

#include "attrlistelem.h"
#include "attrvalue.h"
#include "zrstring.h"

class Variable {
public:
    Variable();
    Variable(const Variable& other);
    // Null name or value: the empty text.
    Variable(const char* name, const char* value);

    const char* setValue(const char* text);
    int setValue(int number);
    zrcString value() const { return value_.asString(); }
    // strtol of the text in base 0; 0 without a number.
    long intValue() const;
    bool valueEquals(const char* text) const { return value_ == text; }
    bool nameIs(const char* text) const { return name_ == zrString(text ? text : ""); }
    void setName(const char* text) { name_ = text ? text : ""; }
    const zrcString& name() const { return name_; }
    const AttrValue& attrValue() const { return value_; }

private:
    zrcString name_;
    AttrValue value_;
};

// Variable(<name>='<value as an attribute value prints>')
std::ostream& operator<<(std::ostream& os, const Variable& v);

class VariablePool : public TList<Variable> {
public:
    VariablePool();
    ~VariablePool() override;

    Variable* find(const char* name);
    bool set(const char* name, const char* value);
    bool set(const char* name, int value);
    // Takes the first variable of that name out and frees it.
    bool remove(const char* name);
};

extern VariablePool Global_Pool;
extern VariablePool* zrGV;
