#include "about_form.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include "app/controls_layout.h"
#include "app/main_window.h"
#include "model/host.h"
#include "model/numeric.h"

namespace {

constexpr int Label_Left = 120, Label_Width = 4335;  // twips, every label of the box

QLabel* Add_Label(QDialog& dialog, const char* name, int top, int height) {
    auto* label = new QLabel(&dialog);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(Pixels(Label_Left), Pixels(top), Pixels(Label_Width), Pixels(height));
    return label;
}

// The dialog laid out, texts still empty: they are set when it loads.
void Build_About_Controls(QDialog& dialog) {
    Add_Label(dialog, "Program_Name", 0, 375)->setFont(Sans_Serif_Font(13.5));
    Add_Label(dialog, "Version", 360, 255);
    Add_Label(dialog, "Label2", 720, 255)->setText(QStringLiteral("Written By:"));
    Add_Label(dialog, "Programmer", 960, 255)->setFont(Sans_Serif_Font(9.75));
    Add_Label(dialog, "Label4", 1560, 255);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName("Command1");
    ok->setGeometry(Pixels(1680), Pixels(1920), Pixels(1215), Pixels(375));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::close);  // closes it for good
}

void About_Form_Load(QDialog& dialog) {
    auto* name = dialog.findChild<QLabel*>("Program_Name");
    name->setText(QString::fromUtf8(Application_Title));
    dialog.findChild<QLabel*>("Version")->setText(QStringLiteral("Version 0.1"));
    dialog.findChild<QLabel*>("Programmer")->setText(QStringLiteral("The Duomira developers"));
    dialog.findChild<QLabel*>("Label4")->setText(QStringLiteral("A stereo-pair viewer for 3D models"));
    dialog.setWindowTitle(QStringLiteral("About ") + name->text());
}

}  // namespace

std::unique_ptr<QDialog> Create_About_Form(QWidget* parent) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName("About_Form");
    dialog->setFont(Sans_Serif_Font(Form_Font_Points));
    dialog->setFixedSize(Pixels(4575), Pixels(2355));
    Build_About_Controls(*dialog);
    About_Form_Load(*dialog);
    return dialog;
}

QPoint Centred_Over(const QRect& outer, const QSize& window_outer_size) {
    const std::int32_t top = Round_I32((outer.height() - window_outer_size.height()) / 2.0 + outer.top());
    const std::int32_t left = Round_I32((outer.width() - window_outer_size.width()) / 2.0 + outer.left());
    return QPoint(left, top);
}

void Menu_Help_About_Click(DuomiraForm& form) {
    auto about = Create_About_Form(&form);  // afresh every time: its load runs again
    // A window not yet shown has no frame of its own; the main window's frame, drawn by the
    // same window manager, stands in for it so that the outer sizes are compared.
    const QSize frame = form.frameGeometry().size() - form.geometry().size();
    about->move(Centred_Over(form.frameGeometry(), about->size() + frame));
    about->exec();  // modal: the frame loop waits here
}
