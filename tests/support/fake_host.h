#pragma once
// A host for tests: records every message box and turns the end of the process into a
// Process_Ended exception, so a test can assert which message appeared and that the
// process would have ended. Install one per test; the previous host comes back after.
//
//   Fake_Host host;                       // optionally host.Answer = Message_Answer::Cancel
//   EXPECT_THROW(Load_Model(...), Process_Ended);
//   EXPECT_EQ(host.Messages(), (std::vector<std::string>{"Error Loading Model Definition File"}));

#include <string>
#include <vector>

#include "model/host.h"

struct Process_Ended {
    int Exit_Code;
};

class Fake_Host {
public:
    explicit Fake_Host(std::string program_dir = ".") : Saved_(The_Host()) {
        Current() = this;
        The_Host().Program_Dir = std::move(program_dir);
        The_Host().Message_Box = &Record;
        The_Host().End_Process = &Throw_Ended;
    }
    ~Fake_Host() {
        The_Host() = Saved_;
        Current() = nullptr;
    }
    Fake_Host(const Fake_Host&) = delete;
    Fake_Host& operator=(const Fake_Host&) = delete;

    struct Shown {
        std::string Text;
        Message_Buttons Buttons;
    };
    std::vector<Shown> Shown_Messages;
    Message_Answer Answer = Message_Answer::Ok;  // what every message box answers

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const Shown& s : Shown_Messages) texts.push_back(s.Text);
        return texts;
    }

private:
    static Fake_Host*& Current() {
        static Fake_Host* current = nullptr;
        return current;
    }
    static Message_Answer Record(const std::string& text, Message_Buttons buttons) {
        Current()->Shown_Messages.push_back({text, buttons});
        return Current()->Answer;
    }
    static void Throw_Ended(int exit_code) { throw Process_Ended{exit_code}; }

    Host Saved_;
};
