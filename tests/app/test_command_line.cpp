// The window program's command line after Qt has taken its own options: the files to open, in
// order, and a usage error for anything else.

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app_test_support.h"

namespace {

TEST(Command_Line, NamesTheFilesToOpenInOrder) {
    Test_App();
    struct Case {
        QStringList Arguments;
        std::optional<int> Exit_Status;
        QStringList Files;
    };
    const Case cases[] = {
        {{"duomira"}, std::nullopt, {}},
        {{"duomira", "b.obj", "/m/a.def"}, std::nullopt, {"b.obj", "/m/a.def"}},
        {{"duomira", "--", "-dash.stl"}, std::nullopt, {"-dash.stl"}},  // a name that starts with '-'
        {{"duomira", "--bogus", "a.obj"}, 2, {}},
    };
    for (const Case& c : cases) {
        const Command_Line line = Read_Command_Line(c.Arguments);
        EXPECT_EQ(line.Exit_Status, c.Exit_Status) << c.Arguments.join(' ').toStdString();
        EXPECT_EQ(line.Files, c.Files) << c.Arguments.join(' ').toStdString();
    }
}

}  // namespace
