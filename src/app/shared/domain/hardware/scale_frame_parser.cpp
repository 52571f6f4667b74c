/*
 * Cuts a scale's byte stream into text lines and extracts a weight in whole grams from a line. The
 * cutter keeps state between chunks, namely the decoder and the unfinished line, so one cutter
 * belongs to one stream. The parser keeps none: it collects the number candidates, picks one,
 * converts it and reads the status marks from the same line.
 */
#include "domain/hardware/scale_frame_parser.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

namespace korvala {

namespace {

struct NumberMatch {
    QString number;
    QString unit;
};

// Prefers the first number with a unit, then the last one with a decimal mark or sign, then simply
// the last. "1 2.5 3" gives 2.5, while "7 2 kg 3.5" gives 2. The list must not be empty, and the
// result refers into it.
const NumberMatch& chooseMatch(const QList<NumberMatch>& matches) {
    for (const NumberMatch& match : matches) {
        if (!match.unit.isEmpty()) return match;
    }
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        const QString& number = match->number;
        if (number.contains(u'.') || number.contains(u',') || number.startsWith(u'+') || number.startsWith(u'-')) {
            return *match;
        }
    }
    return matches.last();
}

}  // namespace

std::optional<ScaleReading> ScaleFrameParser::parse(const QString& line, const QString& defaultUnit,
                                                    std::int64_t sequence, const Clock& clock) {
    // The closing word boundary is what shrinks a match: in "1.25kgs" neither the unit nor the
    // full number ends at one, so the match falls back to "1" without a unit.
    static const QRegularExpression numberPattern(QStringLiteral("([+-]?\\d+(?:[\\.,]\\d+)?)\\s*(kg|g)?\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
    // The mark must stand between commas, blanks or line ends, so "US,1.2kg" is unstable but
    // "STATUS 1.2kg" is not. It is matched against the upper-cased line.
    static const QRegularExpression unstablePattern(QStringLiteral("(^|[,\\s])(US|UNSTABLE|MOTION)([,\\s]|$)"));

    const QString trimmed = line.trimmed();
    // Every CR LF line end gives an empty line; no pattern can match it.
    if (trimmed.isEmpty()) return std::nullopt;
    QList<NumberMatch> matches;
    for (QRegularExpressionMatchIterator it = numberPattern.globalMatch(trimmed); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        matches.append({match.captured(1), match.captured(2)});
    }
    if (matches.isEmpty()) return std::nullopt;

    const NumberMatch& chosen = chooseMatch(matches);
    QString number = chosen.number;
    const double value = number.replace(u',', u'.').toDouble();
    const QString unit = chosen.unit.isEmpty() ? defaultUnit : chosen.unit;
    const bool isKilograms = unit.compare(QLatin1String("kg"), Qt::CaseInsensitive) == 0;
    const double grams = isKilograms ? value * 1000.0 : value;

    const QString upper = trimmed.toUpper();
    ScaleReading reading;
    reading.sequence = sequence;
    // std::llround rounds halves away from zero.
    reading.grams = std::llround(grams);
    reading.stable = !unstablePattern.match(upper).hasMatch();
    reading.overload = upper.contains(QLatin1String("OL")) || upper.contains(QLatin1String("OVERLOAD"));
    reading.receivedAt = clock.now();
    return reading;
}

struct ScaleLineCutter::Decoder {
    QStringDecoder utf8{QStringDecoder::Utf8};
};

ScaleLineCutter::ScaleLineCutter() : decoder_(std::make_unique<Decoder>()) {}
ScaleLineCutter::~ScaleLineCutter() = default;

QStringList ScaleLineCutter::push(const QByteArray& bytes) {
    // The decoder remembers a character split between two chunks, so it must see the bytes in
    // order and be kept from call to call.
    QString piece = decoder_->utf8.decode(bytes);
    piece.replace(u'\r', u'\n');
    pending_ += piece;
    QStringList lines;
    qsizetype start = 0;
    // For "1.2\r\n3" the lines are "1.2" and an empty one, and "3" stays pending. The consumed
    // text is removed once, after the loop, so start remains valid throughout.
    for (qsizetype end = pending_.indexOf(u'\n'); end >= 0; end = pending_.indexOf(u'\n', start)) {
        lines.append(pending_.mid(start, end - start));
        start = end + 1;
    }
    pending_.remove(0, start);
    return lines;
}

QStringList ScaleLineCutter::finish() {
    pending_ += decoder_->utf8.decode(QByteArray());
    // A new decoder drops any leftover bytes of a cut character, so they cannot spoil the next
    // stream.
    decoder_ = std::make_unique<Decoder>();
    if (pending_.isEmpty()) return {};
    // The exchange also empties the pending text; a second finish without new bytes returns no
    // line.
    return {std::exchange(pending_, QString())};
}

}  // namespace korvala
