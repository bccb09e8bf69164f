// The importer's stderr in the user's words. It prints "duomira-import: STAGE..." as it goes and
// "duomira-import: warning: TEXT" for what it had to leave out; nothing else it prints is meant
// for the progress window.

#include "open_model.h"

namespace {

const QString Own_Prefix = QStringLiteral("duomira-import: ");
const QString Warning_Prefix = QStringLiteral("duomira-import: warning: ");

struct Stage_Words {
    const char* Stage;
    const char* Words;
};
constexpr Stage_Words Stages[] = {
    {"reading", "Reading the file and every file it names..."},
    {"simplifying", "Simplifying the model to at most 330 four-cornered faces..."},
    {"writing", "Writing the model and its texture..."},
};

}  // namespace

QString Importer_Warning(const QString& line) {
    return line.startsWith(Warning_Prefix) ? line.mid(Warning_Prefix.size()) : QString();
}

QString Importer_Line_Words(const QString& line) {
    if (const QString warning = Importer_Warning(line); !warning.isEmpty()) return "Note: " + warning;
    if (!line.startsWith(Own_Prefix) || !line.endsWith(QStringLiteral("..."))) return {};
    const QString stage = line.mid(Own_Prefix.size(), line.size() - Own_Prefix.size() - 3);
    for (const Stage_Words& s : Stages)
        if (stage == QLatin1String(s.Stage)) return QString::fromUtf8(s.Words);
    return {};
}
