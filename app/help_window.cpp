#include "help_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QUrl>

#include "app/main_window.h"

namespace {

// Sees every event of the application before its receiver does. An F1 press is answered here
// and goes no further, so it is answered once, whichever window or control had the focus.
class F1_Help_Filter : public QObject {
public:
    explicit F1_Help_Filter(DuomiraForm& form) : QObject(&form), Form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
            Show_Help(Form_);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    DuomiraForm& Form_;
};

QString Missing_Help_Page(const QString& path) {
    return QStringLiteral(
               "<h1>Duomira Help</h1>"
               "<p>The help file could not be found. Duomira looks for it here:</p>"
               "<p><code>%1</code></p>"
               "<p>It belongs in the same folder as the duomira program, beside the Models and "
               "Textures folders. Installing Duomira again puts it back.</p>")
        .arg(path.toHtmlEscaped());
}

QTextBrowser& Help_Window(DuomiraForm& form) {
    if (!form.Help_Window) {
        form.Help_Window = std::make_unique<QTextBrowser>();
        form.Help_Window->setObjectName("Help_Window");
        form.Help_Window->setWindowTitle(QStringLiteral("Duomira Help"));
        form.Help_Window->resize(640, 600);
    }
    return *form.Help_Window;
}

void Load_Help_File(QTextBrowser& browser, const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        browser.setHtml(Missing_Help_Page(path));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    if (browser.source() == url)
        browser.reload();  // shows the file as it is now
    else
        browser.setSource(url);
}

// Above a modal window (the About box) the help window must be modal too, or it could not be
// scrolled or closed until that window closes. Modality is read when a window is shown.
void Match_Modality(QTextBrowser& browser) {
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal == &browser) return;  // already above everything
    const Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (browser.windowModality() == wanted) return;
    const bool shown = browser.isVisible();
    if (shown) browser.hide();
    browser.setWindowModality(wanted);
}

}  // namespace

void Install_F1_Help(DuomiraForm& form) {
    qApp->installEventFilter(new F1_Help_Filter(form));
}

void Show_Help(DuomiraForm& form) {
    QTextBrowser& browser = Help_Window(form);
    Match_Modality(browser);
    Load_Help_File(browser, form.Help_File);
    browser.show();
    browser.raise();
    browser.activateWindow();
}

void Menu_Help_Help_Click(DuomiraForm& form) {
    QWidget* target = QApplication::activeWindow();
    if (!target) target = &form;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
}
