/*
 * Checks how the legacy database file comes into being when several makers meet. One test forks
 * two real processes that open the same missing file, and compares what they report with what the
 * file holds; another calls the atomic build directly on prepared folders; the last holds the
 * creation lock and asks for it again. The child processes talk to the parent only through a start
 * pipe, their exit status and the database itself.
 */
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "infrastructure/database/database_file_creation.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/database_open_hooks.h"
#include "platform/errors.h"
#include "platform/sqlite.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// Must stay below 255: the count travels in an exit status of eight bits, where 255 means that no
// start signal came.
constexpr int kWritesPerProcess = 10;

// Runs in a child: waits for the start signal, opens the legacy database and writes its rows.
// The exit status is the number of writes that reported success.
[[noreturn]] void openAndWrite(const QString& folder, int startSignal, const QString& tag) {
    char go = 0;
    // Blocks until the parent writes, and takes a single byte so the other child finds its own.
    if (read(startSignal, &go, 1) != 1) _exit(255);
    // Kept outside the try block, so a failed open still reports 0.
    int written = 0;
    try {
        DatabaseManagerOptions options;
        options.applicationSupportFolder = [folder] { return folder; };
        options.inMemory = false;
        DatabaseManager manager(std::move(options));
        SqliteConnection& db = manager.getDatabase();
        for (int i = 0; i < kWritesPerProcess; ++i) {
            try {
                db.execute(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES (?, ?)"),
                           {tag + QString::number(i), std::int64_t{i}});
                ++written;
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    // _exit skips the exit handlers that fork copied from the test process; the manager has
    // already been destroyed at the end of the try block.
    _exit(written);
}

using LegacyFileCreationTest = TempDirTest;

// Two processes meeting a missing file at once: the second waits for the first to finish
// making it and opens that same file, so nothing is set aside and every reported write is
// in the live file.
TEST_F(LegacyFileCreationTest, TwoProcessesCreatingAtOnceShareOneWholeFile) {
    // Each round uses a new folder, giving the race twelve chances to go wrong.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const QString folder = file(QStringLiteral("round%1").arg(round));
        int startPipe[2];
        ASSERT_EQ(pipe(startPipe), 0);
        pid_t children[2];
        for (int k = 0; k < 2; ++k) {
            children[k] = fork();
            ASSERT_GE(children[k], 0);
            if (children[k] == 0) {
                // Without this the child's own copy of the write end would keep read from seeing
                // end of file if the parent died.
                close(startPipe[1]);
                openAndWrite(folder, startPipe[0], QStringLiteral("p%1-").arg(k));
            }
        }
        close(startPipe[0]);
        // One byte per child, sent only after both forks, releases them nearly together.
        ASSERT_EQ(write(startPipe[1], "gg", 2), 2);
        close(startPipe[1]);

        int reported[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            int status = 0;
            ASSERT_EQ(waitpid(children[k], &status, 0), children[k]);
            ASSERT_TRUE(WIFEXITED(status));
            reported[k] = WEXITSTATUS(status);
        }

        const QString databases = QDir(folder).filePath(QStringLiteral("databases"));
        const QStringList leftovers =
            QDir(databases).entryList({QStringLiteral("*.corrupted_*"), QStringLiteral("*.creating*")}, QDir::Files);
        EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(QLatin1Char(' ')).toStdString();
        SqliteConnection live(QDir(databases).filePath(QStringLiteral("korvala_pos.db")),
                              SqliteConnection::OpenMode::ReadOnly);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(reported[k], kWritesPerProcess) << "process " << k;
            // Keys carry the process tag: for process 0 the pattern is p0-%, matching p0-0 to
            // p0-9.
            EXPECT_EQ(live.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_cursor_v4 WHERE key LIKE ?"),
                                      {QStringLiteral("p%1-%").arg(k)}),
                      reported[k])
                << "process " << k;
        }
    }
}

// A build that died half-way leaves its temporary file behind, and a file may appear at the
// path while one is built: the leftover is cleared, the file that appeared is kept as it is.
TEST_F(LegacyFileCreationTest, BuildsUnderATemporaryNameAndNeverReplacesAFile) {
    DatabaseOpenHooks createOnly;
    createOnly.version = 66;
    createOnly.create = [](SqliteConnection& db) { db.exec(QStringLiteral("CREATE TABLE made (id INTEGER)")); };
    const struct {
        const char* name;
        std::optional<QByteArray> leftover;
        std::optional<QByteArray> existing;
    } cases[] = {
        {"clean", std::nullopt, std::nullopt},
        {"leftover of a dead build", QByteArray("half a database"), std::nullopt},
        {"a file appeared meanwhile", std::nullopt, QByteArray("another process's file")},
    };
    int index = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const QString path = file(QStringLiteral("case%1/korvala_pos.db").arg(index++));
        const QString building = DatabaseFileCreation::buildingPath(path);
        if (item.leftover) {
            ASSERT_TRUE(writeFile(building, *item.leftover));
        }
        if (item.existing) {
            ASSERT_TRUE(writeFile(path, *item.existing));
        }
        // The clean case has written no file, so its folder may not exist yet.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));

        DatabaseFileCreation::createAtomically(path, createOnly);
        EXPECT_FALSE(QFileInfo::exists(building));
        // A count of one means that nothing is left beside the result, be it a temporary file, a
        // journal or a lock.
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).size(), 1);
        if (item.existing) {
            EXPECT_EQ(readFile(path), *item.existing);
        } else {
            SqliteConnection made(path, SqliteConnection::OpenMode::ReadOnly);
            EXPECT_EQ(made.userVersion(), 66);
            EXPECT_TRUE(made.tableExists(QStringLiteral("made")));
            EXPECT_EQ(fileMode(path), 0600);
        }
    }
}

TEST_F(LegacyFileCreationTest, LockHeldElsewhereIsReportedInTurkish) {
    const QString path = file(QStringLiteral("korvala_pos.db"));
    DatabaseCreationLock held(path);
    try {
        // The first lock is still held in this same process, so the wait of 50 ms runs out and
        // StateError is thrown.
        DatabaseCreationLock second(path, std::chrono::milliseconds(50));
        ADD_FAILURE() << "taken twice";
    } catch (const StateError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Veritabanı dosyası başka bir işlem tarafından hazırlanıyor")))
            << error.what();
    }
}

}  // namespace
}  // namespace korvala::testing
