#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "domain/models/user_role.h"

namespace korvala {

enum class PermissionCategory { sales = 0, orders = 1, customers = 2, payments = 3, inventory = 4, reports = 5, admin = 6 };

// The permission codes ("area:action") in declaration order. Stored by code, never by value.
enum class Permission {
    salesView = 0,
    salesCreate = 1,
    salesEdit = 2,
    salesPrint = 3,
    ordersView = 4,
    ordersCreate = 5,
    ordersEdit = 6,
    ordersDeliver = 7,
    customersView = 8,
    customersCreate = 9,
    customersEdit = 10,
    customersDelete = 11,
    paymentsView = 12,
    paymentsRecord = 13,
    paymentsReverse = 14,
    inventoryView = 15,
    inventoryAdjust = 16,
    inventoryTransfer = 17,
    reportsView = 18,
    reportsFinancial = 19,
    reportsInventory = 20,
    adminSettings = 21,
    adminUsers = 22,
    settingsView = 23,
    settingsPrinter = 24,
    settingsReceipt = 25,
    settingsUsers = 26,
    settingsFinance = 27,
    settingsAudit = 28,
    settingsDatabase = 29,
    settingsRecovery = 30,
};

// The lookups of the permission table. Pure.
class Permissions {
public:
    static const std::vector<Permission>& all();
    static QString code(Permission permission);
    static PermissionCategory category(Permission permission);
    static QString turkishLabel(Permission permission);
    // Exact code ("sales:view"); anything else is none.
    static std::optional<Permission> tryFromCode(const QString& code);
    static std::vector<Permission> inCategory(PermissionCategory category);
    // The role's default permissions, in declaration order. Owner and admin hold every one.
    static std::vector<Permission> forRole(UserRole role);
    // The same list as codes, as user rows and the session store keep them.
    static QStringList codesForRole(UserRole role);
};

}  // namespace korvala
