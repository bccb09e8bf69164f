#include "model_opener.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "app/first_use.h"
#include "app/import_warnings.h"
#include "app/main_window.h"
#include "app/recent_files.h"
#include "app/trial_load.h"
#include "app/up_axis_menu.h"
#include "model/host.h"
#include "model/model_file.h"
#include "render/renderer.h"
#include "view/view.h"

namespace {

constexpr int Progress_Delay_Ms = 500;  // an import quicker than this shows no dialog

void Open_Next(DuomiraForm& form);

int Entry_For(DuomiraForm& form, const QString& path) {
    Model_Opener& opener = *form.Opener;
    qsizetype i = opener.Opened.indexOf(path);
    if (i < 0) {
        opener.Opened.append(path);
        i = opener.Opened.size() - 1;
        form.Combo_Object->addItem(QFileInfo(path).fileName());
        form.Combo_Object->setItemData(Shipped_Entry_Count + i, path, Qt::ToolTipRole);
    }
    return Shipped_Entry_Count + static_cast<int>(i);
}

// The list shows the entry on screen; an opened file's path is its tooltip, in the popup and
// on the closed list alike.
void Show_Entry(DuomiraForm& form, int entry) {
    form.Opener->Shown_Entry = entry;
    form.Combo_Object->setCurrentIndex(entry);
    form.Combo_Object->setToolTip(form.Combo_Object->itemData(entry, Qt::ToolTipRole).toString());
    Follow_Shown_Entry(form);  // Up Axis: this entry's, if it is an imported file
}

void Report_Failure(DuomiraForm& form, const QString& path, const QString& reason) {
    form.Combo_Object->setCurrentIndex(form.Opener->Shown_Entry);  // the entry still on screen
    Show_Message(Open_Failure_Message(path, reason).toStdString());
}

// side_files: what the import read besides the file (a .def's own texture is added here);
// warnings: what the import had to leave out.
// False when the model could not be shown (and the failure was reported).
bool Show_Opened_Model(DuomiraForm& form, const QString& path, const Model_Location& location,
                       QStringList side_files = {}, const QStringList& warnings = {}) {
    const Trial_Load load = Load_Opened_Model(form, location, false);
    if (!load.Error.empty()) {
        Report_Failure(form, path, QString::fromStdString(load.Error));
        return false;
    }
    User_Model_Shown(form, location);
    Show_Entry(form, Entry_For(form, path));
    Model_Chosen(form.History, path.toStdString());  // a saved settings file names the file itself
    Show_Import_Warnings(form, warnings);
    Opened_File_Shown(form);  // lit and textured, unless the user turned that off
    if (!load.Texture_File.isEmpty() && (Is_Definition_File(path) || Is_Mesh_File(path)))
        side_files.append(load.Texture_File);
    Watch_Opened_Model(form, path, side_files);
    Remember_Opened_File(form, path);
    return true;
}

// Gone at once, so that nothing of it (its own timer that shows it) outlives the import; from
// inside its own Cancel signal it goes once that has returned.
void Close_Progress(Model_Opener& opener, bool from_its_signal = false) {
    QProgressDialog* dialog = std::exchange(opener.Progress, nullptr);
    if (!dialog) return;
    dialog->hide();
    if (from_its_signal)
        dialog->deleteLater();
    else
        delete dialog;
}

// Called from one of the run's own signals: the run is deleted once that has returned.
void Drop_Run(Model_Opener& opener) {
    Import_Run* finished = opener.Run.release();
    QTimer::singleShot(0, [finished] { delete finished; });
}

void Import_Done(DuomiraForm& form, const Import_Result& result) {
    Model_Opener& opener = *form.Opener;
    Drop_Run(opener);
    Close_Progress(opener);
    if (result.Result == Import_Result::Outcome::Opened) {
        if (Show_Opened_Model(form, opener.Importing, result.Location, result.Side_Files, result.Warnings))
            Follow_Entry_Levels(form, result);
    } else
        Report_Failure(form, opener.Importing, result.Reason);
    Open_Next(form);
}

// Cancel stops this file and the ones queued behind it: the user asked to stop opening.
void Cancel_Import(DuomiraForm& form) {
    Model_Opener& opener = *form.Opener;
    if (opener.Run) opener.Run->Cancel();
    opener.Run.reset();
    opener.Waiting.clear();
    Close_Progress(opener, true);
    form.Combo_Object->setCurrentIndex(opener.Shown_Entry);
}

void Show_Progress(DuomiraForm& form, const QString& path) {
    Model_Opener& opener = *form.Opener;
    // Shown without a loop of its own and without blocking the window: the frame loop goes on
    // drawing, and the user turning, the model on screen while the import runs. It takes no
    // keyboard focus when it appears, so keys meant for whatever the user is doing still go there;
    // its title is not the message boxes' "Duomira", since nothing went wrong.
    auto* dialog = new QProgressDialog(QStringLiteral("Importing %1...").arg(QFileInfo(path).fileName()),
                                       QStringLiteral("Cancel"), 0, 0, &form);
    dialog->setObjectName("Import_Progress");
    dialog->setWindowTitle(QStringLiteral("Importing - ") + QString::fromUtf8(Application_Title));
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->reset();  // stops the dialog's own timer that would show it: the one below does
    QObject::connect(dialog, &QProgressDialog::canceled, &form, [&form] { Cancel_Import(form); });
    opener.Progress = dialog;
    QTimer::singleShot(Progress_Delay_Ms, dialog, [&form, dialog] {
        if (form.Opener->Progress == dialog) dialog->show();
    });
}

void Start_Import(DuomiraForm& form, const QString& path) {
    Model_Opener& opener = *form.Opener;
    opener.Importing = path;
    Show_Progress(form, path);
    opener.Run = std::make_unique<Import_Run>(
        Import_Request{path, opener.Importer, opener.Cache_Dir,
                       Up_Axis_Options(form, path)},  // every triangle
        [&form](const Import_Result& result) { Import_Done(form, result); },
        [&form](const QString& line) {
            const QString words = Importer_Line_Words(line);
            if (form.Opener->Progress && !words.isEmpty()) form.Opener->Progress->setLabelText(words);
        });
    opener.Run->Start();
}

void Open_Next(DuomiraForm& form) {
    Model_Opener& opener = *form.Opener;
    if (opener.Opening) return;  // the caller further up goes on with the queue
    opener.Opening = true;
    while (!opener.Run && !opener.Waiting.isEmpty()) {
        const QString path = opener.Waiting.takeFirst();
        if (Is_Definition_File(path))
            Show_Opened_Model(form, path, Definition_Location(path, The_Host().Program_Dir), {});
        else if (Is_Mesh_File(path))
            Show_Opened_Model(form, path, Mesh_Location(path), {});
        else
            Start_Import(form, path);
    }
    opener.Opening = false;
}

// Made on first use, when the importer is asked what it reads.
QFileDialog* Make_File_Dialog(DuomiraForm& form) {
    auto* dialog = new QFileDialog(&form, QStringLiteral("Open Model"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(Model_Files_Filter(Importable_Formats(form.Opener->Importer)));
    return dialog;
}

}  // namespace

void Prepare_Model_Opener(DuomiraForm& form) {
    form.Opener->Importer = Default_Importer(The_Host().Program_Dir);
    form.Opener->Cache_Dir = Default_Cache_Dir();
    form.setAcceptDrops(true);  // Picture1's own window passes its drops to the form's filter
}

void Open_Model_Files(DuomiraForm& form, const QStringList& paths) {
    for (const QString& path : paths) form.Opener->Waiting.append(QFileInfo(path).absoluteFilePath());
    Open_Next(form);
}

void Menu_Application_Open_Click(DuomiraForm& form) {
    Model_Opener& opener = *form.Opener;
    if (!opener.File_Dialog) opener.File_Dialog = Make_File_Dialog(form);
    QFileDialog& dialog = *opener.File_Dialog;
    // Where the last file opened lies, in this run or an earlier one.
    if (const QString folder = Last_Opened_Folder(); !folder.isEmpty() && QFileInfo(folder).isDir())
        dialog.setDirectory(folder);
    // A modal dialog: the frame loop waits until it closes, as for the About box.
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return;
    Open_Model_Files(form, files);
}

QStringList Dropped_Model_Files(const QMimeData* mime) {
    QStringList files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) files.append(url.toLocalFile());
    return files;
}

void Opened_Entry_Chosen(DuomiraForm& form, int index) {
    const qsizetype i = index - Shipped_Entry_Count;
    if (i >= 0 && i < form.Opener->Opened.size()) Open_Model_Files(form, {form.Opener->Opened[i]});
}

void Shipped_Entry_Shown(DuomiraForm& form, int index) {
    form.Opener->Shown_Mesh.clear();
    Shown_Model_Changed(form);
    Show_Entry(form, index);
    Show_Import_Warnings(form, {});
    Stop_Watching(form);  // the program's own files do not change under it
}
