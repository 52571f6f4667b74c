#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "domain/models/settings.h"
#include "domain/repositories/product_entity.h"
#include "platform/json.h"
#include "platform/state/state_notifier.h"

namespace korvala {

class Clock;
class UuidSource;

// The form's eight text fields, in the order the state keeps them.
enum class ProductFormField { name, price, purchasePrice, quantity, minStock, vat, barcode, minimumWeight };
inline constexpr std::size_t productFormFieldCount = 8;

struct ProductUnitOption {
    QString key;
    QString label;
    QString saleType;
    QString unit;
};
// Adet, Kg (Tartılı), Paket, Litre, Koli, in this order.
const std::vector<ProductUnitOption>& productUnitOptions();
// 1, 10, 20 and 0 percent.
const std::vector<int>& productVatChoices();

struct ProductFormState {
    std::array<QString, productFormFieldCount> texts;
    QString unitKey = QStringLiteral("piece_adet");
    QString unit = QStringLiteral("adet");
    QString saleType = QStringLiteral("piece");
    std::optional<QString> imageUrl;
    std::optional<QString> selectedCategory;
    bool isSaving = false;
    bool isDirty = false;
    bool showExtras = false;
    bool vatManuallySet = false;

    const QString& text(ProductFormField field) const { return texts[static_cast<std::size_t>(field)]; }
    bool isWeighed() const { return saleType == u"weighed"; }
    bool operator==(const ProductFormState&) const = default;
};

// One message per field that failed; none for a field that passed or was not checked.
struct ProductFormErrors {
    std::optional<QString> name;
    std::optional<QString> category;
    std::optional<QString> price;
    std::optional<QString> stock;
    std::optional<QString> vat;
    std::optional<QString> minimumWeight;

    bool isEmpty() const { return !name && !category && !price && !stock && !vat && !minimumWeight; }
    bool operator==(const ProductFormErrors&) const = default;
    // What stays of these shown messages against the checks `now`: a message goes once its
    // field passes; a field that showed none gets none before the next save.
    [[nodiscard]] ProductFormErrors stillStanding(const ProductFormErrors& now) const;
};

namespace product_form {
// A typed lira amount in whole kuruş: digits with at most one "." or "," (either is the decimal
// mark), halves of a kuruş away from zero. None for anything else ("1.234,50" included).
std::optional<std::int64_t> parseKurus(const QString& text);
// A non-negative decimal with "," or "." as its mark; none otherwise.
std::optional<double> parseQuantity(const QString& text);
// Whole number of decimal digits only; none otherwise (no sign, no fraction).
std::optional<int> parseWholeNumber(const QString& text);
// The text a price field starts with: two decimals and a dot (12.50).
QString priceText(double lira);
bool isUuidText(const QString& text);
// The field filters: what a typed text is kept as.
QString digitsOnly(const QString& text);
QString decimalDigits(const QString& text);
// The leading digits, one "." or "," and digits; "12,5,3" keeps "12,5".
QString leadingDecimal(const QString& text);

// The shop's VAT categories as the page reads them: the objects of the stored array, in order.
// Unreadable text is logged ("product_form_vat_parse", warning) and gives what was read: nothing.
std::vector<Json> parseVatCategories(const QString& text);
// The first element whose name is `name` under Turkish case; -1 for none. `trimmed` trims the
// element's name first (the settings writes do, the choice does not).
int findVatCategory(const std::vector<Json>& list, const QString& name, bool trimmed);
// The chosen category first, then the first six names of the pool, without repeats.
std::vector<QString> categoryPills(const std::vector<QString>& pool, const std::optional<QString>& selected);
// "Yeni Kategori" for a pool of six names at most, else "Tümü / Yeni".
QString categoryPickerButtonText(const std::vector<QString>& pool);
// The pool names holding the trimmed query under Turkish case, in pool order.
std::vector<QString> pickerMatches(const std::vector<QString>& pool, const QString& query);
// The add button's label, when the trimmed query names no match: "\"kuru   yemiş\" kategorisini ekle".
std::optional<QString> pickerAddLabel(const std::vector<QString>& pool, const QString& query);
// The product picture's copy: <support>/product_images/<reduced name><extension of the pick,
// else ".jpg">. Throws StateError("Ürün görseli kaydedilemedi.") when the name reduces to
// nothing or the target would leave the folder; nothing is written then.
QString productImageTarget(const QString& supportFolder, const QString& name, const QString& pickedPath);
}  // namespace product_form

// The product form's state and rules without widgets: the initial values of a product, the
// dirty mark (texts the program sets at the start do not count), validation, the product
// built on save and the save itself, categories and their VAT rates in the shop's settings.
// Main thread; hold it in a shared_ptr while a save runs.
class ProductFormNotifier final : public StateNotifier<ProductFormState> {
public:
    struct Services {
        std::function<QCoro::Task<>(ProductEntity)> addProduct;
        std::function<QCoro::Task<>(ProductEntity, QString oldId)> updateProduct;
        // The settings as loaded; none before they are.
        std::function<std::optional<Settings>()> currentSettings;
        std::function<QCoro::Task<bool>(Settings)> updateSettings;
        // The category pool is computed again.
        std::function<void()> invalidateCategories;
        // After a stored save (dashboard figures and the like); may be empty.
        std::function<void()> afterSave;
        UuidSource* uuids = nullptr;
        const Clock* clock = nullptr;
    };

    struct SaveOutcome {
        enum class Kind { invalid, saved, failed };
        Kind kind = Kind::invalid;
        ProductFormErrors errors;
        // The notice: "<name> eklendi." / "<name> güncellendi." or the failure's text.
        QString notice;
    };

    ProductFormNotifier(Services services, bool isEdit, std::optional<ProductEntity> product);

    static ProductFormState initialState(const std::optional<ProductEntity>& product);
    // The validation table over a state; pure.
    static ProductFormErrors validate(const ProductFormState& state);

    bool isEdit() const { return isEdit_; }
    const std::optional<ProductEntity>& product() const { return product_; }
    // The product a save would store now. The injected UUID when an added product has no barcode.
    ProductEntity buildEntity() const;

    // Every edit marks the form dirty; typing in the VAT field also keeps its rate from a
    // category's. Texts pass through the field's filter first.
    void setText(ProductFormField field, const QString& text);
    void typeVat(const QString& text);
    void selectUnit(const QString& key);
    void pickVatRate(int rate);
    void setShowExtras(bool isShown);
    void setImageUrl(std::optional<QString> url);
    // A scanned code normalised into the barcode field, the extras opened; the code it took.
    QString applyScan(const QString& code);
    void generateInternalBarcode();

    // Makes `name` the chosen category and fills in its VAT rate unless the user chose one.
    void selectCategory(const QString& name, const std::vector<Json>& vatList);
    // The picker's answer: canonical name, added to the settings when the pool lacks it, chosen.
    QCoro::Task<> choosePickedCategory(QString answer, std::vector<QString> pool, std::vector<Json> vatList);
    // Never throw; failures are logged as warnings.
    QCoro::Task<> addNewCategoryToSettings(QString name, std::optional<int> rate);
    QCoro::Task<> syncVatCategoryToSettings(ProductEntity entity);

    // Copies a picked picture into <support>/product_images, named by the edited product's id
    // or a new UUID; the copy's path. Throws StateError("Ürün görseli kaydedilemedi.") when
    // the name is refused or the copy fails; the picture stays as it was.
    QString storePickedImage(const QString& pickedPath, const QString& supportFolder) const;

    // Validates, stores through the product controller, writes the category's rate. Never throws.
    QCoro::Task<SaveOutcome> save();

private:
    void update(const std::function<void(ProductFormState&)>& change, bool marksDirty = true);

    Services services_;
    const bool isEdit_;
    const std::optional<ProductEntity> product_;
};

}  // namespace korvala
