/*
 * Picks the texts shown during an export, from the reported fraction and from the phase State
 * derives.
 */
#include "presentation/controllers/catalogue_export_progress.h"

#include <cmath>

namespace korvala::catalogue_export_progress {

QString statusText(double fraction) {
    if (fraction < 0.15) return QStringLiteral("Katalog Excel dosyası oluşturuluyor...");
    // Only %1 is the placeholder and the percent sign before it stays: 0.37 gives "(%37)".
    // Rounding can reach 85 below the bound, as for 0.849.
    if (fraction < 0.85) return QStringLiteral("Görseller arşivleniyor... (%%1)").arg(std::lround(fraction * 100));
    if (fraction < 0.95) return QStringLiteral("Arşiv sıkıştırılıyor...");
    return QStringLiteral("Tamamlanıyor...");
}

QString State::title() const {
    switch (phase()) {
        case Phase::running: return QStringLiteral("Dışarı Aktarılıyor...");
        case Phase::done: return QStringLiteral("İşlem Tamamlandı");
        case Phase::failed: return QStringLiteral("Dışarı Aktarma Başarısız");
    }
    return {};
}

}  // namespace korvala::catalogue_export_progress
