#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "app/stereo_mode.h"

namespace {

const char* const Program_Name = "duomira";

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

void Add_Duomira_Options(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        "Shows a 3D model as a free-viewing stereo pair: two perspective images side by side, "
        "parallel or cross-eyed.");
    parser.addOption({{"h", "help"}, "Shows this help and exits."});
    parser.addOption({{"v", "version"}, "Shows the version and exits."});
    QStringList modes;
    for (const Stereo_Mode_Entry& entry : Stereo_Mode_Entries) modes << entry.Name;
    parser.addOption({"stereo-mode",
                      "Starts in this stereo mode (View > Stereo Mode): " + modes.join(", ") +
                          ". The default is pair, the free-viewing pair.",
                      "MODE"});
    parser.addOption({"swap", "Starts with View > Stereo Mode > Swap Eyes on Lines checked."});
    parser.addPositionalArgument("FILE",
                                 "A model file to open: any 3D file duomira-import reads, or a .def file. "
                                 "Each becomes an Object entry after the four shipped ones.",
                                 "[FILE...]");
}

std::optional<int> Answer_Help_Or_Version(int argc, char** argv) {
    // A core application only, which needs no display: `duomira --help` over a plain terminal.
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(Program_Name);
    QCoreApplication::setApplicationVersion(DUOMIRA_VERSION);
    QCommandLineParser parser;
    Add_Duomira_Options(parser);
    // Errors wait for the second pass: Qt's own options are unknown to this parser.
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet("help")) {
        Print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet("version")) {
        Print(stdout, QString("%1 %2\n").arg(Program_Name, DUOMIRA_VERSION));
        return 0;
    }
    return std::nullopt;
}

Command_Line Read_Command_Line(const QStringList& arguments) {
    QCommandLineParser parser;
    Add_Duomira_Options(parser);
    Command_Line line;
    if (!parser.parse(arguments)) {
        Print(stderr, QString("%1: %2\nTry '%1 --help'.\n").arg(Program_Name, parser.errorText()));
        line.Exit_Status = 2;
        return line;
    }
    line.Files = parser.positionalArguments();  // after "--" too, for a name that starts with '-'
    line.Swap_Lines = parser.isSet("swap");
    if (parser.isSet("stereo-mode")) {
        const Stereo_Mode_Entry* entry = Stereo_Mode_Named(parser.value("stereo-mode"));
        if (!entry) {
            Print(stderr, QString("%1: unknown stereo mode '%2'\nTry '%1 --help'.\n")
                              .arg(Program_Name, parser.value("stereo-mode")));
            line.Exit_Status = 2;
            return line;
        }
        line.Mode = entry->Mode;
    }
    return line;
}
