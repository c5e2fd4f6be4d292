// Packing of entries into transfer buffers (a 12-byte header, then the XDR
// form of one entry) and unpacking them back.
#pragma once

#include "qzobjectlst.h"
#include "zrotwire.h"

class PackHandler {
public:
    PackHandler() {}
    ~PackHandler() {}

    // On success `buffer` is a new array (delete[]) whose header says
    // gtmNoCommand and FULL_ENTRY; tries 2500, 5000, 7500 and 10000 bytes.
    gtmReturnCode packEntry(Entry& entry, bufferType& buffer);
    gtmReturnCode packIndex(Entry& entry, bufferType& buffer) { return packEntry(entry, buffer); }
    // A new entry from one buffer; on failure an entry already made stays in
    // `entry` for the caller to delete.
    gtmReturnCode unpack(Entry*& entry, bufferType& buffer, commandType& command);
    // A whole reply: parallel lists of entries and of new commandType values.
    gtmReturnCode unpack(EntryLst& entryLst, ObjectLst& listOfCommands, ObjectLst& list);

protected:
    bufferHeaderType getBufferHeader(const bufferType& buffer) const;
    unsigned int getBufferSize(const bufferType& buffer) const { return getBufferHeader(buffer).size; }
    commandType getBufferCommand(const bufferType& buffer) const {
        return static_cast<commandType>(getBufferHeader(buffer).command);
    }
};
