#include "controls_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QWindow>

#include "app/main_window.h"
#include "app/recent_files.h"

using enum Control_Kind;

#define DUOMIRA_LAYOUT_ROW(name, kind, caption, parent, left, top, width, height, right_aligned, enabled) \
    Control_Layout{#name,  Control_Kind::kind, caption, parent, left, top, width,                         \
                   height, right_aligned,      enabled},
constexpr std::array<Control_Layout, Control_Count> Control_Table{
    {DUOMIRA_CONTROL_TABLE(DUOMIRA_LAYOUT_ROW)}};
#undef DUOMIRA_LAYOUT_ROW

namespace {

// Every position and size falls on whole pixels.
constexpr bool Whole_Pixels() {
    for (const Control_Layout& d : Control_Table)
        for (int t : {d.Left, d.Top, d.Width, d.Height})
            if (t % Twips_Per_Pixel != 0) return false;
    return true;
}
static_assert(Whole_Pixels());

// The drawing surface: a plain native window with a raster surface that the graphics device
// presents into, held in a container widget. Nothing paints it from the widget side.
QWidget* Create_Picture(DuomiraForm& form, QWidget* parent) {
    auto* window = new QWindow;
    window->setObjectName("Picture1_Window");
    window->setSurfaceType(QSurface::RasterSurface);
    window->setCursor(Qt::CrossCursor);
    window->installEventFilter(&form);  // its mouse buttons start and end a drag
    form.Picture_Window = window;
    return QWidget::createWindowContainer(window, parent);  // the container owns the window
}

QWidget* Create_Control(DuomiraForm& form, const Control_Layout& d, QWidget* parent) {
    const QString caption = QString::fromUtf8(d.Caption);
    switch (d.Kind) {
        case Picture: return Create_Picture(form, parent);
        case Group: return new QGroupBox(caption, parent);
        case Label: {
            auto* label = new QLabel(caption, parent);
            label->setAlignment((d.Right_Aligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
            return label;
        }
        case Echo: {
            auto* echo = new QLineEdit(parent);
            echo->setReadOnly(true);
            echo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            echo->setTextMargins(0, 0, 0, 0);
            return echo;
        }
        case Scroll_Bar: {
            auto* slider = new QScrollBar(Qt::Horizontal, parent);  // tracking on: follows the thumb
            // A tab stop whose arrow keys move it the way they point: Qt's scroll bars take no
            // focus and, with their controls inverted, step the wrong way on Left and Right.
            slider->setFocusPolicy(Qt::StrongFocus);
            slider->setInvertedControls(false);
            return slider;
        }
        case Check: return new QCheckBox(caption, parent);
        case Option: return new QRadioButton(caption, parent);  // exclusive within its group box
        case List: return new QComboBox(parent);                // not editable: a drop-down list
        case Button: return new QPushButton(caption, parent);
    }
    return nullptr;
}

template <class T>
T* Named(DuomiraForm& form, const char* name) {
    return form.findChild<T*>(QString::fromUtf8(name));
}

// The form keeps a typed pointer to every control, found under the name the table gave it.
void Bind_Controls(DuomiraForm& form) {
#define DUOMIRA_BIND_ROW(name, kind, ...) form.name = Named<Widget_Of<Control_Kind::kind>>(form, #name);
    DUOMIRA_CONTROL_TABLE(DUOMIRA_BIND_ROW)
#undef DUOMIRA_BIND_ROW
}

}  // namespace

QFont Sans_Serif_Font(double points) {
    // Asked for by the classic name; the style hint lets the font system pick the nearest
    // sans-serif it has.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

void Build_Window(DuomiraForm& form) {
    // A fixed single border: a title bar with the close button only, and no resizing.
    form.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    form.setFont(Sans_Serif_Font(Form_Font_Points));
    auto* client = new QWidget(&form);
    client->setObjectName("Client_Area");
    client->setFixedSize(Client_Width, Client_Height);
    form.setCentralWidget(client);
}

void Build_Menu(DuomiraForm& form) {
    QMenuBar* bar = form.menuBar();
    QMenu* application = bar->addMenu(QStringLiteral("&Application"));
    application->setObjectName("Menu_Application");
    form.Menu_Application_Open = application->addAction(QStringLiteral("&Open Model..."));
    form.Menu_Application_Open->setObjectName("Menu_Application_Open");
    form.Menu_Application_Open->setShortcut(QKeySequence::Open);  // Ctrl+O
    Build_Recent_Menu(form, application);
    form.Menu_Application_Limit_Frame_Rate = application->addAction(QStringLiteral("&Limit Frame Rate"));
    form.Menu_Application_Limit_Frame_Rate->setObjectName("Menu_Application_Limit_Frame_Rate");
    form.Menu_Application_Limit_Frame_Rate->setCheckable(true);
    application->addSeparator()->setObjectName("Menu_Application_separator");
    form.Menu_Application_Save_Picture = application->addAction(QStringLiteral("Save &Picture..."));
    form.Menu_Application_Save_Picture->setObjectName("Menu_Application_Save_Picture");
    form.Menu_Application_Save_Picture->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    form.Menu_Application_Copy_Pair = application->addAction(QStringLiteral("&Copy Pair"));
    form.Menu_Application_Copy_Pair->setObjectName("Menu_Application_Copy_Pair");
    form.Menu_Application_Copy_Pair->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    form.Menu_Application_Stereo_Comfort = application->addAction(QStringLiteral("Stereo C&omfort..."));
    form.Menu_Application_Stereo_Comfort->setObjectName("Menu_Application_Stereo_Comfort");
    application->addSeparator()->setObjectName("Menu_Application_separator2");
    form.Menu_Application_Exit = application->addAction(QStringLiteral("&Exit"));
    form.Menu_Application_Exit->setObjectName("Menu_Application_Exit");

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName("Menu_Help");
    form.Menu_Help_Help = help->addAction(QStringLiteral("&Help"));
    form.Menu_Help_Help->setObjectName("Menu_Help_Help");
    help->addSeparator()->setObjectName("Menu_Help_seporator");
    form.Menu_Help_About = help->addAction(QStringLiteral("&About"));
    form.Menu_Help_About->setObjectName("Menu_Help_About");

    // The client area below the menu bar gets its size and its place on the screen.
    const int bar_height = bar->sizeHint().height();
    form.setFixedSize(Client_Width, Client_Height + bar_height);
    form.setGeometry(Client_Left, Client_Top - bar_height, Client_Width, Client_Height + bar_height);
}

void Build_Controls(DuomiraForm& form) {
    QWidget* client = form.centralWidget();
    for (const Control_Layout& d : Control_Table) {
        QWidget* parent = d.Parent ? form.findChild<QWidget*>(QString::fromUtf8(d.Parent)) : client;
        QWidget* control = Create_Control(form, d, parent);
        control->setObjectName(QString::fromUtf8(d.Name));
        control->setGeometry(Pixels(d.Left), Pixels(d.Top), Pixels(d.Width), Pixels(d.Height));
        control->setEnabled(d.Enabled);
    }
    Bind_Controls(form);
    form.Option_Flat_Shading->setChecked(true);  // exactly one shading option is always selected
}

// The device draws at the screen's resolution: at a device pixel ratio of 2 the 673 x 281 of the
// layout are 1346 x 562 pixels. The ratio is the drawing window's own, the one its back buffer is
// sized by; QSize * ratio rounds as the backing store sizes its image.
QSize Picture_Inner_Size(const DuomiraForm& form) {
    return form.Picture1->contentsRect().size() * form.Picture_Window->devicePixelRatio();
}

int Picture_Inner_Width(const DuomiraForm& form) {
    return Picture_Inner_Size(form).width();
}
