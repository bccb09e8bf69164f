#pragma once
// Reload on change: the file behind the model on screen, and the files its import read (a
// material, a buffer, a texture), are watched. Once a change has settled (nothing moved for
// Settle_Ms) the file is read again, imported again when it is not a .def, and shown with the
// same view: the sliders are not touched and the turns since the model was chosen are replayed
// on the new one. A version that does not open leaves the model on screen and gets one message,
// however many saves it takes to mend it. The four shipped entries are never watched.
//   Watch_Opened_Model(form, path, side_files)   a file of the user's is now on screen
//   Stop_Watching(form)                          a shipped entry is on screen
// The work runs from the event loop (the watcher's signals, a timer, the import's callback),
// between frames; the import is the opener's, off the loop.

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "open_model/open_model.h"

class DuomiraForm;

inline constexpr int Settle_Ms = 250;  // a change is read once the files have not moved for this long

struct Model_Watch {
    QFileSystemWatcher Watcher;
    QTimer Settle;
    QString File;                  // the file on screen; empty while nothing is watched
    QStringList Files;             // it first, then the side files
    QList<QByteArray> Read;        // how each stood when the model on screen was read
    QList<QByteArray> Pending;     // how they stood at the last change seen, or the last look since
    bool Failure_Shown = false;    // the version on disk does not open and the user has been told
    std::unique_ptr<Import_Run> Run;  // the import of a changed file, if one is under way
};

void Watch_Opened_Model(DuomiraForm& form, const QString& path, const QStringList& side_files);
void Stop_Watching(DuomiraForm& form);

// How a file stands: its device, inode, size and change times, or "missing". Two equal stamps
// mean nothing was written in between, as far as the file system can tell.
QByteArray File_Stamp(const QString& path);
