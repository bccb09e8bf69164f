#include "stereo_mode.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QWidget>
#include <QWindow>

#include "app/frame_loop.h"
#include "app/main_window.h"
#include "app/view_keys.h"
#include "render/renderer.h"

using F = Picture_Format;
using A = Anaglyph_Mode;

const Stereo_Mode_Entry Stereo_Mode_Entries[Stereo_Mode_Count] = {
    {"&Parallel Pair", "pair", {F::Pair, A::Dubois}},
    {"&Anaglyph: Dubois Red-Cyan", "anaglyph", {F::Anaglyph, A::Dubois}},
    {"Anaglyph: &Half-Colour", "anaglyph-half-colour", {F::Anaglyph, A::Half_Colour}},
    {"Anaglyph: &Gray", "anaglyph-gray", {F::Anaglyph, A::Gray}},
    {"Anaglyph: Green-&Magenta", "anaglyph-green-magenta", {F::Anaglyph, A::Green_Magenta}},
    {"&Row Interlaced", "row-interlaced", {F::Row_Interlaced, A::Dubois}},
    {"&Column Interlaced", "column-interlaced", {F::Column_Interlaced, A::Dubois}},
    {"Chec&kerboard", "checkerboard", {F::Checkerboard, A::Dubois}},
    {"Half &Side-by-Side", "half-sbs", {F::Half_Sbs, A::Dubois}},
    {"&Top-Bottom", "top-bottom", {F::Top_Bottom, A::Dubois}},
    {"&Left Eye", "left", {F::Left, A::Dubois}},
    {"R&ight Eye", "right", {F::Right, A::Dubois}},
};

namespace {

bool Same_Mode(const Stereo_Mode& a, const Stereo_Mode& b) {
    return a.Format == b.Format && (a.Format != F::Anaglyph || a.Anaglyph == b.Anaglyph);
}

// The picture alone on a whole screen. The drag and the program's keys work here as in the
// window: a button press or release goes to Picture1, as if made there, and every menu action
// with a shortcut is this window's too, so its key reaches it. Esc leaves, as does closing it.
class Full_Screen_View : public QWidget {
public:
    explicit Full_Screen_View(DuomiraForm& form) : QWidget(nullptr, Qt::Window), Form(form) {
        setObjectName("Full_Screen_View");
        setWindowTitle(form.windowTitle());
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(form.Picture_Window ? form.Picture_Window->cursor() : QCursor());
        for (QAction* action : form.findChildren<QAction*>())
            if (!action->shortcut().isEmpty()) addAction(action);
    }

    void Show(QImage picture) {
        picture.setDevicePixelRatio(devicePixelRatioF());
        Picture = std::move(picture);
        update();
    }
    // The screen in physical pixels, and where its top-left pixel is among all screens'.
    QSize Screen_Pixels() const { return size() * devicePixelRatioF(); }
    QPoint Screen_Origin() const { return mapToGlobal(QPoint(0, 0)) * devicePixelRatioF(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.drawImage(QPoint(0, 0), Picture);
    }
    // Handed on to Picture1, whose handlers start and end the drag.
    void mousePressEvent(QMouseEvent* event) override { To_Picture(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { To_Picture(event); }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            Set_Full_Screen(Form, false);
            return;
        }
        if (View_Key_Pressed(Form, event->key())) return;  // the turn, Default, Scale and Depth keys
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent*) override { Set_Full_Screen(Form, false); }

private:
    void To_Picture(QMouseEvent* event) {
        if (Form.Picture_Window) QCoreApplication::sendEvent(Form.Picture_Window, event);
    }

    DuomiraForm& Form;
    QImage Picture;
};

Full_Screen_View* View_Of(const DuomiraForm& form) {
    return static_cast<Full_Screen_View*>(form.Full_Screen_View.get());
}

void Add_Mode_Entries(DuomiraForm& form, QMenu* modes) {
    auto* group = new QActionGroup(modes);
    group->setExclusive(true);
    for (std::size_t i = 0; i < std::size(Stereo_Mode_Entries); ++i) {
        const Stereo_Mode_Entry& entry = Stereo_Mode_Entries[i];
        QAction* action = modes->addAction(QString::fromUtf8(entry.Caption));
        action->setObjectName(QString("Menu_View_Mode_") + entry.Name);
        action->setCheckable(true);
        action->setChecked(i == 0);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, &form, [&form, i] {
            Set_Stereo_Mode(form, Stereo_Mode_Entries[i].Mode);
        });
        form.Menu_View_Stereo_Mode[i] = action;
    }
}

// The pair, as the mode's own drawing draws it; a mesh's through the frame that `stop` may cut
// short. False when it was.
bool Draw_Pair(DuomiraForm& form, const std::function<bool()>& stop) {
    if (!stop || !Mesh_View_Loaded(form.Mesh)) {
        form.Drawing.Draw_Pair();
        return true;
    }
    return Draw_Mesh_Scene_Unless(*form.scene, form.Mesh, form.renderer, stop);
}

// The picture for the full screen view, from this frame's corners; the window behind it keeps
// the pair. False when the pair was cut short.
bool Draw_Full_Screen(DuomiraForm& form, Full_Screen_View& view, const std::function<bool()>& stop) {
    if (!Draw_Pair(form, stop)) return false;  // cut short: the view keeps the last picture
    Stereo_Frames frames;
    if (form.Mode.Format == F::Pair) {
        if (!form.renderer.Device) return true;
        frames.Pair = Back_Buffer_Image(*form.renderer.Device);
    } else if (!Capture_Eyes(*form.scene, form.renderer, form.Drawing, frames)) {
        return true;  // lost: the view keeps the last picture
    }
    const QPoint origin = view.Screen_Origin();
    view.Show(Compose_For_Screen(frames, form.Mode, view.Screen_Pixels(),
                                 {origin.x(), origin.y(), form.Swap_Lines, {}}));
    return true;
}

}  // namespace

const Stereo_Mode_Entry* Stereo_Mode_Named(const QString& name) {
    for (const Stereo_Mode_Entry& entry : Stereo_Mode_Entries)
        if (name == QLatin1String(entry.Name)) return &entry;
    return nullptr;
}

void Build_View_Menu(DuomiraForm& form) {
    QMenuBar* bar = form.menuBar();
    QMenu* view = new QMenu(QStringLiteral("&View"), bar);
    view->setObjectName("Menu_View");
    bar->insertMenu(bar->actions().value(1), view);  // after Application, before Help
    QMenu* modes = view->addMenu(QStringLiteral("&Stereo Mode"));
    modes->setObjectName("Menu_View_Stereo_Mode");
    Add_Mode_Entries(form, modes);
    modes->addSeparator();
    form.Menu_View_Swap_Lines = modes->addAction(QStringLiteral("S&wap Eyes on Lines"));
    form.Menu_View_Swap_Lines->setObjectName("Menu_View_Swap_Lines");
    form.Menu_View_Swap_Lines->setCheckable(true);
    QObject::connect(form.Menu_View_Swap_Lines, &QAction::toggled, &form,
                     [&form](bool on) { Set_Swap_Lines(form, on); });
    form.Menu_View_Full_Screen = view->addAction(QStringLiteral("&Full Screen"));
    form.Menu_View_Full_Screen->setObjectName("Menu_View_Full_Screen");
    form.Menu_View_Full_Screen->setCheckable(true);
    form.Menu_View_Full_Screen->setShortcut(QKeySequence(Qt::Key_F11));
    QObject::connect(form.Menu_View_Full_Screen, &QAction::toggled, &form,
                     [&form](bool on) { Set_Full_Screen(form, on); });
}

void Set_Stereo_Mode(DuomiraForm& form, const Stereo_Mode& mode) {
    form.Mode = mode;
    for (std::size_t i = 0; i < std::size(Stereo_Mode_Entries); ++i)
        if (form.Menu_View_Stereo_Mode[i] && Same_Mode(Stereo_Mode_Entries[i].Mode, mode))
            form.Menu_View_Stereo_Mode[i]->setChecked(true);
}

void Set_Swap_Lines(DuomiraForm& form, bool swap) {
    form.Swap_Lines = swap;
    if (!form.Menu_View_Swap_Lines) return;
    const QSignalBlocker quiet(form.Menu_View_Swap_Lines);
    form.Menu_View_Swap_Lines->setChecked(swap);
}

void Set_Full_Screen(DuomiraForm& form, bool on) {
    if (on == static_cast<bool>(form.Full_Screen_View)) return;
    if (form.Menu_View_Full_Screen) {
        const QSignalBlocker quiet(form.Menu_View_Full_Screen);  // its toggle is this very call
        form.Menu_View_Full_Screen->setChecked(on);
    }
    if (!on) {
        // Later, not now: Esc and F11 arrive in the view's own handlers.
        form.Full_Screen_View.release()->deleteLater();
        form.activateWindow();
        return;
    }
    auto view = std::make_unique<Full_Screen_View>(form);
    if (QScreen* screen = form.screen()) view->setGeometry(screen->geometry());
    view->showFullScreen();
    view->activateWindow();
    form.Full_Screen_View = std::move(view);
}

Picture_Placement Window_Placement(const DuomiraForm& form) {
    if (!form.Picture_Window) return {0, 0, form.Swap_Lines, {}};
    const QPoint origin = form.Picture_Window->mapToGlobal(QPoint(0, 0)) * form.Picture_Window->devicePixelRatio();
    return {origin.x(), origin.y(), form.Swap_Lines, {}};
}

bool Draw_Frame(DuomiraForm& form, const std::function<bool()>& stop) {
    bool whole = true;
    if (Full_Screen_View* view = View_Of(form)) {
        whole = Draw_Full_Screen(form, *view, stop);
    } else if (form.Mode.Format == F::Pair) {
        whole = Draw_Pair(form, stop);  // the free-viewing pair, as it always was drawn
    } else {
        Show_Stereo_Mode(*form.scene, form.renderer, form.Drawing, form.Mode, Window_Placement(form));
    }
    form.Frame->Back_Buffer_Cut = !whole;
    return whole;
}
