// For the tests only: a caller that starts an entry's Level_Run and ends at once, without a
// destructor, as the window ends on Exit or a fatal error, once the child's new file is there.
//   end_during_levels IMPORTER ENTRY
// Exit status 0 when it ended that way; 3 when the new file never appeared.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdlib>

#include "open_model/open_model.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    QCoreApplication app(argc, argv);
    Import_Result entry;
    entry.Result = Import_Result::Outcome::Opened;
    entry.Location.Root = argv[2];
    entry.Location.Kind = Model_Kind::Mesh;
    entry.Location.Mesh_Path = entry.Location.Root + "/Models/Model.dmesh";
    Level_Run run(QString::fromLocal8Bit(argv[1]), entry, [](const Level_Result&) { std::_Exit(4); });
    run.Start();
    const QDir models(QString::fromLocal8Bit(argv[2]) + "/Models");
    QElapsedTimer timer;
    timer.start();
    while (models.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size() < 2) {
        if (timer.elapsed() > 60000) return 3;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::_Exit(0);
}
