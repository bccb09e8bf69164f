// The stereo files 3D screens, cameras' viewers and stereo photo tools read: JPEG with the JPS
// block, the Multi-Picture Object (two JPEGs and their index), and the wiggle animation.

#include <QBuffer>
#include <cstdint>

#include "stereo.h"
#include "video/video.h"

namespace {

// ---- JPEG segments ---------------------------------------------------------------------------

void Put_16(QByteArray& out, unsigned value) {
    out.append(static_cast<char>((value >> 8) & 0xFF));
    out.append(static_cast<char>(value & 0xFF));
}

void Put_32(QByteArray& out, std::uint32_t value) {
    Put_16(out, value >> 16);
    Put_16(out, value & 0xFFFF);
}

void Set_32(QByteArray& out, qsizetype at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// An APPn segment: the marker, the length (which counts itself) and the payload.
QByteArray App_Segment(int n, const QByteArray& payload) {
    QByteArray segment;
    segment.append(char(0xFF));
    segment.append(static_cast<char>(0xE0 + n));
    Put_16(segment, static_cast<unsigned>(payload.size() + 2));
    return segment + payload;
}

// Where a new application segment goes: after the start of image and the JFIF or Exif
// segments that must stay first.
qsizetype After_Leading_App_Segments(const QByteArray& jpeg) {
    qsizetype at = 2;  // past SOI
    while (at + 4 <= jpeg.size() && std::uint8_t(jpeg[at]) == 0xFF &&
           (std::uint8_t(jpeg[at + 1]) == 0xE0 || std::uint8_t(jpeg[at + 1]) == 0xE1))
        at += 2 + ((std::uint8_t(jpeg[at + 2]) << 8) | std::uint8_t(jpeg[at + 3]));
    return std::min(at, jpeg.size());
}

bool Encode_Jpeg(const QImage& image, QByteArray& bytes) {
    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Baseline JPEG at 95, where its losses are hard to see (Qt writes baseline unless asked).
    return !image.isNull() && image.save(&buffer, "JPG", 95) && bytes.startsWith("\xFF\xD8");
}

// ---- JPS -------------------------------------------------------------------------------------

// The stereoscopic descriptor after "_JPSJPS_": the block's length (4), then from the most
// significant byte: separation 0, flags 0 (full width and height, right eye first), layout 2
// (side by side), type 1 (stereo); then an empty comment.
QByteArray Jps_Block() {
    QByteArray payload("_JPSJPS_");
    Put_16(payload, 4);
    Put_32(payload, 0x00000201);
    Put_16(payload, 0);
    return App_Segment(3, payload);
}

// ---- Multi-Picture Object --------------------------------------------------------------------

// TIFF field types and the multi-picture tags.
constexpr unsigned Long = 4, Undefined = 7;
constexpr unsigned Mpf_Version = 0xB000, Number_Of_Images = 0xB001, Mp_Entry = 0xB002,
                   Individual_Number = 0xB101, Base_Viewpoint = 0xB204;
// An entry's attribute: the representative image flag (bit 29), JPEG data (bits 24-26 zero)
// and the type "multi-frame image, disparity" (0x020002): a stereo pair's views.
constexpr std::uint32_t Disparity_Image = 0x020002, Representative = 1u << 29;
constexpr int Entry_Size = 16, Field_Size = 12;

void Put_Field(QByteArray& out, unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
    Put_16(out, tag);
    Put_16(out, type);
    Put_32(out, count);
    Put_32(out, value);
}

std::uint32_t Version_Value() {
    return ('0' << 24) | ('1' << 16) | ('0' << 8) | '0';  // "0100", stored in the field itself
}

// The attribute fields every image carries: its viewpoint number (1 the left eye, 2 the
// right) and the base viewpoint, the left one; then the end of the IFD chain.
void Put_Attribute_Ifd(QByteArray& out, std::uint32_t viewpoint) {
    Put_16(out, 3);
    Put_Field(out, Mpf_Version, Undefined, 4, Version_Value());
    Put_Field(out, Individual_Number, Long, 1, viewpoint);
    Put_Field(out, Base_Viewpoint, Long, 1, 1);
    Put_32(out, 0);
}

// "MPF\0" and the big-endian TIFF header whose first IFD follows it at offset 8. Offsets in the
// segment count from the header's first byte.
QByteArray Mpf_Header() {
    QByteArray out("MPF", 4);
    out.append("MM\x00\x2A", 4);
    Put_32(out, 8);
    return out;
}

constexpr int Header_Size = 8, Mpf_Id_Size = 4;
constexpr int Index_Ifd_Size = 2 + 3 * Field_Size + 4;
constexpr int Entries_At = Header_Size + Index_Ifd_Size;  // the two entries follow the index IFD
constexpr int Attributes_At = Entries_At + 2 * Entry_Size;

// The first image's segment: the index (version, count, the two entries) and its attributes.
// The entries' sizes and offsets are filled in once both images are known.
QByteArray First_Mpf_Payload() {
    QByteArray out = Mpf_Header();
    Put_16(out, 3);
    Put_Field(out, Mpf_Version, Undefined, 4, Version_Value());
    Put_Field(out, Number_Of_Images, Long, 1, 2);
    Put_Field(out, Mp_Entry, Undefined, 2 * Entry_Size, Entries_At);
    Put_32(out, Attributes_At);  // the next IFD: the attributes
    out.append(QByteArray(2 * Entry_Size, '\0'));
    Put_Attribute_Ifd(out, 1);
    return out;
}

QByteArray Second_Mpf_Payload() {
    QByteArray out = Mpf_Header();
    Put_Attribute_Ifd(out, 2);
    return out;
}

// One entry: attribute, size, offset from the first image's TIFF header (0 for the first
// image), no dependent images.
void Set_Entry(QByteArray& file, qsizetype entry_at, std::uint32_t attribute, std::uint32_t size,
               std::uint32_t offset) {
    Set_32(file, entry_at, attribute);
    Set_32(file, entry_at + 4, size);
    Set_32(file, entry_at + 8, offset);
    Set_32(file, entry_at + 12, 0);
}

QByteArray With_Segment(const QByteArray& jpeg, const QByteArray& segment, qsizetype& segment_at) {
    segment_at = After_Leading_App_Segments(jpeg);
    return jpeg.left(segment_at) + segment + jpeg.mid(segment_at);
}

bool Mpo_Bytes(const QImage& left, const QImage& right, QByteArray& bytes) {
    QByteArray left_jpeg, right_jpeg;
    if (!Encode_Jpeg(left, left_jpeg) || !Encode_Jpeg(right, right_jpeg)) return false;
    qsizetype first_at = 0, second_at = 0;
    QByteArray first = With_Segment(left_jpeg, App_Segment(2, First_Mpf_Payload()), first_at);
    const QByteArray second = With_Segment(right_jpeg, App_Segment(2, Second_Mpf_Payload()), second_at);
    const qsizetype tiff_at = first_at + 4 + Mpf_Id_Size;  // past the marker, length and "MPF\0"
    const qsizetype entries = tiff_at + Entries_At;
    Set_Entry(first, entries, Representative | Disparity_Image, static_cast<std::uint32_t>(first.size()), 0);
    Set_Entry(first, entries + Entry_Size, Disparity_Image, static_cast<std::uint32_t>(second.size()),
              static_cast<std::uint32_t>(first.size() - tiff_at));
    bytes = first + second;
    return true;
}

// ---- Splitting the composed pair ---------------------------------------------------------------

// Mpo and Wiggle are composed as both eyes side by side, left first, of equal widths.
QImage Left_Half(const QImage& both) {
    return both.copy(0, 0, both.width() / 2, both.height());
}
QImage Right_Half(const QImage& both) {
    return both.copy(both.width() / 2, 0, both.width() / 2, both.height());
}

constexpr int Wiggle_Fps = 8;  // fast enough to see depth in the motion, slow enough to follow

bool Png_Bytes(const QImage& image, QByteArray& bytes) {
    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return !image.isNull() && image.save(&buffer, "PNG", 50);
}

}  // namespace

bool Picture_File_Bytes(const QImage& image, Picture_Format format, const char* file_format, QByteArray& bytes,
                        QString& error) {
    bool encoded = false;
    if (format == Picture_Format::Mpo) {
        encoded = Mpo_Bytes(Left_Half(image), Right_Half(image), bytes);
    } else if (format == Picture_Format::Wiggle) {
        if (!image.isNull()) return Animated_Png_Bytes({Left_Half(image), Right_Half(image)}, Wiggle_Fps, bytes, error);
    } else if (qstrcmp(file_format, "JPG") == 0) {
        encoded = Encode_Jpeg(image, bytes);
        if (encoded && format == Picture_Format::Jps) {
            const qsizetype at = After_Leading_App_Segments(bytes);
            bytes = bytes.left(at) + Jps_Block() + bytes.mid(at);
        }
    } else {
        encoded = Png_Bytes(image, bytes);
    }
    if (!encoded) error = "the picture could not be encoded";
    return encoded;
}
