#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvala::testing {

// TSPL as readable lines: each command line as written, a BITMAP as its header followed by one
// line of hex per row.
QStringList dumpTspl(const QByteArray& bytes);

// The command lines only, a BITMAP cut to its header.
QStringList tsplCommands(const QByteArray& bytes);

// Compares with `<folder>/golden/<name>.tspl`, the dump of the expected bytes. With
// KORVALA_UPDATE_GOLDENS=1 the file is written instead.
void expectTsplGolden(const QString& folder, const QString& name, const QByteArray& bytes);

}  // namespace korvala::testing
