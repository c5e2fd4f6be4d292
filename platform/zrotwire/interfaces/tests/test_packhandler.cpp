// Transfer buffers: the sizes the packer tries and the unpacking of replies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zrotpack.h"

namespace {

// A vertex entry whose encoding takes exactly `bytes` bytes (a multiple of
// four, at least 28): the header, the name's length word and the name.
Entry* sizedVertex(unsigned int bytes) {
    // The 28 fixed bytes are six four-byte header words (24) plus the name's length word (4). A
    // smaller argument would wrap the unsigned subtraction below into a huge name length.
    Entry* e = new Entry();
    e->setTableId(vertexTableId);
    e->setNameBinding(_VERTEX_NAME_BINDING);
    // Only the name's bit is set, so no protocol word is encoded and the size depends on the name
    // alone: 2488 gives a name of 2460 bytes. A multiple of four needs no padding.
    e->setValidAttributes(0x2);
    std::string name(bytes - 28, 'n');
    e->getRow().vertexEntry.vertexName = new OctetString(name.data(), static_cast<unsigned>(name.size()));
    return e;
}

TEST(PackHandler, SizesUpToTheLargestBuffer) {
    // Packing adds a 12-byte buffer header, so these cases make buffers of 2500, 2504, 5000, 10000
    // and 10004 bytes. Exactly 10000 still fits; one word more is refused.
    struct Case {
        unsigned int encoded;
        bool fits;
    } cases[] = {{2488, true}, {2492, true}, {4988, true}, {9988, true}, {9992, false}};
    PackHandler packer;
    for (const Case& c : cases) {
        Entry* e = sizedVertex(c.encoded);
        bufferType buffer = nullptr;
        gtmReturnCode rc = packer.packEntry(*e, buffer);
        if (c.fits) {
            ASSERT_EQ(0, rc) << c.encoded;
            bufferHeaderType h;
            // The buffer header is in host byte order, so it is copied out and compared without
            // conversion, unlike the entry after it.
            std::memcpy(&h, buffer, 12);
            EXPECT_EQ(c.encoded + 12, h.size);
            EXPECT_EQ(gtmNoCommand, h.command);
            EXPECT_EQ(FULL_ENTRY, h.data);
            Entry* back = nullptr;
            commandType command;
            ASSERT_EQ(0, packer.unpack(back, buffer, command));
            EXPECT_EQ(gtmNoCommand, command);
            EXPECT_TRUE(*back->getRow().vertexEntry.vertexName == *e->getRow().vertexEntry.vertexName);
            delete back;
        } else {
            EXPECT_EQ(gtmCode(GTM_INTERNAL_ERROR), rc);
            EXPECT_EQ(gtmCode(GTM_INTERNAL_ERROR), GtmGetError());
            // A failed pack leaves the pointer null, so the shared delete[] below has nothing to
            // release.
            EXPECT_EQ(nullptr, buffer);
        }
        delete[] buffer;
        delete e;
    }
}

TEST(PackHandler, ReplyUnpacksInOrderAndStopsAtTheFirstBadBuffer) {
    PackHandler packer;
    bufferType buffers[3];
    ObjectLst list;
    bufferTypeTMS tms[3];
    for (int i = 0; i < 3; i++) {
        Entry* e = sizedVertex(32);
        // The new name is also four bytes long, so the encoded size stays 32 while each entry
        // becomes recognisable.
        e->getRow().vertexEntry.vertexName->setOct(i == 0 ? "aaaa" : i == 1 ? "bbbb" : "cccc", 4);
        ASSERT_EQ(0, packer.packEntry(*e, buffers[i]));
        bufferHeaderType h;
        std::memcpy(&h, buffers[i], 12);
        // The third buffer gets the command one below, gtmQueryNotify, to show that each command
        // is reported with its own entry.
        h.command = gtmQueryResponse - (i == 2);
        std::memcpy(buffers[i], &h, 12);
        tms[i] = {static_cast<int>(h.size), buffers[i]};
        // The list is given the address of the array element, so tms and the buffers must stay in
        // place for both unpack calls.
        list.append(&tms[i]);
        delete e;
    }
    {
        EntryLst entries;
        ObjectLst commands;
        ASSERT_EQ(0, packer.unpack(entries, commands, list));
        ASSERT_EQ(3, entries.length());
        ASSERT_EQ(3, commands.length());
        entries.reset();
        const char* names[] = {"aaaa", "bbbb", "cccc"};
        ObjectLstIter ci(commands);
        for (int i = 0; i < 3; i++) {
            Entry* e = entries++;
            EXPECT_EQ(std::string(names[i]), e->getRow().vertexEntry.vertexName->getStrPtr());
            commandType* c = static_cast<commandType*>(ci++);
            EXPECT_EQ(i == 2 ? gtmQueryNotify : gtmQueryResponse, *c);
            // Unpacking allocates each command separately, and the caller must delete it.
            delete c;
        }
    }
    // The second buffer's table id beyond the tables.
    buffers[1][12 + 20 + 3] = 99;
    EntryLst entries;
    ObjectLst commands;
    // The first entry and its command are kept, the second fails, and the third is never added,
    // hence one of each.
    EXPECT_EQ(gtmCode(GTM_INTERNAL_ERROR), packer.unpack(entries, commands, list));
    EXPECT_EQ(1, entries.length());
    EXPECT_EQ(1, commands.length());
    delete static_cast<commandType*>(commands.getFirst());

    EntryLst none;
    ObjectLst noCommands, emptyList;
    EXPECT_EQ(0, packer.unpack(none, noCommands, emptyList));
    EXPECT_EQ(0, none.length());
    for (bufferType b : buffers) delete[] b;
}

}  // namespace
