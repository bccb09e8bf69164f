#include "qt_host.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include "model/host.h"

namespace {

// A modal box with the application title and no icon; OK is the default button. Closing the
// box or pressing Escape answers Cancel where there is one.
Message_Answer Qt_Message_Box(const std::string& text, Message_Buttons buttons) {
    QMessageBox box;
    box.setWindowTitle(QString::fromUtf8(Application_Title));
    box.setText(QString::fromStdString(text));
    box.setIcon(QMessageBox::NoIcon);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    if (buttons == Message_Buttons::Ok_Cancel) box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(ok);
    box.exec();
    return box.clickedButton() == ok ? Message_Answer::Ok : Message_Answer::Cancel;
}

}  // namespace

void Install_Qt_Host() {
    Host& host = The_Host();
    // applicationDirPath reads the executable's own path with links resolved, so an installed
    // <prefix>/bin/duomira link finds the program's directory, whatever the current directory.
    host.Program_Dir = QCoreApplication::applicationDirPath().toStdString();
    host.Message_Box = Qt_Message_Box;
    // The end hook stays the host's own: flush the standard streams, then std::_Exit.
}

void Form_Unload() {
    End_Process(0);
}  // the device and everything else go with the process
