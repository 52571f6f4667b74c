#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "presentation/widgets/app_notification_host.h"

namespace korvala {

// The signed-in user the guard passed.
struct ResetActor {
    QString userId;
    QString userName;
};

// What the clearing and the resets do, each one call, in the order the steps name them.
struct DataResetServices {
    std::function<void(const QString& action, const QString& details, const ResetActor& actor)> logSystemAction;
    std::function<QCoro::Task<>()> resetProductCatalog;
    std::function<void()> reloadCatalogue;
    std::function<QCoro::Task<>()> resetOperationalData;
    std::function<void()> reloadOperational;
    // A sync pass, waited for within its limit, then the rows neither outbox has sent.
    std::function<QCoro::Task<>()> waitUntilSynced;
    std::function<int()> unsentRowCount;
    std::function<bool(const QString& password)> confirmPassword;
    std::function<QCoro::Task<>()> prepareForFactoryReset;
    std::function<QCoro::Task<>()> revokeServerSession;
    // Remembers, durably, what is left to delete; then forgets it once all is gone.
    std::function<void()> writeResetMarker;
    std::function<void()> removeResetMarker;
    std::function<void()> resetLocalDatabase;
    std::function<void()> forgetActiveCoreDatabase;
    std::function<void()> clearAllBackups;
    std::function<void()> clearProductImages;
    // Every preference key, whoever owns it, and the secrets held in memory.
    std::function<void()> clearPreferences;
    std::function<void()> reloadAfterDeviceReset;
    std::function<QCoro::Task<>(QString message)> logout;
};

struct ResetConfirmation {
    QString title;
    QString text;
    QString confirmLabel;
    QColor confirmColor;
};

// What the page asks the user and shows; the page binds them to its dialogs.
struct DataResetPrompts {
    // "standard", "full", or none.
    std::function<QCoro::Task<std::optional<QString>>()> chooseKind;
    std::function<QCoro::Task<bool>(ResetConfirmation)> confirm;
    // None when the user closed the question.
    std::function<QCoro::Task<std::optional<QString>>()> askPassword;
    // The shared guard with its label and the owner and sysadmin roles; none when it refused
    // (its dialog is then the only result).
    std::function<std::optional<ResetActor>(const QString& label)> guard;
    std::function<void()> showProgress;
    std::function<void()> hideProgress;
    std::function<void(AppNotice)> notify;
    std::function<void(const QString& route)> go;
    // False once the page is gone.
    std::function<bool()> isShown;
};

struct DataResetStep {
    QString name;
    std::function<QCoro::Task<>()> run;
};

// The catalogue clearing and the two resets as ordered lists of named steps over injected
// services, and the questions before them. Nothing is touched until every question was
// answered yes; the progress shown is closed exactly once however a run ends. Main thread.
class DataResetPlan {
public:
    static inline const QColor kGreen{0x11, 0x87, 0x5D};
    static inline const QColor kRed{0xDC, 0x26, 0x26};
    static inline const QColor kAmber{0xD9, 0x77, 0x06};
    static inline const QString kPasswordRefused = QStringLiteral("Şifre doğrulanamadı.");

    DataResetPlan(DataResetServices services, DataResetPrompts prompts);

    std::vector<DataResetStep> catalogueSteps(const ResetActor& actor) const;
    std::vector<DataResetStep> companySteps(const ResetActor& actor) const;
    std::vector<DataResetStep> deviceSteps(const ResetActor& actor) const;

    // Step by step; the first failure ends the run and is thrown. `onStep` hears each name first.
    static QCoro::Task<> run(std::vector<DataResetStep> steps, std::function<void(const QString&)> onStep = {});

    QCoro::Task<> clearCatalogue();
    QCoro::Task<> reset();

    static ResetConfirmation catalogueConfirmation();
    static ResetConfirmation confirmationFor(const QString& kind);
    static ResetConfirmation unsentConfirmation(int unsentRows);

    bool isProgressShown() const { return isProgressShown_; }

private:
    void openProgress();
    void closeSpinner();
    void notify(const QString& text, const QColor& color);
    bool isShown() const { return !prompts_.isShown || prompts_.isShown(); }
    QCoro::Task<bool> confirmPassword();
    QCoro::Task<bool> confirmUnsent();

    const DataResetServices services_;
    const DataResetPrompts prompts_;
    bool isProgressShown_ = false;
};

}  // namespace korvala
