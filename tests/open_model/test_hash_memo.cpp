// The hash memo in the cache folder: a hit in a new process takes a file's hash from it without
// reading the file, but only for the exact stamp the file had when it was hashed; a memo that is
// damaged, too large or not a regular file is ignored; unpublished runs read it and never write it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "open_model/open_model.h"
#include "open_model_test_support.h"
#include "support/test_files.h"

namespace {

QByteArray Read_All(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Sha256_Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Only a file unchanged for two seconds has its hash kept.
void Let_Files_Settle() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 2100) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

class Hash_Memo : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(dir.isValid());
        qputenv("FAKE_IMPORT_LOG", Log().toUtf8());
        qputenv("FAKE_IMPORT_CUBE", DUOMIRA_PROGRAM_DIR);
    }
    QString Log() const { return dir.filePath("importer.log"); }
    QString Cache() const { return dir.filePath("cache"); }
    QString Memo() const { return Hash_Memo_Path(Cache()); }
    QString Input(const QString& name, const QByteArray& content) const {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(Write_File(path, content));
        return path;
    }
    Import_Request Request(const QString& input, bool publish = true) const {
        Import_Request request{input, QStringLiteral(FAKE_IMPORTER), Cache(), {}};
        request.Publish = publish;
        return request;
    }
    qsizetype Imports() const { return Read_All(Log()).count('\n'); }

    QTemporaryDir dir;
};

// Each case opens a file this process has never hashed (the process keeps hashes of its own by
// path), whose memo entry names the content of another file that has an entry. A hit on that
// entry shows the hash came from the memo and the file itself was not read for it.
TEST_F(Hash_Memo, AHitTakesTheHashFromTheMemoOnlyForTheExactStamp) {
    const QString other = Input("other.obj", "ok-other\n");
    struct Case {
        const char* Name;
        QString Input;
        bool Publish;
        std::function<QByteArray(const QString&)> Memo_Stamp;  // what the memo says of the file
        std::function<void(const QString&)> Then;              // done to the file after that
        bool Memo_Serves;
    };
    const auto exact = [](const QString& path) { return Settled_Stamp(path); };
    const auto rewrite_same_size = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));  // same inode, same size, new times
        ASSERT_EQ(file.write("ok-chang\n"), 9);
    };
    const Case cases[] = {
        {"exact stamp", Input("exact.obj", "ok-exact\n"), true, exact, {}, true},
        {"exact stamp, unpublished", Input("private.obj", "ok-privy\n"), false, exact, {}, true},
        {"another nanosecond", Input("nudged.obj", "ok-nudge\n"), true,
         [](const QString& path) { return Settled_Stamp(path) + '1'; }, {}, false},
        {"another file's stamp", Input("stranger.obj", "ok-stran\n"), true,
         [&](const QString&) { return Settled_Stamp(other); }, {}, false},
        {"rewritten, same size", Input("rewritten.obj", "ok-rewri\n"), true, exact, rewrite_same_size, false},
    };
    Let_Files_Settle();
    const Import_Result first = Import_Model_Now(Request(other));
    ASSERT_EQ(first.Result, Import_Result::Outcome::Opened) << first.Reason.toStdString();
    ASSERT_EQ(Memo_Sha256(Cache(), other, Settled_Stamp(other)), Sha256_Hex("ok-other\n"))
        << "a published import keeps the hash of a settled input";

    QList<Memo_Entry> entries;
    for (const Case& c : cases) entries.append({c.Input, c.Memo_Stamp(c.Input), Sha256_Hex("ok-other\n")});
    ASSERT_TRUE(Add_To_Memo(Cache(), entries));
    bool changed_any = false;
    for (const Case& c : cases)
        if (c.Then) c.Then(c.Input), changed_any = true;
    if (changed_any) Let_Files_Settle();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray memo_before = Read_All(Memo());
        const qsizetype imports_before = Imports();
        const Import_Result r = Import_Model_Now(Request(c.Input, c.Publish));
        ASSERT_EQ(r.Result, Import_Result::Outcome::Opened) << r.Reason.toStdString();
        EXPECT_EQ(r.From_Cache && r.Location.Root == first.Location.Root, c.Memo_Serves);
        EXPECT_EQ(Imports(), imports_before + (c.Memo_Serves ? 0 : 1));
        if (!c.Publish) {
            EXPECT_EQ(Read_All(Memo()), memo_before) << "an unpublished run wrote the memo";
        } else if (!c.Memo_Serves) {  // the file's own hash replaces what the memo said
            EXPECT_EQ(Memo_Sha256(Cache(), c.Input, Settled_Stamp(c.Input)), Sha256_Hex(Read_All(c.Input)));
        }
    }
}

// The files an import read beside the input are hashed on every hit, so they are kept too; a
// file changed within the last two seconds is not, and neither is anything from a failed run.
TEST_F(Hash_Memo, KeepsSettledSideFilesAndNothingUnsettledOrFailed) {
    const QString input = Input("cube.obj", "sides cube.mtl\n");
    const QString side = Input("cube.mtl", "stone\n");
    Let_Files_Settle();
    const QString fresh = Input("fresh.obj", "ok\n");
    ASSERT_EQ(Import_Model_Now(Request(input)).Result, Import_Result::Outcome::Opened);
    ASSERT_EQ(Import_Model_Now(Request(fresh)).Result, Import_Result::Outcome::Opened);
    EXPECT_EQ(Memo_Sha256(Cache(), side, Settled_Stamp(side)), Sha256_Hex("stone\n"));
    EXPECT_EQ(Memo_Sha256(Cache(), input, Settled_Stamp(input)), Sha256_Hex("sides cube.mtl\n"));
    EXPECT_FALSE(Read_All(Memo()).contains("fresh.obj")) << "a file still changing was kept";

    const QString failing = Input("bad.obj", "fail\n");
    QDir(Cache()).removeRecursively();
    Let_Files_Settle();
    ASSERT_EQ(Import_Model_Now(Request(failing)).Result, Import_Result::Outcome::Failed);
    EXPECT_FALSE(QFileInfo::exists(Memo())) << "a failed run wrote the memo";
}

// Whatever stands where the memo should be, only a whole memo in the expected form is believed;
// the next published run replaces a bad one.
TEST_F(Hash_Memo, ABadMemoIsIgnoredAndReplaced) {
    const QString path = QStringLiteral("/models/a.obj");
    const QByteArray stamp = "64769 1234 9 1700000000.5 1700000000.5";
    const QByteArray sha(64, 'a');
    const QByteArray good = "duomira hash memo 1\n" + sha + '\t' + stamp + "\t%2Fmodels%2Fa.obj\n";
    QByteArray oversized = "duomira hash memo 1\n";
    while (oversized.size() <= 256 << 10) oversized += sha + '\t' + stamp + "\t/models/b" + QByteArray::number(oversized.size()) + '\n';
    oversized += good.mid(20);
    struct Case {
        const char* Name;
        std::function<void(const QString&)> Make;
        bool Believed;
    };
    const auto write = [](const QByteArray& bytes) {
        return [bytes](const QString& memo) { ASSERT_TRUE(Write_File(memo, bytes)); };
    };
    const Case cases[] = {
        {"a good memo", write(good), true},
        {"another header", write(QByteArray(good).replace("memo 1", "memo 9")), false},
        {"cut short", write(good.chopped(1)), false},
        {"a bad line after the good one", write(good + "garbage\n"), false},
        {"a short hash", write(QByteArray(good).remove(3, 1)), false},
        {"a relative path", write(QByteArray(good).replace("%2Fmodels", "models")), false},
        {"too large", write(oversized), false},
        {"a pipe", [](const QString& memo) { ASSERT_EQ(::mkfifo(QFile::encodeName(memo).constData(), 0600), 0); },
         false},
        {"a link to a good memo",
         [&](const QString& memo) {
             ASSERT_TRUE(Write_File(dir.filePath("elsewhere"), good));
             ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), memo));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Cache()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Cache()));
        c.Make(Memo());
        EXPECT_EQ(Memo_Sha256(Cache(), path, stamp), c.Believed ? sha : QByteArray());
        EXPECT_EQ(Memo_Sha256(Cache(), path, stamp + '0'), QByteArray());
        const QByteArray other(64, 'b');
        ASSERT_TRUE(Add_To_Memo(Cache(), {{QStringLiteral("/models/c.obj"), stamp, other}}));
        EXPECT_EQ(Memo_Sha256(Cache(), QStringLiteral("/models/c.obj"), stamp), other);
        EXPECT_EQ(Memo_Sha256(Cache(), path, stamp), c.Believed ? sha : QByteArray()) << "kept only from a good memo";
    }
}

// The memo keeps the newest entries within its bound, and a path's new hash replaces its old one.
TEST_F(Hash_Memo, StaysBoundedKeepingTheNewest) {
    ASSERT_TRUE(QDir().mkpath(Cache()));
    const QByteArray stamp = "1 2 3 4.5 6.7";
    const auto sha = [](int i) { return Sha256_Hex(QByteArray::number(i)); };
    const auto name = [](int i) { return QStringLiteral("/m/%1.obj").arg(i); };
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(Add_To_Memo(Cache(), {{name(i), stamp, sha(i)}}));
    EXPECT_LE(QFileInfo(Memo()).size(), 256 << 10);
    EXPECT_EQ(Memo_Sha256(Cache(), name(599), stamp), sha(599));
    EXPECT_EQ(Memo_Sha256(Cache(), name(100), stamp), sha(100));
    EXPECT_EQ(Memo_Sha256(Cache(), name(0), stamp), QByteArray());
    ASSERT_TRUE(Add_To_Memo(Cache(), {{name(599), stamp + '1', sha(7)}}));
    EXPECT_EQ(Memo_Sha256(Cache(), name(599), stamp), QByteArray());
    EXPECT_EQ(Memo_Sha256(Cache(), name(599), stamp + '1'), sha(7));
}

}  // namespace
