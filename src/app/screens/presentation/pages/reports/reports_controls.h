#pragma once

#include <QDate>
#include <QDialog>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <vector>

#include "domain/reports/report_records.h"
#include "platform/timestamp.h"
#include "presentation/controllers/reports_page_model.h"

class QCalendarWidget;
class QDialogButtonBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;

namespace korvala {

// One calendar in the Turkish locale between two days, Monday first.
QCalendarWidget* makeTurkishCalendar(QDate first, QDate last, QDate initial, QWidget* parent);

// The end-of-day day picker: a picked day (click, or Enter on it) closes it with that day.
class DayPickerDialog final : public QDialog {
    Q_OBJECT

public:
    DayPickerDialog(const reports_page::PickerBounds& bounds, QWidget* parent = nullptr);
    QCalendarWidget* calendar() const { return calendar_; }
    QDate picked() const;

signals:
    void dayPicked(QDate day);

private:
    QCalendarWidget* calendar_ = nullptr;
};

// "RAPOR DÖNEMİNİ SEÇİN": a first and a last day, "Uygula" or "Vazgeç".
class RangePickerDialog final : public QDialog {
    Q_OBJECT

public:
    RangePickerDialog(const reports_page::RangePickerBounds& bounds, QWidget* parent = nullptr);
    QCalendarWidget* startCalendar() const { return start_; }
    QCalendarWidget* endCalendar() const { return end_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The chosen days as a custom period, in order.
    DateRange chosen() const;

signals:
    void rangePicked(DateRange period);

private:
    QCalendarWidget* start_ = nullptr;
    QCalendarWidget* end_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The previous and next day, the day's label (Left and Right step while it has focus, Enter
// opens the picker), "Bugüne Dön" off today, and the refresh.
class SingleDaySelector final : public QWidget {
    Q_OBJECT

public:
    SingleDaySelector(const Clock& clock, QWidget* parent = nullptr);

    void present(QDate day, bool compact);
    QDate day() const { return day_; }
    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* dayLabel() const { return label_; }
    QLabel* todayBadge() const { return badge_; }
    QPushButton* todayButton() const { return today_; }
    QPushButton* refreshButton() const { return refresh_; }
    DayPickerDialog* openPicker();

signals:
    void daySelected(QDate day);
    void refreshPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDate today() const;

    const Clock& clock_;
    QDate day_;
    QPushButton* previous_ = nullptr;
    QPushButton* label_ = nullptr;
    QLabel* badge_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* today_ = nullptr;
    QPushButton* refresh_ = nullptr;
};

// The four period chips, made anew on each show, and the custom range button.
class DateRangeSelector final : public QWidget {
    Q_OBJECT

public:
    DateRangeSelector(const Clock& clock, QWidget* parent = nullptr);

    void present(const DateRange& period);
    const std::vector<QPushButton*>& chips() const { return chips_; }
    QPushButton* customButton() const { return custom_; }
    RangePickerDialog* openPicker();

signals:
    void periodSelected(DateRange period);

private:
    const Clock& clock_;
    DateRange period_;
    QWidget* chipRow_ = nullptr;
    std::vector<QPushButton*> chips_;
    QPushButton* custom_ = nullptr;
};

// The selector of the current tab (the day, the period, none) above the tab bar.
class ReportsControls final : public QWidget {
    Q_OBJECT

public:
    ReportsControls(const Clock& clock, QWidget* parent = nullptr);

    void present(int tab, QDate day, const DateRange& period, bool compact);
    SingleDaySelector* daySelector() const { return day_; }
    DateRangeSelector* rangeSelector() const { return range_; }
    QTabBar* tabBar() const { return tabs_; }
    // The selector shown now, or null on the receivables tab.
    QWidget* shownSelector() const;

private:
    QStackedWidget* selectors_ = nullptr;
    SingleDaySelector* day_ = nullptr;
    DateRangeSelector* range_ = nullptr;
    QTabBar* tabs_ = nullptr;
};

// A menu row: the icon and label, the format tag at the right in the shortcut column.
class ExportItem final : public QAction {
public:
    ExportItem(const reports_page::ExportMenuEntry& entry, QObject* parent);
    const QString& key() const { return key_; }

private:
    QString key_;
};

// "Dışa aktar": the workbooks, and the cloud reports while signed in.
class ExportMenu final : public QToolButton {
    Q_OBJECT

public:
    ExportMenu(QWidget* parent = nullptr);
    void present(bool compact, bool isSignedIn);
    // The keys in menu order, "" for the divider.
    QStringList keys() const;
    QMenu* itemMenu() const { return menu_; }
    bool isCompact() const { return isCompact_; }

signals:
    void chosen(QString key);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMenu* menu_ = nullptr;
    bool isCompact_ = false;
    bool isSignedIn_ = false;
    bool isBuilt_ = false;
};

}  // namespace korvala
