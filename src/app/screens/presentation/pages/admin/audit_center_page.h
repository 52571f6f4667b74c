#pragma once

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/provider_container.h"
#include "presentation/controllers/audit_center_model.h"

class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace korvala {

class Router;

// Two calendars for a range of days, from 1 January 2025 to a year from today; opened with
// open(), accepted with "Seç". An end before the start is taken as the other way round.
class AuditRangeDialog final : public QDialog {
public:
    AuditRangeDialog(const std::optional<AuditDayRange>& current, QWidget* parent = nullptr);
    AuditDayRange range() const;
    QCalendarWidget* startCalendar() const { return start_; }
    QCalendarWidget* endCalendar() const { return end_; }

private:
    QCalendarWidget* start_;
    QCalendarWidget* end_;
};

// Every field of one event, the old value in red and the new one in green; "Kapat" or Esc.
class AuditDetailDialog final : public QDialog {
public:
    explicit AuditDetailDialog(const AuditEvent& event, QWidget* parent = nullptr);
};

// "Denetim Merkezi (Audit Center)": the chain's banner, the search, the type and day filters
// and the events newest first. The list shows as soon as it is read; the chain is checked on a
// worker and the banner follows. Users who are neither administrators nor hold "settings:audit"
// see only the refusal line.
class AuditCenterPage final : public QWidget {
public:
    explicit AuditCenterPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~AuditCenterPage() override;

    void reload();
    const AuditCenterModel* model() const { return model_.get(); }
    QLabel* banner() const { return banner_; }
    QLineEdit* searchField() const { return search_; }
    QComboBox* typeBox() const { return types_; }
    QPushButton* rangeButton() const { return rangeButton_; }
    QPushButton* clearButton() const { return clear_; }
    QListWidget* list() const { return list_; }
    QLabel* emptyLabel() const { return empty_; }
    bool isRefused() const { return refused_; }
    // The open dialogs, for keyboard and tests.
    AuditRangeDialog* rangeDialog() const { return rangeDialog_; }
    AuditDetailDialog* detailDialog() const { return detailDialog_; }
    void openRangeDialog();
    void openDetail(int row);

private:
    void build();
    QWidget* buildContent();
    void render();

    ProviderContainer& container_;
    std::unique_ptr<AuditCenterModel> model_;
    std::vector<ListenerSubscription> subscriptions_;
    QStackedWidget* root_ = nullptr;
    QLabel* banner_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* types_ = nullptr;
    QPushButton* rangeButton_ = nullptr;
    QPushButton* clear_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QPointer<AuditRangeDialog> rangeDialog_;
    QPointer<AuditDetailDialog> detailDialog_;
    bool refused_ = false;
};

void registerAuditCenterPage(Router& router, ProviderContainer& container);

}  // namespace korvala
