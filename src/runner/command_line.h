#pragma once

#include <QStringList>

namespace korvala {

// The process's arguments after the program name, in order, as the application gets them.
// An argument that is not valid UTF-8 arrives as an empty text at its place.
QStringList ReadCommandLineArguments(int argc, const char* const* argv);

// Strict UTF-8 to text: empty on any invalid byte sequence.
QString ToUtf16Strict(const QByteArray& utf8);

}  // namespace korvala
