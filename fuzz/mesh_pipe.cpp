#include "mesh_pipe.h"

#include <QDataStream>
#include <QIODevice>

namespace {

QDataStream& operator<<(QDataStream& out, const Vec3& v) {
    return out << v.x << v.y << v.z;
}
QDataStream& operator>>(QDataStream& in, Vec3& v) {
    return in >> v.x >> v.y >> v.z;
}

}  // namespace

QByteArray Pack(const Read_Result& read) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const Import_Mesh& m = read.Geometry;
    out << quint32(read.Frame) << QByteArray::fromStdString(m.Up_Declared) << quint64(m.Vertices.size());
    for (const Vertex& v : m.Vertices)
        out << v.Position << v.Normal << v.Uv.u << v.Uv.v << v.Color << v.Material << v.Flags;
    out << quint64(m.Triangles.size());
    for (const Triangle& t : m.Triangles) out << t.V[0] << t.V[1] << t.V[2] << t.Material;
    out << quint64(m.Materials.size());
    for (const Material& x : m.Materials)
        out << x.Color << x.Has_Color << QByteArray::fromStdString(x.Texture) << x.Embedded
            << x.Embedded_Pixels;
    return bytes;
}

bool Unpack(const QByteArray& bytes, Read_Result& read) {
    QDataStream in(bytes);
    Import_Mesh& m = read.Geometry;
    quint32 frame = 0;
    QByteArray up;
    quint64 n = 0;
    in >> frame >> up >> n;
    read.Frame = static_cast<File_Frame>(frame);
    m.Up_Declared = up.toStdString();
    m.Vertices.resize(n);
    for (Vertex& v : m.Vertices)
        in >> v.Position >> v.Normal >> v.Uv.u >> v.Uv.v >> v.Color >> v.Material >> v.Flags;
    in >> n;
    m.Triangles.resize(n);
    for (Triangle& t : m.Triangles) in >> t.V[0] >> t.V[1] >> t.V[2] >> t.Material;
    in >> n;
    m.Materials.resize(n);
    for (Material& x : m.Materials) {
        QByteArray texture;
        in >> x.Color >> x.Has_Color >> texture >> x.Embedded >> x.Embedded_Pixels;
        x.Texture = texture.toStdString();
    }
    return in.status() == QDataStream::Ok;
}
