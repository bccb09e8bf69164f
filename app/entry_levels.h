#pragma once
// A large model opened from a cache entry made without its simplified levels (the snapshot tool
// makes its entries so: it never draws them) gets them while it is on screen, made by the
// importer in a child process and stored back into the entry, and draws them while it moves from
// the moment they are there; until then it moves at full detail, and the Information panel's
// detail tip says why.
//   Follow_Entry_Levels(form, result)   once an imported model is on screen: what its entry says
//                                       of its levels, and the child started when they are to be made
//   Shown_Model_Changed(form)           any other model on screen: the tip no longer speaks of levels
//   User_Model_Shown(form, location)    a file of the user's on screen (opened or reloaded): the
//                                       entry whose levels may come, and the tip as for any other
// At most one child at a time: a second entry that needs its levels ends the first one's child,
// whose entry makes them at its next open. A child still running when the window goes ends
// with it (Level_Run), leaving neither a process nor half a file.
// Errors: none of their own; levels that cannot be made leave the model as it is, drawn in full.

#include <QString>
#include <QTimer>
#include <future>
#include <memory>

#include "mesh/mesh.h"
#include "open_model/open_model.h"

class DuomiraForm;

struct Entry_Levels_Job {
    std::unique_ptr<Level_Run> Run;  // the child, while it runs
    QString Mesh_Path;               // the entry's mesh file
    // The stored file read back off the frame loop (a 4 M-triangle mesh takes a few hundred
    // milliseconds), polled from it.
    std::future<Mesh> Read;
    QTimer Poll;
};

void Follow_Entry_Levels(DuomiraForm& form, const Import_Result& result);
void Shown_Model_Changed(DuomiraForm& form);
void User_Model_Shown(DuomiraForm& form, const Model_Location& location);
