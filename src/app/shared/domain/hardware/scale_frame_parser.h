#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "domain/hardware/scale_reading.h"

namespace korvala {

class Clock;

// Reads the weight out of one scale line. The rules are the scales' own quirks (a unit glued
// to letters shrinks the match, "OL" anywhere marks overload); scales rely on them as they are.
class ScaleFrameParser {
public:
    // No reading when the line holds no number. `defaultUnit` "kg" (any case) scales a
    // number without unit by 1000; anything else reads it as grams.
    static std::optional<ScaleReading> parse(const QString& line, const QString& defaultUnit, std::int64_t sequence,
                                             const Clock& clock);
};

// Cuts a scale's byte stream into lines: UTF-8 with replacement characters, CR counts as LF,
// so CR LF gives an empty line after each weight line. Pieces of a line or of a character
// wait for the next chunk.
class ScaleLineCutter {
public:
    ScaleLineCutter();
    ~ScaleLineCutter();
    QStringList push(const QByteArray& bytes);
    // The unfinished last line, if any, once the stream has ended.
    QStringList finish();

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
    QString pending_;
};

}  // namespace korvala
