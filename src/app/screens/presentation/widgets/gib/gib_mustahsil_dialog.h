#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <memory>
#include <optional>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/hazelnut_entities.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/gib_mustahsil_notifier.h"

class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvala {

class PosFormGuard;
class ProviderContainer;

// The e-producer receipt of one price cut: the cut's figures, the producer's form, the SMS
// step and the signed step with print, PDF and WhatsApp. 500 wide; only its own buttons and
// Esc (through the guard while the form was changed, never while a request runs) close it.
class GibMustahsilDialog final : public QDialog {
    Q_OBJECT
public:
    GibMustahsilDialog(QWidget* parent, std::shared_ptr<GibMustahsilNotifier> notifier);
    ~GibMustahsilDialog() override;

    GibMustahsilNotifier& notifier() const { return *notifier_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* taxField() const { return tax_; }
    QLineEdit* cityField() const { return city_; }
    QLineEdit* codeField() const { return code_; }
    QPushButton* draftButton() const { return draft_; }
    QPushButton* leaveButton() const { return leave_; }
    QPushButton* smsButton() const { return sms_; }
    QPushButton* finishButton() const { return finish_; }
    QPushButton* whatsAppButton() const { return whatsApp_; }
    QToolButton* copyButton() const { return copy_; }
    QLabel* errorBox() const { return error_; }

public slots:
    void reject() override;

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    // Enter runs the step's action.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildSummary();
    QWidget* buildForm();
    QWidget* buildSmsStep();
    QWidget* buildSignedStep();
    void render(const GibMustahsilState& state);
    void pushForm();
    void runStepAction();
    void run(QCoro::Task<> task, const char* tag);

    std::shared_ptr<GibMustahsilNotifier> notifier_;
    PosFormGuard* guard_ = nullptr;
    QLabel* error_ = nullptr;
    QStackedWidget* steps_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* nameError_ = nullptr;
    QLineEdit* tax_ = nullptr;
    QLabel* taxError_ = nullptr;
    QLineEdit* city_ = nullptr;
    QLineEdit* product_ = nullptr;
    QLabel* productError_ = nullptr;
    QLineEdit* note_ = nullptr;
    QLabel* draftEttn_ = nullptr;
    QToolButton* copy_ = nullptr;
    QLabel* smsLine_ = nullptr;
    QLineEdit* code_ = nullptr;
    QLabel* signedEttn_ = nullptr;
    QPushButton* whatsApp_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* draft_ = nullptr;
    QPushButton* leave_ = nullptr;
    QPushButton* sms_ = nullptr;
    QPushButton* finish_ = nullptr;
    GibMustahsilForm initialForm_;
    int shownStep_ = -1;
    ListenerSubscription subscription_;
};

// Opens the producer receipt of `cut` over `context`'s window and completes once it (or the
// missing-settings alert) closed. Without stored portal settings only the alert shows, with
// "Ayarları Aç". A failing look-up of the cut's record passes to the caller.
QCoro::Task<> showCreateGibMustahsilDialog(QWidget* context, ProviderContainer& container, CustomerEntity producer,
                                           HazelnutPriceCutEntity cut);

}  // namespace korvala
