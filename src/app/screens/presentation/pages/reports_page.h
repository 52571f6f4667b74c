#pragma once

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>

#include "domain/reports/report_records.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/end_of_day_page.h"
#include "presentation/widgets/app_notification_host.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace korvala {

class EndOfDayPage;
class ExportMenu;
class ReceivablesTab;
class ReportsControls;
class Router;
class SalesTab;

struct ReportsPageOptions {
    // Default: the application's notice host.
    std::function<void(AppNotice)> notify;
    // "Giden Mesajlar"; default: the router's "/reports/messages".
    std::function<void()> openMessages;
    // Handed to the end-of-day tab.
    EndOfDayPageOptions endOfDay;
};

// "Finans & Raporlar": the day's cash closing, the sales and products of a period and the
// receivables, each on a tab under a top bar with the export menu. Owns the day and the
// period the tabs share; compact below 720. Ctrl+Tab changes tabs. Main thread.
class ReportsPage final : public QWidget {
    Q_OBJECT

public:
    using Options = ReportsPageOptions;

    // `router` may be null (no back button, no messages page unless the options give one).
    ReportsPage(ProviderContainer& container, Router* router, Options options = {}, QWidget* parent = nullptr);
    ~ReportsPage() override;

    int currentTab() const;
    void setCurrentTab(int index);
    QDate selectedDay() const { return day_; }
    const DateRange& selectedPeriod() const { return period_; }
    bool isExporting() const { return isExporting_; }
    bool isCompact() const { return isCompact_; }

    void selectEodDate(QDate day);
    void refreshEod();
    void selectRange(DateRange period);
    // One export at a time: a key chosen while one runs is ignored.
    void exportReport(const QString& key);
    // Clears the exporting flag; called when an export ends, whatever its outcome.
    void finishExport();

    QPushButton* backButton() const { return back_; }
    ExportMenu* exportMenu() const { return export_; }
    QWidget* exportBusy() const { return busy_; }
    ReportsControls* controls() const { return controls_; }
    EndOfDayPage* endOfDayTab() const { return endOfDay_; }
    // Null until the tab was first shown.
    SalesTab* salesTab() const { return sales_; }
    ReceivablesTab* receivablesTab() const { return receivables_; }
    QStackedWidget* tabView() const { return view_; }

signals:
    void exportFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void renderControls();
    void renderTopBar();
    void newSalesTab();
    void newReceivablesTab();
    void notify(AppNotice notice) const;

    ProviderContainer& container_;
    Router* router_;
    const Options options_;
    QDate day_;
    DateRange period_;
    bool isExporting_ = false;
    bool isCompact_ = false;
    ListenerSubscription authSubscription_;

    QPushButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    ExportMenu* export_ = nullptr;
    QWidget* busy_ = nullptr;
    ReportsControls* controls_ = nullptr;
    QStackedWidget* view_ = nullptr;
    EndOfDayPage* endOfDay_ = nullptr;
    QWidget* salesHolder_ = nullptr;
    SalesTab* sales_ = nullptr;
    QWidget* receivablesHolder_ = nullptr;
    ReceivablesTab* receivables_ = nullptr;
};

// "/reports" and "/reports/messages".
void registerReportsPages(Router& router, ProviderContainer& container);

}  // namespace korvala
