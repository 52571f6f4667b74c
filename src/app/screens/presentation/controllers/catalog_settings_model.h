#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/json.h"

namespace korvala {

struct AuthUser;

// The catalogue settings page's rules without widgets: the category list, the dialog's checks,
// and what a save or a deletion writes.
namespace catalog_settings {

inline const QString kTitle = QStringLiteral("Ürün Kataloğu");
inline const QString kDefaultCategory = QStringLiteral("Genel");
inline const QString kEmptyText = QStringLiteral("Henüz kategori tanımlanmamış.");
inline const QString kNameRequired = QStringLiteral("Kategori adı zorunludur.");
inline const QString kRateInvalid = QStringLiteral("0 ile 100 arasında tam sayı girin.");
inline const QString kSaveFailed = QStringLiteral("Kategori ayarları kaydedilemedi.");
inline const QString kDeleteFailed = QStringLiteral("Kategori silinirken ayarlar kaydedilemedi.");
inline constexpr int kGridBreakpointPx = 760;
inline constexpr int kTileMaxWidthPx = 480;
inline constexpr int kTileHeightPx = 88;

// The owner, a sysadmin holding the code, or anyone holding "inventory:adjust": the hub's tap
// guard and the route's, so that no way in is wider than the others. Pure.
bool mayOpen(const AuthUser* user);

// The stored entries, then those only products name ("rate" null, "inferred" true), by the
// Turkish lower-case name in character order (ç, ğ, ı, ö, ş, ü after z).
std::vector<Json> buildEntries(const std::optional<QString>& vatCategories, const std::vector<QString>& productCategories);

QString nameOf(const Json& entry);
// A number's integer part; text read as an integer; none otherwise.
std::optional<int> parseRate(const Json& value);
std::optional<int> rateOf(const Json& entry);
// Trimmed, Turkish lower case "genel".
bool isDefaultCategory(const QString& name);
// "Kategori" for an entry without a name.
QString tileTitle(const Json& entry);
// "KDV %20" or "KDV tanımlanmamış".
QString tileRate(const Json& entry);

struct DialogInput {
    QString name;
    QString rate;
};
struct DialogResult {
    std::optional<QString> nameError;
    std::optional<QString> rateError;
    // Both set when the checks passed: the canonical name and the rate, none for an empty field.
    std::optional<QString> name;
    std::optional<int> rate;
    bool isValid() const { return !nameError && !rateError; }
};
DialogResult validate(const DialogInput& input);

// The products a save or a deletion moves: every product of `oldCategory` under Turkish case.
struct CategoryMove {
    QString newCategory;
    QString oldCategory;
    std::optional<int> vatRate;
    bool operator==(const CategoryMove&) const = default;
};

struct EditPlan {
    std::vector<Json> list;
    std::optional<CategoryMove> move;
    bool isAdding = true;
    // The audit entry's values.
    QString newValue;
    std::optional<QString> oldValue;
};
// `original`: the index in `entries` of the entry being edited; none when adding.
EditPlan planEdit(const std::vector<Json>& entries, std::optional<std::size_t> original, const QString& name,
                  std::optional<int> rate);

struct DeletePlan {
    std::vector<Json> list;
    CategoryMove move;
    QString name;
};
// None for an entry without a name and for the default category.
std::optional<DeletePlan> planDelete(const std::vector<Json>& entries, std::size_t index);
QString deleteQuestion(const QString& name);

QString encode(const std::vector<Json>& list);

}  // namespace catalog_settings

}  // namespace korvala
