#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace korvala::testing {

// TSPL as readable lines: each command line as written, a BITMAP as its header followed by one
// line of hex per row.
QStringList dumpTspl(const QByteArray& bytes);

// The command lines only, a BITMAP cut to its header.
QStringList tsplCommands(const QByteArray& bytes);

// Each BITMAP as a picture the size of its rows, black where the printer prints a dot.
std::vector<QImage> tsplBitmaps(const QByteArray& bytes);

}  // namespace korvala::testing
