/*
 * Answers questions about permissions from one constant table that ties each enum value to its
 * code, category and Turkish label. Lookups by permission index the table directly, while lookups
 * by code or category scan it from the top, so results follow table order. Role defaults are
 * separate hand-written lists in a switch, and their code form is derived from those lists.
 * Nothing here changes after start-up.
 */
#include "domain/models/permission.h"

#include <algorithm>
#include <array>

namespace korvala {

namespace {

// A new permission needs its enum value, a row at the same position and a larger array size; a row
// out of place would give another permission's code and label.
struct PermissionRow {
    Permission permission;
    // Plain ASCII, which lets the lookups treat it as Latin-1.
    const char* code;
    PermissionCategory category;
    // UTF-8 text with Turkish letters, so it must be decoded as UTF-8 and not as Latin-1.
    const char* turkishLabel;
};

using Category = PermissionCategory;

// One row per member, in declaration order; the index equals the enum value.
constexpr std::array<PermissionRow, 31> table = {{
    {Permission::salesView, "sales:view", Category::sales, "Satışları Görüntüle"},
    {Permission::salesCreate, "sales:create", Category::sales, "Satış Yap"},
    {Permission::salesEdit, "sales:edit", Category::sales, "Satış Düzenle"},
    {Permission::salesPrint, "sales:print", Category::sales, "Fiş / Belge Yazdır"},
    {Permission::ordersView, "orders:view", Category::orders, "Siparişleri Görüntüle"},
    {Permission::ordersCreate, "orders:create", Category::orders, "Sipariş Oluştur"},
    {Permission::ordersEdit, "orders:edit", Category::orders, "Sipariş Düzenle"},
    {Permission::ordersDeliver, "orders:deliver", Category::orders, "Sipariş Teslim Et"},
    {Permission::customersView, "customers:view", Category::customers, "Müşterileri Görüntüle"},
    {Permission::customersCreate, "customers:create", Category::customers, "Müşteri Ekle"},
    {Permission::customersEdit, "customers:edit", Category::customers, "Müşteri Düzenle"},
    {Permission::customersDelete, "customers:delete", Category::customers, "Müşteri Sil"},
    {Permission::paymentsView, "payments:view", Category::payments, "Ödemeleri Görüntüle"},
    {Permission::paymentsRecord, "payments:record", Category::payments, "Tahsilat / Ödeme Al"},
    {Permission::paymentsReverse, "payments:reverse", Category::payments, "Ödeme / Tahsilat İptal"},
    {Permission::inventoryView, "inventory:view", Category::inventory, "Stokları Görüntüle"},
    {Permission::inventoryAdjust, "inventory:adjust", Category::inventory, "Stok & Katalog Yönetimi"},
    {Permission::inventoryTransfer, "inventory:transfer", Category::inventory, "Depo / Stok Transferi"},
    {Permission::reportsView, "reports:view", Category::reports, "Raporları Görüntüle"},
    {Permission::reportsFinancial, "reports:financial", Category::reports, "Finansal Raporlar"},
    {Permission::reportsInventory, "reports:inventory", Category::reports, "Stok Raporları"},
    {Permission::adminSettings, "admin:settings", Category::admin, "Sistem Ayarları Yönetimi"},
    {Permission::adminUsers, "admin:users", Category::admin, "Kullanıcı Yönetimi"},
    {Permission::settingsView, "settings:view", Category::admin, "Giriş Yetkisi"},
    {Permission::settingsPrinter, "settings:printer", Category::admin, "Yazıcı Tercihleri"},
    {Permission::settingsReceipt, "settings:receipt", Category::admin, "Fiş Şablon Yönetimi"},
    {Permission::settingsUsers, "settings:users", Category::admin, "Kullanıcı Yetkilendirme"},
    {Permission::settingsFinance, "settings:finance", Category::admin, "Finans & Cari Ayarlar"},
    {Permission::settingsAudit, "settings:audit", Category::admin, "Log & Audit İzleme"},
    {Permission::settingsDatabase, "settings:database", Category::admin, "Veritabanı Bakım & Sağlık"},
    {Permission::settingsRecovery, "settings:recovery", Category::admin, "Veri Kurtarma"},
}};

// Uses the enum value as the index, so salesPrint (3) reads the fourth row. A value cast from a
// number outside 0 to 30 makes at() throw std::out_of_range rather than read past the table.
const PermissionRow& row(Permission permission) {
    return table.at(static_cast<size_t>(permission));
}

}  // namespace

const std::vector<Permission>& Permissions::all() {
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<Permission> permissions = [] {
        std::vector<Permission> list;
        for (const auto& entry : table) list.push_back(entry.permission);
        return list;
    }();
    return permissions;
}

QString Permissions::code(Permission permission) {
    return QString::fromLatin1(row(permission).code);
}

PermissionCategory Permissions::category(Permission permission) {
    return row(permission).category;
}

QString Permissions::turkishLabel(Permission permission) {
    return QString::fromUtf8(row(permission).turkishLabel);
}

std::optional<Permission> Permissions::tryFromCode(const QString& code) {
    for (const auto& entry : table) {
        // The comparison is case-sensitive and does no trimming, so "Sales:view" or "sales:view "
        // finds nothing.
        if (code == QLatin1String(entry.code)) return entry.permission;
    }
    return std::nullopt;
}

// Goes by the category column, not by the code's prefix: admin yields the two "admin:" permissions
// and the eight "settings:" ones.
std::vector<Permission> Permissions::inCategory(PermissionCategory category) {
    std::vector<Permission> list;
    for (const auto& entry : table) {
        if (entry.category == category) list.push_back(entry.permission);
    }
    return list;
}

std::vector<Permission> Permissions::forRole(UserRole role) {
    using P = Permission;
    // Without a default branch, compilers that check enum switches can warn when a new role has no
    // case here.
    switch (role) {
        case UserRole::owner:
        // Copies the full list, so a permission added to the table reaches both roles without an
        // edit here; the roles below need theirs added by hand.
        case UserRole::admin: return all();
        case UserRole::sysadmin: return {P::reportsView, P::adminSettings, P::adminUsers, P::settingsView};
        case UserRole::manager:
            // Twenty of the 31. Left out are editing sales, deleting customers, reversing
            // payments, both "admin:" permissions and the "settings:" ones apart from view and
            // printer.
            return {P::salesView,         P::salesCreate,     P::salesPrint,       P::ordersView,
                    P::ordersCreate,      P::ordersEdit,      P::ordersDeliver,    P::customersView,
                    P::customersCreate,   P::customersEdit,   P::paymentsView,     P::paymentsRecord,
                    P::inventoryView,     P::inventoryAdjust, P::inventoryTransfer, P::reportsView,
                    P::reportsFinancial,  P::reportsInventory, P::settingsView,    P::settingsPrinter};
        case UserRole::cashier:
            // Can record a payment but does not hold paymentsView.
            return {P::salesView,      P::salesCreate,  P::salesPrint,     P::customersView,
                    P::paymentsRecord, P::settingsView, P::settingsPrinter};
        // The cashier's list without printing sales documents and recording payments.
        case UserRole::staff: return {P::salesView, P::salesCreate, P::customersView, P::settingsView, P::settingsPrinter};
    }
    // Reached when the role matches no case, such as a number cast to UserRole; it then gets no
    // permissions.
    return {};
}

QStringList Permissions::codesForRole(UserRole role) {
    QStringList codes;
    // Keeps the order of forRole, so both forms of a role's list match entry by entry.
    for (Permission permission : forRole(role)) codes << code(permission);
    return codes;
}

}  // namespace korvala
