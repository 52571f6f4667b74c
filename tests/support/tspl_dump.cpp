/*
 * Compares printer bytes with a stored text dump, or rewrites that dump when the environment asks
 * for it. Both ways go through dumpTspl, so a change to its line format changes every golden.
 */
#include "tspl_dump.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace korvala::testing {

void expectTsplGolden(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(QStringLiteral("golden/") + name + QStringLiteral(".tspl"));
    const QStringList actual = dumpTspl(bytes);
    if (qEnvironmentVariable("KORVALA_UPDATE_GOLDENS") == u"1") {
        QDir(folder).mkpath(QStringLiteral("golden"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((actual.join(u'\n') + u'\n').toLatin1());
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "missing golden " << path.toStdString()
                                                << " (KORVALA_UPDATE_GOLDENS=1 writes it)";
    QStringList golden = QString::fromLatin1(file.readAll()).split(u'\n');
    // The written file ends in a newline, so "A\nB\n" splits into "A", "B" and an empty string,
    // which is dropped here.
    if (!golden.isEmpty() && golden.last().isEmpty()) golden.removeLast();
    if (golden == actual) return;
    qsizetype first = 0;
    while (first < golden.size() && first < actual.size() && golden[first] == actual[first]) ++first;
    // `first` counts from zero, hence the plus one. When one dump is just the start of the other,
    // its excerpt is empty.
    ADD_FAILURE() << "golden " << name.toStdString() << " differs from line " << first + 1 << "\n--- golden\n"
                  << golden.mid(first, 6).join(u'\n').toStdString() << "\n--- rendered\n"
                  << actual.mid(first, 6).join(u'\n').toStdString();
}

}  // namespace korvala::testing
