#include "echo_entry.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>

#include "app/control_handlers.h"
#include "app/main_window.h"
#include "view/view.h"

namespace {

QLineEdit* Echo_Of(DuomiraForm& form, Slider slider) {
    switch (slider) {
        case Slider::Img_Sep: return form.Text_Img_Sep;
        case Slider::Depth: return form.Text_Depth;
        case Slider::FOV: return form.Text_FOV;
        case Slider::Scale: break;
    }
    return form.Text_scale;
}

void Take_Typed_Value(DuomiraForm& form, Slider slider) {
    QLineEdit* box = Echo_Of(form, slider);
    QScrollBar* bar = Scroll_Bar_Of(form, slider);
    bool number = false;
    const int typed = box->text().toInt(&number);
    if (number) bar->setValue(std::clamp(typed, bar->minimum(), bar->maximum()));
    box->setText(QString::number(bar->value()));
}

}  // namespace

void Make_Echo_Boxes_Editable(DuomiraForm& form) {
    for (Slider slider : {Slider::Img_Sep, Slider::Depth, Slider::FOV, Slider::Scale}) {
        QLineEdit* box = Echo_Of(form, slider);
        const Slider_Range& range = Range_Of(slider);
        box->setReadOnly(false);
        // Digits only, and no more of them than the range's top has; the range itself is held
        // when the value is taken, since a validator lets through what could still become valid.
        box->setValidator(new QIntValidator(0, range.Max, box));
        QObject::connect(box, &QLineEdit::editingFinished, &form,
                         [&form, slider] { Take_Typed_Value(form, slider); });
    }
}
