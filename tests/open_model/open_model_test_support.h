#pragma once
// What the open_model tests share: the one QCoreApplication of the test program, whose event
// loop the import runs on, made on first use.
//   App();   in SetUp, before the first Import_Run

#include <QCoreApplication>

inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "open_model_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}
