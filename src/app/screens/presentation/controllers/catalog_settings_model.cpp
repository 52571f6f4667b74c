/*
 * Turns the stored category list and the dialog's input into plans for the caller to write;
 * nothing here stores anything itself. buildEntries makes a sorted list, and planEdit and
 * planDelete take an index into the list they are given, so index and list have to belong
 * together. validate yields the canonical name and the rate that a plan is made from. Names are
 * matched by their Turkish lower-case form, while a changed entry keeps the spelling it was given.
 */
#include "presentation/controllers/catalog_settings_model.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "domain/models/auth_user.h"
#include "domain/utils/turkish_text.h"
#include "domain/models/permission.h"
#include "presentation/controllers/route_redirect.h"

namespace korvala::catalog_settings {

namespace {

const char* const kName = "name";
const char* const kRate = "rate";

// Text comes back as it is and null as empty; other JSON is dumped, so a number 5 reads as "5".
QString catalogTextOf(const Json& value) {
    if (value.is_string()) return fromStd(value.get<std::string>());
    if (value.is_null()) return {};
    return fromStd(value.dump());
}

QString foldedName(const Json& entry) { return turkishToLower(nameOf(entry)); }

Json entryOf(const QString& name, std::optional<int> rate) {
    Json entry = Json::object();
    entry[kName] = toStd(name);
    entry[kRate] = rate ? Json(*rate) : Json(nullptr);
    return entry;
}

}  // namespace

bool mayOpen(const AuthUser* user) {
    return user && passesPermissionRule(*user, Permissions::code(Permission::inventoryAdjust));
}

QString nameOf(const Json& entry) {
    if (!entry.is_object()) return {};
    const auto found = entry.find(kName);
    return found == entry.end() ? QString() : catalogTextOf(*found);
}

// 18.9 gives 18 and the text " 20 " gives 20, but the text "18.5" gives none, since text has to be
// a whole integer.
std::optional<int> parseRate(const Json& value) {
    if (value.is_number_integer()) return int(value.get<std::int64_t>());
    if (value.is_number()) {
        const double number = value.get<double>();
        if (!std::isfinite(number)) return std::nullopt;
        return int(std::trunc(number));
    }
    if (value.is_null()) return std::nullopt;
    bool isNumber = false;
    const int parsed = catalogTextOf(value).trimmed().toInt(&isNumber);
    return isNumber ? std::optional<int>(parsed) : std::nullopt;
}

std::optional<int> rateOf(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto found = entry.find(kRate);
    return found == entry.end() ? std::nullopt : parseRate(*found);
}

bool isDefaultCategory(const QString& name) { return turkishToLower(name.trimmed()) == QStringLiteral("genel"); }

QString tileTitle(const Json& entry) {
    const QString name = nameOf(entry);
    return name.isEmpty() ? QStringLiteral("Kategori") : name;
}

QString tileRate(const Json& entry) {
    const std::optional<int> rate = rateOf(entry);
    return rate ? QStringLiteral("KDV %") + QString::number(*rate) : QStringLiteral("KDV tanımlanmamış");
}

std::vector<Json> buildEntries(const std::optional<QString>& vatCategories, const std::vector<QString>& productCategories) {
    std::vector<Json> entries = decodeVatCategoryList(vatCategories);
    std::set<QString> known;
    for (const Json& entry : entries) known.insert(foldedName(entry));
    for (const QString& name : productCategories) {
        const QString folded = turkishToLower(name);
        // With "Gıda" stored, a product's "GIDA" folds to the same "gıda" and adds nothing;
        // inserting each new key also drops repeats among the product names.
        if (known.contains(folded)) continue;
        known.insert(folded);
        Json inferred = Json::object();
        inferred[kName] = toStd(name);
        inferred[kRate] = nullptr;
        inferred["inferred"] = true;
        entries.push_back(std::move(inferred));
    }
    // Folded once per entry, not once per comparison: a shop may have hundreds.
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(foldedName(entries[i]), i);
    // Stored entries that fold to the same name are not merged; the stable sort keeps them in
    // their stored order.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Json> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
    return sorted;
}

DialogResult validate(const DialogInput& input) {
    DialogResult result;
    const QString name = canonicalTurkishCategoryName(input.name);
    if (name.isEmpty()) {
        result.nameError = kNameRequired;
    } else {
        result.name = name;
    }
    const QString rate = input.rate.trimmed();
    if (!rate.isEmpty()) {
        bool isNumber = false;
        const int value = rate.toInt(&isNumber);
        // Digits only: "+5" and "1e2" are no rate a shop types.
        const bool isDigits = std::ranges::all_of(rate, [](QChar c) { return c >= u'0' && c <= u'9'; });
        // "0" and "100" pass, "101" fails the range, "-5" the digit check, and a number too large
        // for int fails toInt.
        if (!isNumber || !isDigits || value > 100) {
            result.rateError = kRateInvalid;
        } else {
            result.rate = value;
        }
    }
    // One bad field clears both values, so a caller never gets a name beside a refused rate.
    if (!result.isValid()) {
        result.name.reset();
        result.rate.reset();
    }
    return result;
}

EditPlan planEdit(const std::vector<Json>& entries, std::optional<std::size_t> original, const QString& name,
                  std::optional<int> rate) {
    EditPlan plan;
    plan.isAdding = !original;
    std::optional<QString> oldName;
    std::optional<int> oldRate;
    if (original) {
        oldName = nameOf(entries[*original]).trimmed();
        oldRate = rateOf(entries[*original]);
        plan.oldValue = dumpJson(entries[*original]);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The edited entry is left out, so the search below cannot match it against itself; it
        // comes back as the new entry.
        if (original && i == *original) continue;
        plan.list.push_back(entries[i]);
    }
    const QString folded = turkishToLower(name);
    const auto target = std::ranges::find_if(plan.list, [&](const Json& entry) { return foldedName(entry) == folded; });
    const bool hasTarget = target != plan.list.end();
    // Read before the entry is overwritten below, since target holds the new rate from then on.
    const std::optional<int> targetRate = hasTarget ? rateOf(*target) : std::nullopt;
    const Json made = entryOf(name, rate);
    plan.newValue = dumpJson(made);
    if (hasTarget) {
        *target = made;
    } else {
        plan.list.push_back(made);
    }
    // A change of case alone, "gıda" to "Gıda", is no rename.
    const bool isRenamed = oldName && turkishToLower(*oldName) != folded;
    // An emptied rate never counts as a change. Editing 20 to 10 does, and so does adding an
    // existing name with 10 where it held 20. This has to be worked out before oldName is filled
    // in for an added name, because an empty oldName is what marks adding.
    const bool isRateChanged = rate && ((oldName && rate != oldRate) || (!oldName && hasTarget && rate != targetRate));
    // Adding a name that is there already acts on that category.
    if (!oldName && hasTarget) oldName = nameOf(made).trimmed();
    if (oldName && (isRenamed || isRateChanged)) {
        // Renaming "Gıda" to "Market" at an unchanged 10 gives a move without a rate; changing the
        // rate to 20 as well sends 20 along.
        plan.move = CategoryMove{name, *oldName, isRateChanged ? rate : std::nullopt};
    }
    return plan;
}

std::optional<DeletePlan> planDelete(const std::vector<Json>& entries, std::size_t index) {
    const QString name = nameOf(entries[index]).trimmed();
    if (name.isEmpty() || isDefaultCategory(name)) return std::nullopt;
    DeletePlan plan;
    plan.name = name;
    const QString folded = turkishToLower(name);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Other entries with the same folded name go too, otherwise the deleted category would
        // still be listed.
        if (i == index || foldedName(entries[i]) == folded) continue;
        plan.list.push_back(entries[i]);
    }
    // No rate is passed, in line with deleteQuestion's promise that the products keep their VAT
    // rates.
    plan.move = CategoryMove{kDefaultCategory, name, std::nullopt};
    return plan;
}

QString deleteQuestion(const QString& name) {
    return QLatin1Char('"') + name +
           QStringLiteral("\" kategorisi silinecek. Bu kategorideki ürünler \"Genel\" kategorisine taşınacak ve ürünlerin "
                          "mevcut KDV oranları korunacaktır.");
}

QString encode(const std::vector<Json>& list) {
    Json array = Json::array();
    for (const Json& entry : list) array.push_back(entry);
    return dumpJson(array);
}

}  // namespace korvala::catalog_settings
