// Action messages on their way to a started instance: sent at once over a
// live connection, otherwise kept for the instance until its process connects
// (then sent in order) or ends (then logged as lost).
#pragma once

class CmdInstance;
class _QZwMsg;

// Takes the message over. 0 when it was sent or is kept for the instance; -1
// when the send on a live connection failed.
int deliverActionMessage(CmdInstance* instance, _QZwMsg* message, const char* appName, const char* actionName);
