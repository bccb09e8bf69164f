#include "picture_output.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "app/comfort_window.h"
#include "app/frame_loop.h"
#include "app/controls_layout.h"
#include "app/main_window.h"
#include "app/stereo_mode.h"
#include "app/up_axis_menu.h"
#include "model/host.h"
#include "render/renderer.h"

namespace {

// What the dialog offers, in its order: a format, both eyes as two files, or whatever the
// window's stereo mode shows.
struct Save_Choice {
    const char* Caption;
    Picture_Format Format;
    bool Both_Eyes;
    bool As_Shown = false;
};

constexpr Save_Choice Save_Choices[] = {
    {"Stereo pair as shown (PNG)", Picture_Format::Pair, false},
    {"JPS: side by side, right eye first (JPEG)", Picture_Format::Jps, false},
    {"PNS: side by side, right eye first (PNG)", Picture_Format::Pns, false},
    {"Red-cyan anaglyph (PNG)", Picture_Format::Anaglyph, false},
    {"Left and right eye (two PNGs)", Picture_Format::Left, true},
    {"What the stereo mode shows (PNG)", Picture_Format::Pair, false, true},
    {"MPO: left eye first, for 3D cameras, TVs and handhelds (JPEG)", Picture_Format::Mpo, false},
    {"Half side-by-side, for 3D TVs (PNG)", Picture_Format::Half_Sbs, false},
    {"Top-bottom, for 3D TVs (PNG)", Picture_Format::Top_Bottom, false},
    {"Row interlaced, for passive 3D monitors (PNG)", Picture_Format::Row_Interlaced, false},
    {"Column interlaced (PNG)", Picture_Format::Column_Interlaced, false},
    {"Checkerboard, for DLP projectors (PNG)", Picture_Format::Checkerboard, false},
    {"Wiggle: the eyes in turn (animated PNG)", Picture_Format::Wiggle, false},
};

constexpr const char* Anaglyph_Captions[] = {"Dubois (least squares)", "Half-colour", "Gray",
                                             "Green-magenta (Dubois)"};

// What the name's suffix asks for; the format's own where the name asks for none it takes.
const char* Named_Or_Own(const QString& path, Picture_Format format) {
    const char* named = File_Format_Named(path, format);
    return named ? named : Image_File_Format(format);
}

QString Base_Of(const QString& path) {
    const QFileInfo info(path);
    return info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
}

// Where and how to save: a file name (typed, or chosen with Browse...), the format, the
// anaglyph's colours, and whether the settings file goes beside it.
class Save_Picture_Dialog : public QDialog {
public:
    Save_Picture_Dialog(QWidget* parent, const QString& path) : QDialog(parent) {
        setObjectName("Save_Picture_Form");
        setWindowTitle(QStringLiteral("Save Picture"));
        auto* form = new QFormLayout(this);
        Path->setObjectName("Text_Picture_File");
        Path->setText(path);
        Path->setMinimumWidth(360);
        auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
        browse->setObjectName("Command_Browse");
        browse->setAutoDefault(false);
        auto* file_row = new QHBoxLayout;
        file_row->addWidget(Path);
        file_row->addWidget(browse);
        // A row of two widgets gets no buddy of its own: without one the label would show its "&".
        auto* file_label = new QLabel(QStringLiteral("&File:"), this);
        file_label->setBuddy(Path);
        form->addRow(file_label, file_row);
        Format->setObjectName("Combo_Picture_Format");
        for (const Save_Choice& c : Save_Choices) Format->addItem(QString::fromUtf8(c.Caption));
        form->addRow(QStringLiteral("F&ormat:"), Format);
        Colours->setObjectName("Combo_Anaglyph");
        for (const char* c : Anaglyph_Captions) Colours->addItem(QString::fromUtf8(c));
        form->addRow(QStringLiteral("&Anaglyph:"), Colours);
        With_Settings->setObjectName("Check_Save_Settings");
        With_Settings->setText(QStringLiteral("Also save the &settings, to remake the picture"));
        With_Settings->setChecked(true);
        form->addRow(With_Settings);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Save)->setDefault(true);
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
        connect(Format, &QComboBox::currentIndexChanged, this, [this] { Follow_Format(true); });
        Follow_Format(false);
        Path->setFocus();
        Path->selectAll();
    }

    const Save_Choice& Choice() const { return Save_Choices[Format->currentIndex()]; }
    Anaglyph_Mode Anaglyph() const { return static_cast<Anaglyph_Mode>(Colours->currentIndex()); }
    QString Typed_Path() const { return Path->text().trimmed(); }
    bool Settings_Wanted() const { return With_Settings->isChecked(); }

private:
    void Browse() {
        const QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), Typed_Path());
        if (!chosen.isEmpty()) Path->setText(chosen);
    }
    // The suffix follows the format: when the dialog opens, one of the formats' own suffixes
    // becomes the listed format's; a format chosen later replaces a JPEG's or a PNG's suffix
    // too, being the user's last word. A suffix typed after the choice is the one the save
    // goes by (Picture_Path), so the last name a save used keeps its ".jpg".
    void Follow_Format(bool chosen) {
        Colours->setEnabled(Choice().Format == Picture_Format::Anaglyph);
        const QString suffix = QFileInfo(Typed_Path()).suffix().toLower();
        const bool own = suffix == "png" || suffix == "jps" || suffix == "pns" || suffix == "mpo";
        const bool image = suffix == "jpg" || suffix == "jpeg" || suffix == "apng";
        if (own || (chosen && image)) Path->setText(Base_Of(Typed_Path()) + Picture_Suffix(Choice().Format));
    }

    QLineEdit* Path = new QLineEdit(this);
    QComboBox* Format = new QComboBox(this);
    QComboBox* Colours = new QComboBox(this);
    QCheckBox* With_Settings = new QCheckBox(this);
};

Lighting_Mode Lighting_Of(const DuomiraForm& form) {
    if (!form.Check_Lighting->isChecked()) return Lighting_Mode::Off;
    return form.Option_Gouraud_Shading->isChecked() ? Lighting_Mode::Gouraud : Lighting_Mode::Flat;
}

}  // namespace

Picture_Settings Window_Settings(const DuomiraForm& form) {
    Picture_Settings s;
    s.Model = form.History.Model_Name;
    s.Up = Shown_Up_Axis(form).toStdString();  // an imported file as the user stood it
    s.Separation = form.HScroll_Img_Sep->value();
    s.Depth = form.HScroll_Depth->value();
    s.FOV = form.HScroll_FOV->value();
    s.Scale = form.HScroll_Scale->value();
    s.Cross = form.Check_Cross->isChecked();
    s.Texture = form.Check_Texture->isChecked();
    s.Lighting = Lighting_Of(form);
    s.Drag = form.History.Drag_Log;
    s.Screen_Width = Screen_Pixels_Across(form);
    const QSize surface = Picture_Inner_Size(form);  // physical pixels, as the device draws
    s.Surface_Width = surface.width();
    s.Surface_Height = surface.height();
    s.Screen = form.Screen;
    return s;
}

QString Picture_Path(const QString& typed, Picture_Format format) {
    return File_Format_Named(typed, format) && !QFileInfo(typed).suffix().isEmpty() ? typed
                                                                                    : typed + Picture_Suffix(format);
}

QString Eye_Path(const QString& picture_path, int eye) {
    const QString suffix = QFileInfo(picture_path).suffix();
    const bool jpeg = suffix.compare("jpg", Qt::CaseInsensitive) == 0 || suffix.compare("jpeg", Qt::CaseInsensitive) == 0;
    return Base_Of(picture_path) + (eye == Left_Eye ? "-left." : "-right.") + (jpeg ? suffix : QStringLiteral("png"));
}

QString Settings_Path(const QString& picture_path) {
    return Base_Of(picture_path) + "-settings.txt";
}

bool Save_Picture_Files(const Stereo_Frames& frames, const Picture_Settings& settings, bool both_eyes,
                        const QString& path, const QString& settings_path, QString& error) {
    if (both_eyes) {
        for (int eye : {Left_Eye, Right_Eye}) {
            const QString eye_path = Eye_Path(path, eye);
            if (!Write_Picture(frames.Eye[eye], eye_path, Named_Or_Own(eye_path, Picture_Format::Left), error))
                return false;
        }
    } else {
        const QImage picture = Compose_Picture(frames, settings.Format, settings.Anaglyph, Placement_Of(settings));
        if (!Write_Picture_File(picture, path, settings.Format, Named_Or_Own(path, settings.Format), error))
            return false;
    }
    return settings_path.isEmpty() || Write_Text_File(Settings_Text(settings), settings_path, error);
}

void Save_Picture_Click(DuomiraForm& form) {
    form.Save_Picture_Asked = true;  // Take_Asked_Picture, in the next frame pass, does the work
}

void Take_Asked_Picture(DuomiraForm& form) {
    if (!form.Save_Picture_Asked) return;
    form.Save_Picture_Asked = false;
    // In another stereo mode the back buffer holds the mode's picture: the pair first, then
    // the mode's picture back in the window before the dialog opens over it.
    const bool other_mode = form.Mode.Format != Picture_Format::Pair;
    if (other_mode) form.Drawing.Draw_Pair();
    Stereo_Frames frames;
    const bool captured = Capture_Frames(*form.scene, form.renderer, form.Drawing, frames);
    const Picture_Placement placement = Window_Placement(form);
    if (other_mode) Draw_Frame(form);
    if (!captured) {
        Show_Message("The picture cannot be saved while it is not shown.");  // no device, or a lost one
        return;
    }
    Picture_Settings settings = Window_Settings(form);  // of the same moment as the frames
    const bool drag_log_full = form.History.Drag_Log_Full;
    if (form.Last_Picture_Path.isEmpty())
        form.Last_Picture_Path = QDir::current().filePath(QStringLiteral("duomira-pair.png"));
    Save_Picture_Dialog dialog(&form, form.Last_Picture_Path);
    if (dialog.exec() != QDialog::Accepted || dialog.Typed_Path().isEmpty()) return;
    settings.Format = dialog.Choice().As_Shown ? form.Mode.Format : dialog.Choice().Format;
    settings.Anaglyph = dialog.Choice().As_Shown ? form.Mode.Anaglyph : dialog.Anaglyph();
    if (Is_Interlaced(settings.Format)) {  // on the screen's lines, as the window would show it
        settings.Screen_X = placement.Screen_X;
        settings.Screen_Y = placement.Screen_Y;
        settings.Swap = placement.Swap;
    }
    const QString path = Picture_Path(dialog.Typed_Path(), settings.Format);
    form.Last_Picture_Path = path;
    QString settings_path;
    if (dialog.Settings_Wanted()) {
        if (drag_log_full) {
            Show_Message(
                "The model has been turned too often since it was chosen for the settings to "
                "record it: the picture is saved without its settings file.");
        } else {
            settings_path = Settings_Path(path);
        }
    }
    QString error;
    if (!Save_Picture_Files(frames, settings, dialog.Choice().Both_Eyes, path, settings_path, error))
        Show_Message(error.toStdString());
}

void Copy_Pair_Click(DuomiraForm& form) {
    if (!form.renderer.Device) return;
    const bool partial = form.Mesh.Drawn_Level != 0 || form.Frame->Back_Buffer_Cut;
    if (partial && form.Mode.Format == Picture_Format::Pair) {
        // A pair drawn simplified while the model moved, or a full one cut short: copy it in full
        form.Mesh.Pair_Level = 0;
        Draw_Frame(form);
    }
    QGuiApplication::clipboard()->setImage(Back_Buffer_Image(*form.renderer.Device));
}
