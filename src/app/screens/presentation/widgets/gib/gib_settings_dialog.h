#pragma once

#include <QDialog>
#include <map>
#include <memory>

#include "platform/state/state_notifier.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace korvala {

class GibSettingsNotifier;
class PosDialogFooter;
class PosFormGuard;
class ProviderContainer;
struct GibSettingsState;

// The shop's e-Arşiv portal account: user code, password, test host and the default VAT rate,
// with a login test. Leaving with changes asks first; a save closes without asking.
class GibSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    static inline const QString kActionLabel = QStringLiteral("GİB e-Arşiv Fatura Portalı");

    GibSettingsDialog(QWidget* parent, ProviderContainer& container, std::shared_ptr<GibSettingsNotifier> notifier);
    ~GibSettingsDialog() override;

    // QWidget's own show stays reachable beside the opener below.
    using QDialog::show;
    // Opens the dialog over `context` for a user holding the finance settings right, else the
    // refusal. Returns at once.
    static void show(QWidget* context, ProviderContainer& container);

    GibSettingsNotifier& notifier() const { return *notifier_; }
    QLineEdit* usernameField() const { return username_; }
    QLineEdit* passwordField() const { return password_; }
    QToolButton* eyeButton() const { return eye_; }
    QCheckBox* testModeSwitch() const { return testMode_; }
    // The chip of a rate (0, 1, 10, 20).
    QPushButton* rateChip(int rate) const;
    QPushButton* testButton() const { return test_; }
    QLabel* testMessage() const { return testMessage_; }
    PosDialogFooter* footer() const { return footer_; }
    PosFormGuard* guard() const { return guard_; }

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void render(const GibSettingsState& state);
    void save();
    // The form's share of the height, the footer's taken off.
    int availableForForm() const;

    ProviderContainer& container_;
    const std::shared_ptr<GibSettingsNotifier> notifier_;
    QLineEdit* username_ = nullptr;
    QLabel* usernameError_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* passwordHint_ = nullptr;
    QLabel* passwordError_ = nullptr;
    QToolButton* eye_ = nullptr;
    std::map<int, QPushButton*> chips_;
    QCheckBox* testMode_ = nullptr;
    QLabel* testMessage_ = nullptr;
    QPushButton* test_ = nullptr;
    PosDialogFooter* footer_ = nullptr;
    PosFormGuard* guard_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    ListenerSubscription subscription_;
};

}  // namespace korvala
