// The file formats the importer reads, as it lists them, and the file dialog's filter for them.

#include <QProcess>
#include <algorithm>

#include "open_model.h"

QList<Model_Format> Importable_Formats(const QString& importer) {
    QProcess child;
    child.start(importer, {"--formats"});
    // A short listing; an importer that does not answer in time offers no formats.
    if (!child.waitForFinished(10000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        child.kill();
        child.waitForFinished(1000);
        return {};
    }
    QList<Model_Format> formats;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        QString extension = QString::fromUtf8(tab < 0 ? line : line.left(tab)).trimmed().toLower();
        while (extension.startsWith('*') || extension.startsWith('.')) extension.remove(0, 1);
        // Only plain extensions make patterns: nothing a filter string would read otherwise.
        const bool plain = !extension.isEmpty() &&
                           std::all_of(extension.begin(), extension.end(),
                                       [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '-'; });
        if (!plain) continue;
        QString description = tab < 0 ? QString() : QString::fromUtf8(line.mid(tab + 1)).trimmed();
        description.remove(';');
        formats.append({extension, description.isEmpty() ? extension.toUpper() : description});
    }
    return formats;
}

namespace {

// Both cases: files written on other systems often carry upper-case extensions.
QString Patterns(const QString& extension) {
    return "*." + extension + " *." + extension.toUpper();
}

}  // namespace

QString Model_Files_Filter(const QList<Model_Format>& formats) {
    QStringList all{Patterns("def"), Patterns("dmesh")};
    QStringList each{"Model definition files (" + Patterns("def") + ")", "Mesh files (" + Patterns("dmesh") + ")"};
    for (const Model_Format& f : formats) {
        if (f.Extension == "def" || f.Extension == "dmesh") continue;
        all.append(Patterns(f.Extension));
        each.append(f.Description + " (" + Patterns(f.Extension) + ")");
    }
    return "All models (" + all.join(' ') + ");;" + each.join(";;") + ";;All files (*)";
}
