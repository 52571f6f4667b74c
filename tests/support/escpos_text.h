#pragma once

#include <QByteArray>
#include <QString>

namespace korvala::testing {

// The text a raw ESC/POS job prints, as UTF-8 can hold it: commands dropped (images, QR and
// bar codes included), each ESC t page decoding the bytes after it, line feeds kept, ESC d n
// as n line feeds. Before any ESC t the bytes read as code page 857.
QString escPosText(const QByteArray& job);

}  // namespace korvala::testing
