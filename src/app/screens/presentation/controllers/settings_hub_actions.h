#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

#include "domain/models/settings.h"

class QObject;

namespace korvala {

class ProviderContainer;

// What the settings hub does besides showing: saving a changed record, the sound switch,
// signing out. Each await is bound to `context` (the hub): nothing after it runs once the hub
// is gone. Main thread; nothing throws out of these but the cancellation of a gone context.
class SettingsHubActions {
public:
    static inline const QString saveFailedText = QStringLiteral("Ayarlar kaydedilirken bir sorun oluştu.");
    static inline const QString logoutMessage = QStringLiteral("Kullanıcı ayarlar sayfasından çıkış yaptı.");

    // `playSaleSuccess` defaults to the counter's sale sound.
    explicit SettingsHubActions(ProviderContainer& container, std::function<void()> playSaleSuccess = {});

    // Saves the whole record; on failure the red notice. The save's outcome is returned.
    QCoro::Task<bool> updateSettingField(QObject* context, Settings settings);
    // Saves a copy with the sound setting; turned on, the sale sound plays once after the
    // save whatever its outcome. Nothing without a record.
    QCoro::Task<> setSoundEnabled(QObject* context, bool isEnabled);
    // Signs out with the hub's message; the notifier absorbs its own failures.
    QCoro::Task<> logout(QObject* context);

private:
    ProviderContainer& container_;
    const std::function<void()> playSaleSuccess_;
};

}  // namespace korvala
