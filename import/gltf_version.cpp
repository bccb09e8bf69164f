// Why the readers turned down a glTF file they would take with its version named. The glTF
// reader is chosen by the version in "asset" (a binary file names it in its header); a glTF 1.0
// text file may leave "asset" out, and then no reader takes it and the general answer, "No
// suitable reader found", says nothing useful.

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "mesh.h"

namespace {

// The JSON is read whole; a larger .gltf (big embedded buffers) keeps the reader's own message.
constexpr qint64 Max_Json_Bytes = 64 * 1024 * 1024;

QByteArray Json_Of(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > Max_Json_Bytes) return {};
    return file.readAll();
}

}  // namespace

std::string Gltf_Refusal(const std::string& path) {
    const QJsonDocument doc = QJsonDocument::fromJson(Json_Of(path));
    if (!doc.isObject()) return {};
    const QJsonValue version = doc.object()["asset"].toObject()["version"];
    if (version.isString() || version.isDouble()) return {};  // a reader was chosen: its message stands
    return "glTF 1.0 is not read unless the file names its version: it has no \"asset\": "
           "{\"version\": \"1.0\"}; add that to the file, or convert it to glTF 2.0";
}
