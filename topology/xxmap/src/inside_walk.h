// The objects whose contents a walk of the map side is filling right now.
// The manager's tables may hold an arc among its own underlying arcs (or a
// connection among its own underlying connections): a walk that meets an
// object it is already inside stops there instead of recursing until the
// stack is gone.
#pragma once

#include <set>

#include "qzwapi.h"

class InsideWalk {
public:
    explicit InsideWalk(QZwObjectId obj) : obj_(obj), repeat_(!inside().insert(obj).second) {}
    ~InsideWalk() {
        if (!repeat_) inside().erase(obj_);
    }
    InsideWalk(const InsideWalk&) = delete;
    InsideWalk& operator=(const InsideWalk&) = delete;
    bool repeat() const { return repeat_; }

private:
    static std::set<QZwObjectId>& inside() {
        static std::set<QZwObjectId> objects;
        return objects;
    }
    QZwObjectId obj_;
    bool repeat_;
};
