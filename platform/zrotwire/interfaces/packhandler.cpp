// Transfer buffers: one entry each.
#include <cstring>
#include <new>

#include "zrotpack.h"

// Moves entries into and out of transfer buffers, each a 12-byte header followed by the entry's
// XDR form. Packing retries with a larger array until the entry fits, and unpacking reads the
// header first to learn the command and how many bytes to decode. The header is copied in the
// machine's own byte order, unlike the XDR part. A packed buffer belongs to the caller, and
// unpacking does not free the buffers it reads.
gtmReturnCode PackHandler::packEntry(Entry& entry, bufferType& buffer) {
    const char* label = " PackHandler::packEntry";
    Entry* e = &entry;
    for (unsigned int size = INITIAL_BUFFER_SIZE; size <= MAX_BUFFER_ALLOWED; size += BUFFER_INCREMENT) {
        char* b = new (std::nothrow) char[size];
        if (b == nullptr) {
            GtmError(gtmCode(GTM_MEMORY_ERROR), label);
            return gtmCode(GTM_MEMORY_ERROR);
        }
        std::memset(b, 0, size);
        XDR xdrs;
        xdrmem_create(&xdrs, b + BUFFER_HEADER_SIZE, size - BUFFER_HEADER_SIZE, XDR_ENCODE);
        // Any failure to encode counts as too little room, so sizes 2500, 5000, 7500 and 10000 are
        // tried before an error is reported.
        bool ok = xdr_EntryPtr(&xdrs, &e) != 0;
        unsigned int used = xdr_getpos(&xdrs);
        xdr_destroy(&xdrs);
        if (ok) {
            // The size covers the header too: an entry coded in 100 bytes gives 112.
            bufferHeaderType header = {gtmNoCommand, FULL_ENTRY, BUFFER_HEADER_SIZE + used};
            std::memcpy(b, &header, sizeof header);
            buffer = b;
            return 0;
        }
        delete[] b;
    }
    GtmError(gtmCode(GTM_INTERNAL_ERROR), label);
    return gtmCode(GTM_INTERNAL_ERROR);
}

gtmReturnCode PackHandler::unpack(Entry*& entry, bufferType& buffer, commandType& command) {
    const char* label = " PackHandler::unpack - One Buffer -> One Entry";
    bufferHeaderType header = getBufferHeader(buffer);
    command = static_cast<commandType>(header.command);
    entry = nullptr;
    // A size under 12 would wrap in the unsigned subtraction below and give the decoder a huge
    // length.
    if (header.size < BUFFER_HEADER_SIZE) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), label);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    XDR xdrs;
    xdrmem_create(&xdrs, buffer + BUFFER_HEADER_SIZE, header.size - BUFFER_HEADER_SIZE, XDR_DECODE);
    bool ok = xdr_EntryPtr(&xdrs, &entry) != 0;
    xdr_destroy(&xdrs);
    if (!ok) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), label);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    return 0;
}

// Commands and entries are appended in pairs, so they stay in step when listOfCommands starts
// empty; it is not cleared here. On failure the pairs already appended remain in both lists.
gtmReturnCode PackHandler::unpack(EntryLst& entryLst, ObjectLst& listOfCommands, ObjectLst& list) {
    entryLst.clearList();
    ObjectLstIter it(list);
    for (void* p; (p = it++) != nullptr;) {
        bufferTypeTMS* tms = static_cast<bufferTypeTMS*>(p);
        commandType* command = new (std::nothrow) commandType;
        if (command == nullptr) return gtmCode(GTM_MEMORY_ERROR);
        Entry* entry = nullptr;
        gtmReturnCode rc = unpack(entry, tms->data, *command);
        if (rc != 0) {
            GtmForwardError(" PackHandler::unpack - Many Buffers -> EntryLst");
            delete entry;
            delete command;
            return rc;
        }
        listOfCommands.append(command);
        entryLst.append(entry);
    }
    return 0;
}

bufferHeaderType PackHandler::getBufferHeader(const bufferType& buffer) const {
    bufferHeaderType header;
    // Copied rather than cast, since a char buffer need not be aligned for the header's words.
    std::memcpy(&header, buffer, sizeof header);
    return header;
}
