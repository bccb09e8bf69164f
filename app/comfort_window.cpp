#include "comfort_window.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QScreen>

#include "app/main_window.h"
#include "app/stereo_mode.h"

namespace {

QString Mm(double value) {
    return QString::number(value, 'f', 1) + " mm";
}

// The mode's menu entry without its mnemonic: "Anaglyph: Half-Colour".
QString Mode_Caption(const DuomiraForm& form) {
    for (const Stereo_Mode_Entry& entry : Stereo_Mode_Entries)
        if (entry.Mode.Format == form.Mode.Format &&
            (entry.Mode.Format != Picture_Format::Anaglyph || entry.Mode.Anaglyph == form.Mode.Anaglyph))
            return QString::fromUtf8(entry.Caption).remove('&');
    return QString();
}

class Comfort_Window : public QWidget {
public:
    explicit Comfort_Window(DuomiraForm& form) : QWidget(&form, Qt::Tool), Form(form) {
        setObjectName("Stereo_Comfort_Form");
        setWindowTitle(QStringLiteral("Stereo Comfort"));
        auto* layout = new QFormLayout(this);
        layout->addRow(QStringLiteral("Stereo mode:"), Mode);
        layout->addRow(QStringLiteral("Image centres apart:"), Center_Distance);
        layout->addRow(QStringLiteral("Parallax, nearest to farthest:"), Parallax);
        layout->addRow(QStringLiteral("Faces seen, left / right eye:"), Eye_Faces);
        Verdict->setWordWrap(true);
        Verdict->setMinimumWidth(320);
        layout->addRow(Verdict);
        Dpi = Field("Spin_Screen_Dpi", Dpi_Range.Min, Dpi_Range.Max, 1, " dpi");
        Width_Mm = Field("Spin_Screen_Width", 10, 100000, 1, " mm");
        Eye_Mm = Field("Spin_Eye_Distance", Eye_Mm_Range.Min, Eye_Mm_Range.Max, 1, " mm");
        Viewing_Mm = Field("Spin_Viewing_Distance", Viewing_Mm_Range.Min, Viewing_Mm_Range.Max, 0, " mm");
        layout->addRow(QStringLiteral("Screen &resolution:"), Dpi);
        layout->addRow(QStringLiteral("Screen &width:"), Width_Mm);
        layout->addRow(QStringLiteral("&Eye distance:"), Eye_Mm);
        layout->addRow(QStringLiteral("&Viewing distance:"), Viewing_Mm);
        Show_Fields();
        // Either screen field sets the other: they are one value, pixels per inch.
        connect(Dpi, &QDoubleSpinBox::valueChanged, this, [this](double dpi) { Take(dpi); });
        connect(Width_Mm, &QDoubleSpinBox::valueChanged, this,
                [this](double mm) { Take(Screen_Pixels() * Mm_Per_Inch / mm); });
        connect(Eye_Mm, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
            Form.Screen.Eye_Mm = mm;
            Refresh();
        });
        connect(Viewing_Mm, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
            Form.Screen.Viewing_Mm = mm;
            Refresh();
        });
    }

    void Refresh() {
        const Comfort_Figures c =
            Measure_Comfort(*Form.scene, Form.Drawing,
                            Form.Check_Cross->isChecked(), Form.Screen);
        Center_Distance->setText(QString::number(c.Center_Distance_Px) + " px, " + Mm(c.Center_Distance_Mm));
        // A mode seen on one screen has the eyes' frames over each other: its parallax is theirs.
        const Picture_Format format = Form.Mode.Format;
        const Screen_Parallax p = Measure_Screen_Parallax(*Form.scene, Form.Drawing.Corners(), Form.Screen);
        Mode->setText(Mode_Caption(Form));
        if (Is_One_Screen(format)) {
            Parallax->setText(p.Has_Corners ? Mm(p.Min_Mm) + " to " + Mm(p.Max_Mm) + " on one screen" : QString("-"));
        } else {
            Parallax->setText(c.Has_Corners ? Mm(c.Parallax_Min_Mm) + " to " + Mm(c.Parallax_Max_Mm)
                                            : QString("-"));
        }
        Eye_Faces->setText(QString::number(c.Eye_Faces[Left_Eye]) + " / " +
                           QString::number(c.Eye_Faces[Right_Eye]));
        Verdict->setText(QString::fromStdString(Format_Verdict(format, c, p, Form.Screen)));
    }

private:
    QLabel* Label(const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        return label;
    }
    QDoubleSpinBox* Field(const char* name, double lo, double hi, int decimals, const char* suffix) {
        auto* field = new QDoubleSpinBox(this);
        field->setObjectName(name);
        field->setRange(lo, hi);
        field->setDecimals(decimals);
        field->setSuffix(QString::fromUtf8(suffix));
        return field;
    }
    int Screen_Pixels() const { return Screen_Pixels_Across(Form); }
    void Show_Fields() {
        const QSignalBlocker a(Dpi), b(Width_Mm), c(Eye_Mm), d(Viewing_Mm);
        Dpi->setValue(Form.Screen.Dpi);
        Width_Mm->setValue(Screen_Pixels() * Mm_Per_Inch / Form.Screen.Dpi);
        Eye_Mm->setValue(Form.Screen.Eye_Mm);
        Viewing_Mm->setValue(Form.Screen.Viewing_Mm);
    }
    void Take(double dpi) {
        Form.Screen.Dpi = std::clamp(dpi, Dpi->minimum(), Dpi->maximum());
        Show_Fields();
        Refresh();
    }

    DuomiraForm& Form;
    QLabel* Mode = Label("Label_Stereo_Mode");
    QLabel* Center_Distance = Label("Label_Center_Distance");
    QLabel* Parallax = Label("Label_Parallax");
    QLabel* Eye_Faces = Label("Label_Eye_Faces");
    QLabel* Verdict = Label("Label_Verdict");
    QDoubleSpinBox *Dpi = nullptr, *Width_Mm = nullptr, *Eye_Mm = nullptr, *Viewing_Mm = nullptr;
};

}  // namespace

int Screen_Pixels_Across(const DuomiraForm& form) {
    return Round_I32(form.scene->Screen_Factor * double{Reference_Screen_Width});
}

double Screen_Dpi(const DuomiraForm& form) {
    const double mm = form.screen()->physicalSize().width();
    if (!(mm > 0)) return 96;
    return std::clamp(Screen_Pixels_Across(form) * Mm_Per_Inch / mm, Dpi_Range.Min, Dpi_Range.Max);
}

void Stereo_Comfort_Click(DuomiraForm& form) {
    if (!form.Comfort_Window) {
        form.Screen.Dpi = Screen_Dpi(form);
        form.Comfort_Window = std::make_unique<Comfort_Window>(form);
    }
    static_cast<Comfort_Window&>(*form.Comfort_Window).Refresh();
    form.Comfort_Window->show();
    form.Comfort_Window->raise();
}

void Refresh_Comfort_Window(DuomiraForm& form) {
    if (form.Comfort_Window && form.Comfort_Window->isVisible())
        static_cast<Comfort_Window&>(*form.Comfort_Window).Refresh();
}
