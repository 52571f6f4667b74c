/*
 * Builds the starting product lists of four sectors and finds the one that fits a business type.
 * Each sector function returns a complete template, and templates() calls them once and keeps the
 * results in a fixed order. getTemplate() walks that order and returns the first match, so the
 * order decides both ties and the fallback.
 */
#include "domain/models/industry_template.h"

#include "domain/services/starter_catalog_service.h"
#include "domain/utils/turkish_text.h"

namespace korvala {

namespace {

// These two names serve as template names and as the test in getTemplate(), so the word rules stay
// attached to their templates if a name changes.
const QString kHazelnut = QStringLiteral("Fındıkçı");
const QString kNuts = QStringLiteral("Kuruyemişçi");

// Makes one product from a row of literals. Name and category are read as UTF-8 because they hold
// Turkish letters.
TemplateProduct item(const char* name, const char* barcode, std::int64_t lira, double vat, const char* category,
                     bool isWeighed = false) {
    TemplateProduct product;
    product.name = QString::fromUtf8(name);
    // A null pointer leaves the barcode as none; converting it would store a barcode that is
    // present but empty.
    if (barcode) product.barcode = QString::fromLatin1(barcode);
    // Prices are given in whole lira: 35 becomes 3500 cents.
    product.price = MoneyCents(lira * 100);
    product.vatRate = vat;
    product.category = QString::fromUtf8(category);
    product.isWeighed = isWeighed;
    // Each row made here starts with 100 in stock, unlike the starter services below, which keep
    // the default of 0.
    product.stock = 100;
    return product;
}

IndustryTemplate hazelnutShop() {
    // The product list starts empty and is filled in two steps below.
    IndustryTemplate shop{kHazelnut,
                          {QStringLiteral("Hizmet"), QStringLiteral("Şekerleme & Ezme"), QStringLiteral("Kremalar"),
                           QStringLiteral("Butik & Kurabiye")},
                          {}};
    // The starter services come first, as the starter catalogue holds them.
    for (const StarterCatalogProduct& starter : StarterCatalogService::products()) {
        // Barcode, weighing flag and stock keep their defaults: none, false and 0.
        TemplateProduct product;
        product.name = starter.name;
        product.price = starter.price;
        product.vatRate = StarterCatalogService::vatRate;
        product.category = StarterCatalogService::category();
        shop.products.push_back(product);
    }
    // A product is tied to its category by the text alone, so these must match the entries of the
    // category list above letter for letter.
    const char* const spreads = "Şekerleme & Ezme";
    const char* const creams = "Kremalar";
    const char* const bakery = "Butik & Kurabiye";
    shop.products.insert(shop.products.end(),
                         {item("FINDIK 500 GR", nullptr, 500, 1, spreads), item("FINDIK EZMESİ 350GR", nullptr, 300, 1, spreads),
                          item("Süt'lü Fındık Kreması", nullptr, 250, 1, creams),
                          item("Süt'lü Fındık Kreması %23", nullptr, 200, 1, creams),
                          item("Süt'lü Fındık Kreması %45", nullptr, 250, 1, creams),
                          item("Kakao'lu Fındık Kreması", nullptr, 250, 1, creams),
                          item("Kakao'lu Fındık Kreması %23", nullptr, 200, 1, creams),
                          item("Kakao'lu Fındık Kreması %45", nullptr, 250, 1, creams),
                          item("Saklı Bahçe", nullptr, 250, 10, bakery), item("Çikolatalı Krokan", nullptr, 200, 10, bakery),
                          item("Armonia Japon Kurabiyesi", nullptr, 200, 10, bakery)});
    return shop;
}

// Rows read as name, barcode, lira, VAT rate and category; leaving out the last argument makes a
// product not weighed.
IndustryTemplate market() {
    return {QStringLiteral("Market"),
            {QStringLiteral("Temel Gıda"), QStringLiteral("Atıştırmalık"), QStringLiteral("Temizlik"),
             QStringLiteral("İçecekler")},
            {item("Ekmek 250g", "8690001001001", 10, 1, "Temel Gıda"),
             item("Yarım Yağlı Süt 1L", "8690002002002", 35, 10, "Temel Gıda"),
             item("Makarna 500g", "8690003003003", 15, 1, "Temel Gıda"),
             item("Çikolatalı Gofret", "8690004004004", 12, 10, "Atıştırmalık"),
             item("Çamaşır Deterjanı 1.5kg", "8690005005005", 95, 20, "Temizlik"),
             item("Maden Suyu 200ml", "8690006006006", 8, 10, "İçecekler"),
             item("Siyah Çay 1kg", "8690007007007", 120, 1, "Temel Gıda")}};
}

// No product here has a barcode, hence the nullptr in each row.
IndustryTemplate cafe() {
    return {QStringLiteral("Kafe"),
            {QStringLiteral("Sıcak İçecekler"), QStringLiteral("Soğuk İçecekler"), QStringLiteral("Tatlılar"),
             QStringLiteral("Yiyecekler")},
            {item("Türk Kahvesi", nullptr, 45, 10, "Sıcak İçecekler"), item("Filtre Kahve", nullptr, 60, 10, "Sıcak İçecekler"),
             item("Latte", nullptr, 75, 10, "Sıcak İçecekler"), item("Çay", nullptr, 20, 10, "Sıcak İçecekler"),
             item("Limonata", nullptr, 55, 10, "Soğuk İçecekler"),
             item("San Sebastian Cheesecake", nullptr, 130, 10, "Tatlılar"),
             item("Tost (Kaşarlı)", nullptr, 70, 10, "Yiyecekler")}};
}

// The closing `true` marks each product as weighed.
IndustryTemplate nutShop() {
    return {kNuts,
            {QStringLiteral("Kavrulmuş Kuruyemiş"), QStringLiteral("Çiğ Kuruyemiş"), QStringLiteral("Kuru Meyve"),
             QStringLiteral("Lüks Karışım"), QStringLiteral("Şekerleme")},
            {item("Kavrulmuş Fındık (Kg)", "8691001001", 280, 1, "Kavrulmuş Kuruyemiş", true),
             item("Antep Fıstığı (Kg)", "8691002002", 450, 1, "Kavrulmuş Kuruyemiş", true),
             item("Çiğ Badem (Kg)", "8691003003", 320, 1, "Çiğ Kuruyemiş", true),
             item("Kuru İncir (Kg)", "8691004004", 220, 1, "Kuru Meyve", true),
             item("Lüks Kokteyl Kuruyemiş (Kg)", "8691005005", 350, 1, "Lüks Karışım", true),
             item("Yumuşak Şeker (Kg)", "8691006006", 150, 10, "Şekerleme", true)}};
}

}  // namespace

const std::vector<IndustryTemplate>& IndustryTemplateRegistry::templates() {
    // A function-local static is built on the first call, exactly once even with several threads.
    // It lives until the program ends, so the references getTemplate() returns stay valid.
    static const std::vector<IndustryTemplate> list{hazelnutShop(), market(), cafe(), nutShop()};
    return list;
}

const IndustryTemplate& IndustryTemplateRegistry::getTemplate(const QString& businessType) {
    // Turkish rules turn "FINDIK" into "fındık"; ordinary lower-casing would give "findik" and
    // miss the word searched for below.
    const QString key = turkishToLower(businessType).trimmed();
    for (const IndustryTemplate& candidate : templates()) {
        // Name and words are tested template by template, so an earlier word match beats a later
        // name. A type holding both "fındık" and "kuruyemiş" gets the hazelnut shop, which stands
        // first.
        if (turkishToLower(candidate.name) == key) return candidate;
        if (candidate.name == kHazelnut && key.contains(QStringLiteral("fındık"))) return candidate;
        if (candidate.name == kNuts && key.contains(QStringLiteral("kuruyemiş"))) return candidate;
    }
    // An empty or unknown type ends here.
    return templates().front();
}

}  // namespace korvala
