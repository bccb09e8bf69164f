#include "first_use.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include "app/main_window.h"

namespace {

// What each figure of the Information panel counts, the same words on its label and numbers.
constexpr const char* Total_Tip =
    "Faces and triangles of the model: each four-cornered face is drawn as two triangles.";
constexpr const char* Visible_Tip =
    "Faces and triangles drawn in this frame, both images together: every face that either eye "
    "sees from the front is drawn once in each image, so each counts twice, and each face drawn "
    "is two triangles. A face seen by one eye only is drawn, and counted, in both images too.";
constexpr const char* Eye_Tip =
    "Faces turned toward each eye, left / right: the faces each eye's image shows from the front. "
    "The Stereo Comfort window shows the same figures.";

void Set_Tip(const char* tip, std::initializer_list<QLabel*> labels) {
    for (QLabel* label : labels) label->setToolTip(QString::fromUtf8(tip));
}

void Explain_Panel(DuomiraForm& form) {
    Set_Tip(Total_Tip, {form.Label6, form.Label_Total_Faces, form.Label12, form.Label_Total_Triangles});
    Set_Tip(Visible_Tip, {form.Label10, form.Label_Visible_Faces, form.Label13, form.Label_Visible_Triangles});
    Set_Tip(Eye_Tip, {form.Label_Eye_Counts});
}

// F1 is the application's own key (help_window.h), so the menu only shows it; Ctrl+Q is the
// desktop's usual key for leaving a program.
void Show_Keys(DuomiraForm& form) {
    form.Menu_Help_Help->setText(QStringLiteral("&Help\tF1"));
    form.Menu_Application_Exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// `clicked` is the user's own click only: what the program switches does not count.
void Remember_Choices(DuomiraForm& form) {
    QObject::connect(form.Check_Lighting, &QCheckBox::clicked, &form, [&form](bool checked) {
        if (!checked) form.Switches.Lighting_Turned_Off = true;
    });
    QObject::connect(form.Check_Texture, &QCheckBox::clicked, &form, [&form](bool checked) {
        if (!checked) form.Switches.Texture_Turned_Off = true;
    });
    QObject::connect(form.Option_Flat_Shading, &QRadioButton::clicked, &form,
                     [&form] { form.Switches.Flat_Chosen = true; });
    QObject::connect(form.Option_Gouraud_Shading, &QRadioButton::clicked, &form,
                     [&form] { form.Switches.Flat_Chosen = false; });
}

}  // namespace

void Install_First_Use_Aids(DuomiraForm& form) {
    form.Combo_Object->setPlaceholderText(QString::fromUtf8(Choose_Model_Hint));
    Explain_Panel(form);
    Show_Keys(form);
    Remember_Choices(form);
}

void Opened_File_Shown(DuomiraForm& form) {
    const Switch_Choices& choices = form.Switches;
    if (!choices.Lighting_Turned_Off) {
        form.Check_Lighting->setChecked(true);  // its handler enables the shading options
        if (!choices.Flat_Chosen) form.Option_Gouraud_Shading->setChecked(true);
    }
    if (!choices.Texture_Turned_Off) form.Check_Texture->setChecked(true);
}

QString Eye_Counts_Text(const Comfort_Figures& figures) {
    return QStringLiteral("Per eye: %1 / %2").arg(figures.Eye_Faces[Left_Eye]).arg(figures.Eye_Faces[Right_Eye]);
}
