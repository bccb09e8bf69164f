#include "view_keys.h"

#include <QPushButton>
#include <QScrollBar>
#include <cstdint>

#include "app/frame_loop.h"
#include "app/main_window.h"
#include "app/motion_detail.h"
#include "view/view.h"

namespace {

// A drag measures the pointer's motion from the anchor: moving it right by n pixels is dx = -n,
// moving it down by n pixels is dy = -n.
void Turn(DuomiraForm& form, std::int16_t dx, std::int16_t dy) {
    Turn_Shown_Model_By_Drag(*form.scene, form.Mesh, dx, dy);
    Record_Drag(form.History, dx, dy);
    Note_Motion(form.Frame->Detail, form.Frame->Services.Steady_Now());  // a big mesh turns quickly
}

void Step(QScrollBar* slider, QAbstractSlider::SliderAction action) {
    slider->triggerAction(action);  // the slider's change handler runs as for a click
}

}  // namespace

bool View_Key_Pressed(DuomiraForm& form, int key) {
    constexpr std::int16_t n = View_Key_Step;
    switch (key) {
        case Qt::Key_Left: Turn(form, n, 0); return true;
        case Qt::Key_Right: Turn(form, -n, 0); return true;
        case Qt::Key_Up: Turn(form, 0, n); return true;
        case Qt::Key_Down: Turn(form, 0, -n); return true;
        case Qt::Key_Home: form.Command_View_Default->click(); return true;
        case Qt::Key_Plus:
        case Qt::Key_Equal:  // + without Shift on most layouts
            Step(form.HScroll_Scale, QAbstractSlider::SliderPageStepAdd);
            return true;
        case Qt::Key_Minus: Step(form.HScroll_Scale, QAbstractSlider::SliderPageStepSub); return true;
        case Qt::Key_PageUp: Step(form.HScroll_Depth, QAbstractSlider::SliderPageStepAdd); return true;
        case Qt::Key_PageDown: Step(form.HScroll_Depth, QAbstractSlider::SliderPageStepSub); return true;
        default: return false;
    }
}
