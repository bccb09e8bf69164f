#include "app/entry_levels.h"

#include <QLabel>
#include <chrono>
#include <string>
#include <utility>

#include "app/frame_loop.h"
#include "app/main_window.h"
#include "app/model_opener.h"
#include "mesh/mesh_file.h"

namespace {

constexpr int Poll_Ms = 10;

void Show_Supply(DuomiraForm& form, Level_Supply supply) {
    form.Frame->Detail.Levels = supply;
    // The frame pass sets the tip when the detail line's text changes; the text stays "Detail:
    // full" here, so the tip is told now.
    if (Mesh_View_Loaded(form.Mesh))
        form.Label_Detail->setToolTip(Detail_Tip(form.Mesh, form.Mesh.Drawn_Level, supply));
}

bool Still_Shown(const DuomiraForm& form, const QString& mesh_path) {
    return form.Opener->Shown_Mesh == mesh_path && Mesh_View_Loaded(form.Mesh);
}

// The stored levels join the mesh on show, if it is still that entry's (Add_Mesh_View_Levels
// compares the vertices too: a reload of the user's file in between is another mesh).
void Take_Levels(DuomiraForm& form, Mesh mesh) {
    Entry_Levels_Job& job = *form.Opener->Levels;
    if (!Still_Shown(form, job.Mesh_Path)) return;
    Add_Mesh_View_Levels(form.Mesh, mesh, form.renderer);
    // With or without levels now (a model too small for any has none), nothing more is coming.
    Show_Supply(form, Level_Supply::As_Loaded);
}

void Read_Stored_Levels(DuomiraForm& form) {
    Entry_Levels_Job& job = *form.Opener->Levels;
    job.Read = std::async(std::launch::async, [path = job.Mesh_Path.toStdString()] {
        Mesh mesh;
        std::string error;
        Load_Mesh_File(path, mesh, error);  // on failure empty: no levels to add
        return mesh;
    });
    job.Poll.start();
}

void Poll_Read(DuomiraForm& form) {
    Entry_Levels_Job& job = *form.Opener->Levels;
    if (!job.Read.valid() || job.Read.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    job.Poll.stop();
    Take_Levels(form, job.Read.get());
}

void Levels_Done(DuomiraForm& form, const Level_Result& result) {
    Entry_Levels_Job& job = *form.Opener->Levels;
    // Called from one of the run's signals: it goes once that has returned.
    Level_Run* finished = job.Run.release();
    QTimer::singleShot(0, [finished] { delete finished; });
    if (!Still_Shown(form, job.Mesh_Path)) return;
    if (result.Result == Level_Result::Outcome::Stored)
        Read_Stored_Levels(form);
    else
        Show_Supply(form, Level_Supply::Not_Made);
}

// A job of its own for each entry: the one before (its child, its read) ends with it.
void Start_Levels(DuomiraForm& form, const Import_Result& result) {
    Model_Opener& opener = *form.Opener;
    opener.Levels = std::make_unique<Entry_Levels_Job>();
    Entry_Levels_Job& job = *opener.Levels;
    job.Mesh_Path = QString::fromStdString(result.Location.Mesh_Path);
    job.Poll.setInterval(Poll_Ms);
    QObject::connect(&job.Poll, &QTimer::timeout, &form, [&form] { Poll_Read(form); });
    job.Run = std::make_unique<Level_Run>(opener.Importer, result,
                                          [&form](const Level_Result& r) { Levels_Done(form, r); });
    job.Run->Start();
}

}  // namespace

void Follow_Entry_Levels(DuomiraForm& form, const Import_Result& result) {
    if (result.Location.Kind != Model_Kind::Mesh || !Mesh_View_Loaded(form.Mesh)) return;
    if (Mesh_Level_Count(form.Mesh) > 0) return;  // stored already (another window made them)
    if (result.Levels == Entry_Levels::Failed) return Show_Supply(form, Level_Supply::Not_Made);
    if (result.Levels != Entry_Levels::To_Make || result.Private_Entry) return;
    const QString mesh_path = QString::fromStdString(result.Location.Mesh_Path);
    if (form.Opener->Levels && form.Opener->Levels->Mesh_Path == mesh_path && form.Opener->Levels->Run)
        return Show_Supply(form, Level_Supply::Being_Made);  // opened again while its child runs
    Show_Supply(form, Level_Supply::Being_Made);
    Start_Levels(form, result);
}

void Shown_Model_Changed(DuomiraForm& form) {
    form.Frame->Detail.Levels = Level_Supply::As_Loaded;
}

void User_Model_Shown(DuomiraForm& form, const Model_Location& location) {
    form.Opener->Shown_Mesh =
        location.Kind == Model_Kind::Mesh ? QString::fromStdString(location.Mesh_Path) : QString();
    Shown_Model_Changed(form);
}
