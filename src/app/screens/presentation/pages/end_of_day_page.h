#pragma once

#include <QDate>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "infrastructure/repositories/end_of_day_records.h"
#include "infrastructure/services/file_saver_helper.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"
#include "platform/timestamp.h"
#include "presentation/controllers/end_of_day_banner.h"
#include "presentation/widgets/app_notification_host.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace korvala {

class EndOfDayCashPanel;
class EndOfDayOrdersAndReceivables;
class EndOfDayPaymentBreakdown;
class EndOfDayWhatsAppDialog;
class Router;

struct EndOfDayPageOptions {
    // Default: the application's notice host.
    std::function<void(AppNotice)> notify;
    // The WhatsApp fall-back's file share; default: reveal the file.
    FileSaverHelper::Share share;
    // Dates the WhatsApp text's sending; must outlive the page.
    const Clock* clock = nullptr;
    // The WhatsApp dialog's wait for the cloud's answer.
    std::chrono::milliseconds sendLimit{30000};
};

// The closing picture of one day: the drawer's state and the day's activity, the WhatsApp
// report and the "Z Raporu" printout, four headline figures, the cash count, the payment
// split, the orders, receivables and movements. Follows the day's report and keeps the one on
// screen while it is read again. The counted field belongs to the page's cash panel: a reload
// keeps what is typed, another day starts empty. Two columns from a body width of 960; the
// banner is compact in a window below 720. Ctrl+P prints. Main thread.
class EndOfDayPage final : public QWidget {
    Q_OBJECT

public:
    using Options = EndOfDayPageOptions;

    EndOfDayPage(ProviderContainer& container, QDate selectedDate, Options options = {}, QWidget* parent = nullptr);
    ~EndOfDayPage() override;

    QDate selectedDate() const { return day_; }
    // Another day: its report, and an empty counted field. The same day changes nothing.
    void setSelectedDate(QDate day);
    // Reads the day's report again.
    void refresh();
    // "Z Raporu": one printout at a time.
    void pressPrint();
    // "WhatsApp": the report dialog, opened over the page.
    EndOfDayWhatsAppDialog* openWhatsAppDialog();

    bool isPrinting() const { return isPrinting_; }
    bool isTwoColumns() const { return isTwoColumns_; }
    bool isCompact() const { return isCompact_; }
    int tileColumns() const { return tileColumns_; }
    // The counted field's text as typed.
    QString countedText() const;

    QWidget* loadingView() const { return loading_; }
    QWidget* errorView() const { return error_; }
    QLabel* errorText() const { return errorText_; }
    QPushButton* retryButton() const { return retry_; }
    QScrollArea* body() const { return scroll_; }
    QLabel* pill() const { return pill_; }
    QLabel* activity() const { return activity_; }
    QPushButton* whatsappButton() const { return whatsapp_; }
    QPushButton* printButton() const { return print_; }
    QWidget* tiles() const { return tiles_; }
    EndOfDayCashPanel* cashPanel() const { return cashPanel_; }
    EndOfDayPaymentBreakdown* paymentBreakdown() const { return payment_; }
    EndOfDayOrdersAndReceivables* operations() const { return operations_; }

    // Called when the printout's work ends, while the page lives.
    void finishPrinting();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildBody();
    QWidget* buildBanner();
    void follow();
    void setReport(const std::shared_ptr<const AsyncValue<EndOfDayReport>>& value);
    void renderReport(const EndOfDayReport& report);
    void renderTiles();
    void placeTiles();
    void renderPrintButton();
    void relayout();
    void notify(AppNotice notice) const;
    void newCashPanel();
    void orderTabs();

    ProviderContainer& container_;
    QDate day_;
    const Options options_;
    ListenerSubscription reportSubscription_;
    std::shared_ptr<const AsyncValue<EndOfDayReport>> reportValue_;
    const EndOfDayReport* report_ = nullptr;
    bool isPrinting_ = false;
    bool isTwoColumns_ = false;
    bool isCompact_ = false;
    int tileColumns_ = 0;
    std::vector<EndOfDayBanner::Tile> shownTiles_;
    const void* shownTileColors_ = nullptr;

    QStackedLayout* stack_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* error_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QBoxLayout* bannerLayout_ = nullptr;
    QLabel* pill_ = nullptr;
    QLabel* activity_ = nullptr;
    QPushButton* whatsapp_ = nullptr;
    QPushButton* print_ = nullptr;
    QWidget* tiles_ = nullptr;
    QGridLayout* tileGrid_ = nullptr;
    QBoxLayout* columns_ = nullptr;
    QWidget* left_ = nullptr;
    QWidget* right_ = nullptr;
    EndOfDayCashPanel* cashPanel_ = nullptr;
    EndOfDayPaymentBreakdown* payment_ = nullptr;
    EndOfDayOrdersAndReceivables* operations_ = nullptr;
};

}  // namespace korvala
