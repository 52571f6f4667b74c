#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace korvala {
class EndOfDayPage;
class ReportsPage;
}

namespace korvala::testing {

class DayDriver;

// The texts of the labels shown under `root`, in the order the widgets were made.
QStringList closingShownTexts(const QWidget* root);

// On the day's cash panel: the opening amount pressed, "Sabah Kasa Devri (Avans)" filled in,
// "Uygula"; true once the panel shows the new opening cash.
bool closingSetOpeningCash(DayDriver& app, EndOfDayPage& page, const QString& amount);

// "Masraf Ekle", the dialog's category, amount and description, "Kasadan Düş"; true once the
// dialog closed and the day's report lists one expense more.
bool closingAddExpense(DayDriver& app, EndOfDayPage& page, const QString& category, const QString& amount,
                       const QString& description);

// The counted cash typed and "Sayımı Kaydet & Kilitle"; true once the count is stored.
bool closingSaveCount(DayDriver& app, EndOfDayPage& page, const QString& counted);

// "Z Raporu"; true once the printout is queued and the button is back.
bool closingPrintZReport(DayDriver& app, EndOfDayPage& page);

// "WhatsApp", the dialog's recipient kept (the shop's own number), "Gönder"; true once the
// dialog closed. The report's text as the dialog held it goes into `text`.
bool closingSendWhatsApp(DayDriver& app, EndOfDayPage& page, QString& text);

// The top bar's export menu opened with the mouse and its item `label` clicked; true once the
// export ended.
bool closingExport(DayDriver& app, ReportsPage& page, const QString& label);

// Clicks the reports page's tab `index` and waits until its figures are in: true when `expected`
// shows on it.
bool closingShowTab(ReportsPage& page, int index, const QString& expected);

}  // namespace korvala::testing
