// Reference counts of the engine's shared objects.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "aotlog.h"
#include "zrresource.h"
#include "zrstring.h"

bool ResourceImpl::deferred_ = false;
ResourceList* ResourceImpl::deletes_ = nullptr;

namespace {

const char* base(const char* file) {
    const char* s = file ? std::strrchr(file, '/') : nullptr;
    return s ? s + 1 : (file ? file : "");
}

}  // namespace

Resource::Resource() {
    AOT_TRACE(AOT_RESOURCES) << "CREAT R=" << static_cast<const void*>(this) << " refcount=" << refcount_ << " "
                             << "Resource" << std::endl;
}

Resource::~Resource() {
    AOT_TRACE(AOT_RESOURCES) << "DESTR R=" << static_cast<const void*>(this) << " refcount=" << refcount_ << " "
                             << "Resource" << std::endl;
    if (refcount_ != 0) {
        AOT_ERROR << "YIKES - deleting Resource(" << static_cast<const void*>(this) << ") and refcount_ ="
                  << refcount_ << std::endl;
        if (AotDebug.isSet(AOT_RESOURCES)) std::exit(1);
    }
}

zrcString Resource::typeName() const { return zrcString("Resource"); }

void Resource::debugPrint() const {
    std::cout << "Resource::debugPrint() this=" << static_cast<const void*>(this) << std::endl;
}

void Resource::ref(Resource* r, const char* file, int line, const char* text) {
    if (r == nullptr) return;
    ++r->refcount_;
    AOT_TRACE(AOT_RESOURCES) << "REFER R=" << static_cast<const void*>(r) << " refcount=" << r->refcount_ << " "
                             << base(file) << "[" << line << "] " << (text ? text : "") << "(" << r->typeName()
                             << ")" << std::endl;
}

void Resource::unref(Resource* r, const char* file, int line, const char* text) {
    if (r == nullptr) return;
    if (r->refcount_ > 0) --r->refcount_;
    AOT_TRACE(AOT_RESOURCES) << "UNREF R=" << static_cast<const void*>(r) << " refcount=" << r->refcount_ << " "
                             << base(file) << "[" << line << "] " << (text ? text : "") << " (" << r->typeName()
                             << ")" << std::endl;
    if (r->refcount_ != 0) return;
    if (ResourceImpl::deferred_) {
        if (ResourceImpl::deletes_ == nullptr) ResourceImpl::deletes_ = new ResourceList(0);
        ResourceImpl::deletes_->append(r);
        return;
    }
    AOT_TRACE(AOT_RESOURCES) << "DELET R=" << static_cast<const void*>(r) << " refcount=" << r->refcount_ << " ("
                             << r->typeName() << ")" << std::endl;
    delete r;
}

void Resource::ref(Resource* r) { ref(r, __FILE__, __LINE__, "Resource::ref()"); }
void Resource::unref(Resource* r) { unref(r, __FILE__, __LINE__, "Resource::unref()"); }

bool Resource::defer(bool on) {
    bool previous = ResourceImpl::deferred_;
    if (on != previous) {
        flush();
        ResourceImpl::deferred_ = on;
    }
    return previous;
}

void Resource::flush() {
    ResourceList* q = ResourceImpl::deletes_;
    if (q == nullptr) return;
    bool previous = ResourceImpl::deferred_;
    ResourceImpl::deferred_ = false;
    // A destructor may release more objects; they are deleted at once now.
    for (int i = 0; i < q->count(); ++i) delete q->at(i);
    q->clear();
    ResourceImpl::deferred_ = previous;
}

// ---- ResourceList ----------------------------------------------------------

int ResourceList::capacityFor(int wanted, int elementSize) {
    for (int i = 0; i <= 20; ++i) {
        long s = (1L << (6 + i)) - 16;
        if (long(wanted) * elementSize < s) return int(s / elementSize);
    }
    return wanted;
}

ResourceList::ResourceList(int wanted) {
    if (wanted > 0) {
        capacity_ = capacityFor(wanted, int(sizeof(Resource*)));
        items_ = new Resource*[size_t(capacity_)];
    }
}

ResourceList::~ResourceList() { delete[] items_; }

void ResourceList::append(Resource* r) {
    if (count_ == capacity_) {
        int cap = capacityFor(count_ + 1, int(sizeof(Resource*)));
        Resource** grown = new Resource*[size_t(cap)];
        if (count_) std::memcpy(grown, items_, sizeof(Resource*) * size_t(count_));
        delete[] items_;
        items_ = grown;
        capacity_ = cap;
    }
    items_[count_++] = r;
}

Resource* ResourceList::at(int i) const {
    if (i < 0 || i >= count_) {
        std::fprintf(stderr, "internal error: list index %d out of range\n", i);
        std::abort();
    }
    return items_[i];
}
