#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/gib_invoices_page_notifier.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvala {

// One SMS code for several drafts. At most 420 wide; a click outside never closes it, and
// neither do Esc and "Vazgeç" while a request runs. Finishes with the number signed
// (`signedCount`), or without one when "Vazgeç" closed it.
class GibBatchSmsDialog final : public QDialog {
    Q_OBJECT
public:
    GibBatchSmsDialog(QWidget* parent, std::shared_ptr<GibBatchSmsNotifier> notifier);
    ~GibBatchSmsDialog() override;

    GibBatchSmsNotifier& notifier() const { return *notifier_; }
    std::optional<int> signedCount() const { return signedCount_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* resendButton() const { return resend_; }
    QPushButton* signButton() const { return sign_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLineEdit* codeField() const { return code_; }
    QLabel* phoneBox() const { return phone_; }
    QLabel* errorLine() const { return error_; }

public slots:
    void reject() override;

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(const GibBatchSmsState& state);

    std::shared_ptr<GibBatchSmsNotifier> notifier_;
    std::optional<int> signedCount_;
    QPushButton* send_ = nullptr;
    QLabel* spinner_ = nullptr;
    QLabel* phone_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* codeCaption_ = nullptr;
    QLineEdit* code_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* resend_ = nullptr;
    QPushButton* sign_ = nullptr;
    ListenerSubscription subscription_;
};

}  // namespace korvala
