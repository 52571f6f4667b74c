#pragma once

#include <QFont>
#include <QList>
#include <QString>

namespace korvala {

// A regular and a bold font file.
struct PdfFontPair {
    QString regular;
    QString bold;
};

// The fonts a document is drawn with. Without Unicode (the application font) the caller folds
// Turkish letters before drawing them.
struct PdfFontSet {
    QFont regular;
    QFont bold;
    bool supportsUnicode = false;
};

// DejaVu Sans and Sans Bold as the build bundles them, in data/assets/fonts beside the program.
PdfFontPair bundledPdfFontPair();

// The caller's pairs in order, then `bundledPair`, then the application font (supportsUnicode
// false): the first pair whose two files load and cover the Turkish letters wins. Each file is
// registered once per process; each pair that fails leaves a debug line under `logTag`. Safe on
// any thread once the application object exists.
PdfFontSet loadPdfFonts(const QList<PdfFontPair>& candidates, const PdfFontPair& bundledPair, const QString& logTag);

}  // namespace korvala
