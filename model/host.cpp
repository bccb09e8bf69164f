#include "host.h"

#include <cstdio>
#include <cstdlib>

namespace {

Message_Answer Message_To_Stderr(const std::string& text, Message_Buttons) {
    std::fprintf(stderr, "%s: %s\n", Application_Title, text.c_str());
    return Message_Answer::Ok;
}

[[noreturn]] void Exit_Now(int exit_code) {
    std::fflush(nullptr);
    std::_Exit(exit_code);  // abrupt on purpose: nothing runs after the end of the process
}

}  // namespace

Host& The_Host() {
    static Host host{".", Message_To_Stderr, Exit_Now};
    return host;
}

Message_Answer Show_Message(const std::string& text, Message_Buttons buttons) {
    return The_Host().Message_Box(text, buttons);
}

void End_Process(int exit_code) {
    The_Host().End_Process(exit_code);
    Exit_Now(exit_code);  // a hook that returns still ends the process
}

void Fail(const std::string& text) {
    Show_Message(text, Message_Buttons::Ok);
    End_Process(1);
}
