// The shared layer of the BB collections: basic types, the status carrier
// BBlCol, the facade root BB_Object with its memory manager, the facade base
// BB_Collection and the cursor value BB_CURSOR.
//
// Collections never throw: each operation records its outcome in a 16-bit
// status word and returns a success flag. The process-wide instances (the
// memory manager and the class status) live in libqzw, so every library
// and program of a process shares one of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Facade classes derived from BB_Collection hand their outcomes to a BBlCol engine and read them
// back through the same object, so both sides see one status word. Heap objects derived from
// BB_Object take their storage from the shared memory manager, which answers exhaustion with null.
// That one condition is also kept in a class-wide status, which outlasts later successful calls
// until it is reset.
typedef uint16_t BB_BOOL;
typedef uint16_t BB_USHORT;
typedef int16_t BB_SHORT;
typedef int32_t BB_INT;
typedef int32_t BB_LONG;
typedef uint32_t BB_ULONG;
typedef BB_ULONG BB_INDEX;
typedef size_t BB_SIZE;
typedef double BB_DOUBLE;
typedef char BB_CHAR;
typedef char* BB_PCHAR;
typedef BB_BOOL (*BB_PITERFUNC)(void*);

class BB_MemoryManager {
public:
    // Plain heap blocks; null when memory is exhausted (never throws).
    void* Alloc(BB_SIZE size) { return ::operator new(size, std::nothrow); }
    // The size is ignored, since the global delete needs only the pointer; null is harmless.
    void Dealloc(void* p, BB_SIZE) { ::operator delete(p); }
};
extern BB_MemoryManager BB_MemoryManagerObject;

class BB_Object {
public:
    virtual ~BB_Object() {}
    // Being noexcept matters: when Alloc returns null, the new expression skips the constructor
    // and yields null, so callers must test the result.
    static void* operator new(BB_SIZE size) noexcept { return BB_MemoryManagerObject.Alloc(size); }
    // Declaring any operator new in a class hides the global placement form, so it is given again
    // here for building objects in storage already obtained.
    static void* operator new(BB_SIZE, void* where) noexcept { return where; }
    // The virtual destructor makes size that of the object's real type, even when it is deleted
    // through a base pointer.
    static void operator delete(void* p, BB_SIZE size) { BB_MemoryManagerObject.Dealloc(p, size); }

protected:
    BB_Object() {}
    BB_Object(const BB_Object&) {}
    BB_Object& operator=(const BB_Object&) { return *this; }
};

class BBlCol {
public:
    BBlCol() : ivStatus(0), pivStatus(&ivStatus) { ResetStatus(); }
    BBlCol(const BBlCol&) : ivStatus(0), pivStatus(&ivStatus) { ResetStatus(); }
    // Keeps the target's own status and pointer; a memberwise copy would leave pivStatus aimed at
    // the other object's word.
    BBlCol& operator=(const BBlCol&) { return *this; }
    virtual ~BBlCol() {}

    // Example: after status 11, both the object's word and the class status hold 11; a following
    // ResetStatus puts 0 in the object's word, but GetClassStatus still returns 11.
    BB_USHORT SetStatus(BB_USHORT s) const {
        if (s == StatusPoolExhausted()) SetClassStatus(s);
        *pivStatus = s;
        return s;
    }
    // Puts back a status saved earlier without touching the class status, even when that status is
    // 11.
    BB_USHORT RestoreStatus(BB_USHORT s) const { return *pivStatus = s; }
    BB_USHORT GetStatus() const { return *pivStatus; }
    void ResetStatus() const { SetStatus(StatusOK()); }

    static BB_USHORT GetClassStatus() { return cvStatus; }
    static void ResetClassStatus() { cvStatus = StatusOK(); }

    static BB_USHORT StatusOK() { return 0; }
    static BB_USHORT StatusCursorValueInvalid() { return 3; }
    static BB_USHORT StatusElementExist() { return 4; }
    static BB_USHORT StatusEmpty() { return 6; }
    static BB_USHORT StatusNotFound() { return 10; }
    static BB_USHORT StatusPoolExhausted() { return 11; }
    static BB_USHORT StatusInvalidRequest() { return 13; }
    static BB_USHORT StatusRangeInvalid() { return 20; }
    static BB_USHORT StatusKeyMismatch() { return 21; }
    static BB_USHORT StatusFull() { return 22; }
    static BB_USHORT StatusElementNumberInvalid() { return 23; }

protected:
    BB_USHORT ivStatus;
    // Writing through this pointer lets const methods record a status, because constness covers
    // the pointer and not the word it points to.
    BB_USHORT* pivStatus;

private:
    static BB_USHORT SetClassStatus(BB_USHORT s) { return cvStatus = s; }
    static BB_USHORT cvStatus;
};

class BB_Collection : public BB_Object {
public:
    ~BB_Collection() override {}
    BB_USHORT GetStatus() const { return ivLibCol->GetStatus(); }

    static BB_USHORT GetClassStatus() { return BBlCol::GetClassStatus(); }
    static void ResetClassStatus() { BBlCol::ResetClassStatus(); }
    static BB_USHORT StatusOK() { return BBlCol::StatusOK(); }
    static BB_USHORT StatusCursorValueInvalid() { return BBlCol::StatusCursorValueInvalid(); }
    static BB_USHORT StatusElementExist() { return BBlCol::StatusElementExist(); }
    static BB_USHORT StatusEmpty() { return BBlCol::StatusEmpty(); }
    static BB_USHORT StatusNotFound() { return BBlCol::StatusNotFound(); }
    static BB_USHORT StatusPoolExhausted() { return BBlCol::StatusPoolExhausted(); }
    static BB_USHORT StatusInvalidRequest() { return BBlCol::StatusInvalidRequest(); }
    static BB_USHORT StatusRangeInvalid() { return BBlCol::StatusRangeInvalid(); }
    static BB_USHORT StatusKeyMismatch() { return BBlCol::StatusKeyMismatch(); }
    static BB_USHORT StatusFull() { return BBlCol::StatusFull(); }
    static BB_USHORT StatusElementNumberInvalid() { return BBlCol::StatusElementNumberInvalid(); }

protected:
    // Only the address is stored, so lib may be a member of the derived class that is not yet
    // constructed; it must outlive every status call.
    explicit BB_Collection(BBlCol& lib) : ivLibCol(&lib) {}
    BB_Collection(BBlCol& lib, const BB_Collection&) : BB_Object(), ivLibCol(&lib) {}
    // ivLibCol is left alone, so each facade stays bound to its own engine; copying elements is up
    // to the derived class.
    BB_Collection& operator=(const BB_Collection&) { return *this; }
    BB_USHORT SetStatus(BB_USHORT s) const { return ivLibCol->SetStatus(s); }
    BB_USHORT RestoreStatus(BB_USHORT s) const { return ivLibCol->RestoreStatus(s); }

private:
    // Kept private so that a derived class has to name its own engine through the two-argument
    // form above.
    BB_Collection(const BB_Collection&);
    BBlCol* ivLibCol;
};

struct BB_CURSOR {
    void* ptr;
    BB_INDEX index;
    BB_CURSOR(void* p = nullptr) : ptr(p), index(9999) {}
    BB_CURSOR(const BB_CURSOR&) = default;
    BB_CURSOR& operator=(const BB_CURSOR&) = default;
    // Only ptr decides; index takes no part, so two cursors with null pointers are equal whatever
    // their indexes.
    bool operator==(const BB_CURSOR& o) const { return ptr == o.ptr; }
    bool operator!=(const BB_CURSOR& o) const { return ptr != o.ptr; }
};
