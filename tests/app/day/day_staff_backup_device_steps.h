#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "day_driver.h"

namespace korvala::testing {

// An account as the owner types it into "Yeni Kullanıcı Ekle".
struct DayUser {
    QString name;
    QString email;
    QString roleLabel;  // as the role list shows it: "Personel"
    QString username;
    QString password;
};

// The shop's staff, backups and other devices, through the settings hub and its pages.
namespace day_staff_steps {

// The hub, through the header's settings button unless it shows already, once its rows are in.
QWidget* openHub(DayDriver& app);
// The header's settings button, then the hub's row of `key`, Enter on it; the page once the
// router shows `location`.
QWidget* openHubEntry(DayDriver& app, const QString& key, const QString& location);
// The keys of the rows the hub shows the signed-in user ("backups", ...).
QStringList hubEntryKeys(DayDriver& app);
// What the hub shows for `query` typed in its search: true when it says nothing matched.
bool hubFindsNothingFor(DayDriver& app, const QString& query);

// "Kullanıcı Yönetimi", its add button, the dialog filled and "Ekle"; the tile's note once the
// account is in the list (empty when it has none), or none when it never came.
std::optional<QString> addUserThroughPage(DayDriver& app, const DayUser& user);

// The roads to the day's closing: the header's "Kasa & Raporlar" button, and the home page's
// tile of the same name.
enum class EndOfDayRoad { header, homeTile };
// The road taken by a user without the right: the refusal's text, the dialog closed, or none
// when no refusal came.
std::optional<QString> refusalOfEndOfDay(DayDriver& app, EndOfDayRoad road);

// "Yedekleme ve Geri Yükleme" and its add button: the new backup's file, once listed.
std::optional<QString> takeBackup(DayDriver& app);
// The backup page's row named `fileName`: its restore button, the question confirmed, its
// progress shown, the completion dialog's button; true once the page has handed back to the hub.
bool restoreBackup(DayDriver& app, const QString& fileName);

// The home page's four figures as shown (the day's revenue first), once on the first tab.
QStringList homeFiguresShown(DayDriver& app);

// The day's sales as the day's cash page shows them, back on the first tab after.
std::optional<QString> daySalesShown(DayDriver& app);

}  // namespace day_staff_steps
}  // namespace korvala::testing
