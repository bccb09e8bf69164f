// The About box and the help window.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "app/about_form.h"
#include "app_test_support.h"

namespace {

class About_Test : public Form_Test {
protected:
    About_Test() { Started_Form(); }

    // Opens the About box from the menu and runs `while_open` once it is up; then closes it
    // with its OK button, as the user would.
    void With_About_Open(const std::function<void(QDialog&)>& while_open) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(about, nullptr);
            while_open(*about);
            ran = true;
            about->findChild<QPushButton*>("Command1")->click();
        });
        form->Menu_Help_About->trigger();  // returns only once the box is closed
        EXPECT_TRUE(ran);
    }
};

TEST_F(About_Test, ShowsItsTextsInTheirFontsUnderItsCaption) {
    With_About_Open([](QDialog& about) {
        EXPECT_EQ(about.objectName(), "About_Form");
        EXPECT_EQ(about.windowTitle(), "About Duomira");
        EXPECT_EQ(about.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(about.size(), QSize(305, 157));
        struct Case {
            const char* Name;
            const char* Text;
            int Top, Height;
        };
        const Case labels[] = {
            {"Program_Name", "Duomira", 0, 25},
            {"Version", "Version 0.1", 24, 17},
            {"Label2", "Written By:", 48, 17},
            {"Programmer", "The Duomira developers", 64, 17},
            {"Label4", "A stereo-pair viewer for 3D models", 104, 17},
        };
        for (const Case& c : labels) {
            auto* label = about.findChild<QLabel*>(c.Name);
            ASSERT_NE(label, nullptr) << c.Name;
            EXPECT_EQ(label->text(), c.Text);
            EXPECT_EQ(label->geometry(), QRect(8, c.Top, 289, c.Height)) << c.Name;
            EXPECT_TRUE(label->alignment() & Qt::AlignHCenter) << c.Name;
            EXPECT_LE(label->sizeHint().width(), label->width()) << c.Name;
        }
        const QFont name_font = about.findChild<QLabel*>("Program_Name")->font();
        EXPECT_EQ(name_font.pointSizeF(), 13.5);
        EXPECT_EQ(name_font.styleHint(), QFont::SansSerif);
        EXPECT_EQ(name_font.weight(), QFont::Normal);
        const QFont author_font = about.findChild<QLabel*>("Programmer")->font();
        EXPECT_EQ(author_font.pointSizeF(), 9.75);
        EXPECT_EQ(author_font.styleHint(), QFont::SansSerif);
        auto* ok = about.findChild<QPushButton*>("Command1");
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_EQ(ok->geometry(), QRect(112, 128, 81, 25));
    });
}

TEST_F(About_Test, OpensCentredOverTheMainWindowWhereverItWasMoved) {
    for (QPoint place : {QPoint(300, 200), QPoint(1400, 90)}) {
        form->move(place);
        const QRect main = form->frameGeometry();
        With_About_Open([&](QDialog& about) {
            const QRect box = about.frameGeometry();
            EXPECT_EQ(box.topLeft(), Centred_Over(main, box.size()));
            EXPECT_LE(std::abs(box.center().x() - main.center().x()), 1);
            EXPECT_LE(std::abs(box.center().y() - main.center().y()), 1);
        });
    }
}

TEST(Centred_Over, RoundsTheCentredCornerHalfToEven) {
    EXPECT_EQ(Centred_Over(QRect(100, 50, 680, 500), QSize(311, 185)), QPoint(284, 208));  // 284.5, 207.5
    EXPECT_EQ(Centred_Over(QRect(100, 50, 680, 500), QSize(310, 186)), QPoint(285, 207));
    EXPECT_EQ(Centred_Over(QRect(-40, 0, 200, 100), QSize(300, 150)),
              QPoint(-90, -25));  // larger than the window
}

TEST_F(About_Test, IsMadeAfreshAtEveryOpening) {
    QDialog* first = nullptr;
    With_About_Open([&](QDialog& about) {
        first = &about;
        about.findChild<QLabel*>("Version")->setText("changed");
    });
    EXPECT_EQ(form->findChild<QDialog*>("About_Form"), nullptr);  // closing destroyed it
    With_About_Open([&](QDialog& about) {
        EXPECT_EQ(about.findChild<QLabel*>("Version")->text(), "Version 0.1");  // its load ran again
    });
    (void)first;
}

class Help_Test : public Form_Test {
protected:
    void Press_F1(QObject* receiver) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &press);
    }
    bool Help_Shown() const { return form->Help_Window && form->Help_Window->isVisible(); }
};

TEST_F(Help_Test, F1AnywhereOpensTheHelpFile) {
    Started_Form();
    for (QObject* receiver :
         {static_cast<QObject*>(form->Check_Cross), static_cast<QObject*>(form->Picture_Window),
          static_cast<QObject*>(form.get())}) {
        if (form->Help_Window) form->Help_Window->hide();
        Press_F1(receiver);
        ASSERT_TRUE(Help_Shown()) << receiver->objectName().toStdString();
    }
    QTextBrowser& help = *form->Help_Window;
    EXPECT_EQ(help.windowTitle(), "Duomira Help");
    EXPECT_EQ(help.source(), QUrl::fromLocalFile(DUOMIRA_PROGRAM_DIR "/DuomiraHelp.html"));
    EXPECT_TRUE(help.toPlainText().contains("cross-eyed"));
}

TEST_F(Help_Test, HelpCommandPostsF1WithoutWaiting) {
    Started_Form();
    form->Menu_Help_Help->trigger();
    EXPECT_FALSE(Help_Shown());  // posted, not sent
    QCoreApplication::processEvents();
    EXPECT_TRUE(Help_Shown());
}

TEST_F(Help_Test, AMissingHelpFileGivesAClearMessage) {
    The_Host().Program_Dir = "/nonexistent/duomira";
    Started_Form();
    Press_F1(form.get());
    ASSERT_TRUE(Help_Shown());
    const QString text = form->Help_Window->toPlainText();
    EXPECT_TRUE(text.contains("The help file could not be found")) << text.toStdString();
    EXPECT_TRUE(text.contains("/nonexistent/duomira/DuomiraHelp.html"));
}

TEST_F(Help_Test, F1InTheAboutBoxOpensHelpAboveIt) {
    Started_Form();
    QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        Press_F1(about->findChild<QPushButton*>("Command1"));
        EXPECT_TRUE(Help_Shown());
        EXPECT_EQ(form->Help_Window->windowModality(), Qt::ApplicationModal);  // usable over the box
        form->Help_Window->close();
        about->close();
    });
    form->Menu_Help_About->trigger();
    Press_F1(form.get());  // with the box gone the help window no longer blocks the main window
    EXPECT_EQ(form->Help_Window->windowModality(), Qt::NonModal);
}

}  // namespace
