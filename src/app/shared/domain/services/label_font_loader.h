#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace korvala {

// Registers the label font from the first font file that exists and remembers the outcome for
// the life of the object: a failed load is never retried.
class LabelFontLoader {
public:
    explicit LabelFontLoader(QStringList candidatePaths) : candidatePaths_(std::move(candidatePaths)) {}

    // The family the toolkit reports for the registered file, or nothing (the default family is
    // used). The first failure logs one warning line.
    std::optional<QString> ensureLoaded();

    // The Windows font first, then its metric twin from the system.
    static QStringList defaultCandidates();

private:
    const QStringList candidatePaths_;
    bool isAttempted_ = false;
    std::optional<QString> family_;
};

}  // namespace korvala
