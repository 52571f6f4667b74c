#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "tspl_lines.h"

namespace korvala::testing {

// Compares with `<folder>/golden/<name>.tspl`, the dump of the expected bytes. With
// KORVALA_UPDATE_GOLDENS=1 the file is written instead.
void expectTsplGolden(const QString& folder, const QString& name, const QByteArray& bytes);

}  // namespace korvala::testing
