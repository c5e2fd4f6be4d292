// The changes of the object database's files, for the waits of synchronous
// creation: a wait that would sleep its whole interval ends as soon as a
// process writes the database, so an object that lands a moment after the
// first look is found then, not a whole interval later.
#pragma once

class VadoDbChanges {
public:
    VadoDbChanges() = default;
    ~VadoDbChanges();
    VadoDbChanges(const VadoDbChanges&) = delete;
    VadoDbChanges& operator=(const VadoDbChanges&) = delete;

    // Watches the directory (the database's own files are in it) from now
    // on; false when it cannot, and then wait() sleeps its whole time.
    bool watch(const char* dir);
    // Every write of the database costs its writer an event while it is
    // watched: unwatch() between waits spares the writers, watch() again
    // before the first look of the next.
    void unwatch();
    // Forgets the changes seen so far: the next look at the database shows
    // them already. Call it before that look, so nothing written after it
    // goes unseen.
    void drain();
    // Until a change since the last drain() or the milliseconds pass;
    // whether a change ended it.
    bool wait(unsigned ms);
    void close();

private:
    int fd_ = -1;
    int wd_ = -1;
};
