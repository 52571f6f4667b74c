#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvala::testing {

// A readable listing of ESC/POS bytes: one command per line by name, text lines as printed
// (bytes above 127 as \xNN), raster images as rows of '#' and '.'.
QStringList dumpEscPos(const QByteArray& bytes);

// Compares with golden/<name>.bin beside this file. With KORVALA_UPDATE_GOLDENS=1 the .bin and
// its .txt dump are written instead. On a mismatch the failure shows both dumps from the first
// differing line.
void expectGolden(const QString& name, const QByteArray& bytes);

}  // namespace korvala::testing
