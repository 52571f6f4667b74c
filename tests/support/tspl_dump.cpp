#include "tspl_dump.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace korvala::testing {

namespace {

// Walks the bytes line by line; a BITMAP's binary rows are taken by their declared size.
template <typename OnLine, typename OnRows>
void walk(const QByteArray& bytes, OnLine onLine, OnRows onRows) {
    qsizetype position = 0;
    while (position < bytes.size()) {
        if (bytes.mid(position, 7) == "BITMAP ") {
            qsizetype commas = 0, cursor = position;
            while (cursor < bytes.size() && commas < 5) commas += bytes[cursor++] == ',' ? 1 : 0;
            const QByteArray header = bytes.mid(position, cursor - position);
            const QList<QByteArray> fields = header.mid(7).split(',');
            const int rowBytes = fields.value(2).toInt();
            const int height = fields.value(3).toInt();
            onLine(QString::fromLatin1(header));
            onRows(bytes.mid(cursor, static_cast<qsizetype>(rowBytes) * height), rowBytes);
            position = cursor + static_cast<qsizetype>(rowBytes) * height;
            if (bytes.mid(position, 2) == "\r\n") position += 2;
            else onLine(QStringLiteral("!! BITMAP not ended by CR LF"));
            continue;
        }
        const qsizetype end = bytes.indexOf("\r\n", position);
        if (end < 0) {
            onLine(QStringLiteral("!! no CR LF: ") + QString::fromLatin1(bytes.mid(position)));
            return;
        }
        onLine(QString::fromLatin1(bytes.mid(position, end - position)));
        position = end + 2;
    }
}

}  // namespace

QStringList dumpTspl(const QByteArray& bytes) {
    QStringList lines;
    walk(
        bytes, [&](const QString& line) { lines << line; },
        [&](const QByteArray& rows, int rowBytes) {
            for (qsizetype start = 0; rowBytes > 0 && start < rows.size(); start += rowBytes) {
                lines << QStringLiteral("  ") + QString::fromLatin1(rows.mid(start, rowBytes).toHex());
            }
        });
    return lines;
}

QStringList tsplCommands(const QByteArray& bytes) {
    QStringList lines;
    walk(bytes, [&](const QString& line) { lines << line; }, [](const QByteArray&, int) {});
    return lines;
}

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
    if (!golden.isEmpty() && golden.last().isEmpty()) golden.removeLast();
    if (golden == actual) return;
    qsizetype first = 0;
    while (first < golden.size() && first < actual.size() && golden[first] == actual[first]) ++first;
    ADD_FAILURE() << "golden " << name.toStdString() << " differs from line " << first + 1 << "\n--- golden\n"
                  << golden.mid(first, 6).join(u'\n').toStdString() << "\n--- rendered\n"
                  << actual.mid(first, 6).join(u'\n').toStdString();
}

}  // namespace korvala::testing
