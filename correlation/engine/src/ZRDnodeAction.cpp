// The sender of action-server commands: one connection per command, over
// the server's socket, which only root's requests pass.
#include <cstring>
#include <memory>
#include <new>
#include <ostream>

#include "actiondnode.h"
#include "aotlog.h"
#include "esemessage.h"

namespace {
constexpr int kCommandBuffer = 4096;
constexpr int kActionServerRequest = 5004;

// Kept between commands; let go when a connection fails.
_MsgChannel* channel = nullptr;
}  // namespace

int sendActionServerCommand(const char* command) {
    if (command == nullptr) command = "";
    if (std::strlen(command) >= size_t(kCommandBuffer)) {
        AOT_ERROR << "command of " << std::strlen(command) << " characters refused for actionsvr" << std::endl;
        return 0;
    }
    char* text = new (std::nothrow) char[std::strlen(command) + 1];
    if (text == nullptr) {
        AOT_ERROR << " Memory allocation failure...could not send command to actionsvr" << std::endl;
        return 0;
    }
    std::strcpy(text, command);
    std::unique_ptr<_ESEMsg> msg(new (std::nothrow) _ESEMsg(kActionServerRequest));
    if (!msg) {
        delete[] text;
        AOT_ERROR << "could not create message for actionsvr " << std::endl;
        return 0;
    }
    const int one = 1;
    msg->setIntParameter(&one, 1);
    if (msg->setStringParameter(&text, 1) < 0) delete[] text;
    if (channel == nullptr) channel = new (std::nothrow) _MsgChannel(nullptr);
    if (channel == nullptr) {
        AOT_ERROR << " Memory allocation failure..could not open connection to actionsvr" << std::endl;
        return 0;
    }
    if (channel->call("/usr/QZ/sockets/actionsvr.socket")) {
        AOT_TRACE(AOT_ACTIONS) << "successfull call to actionsvr " << std::endl;
        msg->send(channel);
        channel->shutdown();
    } else {
        AOT_ERROR << "unable to connect to actionsvr daemon" << std::endl;
        channel->shutdown();
        delete channel;
        channel = nullptr;
    }
    return 0;
}
