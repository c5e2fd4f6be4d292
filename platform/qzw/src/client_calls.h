// The shapes of the client's calls: a request of parameters, answered by an
// int, a record, a text or an id after the error code, or not answered.
#pragma once

#include "client_internal.h"

namespace qzwclient {

template <class... A>
bool build(_APiMsg& m, A... args) {
    if (add(m, args...)) return true;
    _QZwError = QZW_ERR_BAD_ARGUMENT;  // a record that does not encode
    return false;
}

template <class... A>
int intCall(int type, A... args) {
    _APiMsg m(type);
    if (!build(m, args...)) return -1;
    std::unique_ptr<_APiMsg> a = transact(m);
    int result = -1;
    if (!a || !next(*a, result)) return -1;
    return result;
}

template <class R, class... A>
R* recordCall(int type, A... args) {
    _APiMsg m(type);
    if (!build(m, args...)) return nullptr;
    std::unique_ptr<_APiMsg> a = transact(m);
    R* result = nullptr;
    if (!a || !next(*a, result)) return nullptr;
    return result;
}

template <class... A>
char* textCall(int type, A... args) {
    _APiMsg m(type);
    if (!build(m, args...)) return nullptr;
    std::unique_ptr<_APiMsg> a = transact(m);
    char* result = nullptr;
    if (!a || !nextText(*a, result)) return nullptr;
    return result;
}

template <class... A>
int postCall(int type, A... args) {
    _APiMsg m(type);
    if (!build(m, args...)) return -1;
    return post(m);
}

// Symbol and submap ids travel as unsigned longs.
inline unsigned long id(unsigned int v) { return v; }

}  // namespace qzwclient
