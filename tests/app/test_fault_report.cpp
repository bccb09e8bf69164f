// The one catching point, and the ways the process ends.

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include "app_test_support.h"

namespace {

using Fault_Report_Test = Form_Test;

// A fault raised in a control's handler goes up through Qt's dispatch to the application's
// notify, which reports it once and ends the process.
TEST_F(Fault_Report_Test, AFaultInAHandlerIsReportedOnceThenTheProcessEnds) {
    DuomiraForm& f = Started_Form();
    f.scene->Pi = 0.0f;  // the FOV handler now divides by tan(0)
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    try {
        app.notify(f.HScroll_FOV, &right);
        ADD_FAILURE() << "the process did not end";
    } catch (const Process_Ended& ended) {
        EXPECT_EQ(ended.Exit_Code, 1);
    }
    ASSERT_EQ(host.Shown_Messages.size(), 1u);
    EXPECT_EQ(host.Shown_Messages[0].Text, "Division by zero");
    EXPECT_EQ(host.Shown_Messages[0].Buttons, Message_Buttons::Ok);
}

TEST_F(Fault_Report_Test, EventsWithoutAFaultPassThrough) {
    DuomiraForm& f = Started_Form();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    app.notify(f.HScroll_FOV, &right);
    EXPECT_NE(f.HScroll_FOV->value(), 20);  // one step, whichever way the style takes the arrow
    EXPECT_EQ(f.Text_FOV->text(), QString::number(f.HScroll_FOV->value()));
    EXPECT_TRUE(host.Shown_Messages.empty());
}

TEST(Report_Fault, ASecondFaultDuringTheReportEndsWithoutAnotherBox) {
    Fake_Host host;
    static int boxes;
    boxes = 0;
    The_Host().Message_Box = [](const std::string&, Message_Buttons) {
        ++boxes;
        Report_Fault("Overflow");  // as if a handler faulted inside the box's own event loop
        return Message_Answer::Ok;
    };
    EXPECT_THROW(Report_Fault("Division by zero"), Process_Ended);
    EXPECT_EQ(boxes, 1);
    EXPECT_THROW(Report_Fault("Overflow"), Process_Ended);  // a later report shows its box again
    EXPECT_EQ(boxes, 2);
}

TEST_F(Fault_Report_Test, ClosingTheWindowEndsTheProcessAtOnce) {
    Started_Form();
    try {
        form->close();
        ADD_FAILURE() << "the process did not end";
    } catch (const Process_Ended& ended) {
        EXPECT_EQ(ended.Exit_Code, 0);
    }
    EXPECT_TRUE(host.Shown_Messages.empty());  // nothing asked
}

TEST_F(Fault_Report_Test, ExitEndsTheProcessAtOnce) {
    Started_Form();
    try {
        form->Menu_Application_Exit->trigger();
        ADD_FAILURE() << "the process did not end";
    } catch (const Process_Ended& ended) {
        EXPECT_EQ(ended.Exit_Code, 0);
    }
    EXPECT_TRUE(host.Shown_Messages.empty());
}

}  // namespace
