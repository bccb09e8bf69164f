#include "app/import_warnings.h"

#include <QMenuBar>
#include <QStatusBar>

#include "app/main_window.h"

void Show_Import_Warnings(DuomiraForm& form, const QStringList& warnings) {
    QStatusBar* bar = form.findChild<QStatusBar*>("Import_Warnings");
    if (warnings.isEmpty() && !bar) return;
    if (!bar) {
        bar = form.statusBar();
        bar->setObjectName("Import_Warnings");
        bar->setSizeGripEnabled(false);
    }
    bar->setVisible(!warnings.isEmpty());
    bar->showMessage(QStringLiteral("Note: ") + warnings.join(QStringLiteral("; ")));
    const int height = form.menuBar()->sizeHint().height() + form.centralWidget()->height() +
                       (warnings.isEmpty() ? 0 : bar->sizeHint().height());
    form.setFixedSize(form.centralWidget()->width(), height);
}
