/*
 * Holds what an export shows while it runs and after it ends; the phase, and through it the title,
 * is worked out from the error and the done flag instead of being stored.
 */
#pragma once

#include <QString>
#include <optional>

namespace korvala::catalogue_export_progress {

inline const QString kFirstStatus = QStringLiteral("Veritabanı okunuyor...");
inline const QString kDoneStatus = QStringLiteral("Arşiv başarıyla oluşturuldu!");
inline const QString kSavedNotice = QStringLiteral("Katalog başarıyla dışarı aktarıldı.");

// The line under the spinner for a reported fraction.
QString statusText(double fraction);

enum class Phase { running, done, failed };
struct State {
    double progress = 0;
    QString statusText = kFirstStatus;
    bool isDone = false;
    std::optional<QString> errorText;

    // An error wins over isDone, and even an empty error text counts as failed.
    Phase phase() const { return errorText ? Phase::failed : isDone ? Phase::done : Phase::running; }
    QString title() const;
};

}  // namespace korvala::catalogue_export_progress
