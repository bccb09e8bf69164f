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

using enum Control_Kind;

// Every control of the window, parents before their children. Positions and sizes in twips.
constexpr std::array<Control_Layout, 36> Control_Table = std::to_array<Control_Layout>({
    {"Picture1", Picture, "", nullptr, 0, 0, 10095, 4215, false, true},

    {"Frame1", Group, "View Adjustments", nullptr, 120, 4320, 4575, 2415, false, true},
    {"Label1", Label, "Image Separation", "Frame1", 240, 360, 1335, 255, false, true},
    {"Text_Img_Sep", Echo, "", "Frame1", 1560, 360, 495, 285, true, true},
    {"HScroll_Img_Sep", Scroll_Bar, "", "Frame1", 2160, 360, 2295, 255, false, true},
    {"Label2", Label, "Depth", "Frame1", 240, 720, 495, 255, false, true},
    {"Text_Depth", Echo, "", "Frame1", 1560, 720, 495, 285, true, true},
    {"HScroll_Depth", Scroll_Bar, "", "Frame1", 2160, 720, 2295, 255, false, true},
    {"Label3", Label, "FOV", "Frame1", 240, 1080, 375, 255, false, true},
    {"Text_FOV", Echo, "", "Frame1", 1560, 1080, 495, 285, true, true},
    {"HScroll_FOV", Scroll_Bar, "", "Frame1", 2160, 1080, 2295, 255, false, true},
    {"Label5", Label, "Scale", "Frame1", 240, 1440, 615, 255, false, true},
    {"Text_scale", Echo, "", "Frame1", 1560, 1440, 495, 285, true, true},
    {"HScroll_Scale", Scroll_Bar, "", "Frame1", 2160, 1440, 2295, 255, false, true},
    {"Check_Cross", Check, "Cross Eyed Viewing", "Frame1", 240, 1920, 1815, 255, false, true},
    {"Command_View_Default", Button, "Default", "Frame1", 2760, 1920, 1215, 375, false, true},

    {"Frame2", Group, "Object", nullptr, 4800, 4320, 2895, 2415, false, true},
    {"Label4", Label, "Object:", "Frame2", 240, 360, 735, 255, false, true},
    {"Combo_Object", List, "", "Frame2", 840, 360, 1935, 315, false, true},
    {"Check_Texture", Check, "Show Texture", "Frame2", 360, 840, 1335, 255, false, true},
    {"Frame4", Group, "", "Frame2", 240, 1200, 2535, 1095, false, true},
    {"Check_Lighting", Check, "Dynamic Lighting", "Frame4", 120, 0, 1575, 255, false, true},
    {"Option_Flat_Shading", Option, "Flat Shading", "Frame4", 240, 360, 1335, 255, false, false},
    {"Option_Gouraud_Shading", Option, "Gouraud Shading", "Frame4", 240, 720, 1695, 255, false, false},

    {"Frame5", Group, "Information", nullptr, 7800, 4320, 2175, 2415, false, true},
    {"Label7", Label, "FPS -", "Frame5", 240, 360, 495, 255, false, true},
    {"FPS_Display", Label, "", "Frame5", 720, 360, 375, 255, true, true},
    {"Label8", Label, "Faces/Triangles", "Frame5", 240, 720, 1215, 255, false, true},
    {"Label6", Label, "Total in object", "Frame5", 360, 1080, 1215, 255, false, true},
    {"Label_Total_Faces", Label, "0", "Frame5", 720, 1320, 375, 255, true, true},
    {"Label12", Label, "/", "Frame5", 1320, 1320, 135, 255, false, true},
    {"Label_Total_Triangles", Label, "0", "Frame5", 1440, 1320, 375, 255, true, true},
    {"Label10", Label, "Visible on Screen", "Frame5", 360, 1680, 1455, 255, false, true},
    {"Label_Visible_Faces", Label, "0", "Frame5", 720, 1920, 375, 255, true, true},
    {"Label13", Label, "/", "Frame5", 1320, 1920, 135, 255, false, true},
    {"Label_Visible_Triangles", Label, "0", "Frame5", 1440, 1920, 375, 255, true, true},
});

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

// The form keeps a typed pointer to every control a handler or the frame pass touches.
void Bind_Controls(DuomiraForm& form) {
    form.Picture1 = Named<QWidget>(form, "Picture1");
    form.Frame1 = Named<QGroupBox>(form, "Frame1");
    form.Frame2 = Named<QGroupBox>(form, "Frame2");
    form.Frame4 = Named<QGroupBox>(form, "Frame4");
    form.Frame5 = Named<QGroupBox>(form, "Frame5");
    form.Text_Img_Sep = Named<QLineEdit>(form, "Text_Img_Sep");
    form.Text_Depth = Named<QLineEdit>(form, "Text_Depth");
    form.Text_FOV = Named<QLineEdit>(form, "Text_FOV");
    form.Text_scale = Named<QLineEdit>(form, "Text_scale");
    form.HScroll_Img_Sep = Named<QScrollBar>(form, "HScroll_Img_Sep");
    form.HScroll_Depth = Named<QScrollBar>(form, "HScroll_Depth");
    form.HScroll_FOV = Named<QScrollBar>(form, "HScroll_FOV");
    form.HScroll_Scale = Named<QScrollBar>(form, "HScroll_Scale");
    form.Check_Cross = Named<QCheckBox>(form, "Check_Cross");
    form.Check_Texture = Named<QCheckBox>(form, "Check_Texture");
    form.Check_Lighting = Named<QCheckBox>(form, "Check_Lighting");
    form.Command_View_Default = Named<QPushButton>(form, "Command_View_Default");
    form.Combo_Object = Named<QComboBox>(form, "Combo_Object");
    form.Option_Flat_Shading = Named<QRadioButton>(form, "Option_Flat_Shading");
    form.Option_Gouraud_Shading = Named<QRadioButton>(form, "Option_Gouraud_Shading");
    form.FPS_Display = Named<QLabel>(form, "FPS_Display");
    form.Label_Total_Faces = Named<QLabel>(form, "Label_Total_Faces");
    form.Label_Total_Triangles = Named<QLabel>(form, "Label_Total_Triangles");
    form.Label_Visible_Faces = Named<QLabel>(form, "Label_Visible_Faces");
    form.Label_Visible_Triangles = Named<QLabel>(form, "Label_Visible_Triangles");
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
