// The hash memo: content SHA-256s of files hashed by earlier runs, kept in the cache folder so
// that a cache hit in a new process need not read the whole source again.
//
// It is only ever a shortcut, never trusted beyond what it can prove: an entry serves a path
// only while the file there has the very stamp it had when it was hashed (device, inode, size,
// modification and change times to the nanosecond), and a memo that is not a regular file, is
// larger than it may grow or holds one line it cannot read is ignored as a whole. A rewrite
// replaces it with one rename, so a reader sees the old memo or the new one, never a mix.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSaveFile>
#include <algorithm>

#include "open_model.h"

namespace {

constexpr const char* Memo_Header = "duomira hash memo 1";
constexpr qsizetype Memo_Capacity = 512;          // entries, the newest kept
constexpr qsizetype Memo_Max_Bytes = 256 << 10;   // a larger memo is not read at all

bool Is_Hex_Sha256(const QByteArray& text) {
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A stamp as File_Stamp writes it: numbers, points and single spaces.
bool Is_Stamp(const QByteArray& text) {
    if (text.isEmpty()) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == ' ' || c == '-')) return false;
    return true;
}

// The memo's bytes, or nothing when it is missing, not a regular file or too large. Opened
// without following a link and without blocking, so a pipe or a device put in its place is
// refused instead of read.
QByteArray Read_Memo_Bytes(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray bytes;
    struct stat s {};
    if (::fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && s.st_size <= Memo_Max_Bytes) {
        bytes.resize(Memo_Max_Bytes + 1);
        qsizetype got = 0;
        for (ssize_t n; got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0;)
            got += n;
        bytes.resize(got > Memo_Max_Bytes ? 0 : got);  // grown while read: not trusted
    }
    ::close(fd);
    return bytes;
}

// One line: "<sha256 hex>\t<stamp>\t<percent-encoded absolute path>".
bool Parse_Line(const QByteArray& line, Memo_Entry& entry) {
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() != 3 || !Is_Hex_Sha256(fields[0]) || !Is_Stamp(fields[1])) return false;
    const QString path = QFile::decodeName(QByteArray::fromPercentEncoding(fields[2]));
    if (!path.startsWith('/')) return false;
    entry = {path, fields[1], fields[0]};
    return true;
}

// The memo's entries, newest first; empty when it is missing or anything in it is amiss.
QList<Memo_Entry> Read_Memo(const QString& cache_dir) {
    const QByteArray bytes = Read_Memo_Bytes(Hash_Memo_Path(cache_dir));
    if (!bytes.endsWith('\n')) return {};
    QList<QByteArray> lines = bytes.chopped(1).split('\n');
    if (lines.front() != Memo_Header || lines.size() - 1 > Memo_Capacity) return {};
    QList<Memo_Entry> entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        Memo_Entry entry;
        if (!Parse_Line(lines[i], entry)) return {};
        entries.append(std::move(entry));
    }
    return entries;
}

QByteArray Memo_Line(const Memo_Entry& entry) {
    return entry.Sha256 + '\t' + entry.Stamp + '\t' + QFile::encodeName(entry.Path).toPercentEncoding("/") + '\n';
}

bool Can_Keep(const Memo_Entry& entry) {
    return entry.Path.startsWith('/') && Is_Stamp(entry.Stamp) && Is_Hex_Sha256(entry.Sha256);
}

}  // namespace

QString Hash_Memo_Path(const QString& cache_dir) {
    return cache_dir + "/.hashes";
}

QByteArray Memo_Sha256(const QString& cache_dir, const QString& path, const QByteArray& stamp) {
    if (stamp.isEmpty()) return {};
    for (const Memo_Entry& entry : Read_Memo(cache_dir))
        if (entry.Path == path) return entry.Stamp == stamp ? entry.Sha256 : QByteArray();
    return {};
}

bool Add_To_Memo(const QString& cache_dir, const QList<Memo_Entry>& added) {
    QList<Memo_Entry> entries;
    for (const Memo_Entry& entry : added)
        if (Can_Keep(entry)) entries.append(entry);
    if (entries.isEmpty()) return true;
    for (const Memo_Entry& old : Read_Memo(cache_dir)) {
        const bool replaced = std::any_of(entries.cbegin(), entries.cend(),
                                          [&](const Memo_Entry& e) { return e.Path == old.Path; });
        if (!replaced) entries.append(old);
    }
    QByteArray text = QByteArray(Memo_Header) + '\n';
    for (qsizetype i = 0; i < entries.size() && i < Memo_Capacity; ++i) {
        const QByteArray line = Memo_Line(entries[i]);
        if (text.size() + line.size() > Memo_Max_Bytes) break;  // the oldest go first
        text += line;
    }
    // What is not a regular file (a link, a pipe) would not be read back: it is replaced, not
    // written through.
    const QByteArray name = QFile::encodeName(Hash_Memo_Path(cache_dir));
    struct stat s {};
    if (::lstat(name.constData(), &s) == 0 && !S_ISREG(s.st_mode) && !S_ISDIR(s.st_mode)) ::unlink(name.constData());
    // Unbuffered with the count checked: a buffered save commits a memo cut short by a full disk.
    QSaveFile memo(Hash_Memo_Path(cache_dir));
    return memo.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && memo.write(text) == text.size() &&
           memo.commit();
}
