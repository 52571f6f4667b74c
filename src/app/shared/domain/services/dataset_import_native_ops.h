#pragma once

#include <QByteArray>

namespace korvala {

// The square card picture every catalogue picture is stored as: a 320 × 320 JPEG on white.
// Pure functions; safe on any thread.
class DatasetImportNativeOps {
public:
    static constexpr int kCardSide = 320;
    static constexpr int kCardQuality = 70;

    // The card made of a JPEG, PNG or WebP picture (format read from the content), shrunk to fit
    // and centred; a ready card comes back as it is. Throws AppError "Görsel dosyası
    // çözümlenemedi." for bytes that are no picture.
    static QByteArray optimizeCardImage(const QByteArray& picture);
    // Whether the bytes already are a card: a JPEG whose first frame is 320 × 320 and that ends
    // with its end-of-image marker. Reads the headers and the tail only; never throws.
    static bool isReadyCardJpeg(const QByteArray& bytes);
};

}  // namespace korvala
