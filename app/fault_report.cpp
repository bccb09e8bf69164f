#include "fault_report.h"

#include <exception>

#include "model/host.h"

Duomira_Application::Duomira_Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Duomira_Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& fault) {  // a Fault, or the standard library's own
        Report_Fault(fault.what());
    }
}

void Report_Fault(const char* text) {
    // The message box runs an event loop of its own. Should a second fault arise in it, the
    // first report stands and the process ends without another box.
    static bool reporting = false;
    if (reporting) End_Process(1);
    struct Reporting {
        Reporting() { reporting = true; }
        ~Reporting() { reporting = false; }
    } guard;
    Fail(text);
}
