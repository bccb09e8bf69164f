// The real program's host: its directory, and the message box every failure goes through.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/qt_host.h"
#include "app_test_support.h"

namespace {

class Qt_Host_Test : public ::testing::Test {
protected:
    Qt_Host_Test() {
        Test_App();
        Install_Qt_Host();
    }
    ~Qt_Host_Test() override { The_Host() = saved; }

    const Host saved = The_Host();
};

TEST_F(Qt_Host_Test, ProgramDirIsTheExecutablesOwnDirectory) {
    EXPECT_EQ(The_Host().Program_Dir, QCoreApplication::applicationDirPath().toStdString());
    EXPECT_NE(The_Host().Program_Dir.back(), '/');
}

TEST_F(Qt_Host_Test, MessageBoxHasTheTitleNoIconAndOkAsItsDefault) {
    enum class Act { Ok, Cancel, Close };
    struct Case {
        Message_Buttons Buttons;
        Act User;
        Message_Answer Answer;
        int Button_Count;
    };
    const Case cases[] = {
        {Message_Buttons::Ok, Act::Ok, Message_Answer::Ok, 1},
        {Message_Buttons::Ok_Cancel, Act::Ok, Message_Answer::Ok, 2},
        {Message_Buttons::Ok_Cancel, Act::Cancel, Message_Answer::Cancel, 2},
        {Message_Buttons::Ok_Cancel, Act::Close, Message_Answer::Cancel, 2},  // Escape or the close button
    };
    for (const Case& c : cases) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), "Duomira");
            EXPECT_EQ(box->text(), "Error Loading Model Definition File");
            EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
            EXPECT_EQ(box->buttons().size(), c.Button_Count);
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Ok));
            if (c.User == Act::Ok) box->button(QMessageBox::Ok)->click();
            if (c.User == Act::Cancel) box->button(QMessageBox::Cancel)->click();
            if (c.User == Act::Close) box->close();
        });
        EXPECT_EQ(Show_Message("Error Loading Model Definition File", c.Buttons), c.Answer);
        EXPECT_TRUE(seen);
    }
}

}  // namespace
