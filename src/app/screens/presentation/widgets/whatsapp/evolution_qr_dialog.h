#pragma once

#include <QDialog>
#include <optional>

#include "presentation/controllers/evolution_qr_flow.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace korvala {

class EvolutionQrFade;
class PosSpinner;
class ProviderContainer;

// "WhatsApp Bağla": the QR code to scan, its renewals, the success view with unlinking, and
// the error view, bound to EvolutionQrFlow. Opened with open(); the load starts once shown.
// finishedWith() tells true (linked), false (unlinked) or none. Esc is the close button.
class EvolutionQRDialog final : public QDialog {
    Q_OBJECT

public:
    // `container` gives the unlink's right check; none skips it (tests of the views).
    EvolutionQRDialog(EvolutionQrServices services, ProviderContainer* container, QWidget* parent = nullptr,
                      EvolutionQrTimings timings = {});
    ~EvolutionQRDialog() override;

    EvolutionQrFlow& flow() const { return *flow_; }
    std::optional<bool> linkResult() const { return flow_->result(); }
    QLabel* qrLabel() const { return qr_; }
    QLabel* errorLabel() const { return error_; }
    QLabel* expiredNotice() const { return expired_; }
    QLabel* connectedName() const { return connectedName_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* expiredRefreshButton() const { return expiredRefresh_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* unlinkButton() const { return unlink_; }
    QToolButton* closeButton() const { return close_; }
    QStackedWidget* views() const { return views_; }
    // The view left still fading out while the new one fades in.
    bool isFading() const;
    // 1 and 0 when no fade runs.
    qreal incomingOpacity() const;
    qreal outgoingOpacity() const;
    // The unlink question while it is open.
    QDialog* unlinkQuestion() const { return question_; }

    void reject() override;

signals:
    void finishedWith(std::optional<bool> result);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    // Views change with a cross-fade.
    void showView(int index);
    void askUnlink();
    void startUnlink();

    ProviderContainer* container_ = nullptr;
    EvolutionQrFlow* flow_ = nullptr;
    bool isStarted_ = false;
    QStackedWidget* views_ = nullptr;
    QLabel* qr_ = nullptr;
    QLabel* expired_ = nullptr;
    QWidget* waitingRow_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* expiredRefresh_ = nullptr;
    QLabel* connectedName_ = nullptr;
    QPushButton* unlink_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* retry_ = nullptr;
    QToolButton* close_ = nullptr;
    QDialog* question_ = nullptr;
    QTimer* loadingGrace_ = nullptr;
    EvolutionQrFade* fade_ = nullptr;
    qint64 shownImageKey_ = 0;
};

// The dialog over `parent` with the shared client; `closed` hears its result once.
EvolutionQRDialog* openEvolutionQrDialog(QWidget* parent, ProviderContainer& container,
                                         std::function<void(std::optional<bool>)> closed = {});

}  // namespace korvala
