#pragma once
// What the surrounding program lends the subsystems: its directory, a modal message box and
// the end of the process. The window fills these in at start-up with Qt; the snapshot tool
// writes to stderr; tests install fakes that record the messages and turn the end of the
// process into an exception they can catch.
//   The_Host()     the one host record
//   Show_Message   a modal message box with the application title and no icon
//   End_Process    ends the process at once, saving nothing
//   Fail           Show_Message with OK, then End_Process(1): the fatal-error path

#include <string>

inline constexpr const char* Application_Title = "Duomira";

enum class Message_Buttons { Ok, Ok_Cancel };  // OK is the default button of both
enum class Message_Answer { Ok, Cancel };

using Message_Box_Hook = Message_Answer (*)(const std::string& text, Message_Buttons buttons);
using End_Process_Hook = void (*)(int exit_code);  // must not return

struct Host {
    std::string Program_Dir;  // the directory holding the executable, no trailing '/'
    Message_Box_Hook Message_Box;
    End_Process_Hook End_Process;
};

Host& The_Host();

Message_Answer Show_Message(const std::string& text, Message_Buttons buttons = Message_Buttons::Ok);
[[noreturn]] void End_Process(int exit_code);
[[noreturn]] void Fail(const std::string& text);
