#include "start_up.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QScrollBar>
#include <cmath>

#include "app/main_window.h"
#include "app/view_adjust.h"
#include "model/host.h"
#include "model/numeric.h"
#include "pipeline/pipeline.h"
#include "render/renderer.h"

namespace {

// Persistent drawing, pixel coordinates and the fixed single border are how the window is
// built already, and it handles no key of its own (F1 is the application's).
void Set_Window_Caption(DuomiraForm& form) {
    form.setWindowTitle(QString::fromUtf8(Application_Title));
}

void Set_Application_Title_And_Help(DuomiraForm& form) {
    QCoreApplication::setApplicationName(QString::fromUtf8(Application_Title));
    form.Help_File = QString::fromStdString(The_Host().Program_Dir) + "/DuomiraHelp.html";
}

void Measure_Picture(DuomiraForm& form) {
    Scene& scene = *form.scene;
    scene.Half_Width = Round_I16(form.Picture1->contentsRect().width() / 2.0);
    scene.Half_Height = Round_I16(form.Picture1->contentsRect().height() / 2.0);
}

void Set_Range(QScrollBar* slider, const Slider_Range& range) {
    // The slider holds 0 until now: raising the minimum above it moves the value there and
    // fires its change handler, whose result Set_Default_View then overwrites.
    slider->setMinimum(range.Min);
    slider->setMaximum(range.Max);
    slider->setSingleStep(range.Small_Step);
    slider->setPageStep(range.Large_Step);
}

void Set_Slider_Ranges(DuomiraForm& form) {
    Set_Range(form.HScroll_Img_Sep, Img_Sep_Range);
    Set_Range(form.HScroll_Depth, Depth_Range);
    form.scene->Eye[0].z = 100.0f;  // both eyes 100 model units in front of the origin
    form.scene->Eye[1].z = 100.0f;
    Set_Range(form.HScroll_FOV, FOV_Range);
    Set_Range(form.HScroll_Scale, Scale_Range);
}

void Fill_Model_List(DuomiraForm& form) {
    form.Combo_Object->addItems({"Cube", "Sphere", "BoxFrame", "Doughnut"});
    form.Combo_Object->setCurrentIndex(-1);  // nothing chosen, so nothing loaded yet
}

}  // namespace

float Screen_Factor_For(int screen_width_pixels) {
    return F32(screen_width_pixels / 1152.0);
}

void Start_Up(DuomiraForm& form) {
    Scene& scene = *form.scene;
    form.show();                                                                 // 1
    scene.Pi = F32(std::atan(1.0) * 4.0);                                        // 2
    Set_Window_Caption(form);                                                    // 3
    Set_Application_Title_And_Help(form);                                        // 4
    Measure_Picture(form);                                                       // 5
    scene.Screen_Factor = Screen_Factor_For(form.screen()->geometry().width());  // 6
    Set_Slider_Ranges(form);                                                     // 7
    Set_Default_View(form);                                                      // 8
    Fill_Model_List(form);                                                       // 9
    Init_Direct3D(form.renderer, form.Picture_Window);                           // 10
    Init_Light(scene);                                                           // 11
}
