#include "start_up.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QScrollBar>

#include "app/control_handlers.h"
#include "app/controls_layout.h"
#include "app/main_window.h"
#include "app/window_growth.h"
#include "app/model_opener.h"
#include "model/host.h"
#include "pipeline/pipeline.h"
#include "render/renderer.h"
#include "view/view.h"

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
    const QSize inner = Picture_Inner_Size(form);
    Measure_Surface(*form.scene, inner.width(), inner.height());
}

// In physical pixels too, so that on a screen of device pixel ratio 2 the images keep their
// share of the picture, which has twice as many pixels across.
int Screen_Width_Pixels(const DuomiraForm& form) {
    const QScreen* screen = form.screen();
    return qRound(screen->geometry().width() * screen->devicePixelRatio());
}

void Set_Range(QScrollBar* slider, const Slider_Range& range) {
    // The slider holds 0 until now: raising the minimum above it moves the value there and
    // fires its change handler, whose result the default view then overwrites.
    slider->setMinimum(range.Min);
    slider->setMaximum(range.Max);
    slider->setSingleStep(range.Small_Step);
    slider->setPageStep(range.Large_Step);
}

void Set_Scroll_Bar_Ranges(DuomiraForm& form) {
    Set_Slider_Ranges(*form.scene, [&form](Slider slider, const Slider_Range& range) {
        Set_Range(Scroll_Bar_Of(form, slider), range);
    });
}

void Fill_Model_List(DuomiraForm& form) {
    for (const char* name : Shipped_Models) form.Combo_Object->addItem(QString::fromUtf8(name));
    form.Combo_Object->setCurrentIndex(-1);  // nothing chosen, so nothing loaded yet
}

}  // namespace

void Start_Up(DuomiraForm& form) {
    Scene& scene = *form.scene;
    Grow_With_Screen(form);  // a wider screen than 1152 pixels: the window grows with the images
    form.show();                                                         // 1
    Init_Pi(scene);                                                      // 2
    Set_Window_Caption(form);                                            // 3
    Set_Application_Title_And_Help(form);                                // 4
    Measure_Picture(form);                                               // 5
    scene.Screen_Factor = Screen_Factor_For(Screen_Width_Pixels(form));  // 6
    Set_Scroll_Bar_Ranges(form);                                         // 7
    Command_View_Default_Click(form);                                    // 8
    Fill_Model_List(form);                                               // 9
    Init_Direct3D(form.renderer, form.Picture_Window);                   // 10
    Init_Light(scene);                                                   // 11
}
