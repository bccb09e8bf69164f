#pragma once
// The window program's command line, read in two passes around the application object:
//   Answer_Help_Or_Version(argc, argv)   before any window: prints --help or --version and gives
//                                        the exit status, so neither needs a display
//   Read_Command_Line(arguments)         after QApplication has taken Qt's own options (-platform,
//                                        -display, ...): anything left that is not ours is a
//                                        usage error (message on stderr, status 2); the rest
//                                        are the model files to open
// The options live in one parser, so --help always lists exactly what is accepted.

#include <QStringList>
#include <optional>

#include "stereo/stereo.h"

class QCommandLineParser;

// What start-up takes from the command line.
struct Command_Line {
    std::optional<int> Exit_Status;  // set: end the process with it before any window
    QStringList Files;               // model files to open once the window is up, in order
    Stereo_Mode Mode{};              // --stereo-mode: what Picture1 shows from the start
    bool Swap_Lines = false;         // --swap: the eyes' lines traded in the interlaced modes
};

// The option set: a fresh parser with every option the window program accepts.
void Add_Duomira_Options(QCommandLineParser& parser);

std::optional<int> Answer_Help_Or_Version(int argc, char** argv);
Command_Line Read_Command_Line(const QStringList& arguments);
