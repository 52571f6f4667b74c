#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "day_driver.h"

namespace korvala {
class UserManagementPage;
}

namespace korvala::testing::day_user_steps {

// "Kullanıcı Yönetimi" from the hub, once its accounts are listed.
UserManagementPage* openUsersPage(DayDriver& app);

// The account's tile, Enter on it, the name typed over in its edit dialog and "Kaydet"; true
// once the page lists the account under `newName`.
bool renameThroughEditDialog(DayDriver& app, const QString& email, const QString& newName);

// The account's "Yetkiler", Space on the switch of `code`, Ctrl+S; the account's codes as the
// page reads them after the sheet closed, or none when it never did.
std::optional<QStringList> grantThroughSheet(DayDriver& app, const QString& email, const QString& code);

// The codes whose switches the account's sheet shows off and disabled; Esc closes it.
std::optional<QStringList> disabledSwitches(DayDriver& app, const QString& email);

// The account's tile focused, Delete, "Evet, Sil"; true once the page no longer lists it.
bool deleteThroughPage(DayDriver& app, const QString& email);

}  // namespace korvala::testing::day_user_steps
