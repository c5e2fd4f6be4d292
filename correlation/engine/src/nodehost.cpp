// Host names and command pieces of the acting nodes.
#include "nodehost.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actiondnode.h"
#include "actionfields.h"
#include "aotlog.h"
#include "qznamecache.h"
#include "zrevent.h"

namespace nodehost {

std::string textOf(const AttrValue& value) {
    if (value.type() == AttrValue::NULLTYPE) return "";
    const zrcString held = value.asString();
    NullTerminatedzrString s(held);
    return s.c_str() ? std::string(s.c_str()) : std::string();
}

std::string textOf(const zrString& text) {
    NullTerminatedzrString s(text);
    return s.c_str() ? std::string(s.c_str()) : std::string();
}

std::string withEvent(const std::string& command, EventInst* inst) {
    if (inst == nullptr) return command;
    // Every field of the trap goes after the command.
    if (!inst->isParsed()) inst->parse();
    zrcString line(command.c_str());
    line.append("~");
    line.append(inst->time().longDate());
    actionfields::appendAttributeFields(line, *inst);
    return textOf(line);
}

void sendWhenArmed(bool armed, const std::string& command, const void* node) {
    if (!armed) {
        AOT_TRACE(AOT_ACTIONS) << " actions are disabled " << node << std::endl;
        return;
    }
    if (!command.empty()) sendActionServerCommand(command.c_str());
}

std::string attributeText(EventInst* inst, const zrString& name) {
    if (inst == nullptr || name.length() == 0) return "";
    return textOf(inst->getAttribute(name));
}

std::string nameOfAddress(uint32_t networkOrder) { return QZagentName(networkOrder); }

namespace {
// By the name cache: a name it has no answer for yet is used as written,
// and a later event gets the answer.
std::string officialName(const std::string& name) { return QZnameCacheShared().officialName(name); }

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

std::string hostOfText(const std::string& text) {
    if (text.empty()) return "";
    if (text.find('.') != std::string::npos) {
        in_addr a{};
        if (inet_pton(AF_INET, text.c_str(), &a) == 1) {
            std::string name;
            return QZnameCacheShared().find(a.s_addr, &name) ? name : text;
        }
        return officialName(text);
    }
    if (allDigits(text)) {
        errno = 0;
        unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
        if (errno == 0 && v <= 0xFFFFFFFFull && v != 0) return nameOfAddress(uint32_t(v));
        return "";
    }
    return officialName(text);
}

const char* compareShortForm(int code) {
    static const char* const forms[] = {"eq", "ne", "gt", "lt", "ge", "le"};
    return code >= 0 && code <= 5 ? forms[code] : "xx";
}

bool safePiece(const std::string& piece, bool standsAlone, std::string* why) {
    if (piece.size() > kPieceMax) {
        if (why) *why = "longer than " + std::to_string(kPieceMax) + " characters";
        return false;
    }
    static const char refused[] = "\"'`$\\;&|<>()*?[]#~";
    for (char c : piece) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool control = (u < 0x20 && c != '\t') || u == 0x7f;
        const bool bad = (c != '\0' && std::strchr(refused, c) != nullptr) || control ||
                         (standsAlone && (c == ' ' || c == '\t'));
        if (bad) {
            if (why) {
                char text[32];
                if (u < 0x20 || u == 0x7f)
                    std::snprintf(text, sizeof text, "the character 0x%02x", u);
                else
                    std::snprintf(text, sizeof text, "the character '%c'", c);
                *why = text;
            }
            return false;
        }
    }
    return true;
}

}  // namespace nodehost
