// Golden snapshots: every case of tests/render/golden/cases.txt rendered in-process exactly as
// duomira-snapshot renders it, compared pixel for pixel with the committed image. After an
// intended change: tests/render/regenerate_golden.sh, look at the images, commit them.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include "snapshot.h"
#include "support/fake_host.h"

namespace {

const QString Golden_Dir = QStringLiteral(DUOMIRA_SOURCE_DIR "/tests/render/golden");

struct Golden_Case {
    std::string name;
    std::vector<std::string> args;
};

std::vector<Golden_Case> Read_Cases() {
    std::vector<Golden_Case> cases;
    QFile file(Golden_Dir + "/cases.txt");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return cases;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const qsizetype colon = line.indexOf(':');
        Golden_Case c{line.left(colon).toStdString(), {}};
        for (const QString& a : line.mid(colon + 1).split(' ', Qt::SkipEmptyParts))
            c.args.push_back(a.toStdString());
        c.args.push_back("golden.png");  // the output operand: the image is compared, not written
        cases.push_back(c);
    }
    return cases;
}

int Differing_Pixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return n;
}

// Through the fast device (the snapshot tool's own, where the processor has it) and through the
// reference device: both must paint exactly the committed pixels.
TEST(Golden, SnapshotsMatchPixelForPixel) {
    const std::vector<Golden_Case> cases = Read_Cases();
    ASSERT_GE(cases.size(), 8u);
    for (const bool reference : {false, true})
        for (const Golden_Case& c : cases) {
            SCOPED_TRACE(reference ? "reference device" : "fast device");
            Fake_Host host(DUOMIRA_PROGRAM_DIR);
            Snapshot_Options options;
            std::string error;
            ASSERT_TRUE(Parse_Snapshot_Options(c.args, options, error)) << c.name << ": " << error;
            options.Reference_Device = reference;
            Snapshot_Stats stats{};
            const QImage drawn = Render_Snapshot(options, stats);
            const QImage golden = QImage(Golden_Dir + "/" + QString::fromStdString(c.name) + ".png");
            ASSERT_FALSE(golden.isNull()) << c.name << ": no golden image";
            ASSERT_EQ(drawn.size(), golden.size()) << c.name;
            const int differing = Differing_Pixels(drawn, golden);
            if (differing != 0) {
                const QString kept = QDir::temp().filePath(QString::fromStdString(c.name) +
                                                           (reference ? "-ref" : "-hal") + "-drawn.png");
                drawn.save(kept);
                ADD_FAILURE() << c.name << ": " << differing << " pixels differ; drawn image kept in "
                              << kept.toStdString();
            }
            EXPECT_TRUE(host.Messages().empty()) << c.name;
        }
}

}  // namespace
