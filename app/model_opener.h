#pragma once
// The user's own model files in the window: from the command line, Application > Open Model...
// and files dropped on the window. Each file opened gets an Object entry after the four shipped
// ones, named by its file name with its full path as tooltip, and is selected once its model is
// on screen; choosing that entry again opens the file again. Files open one at a time, imports
// off the frame loop behind a progress dialog that can cancel. A file that cannot be opened gets
// one message box, and the model on screen stays as it was.
//   Prepare_Model_Opener(form)           the importer beside the program, the user's cache; drops
//   Open_Model_Files(form, paths)        queues the files and starts on the first
//   Menu_Application_Open_Click(form)    the file dialog, filtered on what the importer reads
//   Dropped_Model_Files(mime)            the local files of a drag, for dragEnter and drop
//   Opened_Entry_Chosen(form, index)     Combo_Object's choice of an entry after the four
//   Shipped_Entry_Shown(form, index)     a shipped entry's model is on screen now
// Models are read through a trial load on a copy of the Scene (app/trial_load.h). A file on
// screen is watched and read again when it changes (app/model_watch.h); each file opened goes to
// the top of Open Recent (app/recent_files.h). A large imported model whose cache entry was made
// without its simplified levels has them made while it is shown (app/entry_levels.h).

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

#include "app/entry_levels.h"
#include "app/model_watch.h"
#include "open_model/open_model.h"

class DuomiraForm;
class QFileDialog;
class QMimeData;
class QProgressDialog;

// The entries shipped beside the program, in the list's order (each NAME.def in Models/).
inline constexpr std::array<const char*, 4> Shipped_Models{"Cube", "Sphere", "BoxFrame", "Doughnut"};
inline constexpr int Shipped_Entry_Count = static_cast<int>(Shipped_Models.size());

struct Model_Opener {
    QString Importer;                 // duomira-import beside the program; tests put a stand-in here
    QString Cache_Dir;                // where imports are kept
    QStringList Opened;               // Combo_Object entry Shipped_Entry_Count + i opened Opened[i]
    QStringList Waiting;              // absolute paths still to open, first first
    QHash<QString, QString> Up_Axes;  // by path: the axis the user stood the file on (up_axis_menu.h)
    std::unique_ptr<Import_Run> Run;  // the import under way, if any
    QString Importing;                // its file
    QPointer<QProgressDialog> Progress;
    int Shown_Entry = -1;  // the entry whose model is on screen; -1 before the first
    bool Opening = false;  // Open_Next is on the stack (a message box runs events)
    // One file dialog for the window's life: a dialog made and destroyed for every open left
    // about 20 KB behind each time, which a long session adds up.
    QPointer<QFileDialog> File_Dialog;
    std::unique_ptr<Model_Watch> Watch;  // made when the first file of the user's is shown
    QString Shown_Mesh;                  // the mesh file on show when it is one; "" otherwise
    std::unique_ptr<Entry_Levels_Job> Levels;  // an entry's levels being made (entry_levels.h)
};

void Prepare_Model_Opener(DuomiraForm& form);
void Open_Model_Files(DuomiraForm& form, const QStringList& paths);
void Menu_Application_Open_Click(DuomiraForm& form);
QStringList Dropped_Model_Files(const QMimeData* mime);
void Opened_Entry_Chosen(DuomiraForm& form, int index);
void Shipped_Entry_Shown(DuomiraForm& form, int index);
