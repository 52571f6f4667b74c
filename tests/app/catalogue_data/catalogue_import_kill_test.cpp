/*
 * Plays two parts in one program: the soak test starts this executable again as a child, and the
 * child's test does the work in the shop's folder and reports in printed lines. Environment
 * variables carry the folder, the archive and the role to the child; the line prefixes carry the
 * answers back, so both sides must change together. One child at a time has the shop, and each is
 * ended before the next begins. The kill waits are drawn below the time a whole import took and
 * are counted from the child's "import started".
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <iostream>
#include <random>

#include "app/catalogue_data/catalogue_import_fixture.h"

// Archive imports of one shop killed at random moments, then the archive imported again whole
// and a start's sweep: no picture file is left that no product names, and no empty folder.
//
// KORVALA_CATALOGUE_KILL_ROUNDS sets the number of killed imports (none: skipped),
// KORVALA_CATALOGUE_KILL_PICTURES the archive's pictures (default 3000),
// KORVALA_CATALOGUE_KILL_SEED the kill moments' seed (default: a fresh one, printed).

namespace korvala::testing {
namespace {

// Empty in an ordinary run, which makes the child's test skip itself.
const char* const kKillChildRole = "KORVALA_CATALOGUE_KILL_CHILD";
const char* const kKillArchive = "KORVALA_CATALOGUE_KILL_ARCHIVE";

// Zero, negative and unreadable values all give the fallback, so a picture count of 0 still means
// 3000, and 0 rounds skip the soak.
int killSoakNumber(const char* variable, int fallback) {
    bool isNumber = false;
    const int value = qEnvironmentVariableIntValue(variable, &isNumber);
    return isNumber && value > 0 ? value : fallback;
}

// One import or start of the shop in the parent's folder: this program again, its output
// read line by line.
class ImportKillChild {
public:
    ImportKillChild(const QString& filter, const QString& folder, const QString& role, const QString& archive) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(TempDirTest::kChildFolderVariable), folder);
        environment.insert(QString::fromLatin1(kKillChildRole), role);
        environment.insert(QString::fromLatin1(kKillArchive), archive);
        process_.setProcessEnvironment(environment);
        // Only errors go to the file; standard output stays on the pipe, where line() reads it.
        // Children of one role share a log name, so the log shows the last of them.
        process_.setStandardErrorFile(QDir(folder).filePath(QStringLiteral("child-%1.log").arg(role)));
        process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    }
    // A failed ASSERT leaves the test early, and this keeps the child from writing on after it.
    ~ImportKillChild() { kill(); }
    ImportKillChild(const ImportKillChild&) = delete;
    ImportKillChild& operator=(const ImportKillChild&) = delete;

    bool waitForLine(const QString& prefix, int timeoutMs) {
        // Also stops when the child has ended, so a crash does not use up the whole timeout. The
        // line is then looked for once more, since the last output can arrive together with the
        // exit.
        return QTest::qWaitFor([&] { return !line(prefix).isNull() || process_.state() == QProcess::NotRunning; }, timeoutMs) &&
               !line(prefix).isNull();
    }
    // What followed `prefix` on the first line starting with it; null when none came.
    QString line(const QString& prefix) {
        // Reading empties the process's buffer, so the output is gathered here and a line can be
        // asked for again later.
        output_ += process_.readAllStandardOutput();
        for (const QByteArray& raw : output_.split('\n')) {
            const QString text = QString::fromUtf8(raw);
            // After "import started" nothing follows, which gives an empty string but not a null
            // one; waitForLine() relies on that difference.
            if (text.startsWith(prefix)) return text.mid(prefix.size()).trimmed();
        }
        return {};
    }
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        // Ends the process at once, with no chance to tidy up, which is the case under test. The
        // wait lets it be gone before another child opens the same folder.
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool waitForExit(int timeoutMs) {
        // The test program exits with 0 only if its tests passed, so a failed check in the child
        // reaches the parent here.
        return QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs) && process_.exitCode() == 0;
    }

private:
    QProcess process_;
    QByteArray output_;
};

class CatalogueImportKillTest : public CatalogueImportTest {
protected:
    // Files under the pictures folder that no product names, and empty folders there.
    QStringList leftOverPictures() {
        QSet<QString> named;
        // Deleted and inactive products count as well: a picture they name is not left over.
        for (const SqliteRow& product : store().query(QStringLiteral("SELECT image_url FROM products WHERE image_url IS NOT NULL"))) {
            // Both sides are made absolute, because they are compared as plain strings.
            named.insert(QFileInfo(product.textOr(QStringLiteral("image_url"))).absoluteFilePath());
        }
        QStringList left;
        // Hidden files are included, so a leftover whose name starts with a dot is found too.
        QDirIterator files(imagesFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString found = QFileInfo(files.next()).absoluteFilePath();
            if (!named.contains(found)) left << QDir(imagesFolder()).relativeFilePath(found);
        }
        QDirIterator folders(imagesFolder(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (folders.hasNext()) {
            const QString folder = folders.next();
            // A folder that holds only an empty folder is not empty itself, so just the innermost
            // one is listed.
            if (QDir(folder).isEmpty()) left << QDir(imagesFolder()).relativeFilePath(folder) + u'/';
        }
        return left;
    }
};

TEST_P(CatalogueImportKillTest, KilledAndRepeatedArchiveImportsLeaveNoPictureNoProductNames) {
    const int kills = killSoakNumber("KORVALA_CATALOGUE_KILL_ROUNDS", 0);
    if (kills == 0) GTEST_SKIP() << "KORVALA_CATALOGUE_KILL_ROUNDS=<n> kills n imports";
    const int pictures = killSoakNumber("KORVALA_CATALOGUE_KILL_PICTURES", 3000);
    bool hasSeed = false;
    const quint32 given = qEnvironmentVariable("KORVALA_CATALOGUE_KILL_SEED").toUInt(&hasSeed);
    // The seed is printed below; passing it in again draws the same numbers, though the waits also
    // depend on how long the whole import took.
    const quint32 seed = hasSeed ? given : std::random_device{}();
    std::mt19937 draws(seed);
    const char* engine = isCore() ? "core" : "legacy";
    std::cout << "catalogue kill soak " << engine << " seed " << seed << ", kills " << kills << ", pictures " << pictures << std::endl;

    const QString shop = file(QStringLiteral("shop"));
    ASSERT_TRUE(QDir().mkpath(shop));
    std::vector<QStringList> rows;
    std::vector<CatalogueEntry> entries;
    for (int index = 0; index < pictures; ++index) {
        // These codes exceed 32 bits, hence the LL. The picture carries the same code as its file
        // name, which ties it to its row.
        const QString barcode = QString::number(8690000001LL + index);
        rows.push_back(row(barcode, QStringLiteral("Ürün %1").arg(index), QStringLiteral("5,25"), QStringLiteral("3")));
        entries.push_back({barcode + QStringLiteral(".jpg"), pictureOf(QColor::fromHsv(index % 360, 200, 200), "JPEG")});
    }
    // Added once all rows are known, but placed first in the archive.
    entries.insert(entries.begin(), {QStringLiteral("katalog.xlsx"), workbook(rows)});
    const QString archive = file(QStringLiteral("katalog.zip"));
    ASSERT_TRUE(writeFile(archive, zipOf(entries)));

    const QString filter = QStringLiteral("*CatalogueImportKillChild.*/") + QString::fromLatin1(engine);
    // A whole import first: its length spreads the kills over every stage of the next ones.
    qint64 wholeMs = 0;
    {
        ImportKillChild child(filter, shop, QStringLiteral("import"), archive);
        ASSERT_TRUE(child.waitForLine(QStringLiteral("import done "), 600000));
        wholeMs = child.line(QStringLiteral("import done ")).toLongLong();
        ASSERT_TRUE(child.waitForExit(120000));
    }
    std::cout << "  a whole import " << wholeMs << " ms" << std::endl;
    int killedInTime = 0;
    for (int kill = 1; kill <= kills; ++kill) {
        ImportKillChild child(filter, shop, QStringLiteral("import"), archive);
        ASSERT_TRUE(child.waitForLine(QStringLiteral("import started"), 300000));
        // With a whole import of 4000 ms the wait is 0 to 3999 ms. The lower bound of 1 avoids a
        // remainder by zero.
        const qint64 after = qint64(draws() % quint32(std::max<qint64>(1, wholeMs)));
        QElapsedTimer waited;
        waited.start();
        (void)QTest::qWaitFor([&] { return waited.elapsed() >= after || !child.line(QStringLiteral("import done ")).isNull(); },
                              600000);
        // Asked before the kill, so an import that had already reported its end is not counted as
        // killed.
        const bool isDone = !child.line(QStringLiteral("import done ")).isNull();
        child.kill();
        if (!isDone) ++killedInTime;
        std::cout << "  kill " << kill << " after " << after << " ms" << (isDone ? " (the import had ended)" : "") << std::endl;
    }
    QString leftByKills;
    {
        // Only for the report: what the kills left behind is printed but not judged.
        ImportKillChild count(filter, shop, QStringLiteral("count"), archive);
        ASSERT_TRUE(count.waitForLine(QStringLiteral("left over "), 600000));
        leftByKills = count.line(QStringLiteral("left over ")).section(u' ', 0, 0);
    }
    {
        ImportKillChild child(filter, shop, QStringLiteral("import"), archive);
        ASSERT_TRUE(child.waitForLine(QStringLiteral("import done "), 600000));
        ASSERT_TRUE(child.waitForExit(120000));
    }
    ImportKillChild start(filter, shop, QStringLiteral("start"), archive);
    // The child prints this line last, so the "named" and "before the sweep" lines read below have
    // arrived by then.
    ASSERT_TRUE(start.waitForLine(QStringLiteral("left over "), 600000));
    const QString left = start.line(QStringLiteral("left over "));
    std::cout << "catalogue kill soak " << engine << ": imports killed mid-way " << killedInTime << " of " << kills
              << ", files no product names after them " << leftByKills.toStdString() << ", products with a picture " << start.line(QStringLiteral("named ")).toStdString()
              << ", picture files left over " << left.section(u' ', 0, 0).toStdString() << " (before the start's sweep "
              << start.line(QStringLiteral("before the sweep ")).toStdString() << ")" << std::endl;
    // The text is "0" only when nothing is left; otherwise names follow the number, as in "1
    // a.jpg", and show up in the failure.
    EXPECT_EQ(left, QStringLiteral("0")) << left.toStdString();
    // If every import had ended before its kill, the soak would have shown nothing.
    EXPECT_GT(killedInTime, 0);
}

INSTANTIATE_TEST_SUITE_P(Databases, CatalogueImportKillTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

// A suite of its own so the filter can select it alone, derived from the soak's for
// leftOverPictures().
class CatalogueImportKillChild : public CatalogueImportKillTest {};

// Runs only as a child of the soak above: "import" imports the archive, "start" sweeps as a
// start does and counts what is left, "count" only counts.
TEST_P(CatalogueImportKillChild, RunsAsTheKillSoakSays) {
    const QString role = qEnvironmentVariable(kKillChildRole);
    if (role.isEmpty()) GTEST_SKIP() << "runs as a child of the catalogue kill soak";
    if (role == QLatin1String("import")) {
        // The parent starts its wait on this line, so it must be flushed at once; in a pipe it
        // could otherwise sit in the buffer.
        std::cout << "import started" << std::endl;
        QElapsedTimer took;
        took.start();
        runTask(service()->importFromFile(qEnvironmentVariable(kKillArchive), {}, {}, false), 600000);
        std::cout << "import done " << took.elapsed() << std::endl;
        return;
    }
    std::cout << "before the sweep " << leftOverPictures().size() << std::endl;
    // The "count" role passes over this, so its two countings look at the same untouched folder.
    if (role == QLatin1String("start")) runTask(service()->executor().sweepLeftPictures(), 600000);
    const QStringList left = leftOverPictures();
    std::cout << "named "
              << store().queryInt64(QStringLiteral("SELECT COUNT(*) FROM products WHERE image_url IS NOT NULL")).value_or(-1)
              << std::endl;
    // At most twelve names, to keep the report to one readable line.
    std::cout << "left over " << left.size() << " " << left.mid(0, 12).join(u' ').toStdString() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Databases, CatalogueImportKillChild, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
