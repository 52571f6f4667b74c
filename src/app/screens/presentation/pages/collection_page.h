#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/provider_container.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/collection_form.h"
#include "presentation/controllers/collection_submission.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvala {

class AmountInputField;
class BalancePreviewCard;
class CashierQuestion;
class CustomerSummaryCard;
class ElidedLabel;
class MethodToggle;
class PosDialogFooter;
class PosFormGuard;
class PosOutputToggles;
class Router;
struct AppNotice;

// The frame the collection form stands in: wider than 800 px a centred panel, at most 520
// wide and 480 to 720 high, over a 45 % black backdrop whose tap counts as closing; else the
// panel fills it.
class CollectionFrame final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelBreakpoint = 800;
    static constexpr int panelMaximumWidth = 520;

    explicit CollectionFrame(QWidget* panel, QWidget* parent = nullptr);
    bool isPanelShown() const { return isPanel_; }
    QWidget* panel() const { return panel_; }

signals:
    void backdropPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* const panel_;
    bool isPanel_ = false;
};

struct CollectionPageOptions {
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
    // The page leaves (collected, or the way out granted). Default: back, or "/customers"
    // when there is nothing to go back to.
    std::function<void()> leave;
    // The printer warning's way to the settings. Default: the router's push of "/settings".
    std::function<void()> openSettings;
    // Asked before a card is recorded without a terminal. Default: a message box.
    std::shared_ptr<CashierQuestion> question;
    // Default: the wiring's, over the container.
    std::optional<CollectionSubmissionServices> services;
};

// "/customers/:id/collect": takes a payment against one customer's open debt. Binds
// CollectionForm to the form's widgets and hands the collection to a CollectionSubmission,
// which carries it to its end even when the page closes meanwhile. Keyboard: the focus
// starts in the amount, Enter confirms an enabled footer, Esc is the guarded close. Main
// thread; the container outlives the page.
class CollectionPage final : public QWidget {
    Q_OBJECT
public:
    using Options = CollectionPageOptions;
    static inline const QString title = QStringLiteral("Tahsilat Al");
    static inline const QString loadFailurePrefix = QStringLiteral("Müşteri bilgisi yüklenemedi: ");
    static inline const QString noPrinterText = QStringLiteral("Yazıcı seçili değil — Ayarlar");

    CollectionPage(ProviderContainer& container, QString customerId, Options options = {}, QWidget* parent = nullptr);
    ~CollectionPage() override;

    const CollectionForm& form() const { return form_; }
    bool isSubmitting() const { return isSubmitting_; }
    bool isReceiptOn() const { return isReceiptOn_; }

    PosFormGuard* guard() const { return guard_; }
    CollectionFrame* frame() const { return frame_; }
    QLabel* statusText() const { return status_; }
    ElidedLabel* subtitle() const { return subtitle_; }
    QToolButton* closeButton() const { return closeButton_; }
    CustomerSummaryCard* summaryCard() const { return summary_; }
    AmountInputField* amountField() const { return amount_; }
    BalancePreviewCard* previewCard() const { return preview_; }
    MethodToggle* cashToggle() const { return cash_; }
    MethodToggle* cardToggle() const { return card_; }
    PosOutputToggles* outputToggles() const { return outputs_; }
    QPushButton* printerWarning() const { return printerWarning_; }
    QLineEdit* noteField() const { return note_; }
    PosDialogFooter* footer() const { return footer_; }

    void submit();
    // The bar's close, "Vazgeç" and the backdrop: at once when nothing was typed, else guarded.
    void requestClose();

private:
    QWidget* buildPanel();
    QWidget* buildForm();
    void loadCustomer();
    void takeReceiptSetting();
    void readPrinter();
    void render();
    void leave();
    void notify(const QString& text, const QColor& color, int milliseconds);
    void afterCollection(const CollectionOutcome& outcome);
    void afterFailure(const QString& message);

    ProviderContainer& container_;
    const QString customerId_;
    Options options_;
    CollectionForm form_;
    std::shared_ptr<CollectionSubmission> submission_;
    bool isSubmitting_ = false;
    bool isReceiptOn_ = true;
    bool hasReceiptSetting_ = false;
    bool hasPrinter_ = true;
    bool hasLeft_ = false;
    ListenerSubscription customerSubscription_;
    ListenerSubscription settingsSubscription_;

    PosFormGuard* guard_ = nullptr;
    CollectionFrame* frame_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* spinner_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    CustomerSummaryCard* summary_ = nullptr;
    AmountInputField* amount_ = nullptr;
    BalancePreviewCard* preview_ = nullptr;
    MethodToggle* cash_ = nullptr;
    MethodToggle* card_ = nullptr;
    PosOutputToggles* outputs_ = nullptr;
    QPushButton* printerWarning_ = nullptr;
    QLineEdit* note_ = nullptr;
    PosDialogFooter* footer_ = nullptr;
};

// The page of "/customers/:id/collect".
void registerCollectionPage(Router& router, ProviderContainer& container);

}  // namespace korvala
