/*
 * Takes snapshots of an open database and checks three things: what a good snapshot records, which
 * damage makes verification fail, and that a failed attempt leaves no files. Each test starts from
 * a live source file holding one customer. SqliteSnapshot::create writes the copy and a manifest
 * beside it, and SqliteSnapshot::verify later compares both with the expected source path. The
 * tests damage the files on disk between those two calls, so verify has to notice it from the
 * files alone.
 */
#include <QDir>
#include <QFile>

#include "core_database_test_support.h"
#include "core_next/infrastructure/database/database_path.h"
#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "platform/json.h"

namespace korvala::testing {
namespace {

class SqliteSnapshotTest : public CoreDatabaseTest {
protected:
    void SetUp() override {
        CoreDatabaseTest::SetUp();
        source_ = file(QStringLiteral("live/core.db"));
        database_ = CoreAppDatabase::open(source_);
        database_->targetDb()->exec(
            QStringLiteral("INSERT INTO customers (id, name, updated_at) VALUES ('c1', 'Ayşe', 1);"));
    }
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show up.
    // Sorting by name lets the result be compared with a fixed list.
    QStringList folderEntries(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Edits the parsed manifest and writes it back without touching the snapshot, so a failed
    // verification can be put down to the manifest alone.
    void rewriteManifest(const QString& snapshot, const std::function<void(Json&)>& change) {
        const QString manifest = SqliteSnapshot::manifestPath(snapshot);
        Json json = parseJson(readFile(manifest));
        change(json);
        writeFile(manifest, dumpJsonBytes(json));
    }

    QString source_;
    std::shared_ptr<CoreAppDatabase> database_;
};

TEST_F(SqliteSnapshotTest, SnapshotOfALiveDatabaseVerifiesAndRecordsItsManifest) {
    const QString destination = file(QStringLiteral("snapshots/copy.db"));
    // The target folder has to exist beforehand; create does not make it, as the failure test
    // below shows with a missing folder.
    QDir().mkpath(file(QStringLiteral("snapshots")));
    const SqliteSnapshotProof proof = SqliteSnapshot::create(*database_->targetDb(), destination);

    EXPECT_EQ(proof.path, destination);
    EXPECT_EQ(proof.sourcePath, source_);
    EXPECT_EQ(proof.fileSize, QFileInfo(destination).size());
    EXPECT_EQ(proof.sha256.size(), 64);
    EXPECT_EQ(folderEntries(file(QStringLiteral("snapshots"))), (QStringList{"copy.db", "copy.db.manifest.json"}));

    const QByteArray manifest = readFile(SqliteSnapshot::manifestPath(destination));
    // Comparing bytes pins the key order and the absence of whitespace, which a comparison of
    // parsed JSON would let slip.
    EXPECT_EQ(manifest, QStringLiteral("{\"version\":1,\"path\":\"%1\",\"sourcePath\":\"%2\",\"sha256\":\"%3\",\"fileSize\":%4}")
                            .arg(destination, source_, proof.sha256)
                            .arg(proof.fileSize)
                            .toUtf8());
    EXPECT_TRUE(SqliteSnapshot::verify(destination, source_));
    // The source path is normalised before it is compared: "/live/./x/../core.db" reduces to
    // "/live/core.db".
    EXPECT_TRUE(SqliteSnapshot::verify(destination, path() + QStringLiteral("/live/./x/../core.db")));
    SqliteConnection copy(destination, SqliteConnection::OpenMode::ReadOnly);
    EXPECT_EQ(copy.queryText(QStringLiteral("SELECT name FROM customers")), QStringLiteral("Ayşe"));
}

TEST_F(SqliteSnapshotTest, VerifyFailsForAnyMismatch) {
    const QString destination = file(QStringLiteral("copy.db"));
    SqliteSnapshot::create(*database_->targetDb(), destination);
    const QByteArray original = readFile(destination);
    const QByteArray originalManifest = readFile(SqliteSnapshot::manifestPath(destination));

    struct Case {
        const char* name;
        std::function<void()> damage;
        QString expectedSource;
    };
    const std::vector<Case> cases = {
        {"byte flipped",
         [&] {
             QByteArray bytes = original;
             // Flipping the lowest bit of the middle byte leaves the file size as it was, so the
             // size check alone cannot catch this case.
             bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
             writeFile(destination, bytes);
         },
         source_},
        {"other source", [] {}, file(QStringLiteral("other.db"))},
        {"version 2", [&] { rewriteManifest(destination, [](Json& j) { j["version"] = 2; }); }, source_},
        {"size differs", [&] { rewriteManifest(destination, [](Json& j) { j["fileSize"] = 1; }); }, source_},
        {"manifest missing", [&] { QFile::remove(SqliteSnapshot::manifestPath(destination)); }, source_},
        {"manifest not json", [&] { writeFile(SqliteSnapshot::manifestPath(destination), "{"); }, source_},
        {"snapshot missing", [&] { QFile::remove(destination); }, source_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are restored and verified before each damage. Without this, a case could fail
        // because of the one before it and prove nothing about its own damage.
        writeFile(destination, original);
        writeFile(SqliteSnapshot::manifestPath(destination), originalManifest);
        ASSERT_TRUE(SqliteSnapshot::verify(destination, source_));
        c.damage();
        EXPECT_FALSE(SqliteSnapshot::verify(destination, c.expectedSource));
    }
}

TEST_F(SqliteSnapshotTest, CaseOfPathsCountsOnlyWhereTheFileSystemIgnoresIt) {
    const QString destination = file(QStringLiteral("copy.db"));
    SqliteSnapshot::create(*database_->targetDb(), destination);
    // The expected result is asked of isSamePath, so the test holds on file systems of either
    // kind.
    const bool ignoresCase = isSamePath(QStringLiteral("/A"), QStringLiteral("/a"));
    EXPECT_EQ(SqliteSnapshot::verify(destination, source_.toUpper()), ignoresCase);
}

TEST_F(SqliteSnapshotTest, FailedCreateLeavesNothingBehind) {
    // Missing folder: the copy cannot create the file.
    EXPECT_THROW(SqliteSnapshot::create(*database_->targetDb(), file(QStringLiteral("missing/copy.db"))), SqliteError);
    EXPECT_FALSE(QDir(file(QStringLiteral("missing"))).exists());

    // A dangling foreign key makes the copy unsound.
    QDir().mkpath(file(QStringLiteral("out")));
    SqliteConnection& db = *database_->targetDb();
    // Enforcement is switched off so that an entry for a customer that does not exist can be
    // inserted, then switched on again before the copy is made.
    db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    db.exec(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, "
                           "description, created_at) VALUES ('l1', 'nobody', 'DEBIT', 1, 0, '', 1)"));
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    try {
        SqliteSnapshot::create(db, file(QStringLiteral("out/copy.db")));
        // Reached when create returns normally, which would otherwise let the test pass without
        // checking the error.
        ADD_FAILURE() << "unsound snapshot accepted";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("SQLite yedeği bütünlük kontrolünü geçemedi."));
    }
    EXPECT_TRUE(folderEntries(file(QStringLiteral("out"))).isEmpty());
}

}  // namespace
}  // namespace korvala::testing
