#pragma once

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>

#include "infrastructure/services/update_info.h"
#include "platform/state/state_notifier.h"

namespace korvala {

class ReleaseManagerService;

struct UpdateDialogState {
    enum class Phase { offered, downloading, installing, started, failed };

    Phase phase = Phase::offered;
    qint64 received = 0;
    // Zero while the size is unknown.
    qint64 total = 0;
    // The Turkish line under the notes.
    QString message;

    bool isBusy() const { return phase == Phase::downloading || phase == Phase::installing; }
    bool operator==(const UpdateDialogState&) const = default;
};

// The update dialog's rules: download the offer into the updates folder, then install it; a
// failure says why and lets the user try again. Main thread only.
class UpdateDialogNotifier final : public StateNotifier<UpdateDialogState> {
public:
    static inline const QString kDownloading = QStringLiteral("Güncelleme indiriliyor…");
    static inline const QString kInstalling = QStringLiteral("Kurulum başlatılıyor…");
    static inline const QString kStarted = QStringLiteral("Kurulum başladı. Uygulama kapanacak.");
    static inline const QString kInstallFailed =
        QStringLiteral("Kurulum başlatılamadı. Dosya doğrulanamadı veya açılamadı.");
    static inline const QString kNoAddress = QStringLiteral("Bu sürüm için indirme adresi yok.");

    UpdateDialogNotifier(std::shared_ptr<ReleaseManagerService> releases, UpdateInfo offer);

    const UpdateInfo& offer() const { return offer_; }
    // Ignored while busy or once started.
    QCoro::Task<> install();
    void dispose() override;

private:
    QCoro::Task<> downloadAndInstall();

    const std::shared_ptr<ReleaseManagerService> releases_;
    const UpdateInfo offer_;
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvala
