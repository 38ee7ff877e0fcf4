// A headless run of one PEX script against a fresh world, with its protocol as text.
#pragma once

#include <string>

namespace kuv {

class TNelpaMessage;

// Runs the script file against a fresh world (a TWCSWorld, so with the
// reset colour palette and the coordinate systems) in which every class is
// registered, with a protocol-keeping main tool (it records the text
// messages 8 and 14 and the progress messages 10 to 13 that reach it) and a
// headless user interface (it records message boxes); the quit request
// (message 2) is recorded too. Relative CALL and INCLUDE paths count from
// the script's folder. Answers the protocol, one entry a line in the order
// shown ("box: " for message boxes, "msg N: " for messages), then the
// result lines of the last statement, each after "result: ". Worker threads
// that the script started are waited for before the world is freed.
// Carriage returns in the texts are dropped. The previous world and main
// tool, user interface and root folder are restored afterwards.
std::string RunPexSession(const std::string& file);

// Registers the classes that pexrun offers scripts: every class of every
// library (RegisterAllClasses) and the probes (idempotent): the tool
// TEchoTool, the bitmap device TProbeDevice, the entity TProtocolSpy, which
// writes every message it receives into the protocol as message 8
// (ProtocolSpyLine), and the tool TWaitTool, whose DoIt delivers the
// application's messages for its Milliseconds.
void RegisterPexSessionClasses();

// What TProtocolSpy writes of a message: "spy N:", then the text of a text
// message, or the button and X, Y of an external-device event (numbers with
// a decimal point whatever the regional settings) or of a mouse event (the
// pixel); nothing more for other messages.
std::string ProtocolSpyLine(const TNelpaMessage& message);

} // namespace kuv
