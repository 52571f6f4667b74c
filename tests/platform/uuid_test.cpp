#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <cstring>

#include "platform/uuid.h"

namespace korvala {
namespace {

bool isVersion4Text(const QString& id) {
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return shape.match(id).hasMatch();
}

// Many more ids than one draw of random bytes holds, on two threads: each is random version 4
// text and none repeats.
TEST(UuidV4Test, IdsAreVersionFourTextAndNeverRepeatAcrossThreads) {
    constexpr int kPerThread = 5000;
    QStringList other;
    std::unique_ptr<QThread> worker(QThread::create([&other] {
        for (int i = 0; i < kPerThread; ++i) other << uuidV4();
    }));
    worker->start();
    QSet<QString> seen;
    for (int i = 0; i < kPerThread; ++i) {
        const QString id = uuidV4();
        ASSERT_TRUE(isVersion4Text(id)) << id.toStdString();
        seen.insert(id);
    }
    ASSERT_TRUE(worker->wait(60'000));
    for (const QString& id : other) {
        ASSERT_TRUE(isVersion4Text(id)) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 2 * kPerThread);
}

// A child forked while the parent holds unused random bytes must not hand out the ids the
// parent hands out next.
TEST(UuidV4Test, AForkedChildDrawsIdsOfItsOwn) {
    uuidV4();
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        QByteArray ids;
        for (int i = 0; i < 4; ++i) ids += uuidV4().toLatin1();
        const bool written = write(pipeEnds[1], ids.constData(), static_cast<size_t>(ids.size())) == ids.size();
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    QByteArray fromChild(4 * 36, '\0');
    qsizetype got = 0;
    while (got < fromChild.size()) {
        const ssize_t n = read(pipeEnds[0], fromChild.data() + got, static_cast<size_t>(fromChild.size() - got));
        if (n <= 0) break;
        got += n;
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(got, fromChild.size());
    QSet<QString> childIds;
    for (int i = 0; i < 4; ++i) childIds.insert(QString::fromLatin1(fromChild.mid(i * 36, 36)));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(childIds.contains(uuidV4()));
}

}  // namespace
}  // namespace korvala
