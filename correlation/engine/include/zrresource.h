// Resource: the reference-counted root of the engine's shared objects (rule
// nodes, event instances and event data, actions, action processors).
//
// Whoever keeps a pointer takes a reference and drops it when letting go;
// the drop that brings the count to 0 deletes the object, or queues it while
// deletions are deferred. The count is unsigned and never goes below 0: a
// drop at 0 deletes without counting down. Every take and drop names its
// caller (source, line, method) for the trace of the resources bit.
#pragma once

#include <cstdint>

class zrcString;
class ResourceList;

class Resource {
public:
    Resource();
    virtual ~Resource();
    virtual zrcString typeName() const;
    virtual void debugPrint() const;

    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    static void ref(Resource* r, const char* file, int line, const char* text);
    static void unref(Resource* r, const char* file, int line, const char* text);
    static void ref(Resource* r);
    static void unref(Resource* r);
    // Switches deferred deletion; the queue is flushed first when the
    // setting changes. Returns the previous setting.
    static bool defer(bool on);
    // Deletes every queued object now, in the order they were released.
    static void flush();

    uint32_t refcount() const { return refcount_; }

private:
    uint32_t refcount_ = 0;
};

// The queue of objects released while deletions are deferred.
struct ResourceImpl {
    static bool deferred_;
    static ResourceList* deletes_;
};

// A growable list of pointers whose capacity follows byte size classes
// (2^(6+i) - 16 bytes): the deletion queue.
class ResourceList {
public:
    explicit ResourceList(int wanted = 0);
    ~ResourceList();
    ResourceList(const ResourceList&) = delete;
    ResourceList& operator=(const ResourceList&) = delete;

    void append(Resource* r);
    // The element at i; an index outside 0..count-1 is a programming error
    // (message on standard error, then abort).
    Resource* at(int i) const;
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    void clear() { count_ = 0; }

    // Elements of elementSize bytes that a list wanting `wanted` of them holds.
    static int capacityFor(int wanted, int elementSize);

private:
    Resource** items_ = nullptr;
    int capacity_ = 0;
    int count_ = 0;
};

// The references the engine takes and drops name their place.
#define ZR_REF(r, who) Resource::ref((r), __FILE__, __LINE__, (who))
#define ZR_UNREF(r, who) Resource::unref((r), __FILE__, __LINE__, (who))
