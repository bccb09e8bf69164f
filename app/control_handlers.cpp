#include "control_handlers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <string>

#include "app/about_form.h"
#include "app/comfort_window.h"
#include "app/controls_layout.h"
#include "app/frame_loop.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/model_opener.h"
#include "app/picture_output.h"
#include "app/qt_host.h"
#include "model/host.h"
#include "model/model_file.h"
#include "render/renderer.h"
#include "view/view.h"

namespace {

void Echo(QLineEdit* text, int value) {
    text->setText(QString::number(value));
}

void Check_Lighting_Click(DuomiraForm& form) {
    const bool on = form.Check_Lighting->isChecked();
    Lighting_Clicked(*form.scene, on);
    // They keep their selection while disabled.
    form.Option_Flat_Shading->setEnabled(on);
    form.Option_Gouraud_Shading->setEnabled(on);
}

void Connect_Sliders(DuomiraForm& form) {
    // valueChanged covers both events a slider answers: a change by click, key or program, and
    // the thumb being dragged (tracking is on). A value set to what it already is fires nothing.
    QObject::connect(form.HScroll_Img_Sep, &QScrollBar::valueChanged, &form,
                     [&form] { HScroll_Img_Sep_Change(form); });
    QObject::connect(form.HScroll_Depth, &QScrollBar::valueChanged, &form,
                     [&form] { HScroll_Depth_Change(form); });
    QObject::connect(form.HScroll_FOV, &QScrollBar::valueChanged, &form,
                     [&form] { HScroll_FOV_Change(form); });
    QObject::connect(form.HScroll_Scale, &QScrollBar::valueChanged, &form,
                     [&form] { HScroll_Scale_Change(form); });
}

void Connect_Switches(DuomiraForm& form) {
    // toggled fires whenever the check changes, by the user or by the program.
    QObject::connect(form.Check_Cross, &QCheckBox::toggled, &form, [&form] { HScroll_Img_Sep_Change(form); });
    QObject::connect(form.Check_Lighting, &QCheckBox::toggled, &form,
                     [&form] { Check_Lighting_Click(form); });
    QObject::connect(form.Check_Texture, &QCheckBox::toggled, &form,
                     [&form](bool checked) { Texture_Clicked(*form.scene, checked); });
    // The projection reads the shading choice from the Scene on every frame with lighting on.
    QObject::connect(form.Option_Gouraud_Shading, &QRadioButton::toggled, &form,
                     [&form](bool selected) { form.scene->Gouraud_Selected = selected; });
    QObject::connect(form.Command_View_Default, &QPushButton::clicked, &form,
                     [&form] { Command_View_Default_Click(form); });
}

void Connect_Model_List(DuomiraForm& form) {
    // activated is the user's choice only, and fires again for the entry already shown, which
    // reloads it; filling the list at start-up fires nothing.
    QObject::connect(form.Combo_Object, &QComboBox::activated, &form,
                     [&form](int index) { Combo_Object_Click(form, index); });
}

void Connect_Menu(DuomiraForm& form) {
    QObject::connect(form.Menu_Application_Open, &QAction::triggered, &form,
                     [&form] { Menu_Application_Open_Click(form); });
    QObject::connect(form.Menu_Application_Limit_Frame_Rate, &QAction::toggled, &form,
                     [&form](bool checked) { Menu_Application_Limit_Frame_Rate_Click(form, checked); });
    QObject::connect(form.Menu_Application_Save_Picture, &QAction::triggered, &form,
                     [&form] { Save_Picture_Click(form); });
    QObject::connect(form.Menu_Application_Copy_Pair, &QAction::triggered, &form,
                     [&form] { Copy_Pair_Click(form); });
    QObject::connect(form.Menu_Application_Stereo_Comfort, &QAction::triggered, &form,
                     [&form] { Stereo_Comfort_Click(form); });
    QObject::connect(form.Menu_Application_Exit, &QAction::triggered, &form, [] { Form_Unload(); });
    QObject::connect(form.Menu_Help_Help, &QAction::triggered, &form,
                     [&form] { Menu_Help_Help_Click(form); });
    QObject::connect(form.Menu_Help_About, &QAction::triggered, &form,
                     [&form] { Menu_Help_About_Click(form); });
}

}  // namespace

void HScroll_Img_Sep_Change(DuomiraForm& form) {
    const int value = form.HScroll_Img_Sep->value();
    Image_Separation_Changed(*form.scene, value, form.Check_Cross->isChecked());
    Echo(form.Text_Img_Sep, value);
}

void HScroll_Depth_Change(DuomiraForm& form) {
    const int value = form.HScroll_Depth->value();
    Depth_Changed(*form.scene, value);
    Echo(form.Text_Depth, value);
}

void HScroll_FOV_Change(DuomiraForm& form) {
    const int value = form.HScroll_FOV->value();
    FOV_Changed(*form.scene, value, Picture_Inner_Width(form));
    Echo(form.Text_FOV, value);
}

void HScroll_Scale_Change(DuomiraForm& form) {
    const int value = form.HScroll_Scale->value();
    // Runs the image separation handler too, so the centres follow the new scale.
    Scale_Changed(*form.scene, value, form.HScroll_Img_Sep->value(), form.Check_Cross->isChecked());
    Echo(form.Text_scale, value);
    Echo(form.Text_Img_Sep, form.HScroll_Img_Sep->value());
}

void Menu_Application_Limit_Frame_Rate_Click(DuomiraForm& form, bool checked) {
    form.Frame->Limit_Frame_Rate = checked;
    form.Frame->Next_Frame = form.Frame->Services.Steady_Now();
}

void Combo_Object_Click(DuomiraForm& form, int index) {
    // The entries after the four shipped ones are files the user opened: they open again.
    if (index >= Shipped_Entry_Count) return Opened_Entry_Chosen(form, index);
    const std::string file_name = form.Combo_Object->itemText(index).toStdString() + ".def";
    const std::string root = The_Host().Program_Dir;  // the entries ship beside the program
    Unload_Mesh_View(form.Mesh, form.renderer);       // the faces are the model again
    Load_Model(*form.scene, root, file_name, [&form, &root](const std::string& texture_name) {
        Load_Texture(form.renderer, root, texture_name);
    });
    Shipped_Entry_Shown(form, index);
    Model_Chosen(form.History, form.Combo_Object->itemText(index).toStdString());  // a fresh orientation
}

QScrollBar* Scroll_Bar_Of(DuomiraForm& form, Slider slider) {
    switch (slider) {
        case Slider::Img_Sep: return form.HScroll_Img_Sep;
        case Slider::Depth: return form.HScroll_Depth;
        case Slider::FOV: return form.HScroll_FOV;
        case Slider::Scale: break;
    }
    return form.HScroll_Scale;
}

void Command_View_Default_Click(DuomiraForm& form) {
    Move_To_Default_View([&form](Slider slider, int value) { Scroll_Bar_Of(form, slider)->setValue(value); });
}

void Connect_Handlers(DuomiraForm& form) {
    Connect_Sliders(form);
    Connect_Switches(form);
    Connect_Model_List(form);
    Connect_Menu(form);
}
