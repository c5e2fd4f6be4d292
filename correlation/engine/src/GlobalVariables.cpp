// The pool of global variables.
#include "globalvars.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

// Keeps named global variables as text in a list that owns them. A pool announces itself through
// zrGV when constructed, and set either overwrites the variable found by name or inserts a new
// one, which keeps names unique among those added through it. Numbers are stored as decimal text
// and parsed again by intValue.
Variable::Variable() : value_(zrcString("")) {}

Variable::Variable(const Variable& other) : name_(other.name_), value_(other.value_) {}

Variable::Variable(const char* name, const char* value) : name_(name ? name : ""), value_(zrcString(value ? value : "")) {}

// Null is stored as empty text, yet the caller gets its own pointer back, null included.
const char* Variable::setValue(const char* text) {
    value_ = AttrValue(zrcString(text ? text : ""));
    return text;
}

int Variable::setValue(int number) {
    char b[24];
    std::snprintf(b, sizeof b, "%d", number);
    value_ = AttrValue(zrcString(b));
    return number;
}

// Base 0 lets the prefix choose the radix: "0x1F" gives 31, "010" gives 8, and text without a
// leading number gives 0.
long Variable::intValue() const {
    zrcString t = value_.asString();
    return std::strtol(t.text(), nullptr, 0);
}

std::ostream& operator<<(std::ostream& os, const Variable& v) {
    return os << "Variable(" << v.name() << "='" << v.attrValue() << "')";
}

VariablePool Global_Pool;
// Constant initialisation sets this null before the constructor of Global_Pool runs, so the
// pointer stored there is not overwritten.
VariablePool* zrGV = nullptr;

VariablePool::VariablePool() { zrGV = this; }

VariablePool::~VariablePool() {
    TListIter<Variable> it(*this);
    for (Variable* v = it(); v; ++it, v = it()) delete v;
    clear();
    if (zrGV == this) zrGV = nullptr;
}

// The pool keeps ownership of the result, which dangles once remove deletes that variable.
Variable* VariablePool::find(const char* name) {
    TListIter<Variable> it(*this);
    for (Variable* v = it(); v; ++it, v = it())
        if (v->nameIs(name)) return v;
    return nullptr;
}

bool VariablePool::set(const char* name, const char* value) {
    if (Variable* v = find(name)) {
        v->setValue(value);
        return true;
    }
    insert(new Variable(name, value));
    return true;
}

bool VariablePool::set(const char* name, int value) {
    if (Variable* v = find(name)) {
        v->setValue(value);
        return true;
    }
    auto* v = new Variable(name, nullptr);
    v->setValue(value);
    insert(v);
    return true;
}

bool VariablePool::remove(const char* name) {
    Variable* v = find(name);
    if (v == nullptr) return false;
    // Unlinked before the delete, so the list never holds a dead pointer.
    TList<Variable>::remove(v);
    delete v;
    return true;
}
