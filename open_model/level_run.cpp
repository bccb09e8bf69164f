// An entry's simplified levels made after it was published without them: duomira-import
// --add-levels on the entry's mesh file, as a child process of the caller's, and the entry's
// record of its levels brought up to date with the outcome.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <utility>

#include "open_model.h"

namespace {

constexpr qsizetype Kept_Error_Bytes = 16 << 10;  // the tail of the child's stderr we keep
constexpr int Term_Wait_Ms = 5000;                // for the child to remove its file and go
constexpr int Child_Niceness = 10;

// The importer's reason from its last line ("duomira-import: could not add levels to F (R)"),
// or what happened to the child when it said nothing.
QString Failure_Reason(const QString& mesh, const QByteArray& standard_error) {
    const QString last = QString::fromUtf8(standard_error.trimmed().split('\n').back()).trimmed();
    const QString own = QStringLiteral("duomira-import: could not add levels to ") + mesh + " (";
    if (last.startsWith(own) && last.endsWith(')')) return last.mid(own.size(), last.size() - own.size() - 1);
    const QString prefix = QStringLiteral("duomira-import: ");
    if (last.startsWith(prefix)) return last.mid(prefix.size());
    return last.isEmpty() ? QStringLiteral("the importer failed") : last;
}

// The failure is written before the mark that the levels are to be made goes, so that an open
// in between finds one or the other; when the failure cannot be written, the entry still stops
// asking.
void Record_Failure(const QString& entry, const QString& reason) {
    QFile failed(Levels_Failed_Path(entry));
    if (failed.open(QIODevice::WriteOnly | QIODevice::Truncate)) failed.write(reason.toUtf8() + '\n');
    failed.close();
    QFile::remove(Levels_To_Make_Path(entry));
}

}  // namespace

Level_Run::Level_Run(QString importer, const Import_Result& entry, Done done)
    : Importer_(std::move(importer)),
      Entry_(QString::fromStdString(entry.Location.Root)),
      Mesh_Path_(QString::fromStdString(entry.Location.Mesh_Path)),
      Done_(std::move(done)) {
    First_Turn_.setSingleShot(true);
    First_Turn_.setInterval(0);
}

Level_Run::~Level_Run() {
    if (!Child_) return;
    QObject::disconnect(Child_.get(), nullptr, nullptr, nullptr);
    if (Child_->state() != QProcess::NotRunning) {
        // The whole group, and the child itself in case it has not made its group yet. SIGTERM
        // first: the importer removes the file it was writing, and ends.
        const pid_t child = pid_t(Child_->processId());
        ::kill(-child, SIGTERM);
        ::kill(child, SIGTERM);
        if (!Child_->waitForFinished(Term_Wait_Ms)) {
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
            Child_->waitForFinished(Term_Wait_Ms);
        }
    }
    Child_.reset();
}

void Level_Run::Start() {
    Child_ = std::make_unique<QProcess>();
    Child_->setProgram(Importer_);
    // An argument list, never a shell; the path is the entry's own, made by the cache.
    Child_->setArguments({QStringLiteral("--add-levels"), Mesh_Path_});
    Child_->setStandardOutputFile(QProcess::nullDevice());
    // A group of its own, so that the destructor ends whatever it started; and it is told to end
    // when we end, by the signal that has it remove its file first: a window closed while the
    // levels are made leaves neither a process nor half a file.
    // Below the window in priority: on a machine whose cores are busy, the frames (the first
    // picture of the model among them) come before the levels.
    Child_->setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::setpriority(PRIO_PROCESS, 0, Child_Niceness);
    });
    QObject::connect(Child_.get(), &QProcess::readyReadStandardError, [this] {
        Standard_Error_ += Child_->readAllStandardError();
        if (Standard_Error_.size() > Kept_Error_Bytes) Standard_Error_ = Standard_Error_.right(Kept_Error_Bytes);
    });
    QObject::connect(Child_.get(), &QProcess::finished,
                     [this](int code, QProcess::ExitStatus status) { Finished(code, status); });
    QObject::connect(Child_.get(), &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        // Reported from within start(): the outcome goes out from the event loop, as every other.
        QObject::connect(&First_Turn_, &QTimer::timeout, [this] {
            const QString reason = QStringLiteral("cannot run the importer ") + Importer_;
            Record_Failure(Entry_, reason);
            Finish({Level_Result::Outcome::Failed, reason});
        });
        First_Turn_.start();
    });
    Child_->start();
}

void Level_Run::Finished(int exit_code, QProcess::ExitStatus status) {
    Standard_Error_ += Child_->readAllStandardError();
    if (status == QProcess::NormalExit && exit_code == 0) {
        QFile::remove(Levels_To_Make_Path(Entry_));
        return Finish({Level_Result::Outcome::Stored, {}});
    }
    const QString reason = status == QProcess::NormalExit ? Failure_Reason(Mesh_Path_, Standard_Error_)
                                                           : QStringLiteral("the importer failed");
    Record_Failure(Entry_, reason);
    Finish({Level_Result::Outcome::Failed, reason});
}

void Level_Run::Finish(Level_Result result) {
    if (!Child_) return;  // a second report of the same end
    QObject::disconnect(Child_.get(), nullptr, nullptr, nullptr);
    Child_.release()->deleteLater();  // we may be inside one of its signals
    // The callback may destroy this run: nothing of it is touched after the call.
    const Done done = Done_;
    done(result);
}
