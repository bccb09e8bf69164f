#include "window_growth.h"

#include <QMenuBar>
#include <QScreen>
#include <cmath>

#include "app/controls_layout.h"
#include "app/main_window.h"
#include "view/view.h"

namespace {

int Grown(int twips, double growth) {
    return static_cast<int>(std::lround(twips / double{Twips_Per_Pixel} * growth));
}

double Growth_For(const DuomiraForm& form) {
    const QScreen* screen = form.screen();
    if (screen == nullptr) return 1.0;
    const double ratio = screen->devicePixelRatio();
    return Layout_Growth(static_cast<int>(std::lround(screen->geometry().width() * ratio)), ratio);
}

}  // namespace

void Grow_With_Screen(DuomiraForm& form) {
    const double growth = Growth_For(form);
    if (growth == 1.0) return;
    form.setFont(Sans_Serif_Font(Form_Font_Points * growth));
    for (const Control_Layout& d : Control_Table) {
        QWidget* control = form.findChild<QWidget*>(QString::fromUtf8(d.Name));
        control->setGeometry(Grown(d.Left, growth), Grown(d.Top, growth), Grown(d.Width, growth),
                             Grown(d.Height, growth));
    }
    const int width = Grown(Client_Width_Twips, growth), height = Grown(Client_Height_Twips, growth);
    form.centralWidget()->setFixedSize(width, height);
    const int bar_height = form.menuBar()->sizeHint().height();
    form.setFixedSize(width, height + bar_height);
}
