/*
 * Feeds one block of bytes first through InputFramer in two pieces, then through the argument
 * readers as a single request. The framing pass and the reader pass share nothing but the input.
 * Each reader block builds its own Tokens over the same argument text, hands what it read to the
 * matching writer where there is one, and frees it before the next block starts.
 */
#include "request_one.h"

#include <string>

#include "framer.h"
#include "records.h"

int jqzwRequestOne(const uint8_t* data, size_t size) {
    using namespace jqzw;
    const char* bytes = reinterpret_cast<const char*>(data);
    {
        // The bytes as a connection's input, in two reads split where the
        // first byte says.
        InputFramer in;
        // The modulus is size + 1 so that the cut can fall anywhere from 0 to size, both ends
        // included. With 10 bytes and a first byte of 25, 25 % 11 gives 3, so the reads are 3 and
        // 7 bytes long. The size check keeps data[0] from being read on empty input.
        const size_t cut = size ? data[0] % (size + 1) : 0;
        auto drain = [&in] {
            InputFramer::Kind k;
            // Takes frames until next() reports something other than a name or a request, which
            // leaves an incomplete frame in the framer for the second add to continue.
            do k = in.next().kind;
            while (k == InputFramer::Kind::Name || k == InputFramer::Kind::Request);
        };
        in.add(bytes, cut);
        drain();
        in.add(bytes + cut, size - cut);
        drain();
    }
    const std::string text(bytes, size < kMaxRequestText ? size : kMaxRequestText);
    const RequestText rt = splitRequest(text);
    const std::string& a = rt.args;

    QZwMapInfo* m = readMapInfo(a);
    // The writer takes a reference, so a null result must be kept from it.
    if (m) (void)mapInfoText(*m);
    QZwFreeMapInfo(m);
    {
        Tokens t(a);
        QZwFieldValue* v = readFieldValue(t);
        (void)fieldValueText(v);
        (void)fieldValueReply(v);
        QZwDbFreeFieldValue(v);
    }
    {
        Tokens t(a);
        QZwFieldBindList* l = readFieldBindList(t);
        (void)fieldBindListText(l);
        (void)fieldBindListReply(l);
        QZwDbFreeFieldBindList(l);
    }
    {
        Tokens t(a);
        QZwSymbolCreateList* l = readSymbolCreateList(t);
        QZwFreeSymbolCreateList(l);
    }
    {
        Tokens t(a);
        QZwEnumConstants* e = readEnumNames(t);
        if (e) (void)enumNamesText(*e);
        QZwDbFreeEnumConstants(e);
    }
    {
        Tokens t(a);
        QZwObjectStatusList* l = readObjectStatusList(t);
        QZwFreeObjectStatusList(l);
    }
    {
        Tokens t(a);
        QZwSymbolStatusList* l = readSymbolStatusList(t);
        QZwFreeSymbolStatusList(l);
    }
    {
        Tokens t(a);
        QZwObjectIdList* l = readObjectIdList(t);
        (void)objectIdListText(l);
        QZwDbFreeObjectIdList(l);
        // Continues on the same Tokens, so the symbol and field lists are read from wherever the
        // object list stopped, not from the start of the arguments.
        QZwSymbolIdList* s = readSymbolIdList(t);
        QZwFreeSymbolIdList(s);
        QZwFieldIdList* f = readFieldIdList(t);
        QZwDbFreeFieldIdList(f);
    }
    {
        Tokens t(a);
        QZwSymbolPosition p = readPosition(t);
        (void)positionText(p);
    }
    // The loop ends through nextField moving pos forward, even past an empty field.
    size_t pos = 0;
    while (pos < a.size()) (void)nextField(a, &pos, ',');
    Scan s(a);
    s.dec();
    s.lit('|');
    s.upTo('|');
    s.word();
    s.line();
    return 0;
}
