#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "day_driver.h"

namespace korvala {
class AccountPage;
class BusinessInfoPage;
}

namespace korvala::testing {

// The shop's identity as the owner types it over on "İşletme Bilgileri".
struct DayBusinessChange {
    QString businessName;
    QString address;  // lines joined by "\n", typed with Enter between them
    QString city;     // as the city list writes it
    QString district;
};

// One entry of the logout history dialog as it shows it.
struct ShownLogout {
    QString label;
    QString time;
    QString reason;
};

// What the logout history dialog shows: the last logout's reason (empty without its box) and
// the list under it.
struct ShownLogoutHistory {
    QString lastReason;
    std::vector<ShownLogout> entries;
};

// The shop's own identity and the signed-in user's account, through the settings hub.
namespace day_account_steps {

// "İşletme Bilgileri" from the hub, once its city list is read.
BusinessInfoPage* openBusinessInfo(DayDriver& app);
// The page's fields typed over with `change`, the city and district picked from their lists,
// "Kaydet"; the notice the page left with, or none when it stayed open.
std::optional<QString> saveBusinessInfo(DayDriver& app, const DayBusinessChange& change);
// The page's header close mark; true once the hub shows again without a question asked.
bool closeUnchanged(DayDriver& app, BusinessInfoPage* page);

// "Hesabım" from the hub's account card.
AccountPage* openAccount(DayDriver& app);
// "Şifre Değiştir": the three fields typed, Enter in the last; true once the sign-in screen
// shows with the page's farewell notice.
bool changePassword(DayDriver& app, const QString& current, const QString& fresh);
// "Kullanıcı değiştir" and its question confirmed; true once the sign-in screen shows.
bool switchUser(DayDriver& app);
// "Oturum & Çıkış Geçmişi" as its dialog shows it, closed with "Kapat" after.
std::optional<ShownLogoutHistory> logoutHistory(DayDriver& app);

// Whether the notice queue shows or holds `text`.
bool isNoticeShownOrWaiting(const QString& text);

}  // namespace day_account_steps
}  // namespace korvala::testing
