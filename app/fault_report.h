#pragma once
// The program's one catching point for faults that no routine handles (an arithmetic fault,
// an index out of range, an integer overflow): one modal message box naming the fault, then
// the end of the process.
//   Duomira_Application    QApplication whose notify catches a fault raised in any handler,
//                          since Qt lets no exception pass through its event dispatch
//   Report_Fault(text)     the message box (title "Duomira", OK, no icon), then End_Process(1);
//                          main's own catch, around start-up and the frame loop, calls it too

#include <QApplication>

class Duomira_Application : public QApplication {
public:
    Duomira_Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

[[noreturn]] void Report_Fault(const char* text);
