/*
 * Pins the forms in which invoice data is stored and shown: code strings, labels, the JSON maps of
 * recipients, items and records, and the texts of the portal exceptions. Values are taken to their
 * code or map and back, so a renamed key or a changed default shows up as a mismatch with what is
 * already stored. Unknown codes and null fields are expected to fall back to a default instead of
 * failing. Item amounts are derived on demand from quantity, price, discount and rate, except
 * where a VAT amount is stated.
 */
#include <gtest/gtest.h>

#include "domain/repositories/gib_invoice_record.h"

namespace korvala::testing {
namespace {

// Each table is checked in both directions, code to value and value to code, because stored rows
// depend on the two staying inverse to each other. The labels are display text and are checked one
// way.
TEST(GibInvoiceCodes, everyCodeLabelAndUnknownCode) {
    struct StatusCase {
        const char* code;
        GibInvoiceStatus status;
        const char* label;
    };
    const StatusCase statuses[] = {
        {"draft", GibInvoiceStatus::draft, "Taslak"},
        {"pending_sms", GibInvoiceStatus::pendingSms, "SMS Onayı Bekliyor"},
        {"signed", GibInvoiceStatus::signed_, "İmzalandı (Resmi)"},
        {"cancelled", GibInvoiceStatus::cancelled, "İptal Edildi"},
        {"failed", GibInvoiceStatus::failed, "Hata Oluştu"},
    };
    for (const StatusCase& c : statuses) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(gibInvoiceStatusFromCode(QString::fromUtf8(c.code)), c.status);
        EXPECT_EQ(gibInvoiceStatusCode(c.status), QString::fromUtf8(c.code));
        EXPECT_EQ(gibInvoiceStatusLabel(c.status), QString::fromUtf8(c.label));
    }
    // Codes are matched exactly, case included: "Signed" is not "signed". Whatever is not
    // recognised is read as a draft, so a damaged code can never pass for a signed document.
    for (const char* unknown : {"PENDING_SMS", "Signed", "", "iptal"}) {
        EXPECT_EQ(gibInvoiceStatusFromCode(QString::fromUtf8(unknown)), GibInvoiceStatus::draft) << unknown;
    }

    struct TypeCase {
        const char* code;
        GibInvoiceType type;
        const char* label;
        // The document kind the portal expects when signing. The four invoice types share
        // "FATURA", and the producer receipt alone has its own.
        const char* belgeTuru;
    };
    const TypeCase types[] = {
        {"SATIS", GibInvoiceType::satis, "Satış", "FATURA"},
        {"IADE", GibInvoiceType::iade, "İade", "FATURA"},
        {"ISTISNA", GibInvoiceType::istisna, "İstisna", "FATURA"},
        {"TEVKIFAT", GibInvoiceType::tevkifat, "Tevkifat", "FATURA"},
        {"MUSTAHSIL", GibInvoiceType::mustahsil, "e-Müstahsil Makbuzu", "MÜSTAHSİL MAKBUZU"},
    };
    for (const TypeCase& c : types) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(gibInvoiceTypeFromCode(QString::fromUtf8(c.code)), c.type);
        EXPECT_EQ(gibInvoiceTypeCode(c.type), QString::fromUtf8(c.code));
        EXPECT_EQ(gibInvoiceTypeLabel(c.type), QString::fromUtf8(c.label));
        EXPECT_EQ(gibPortalBelgeTuru(c.type), QString::fromUtf8(c.belgeTuru));
    }
    // A lower-case code is unknown like any other, so even a spelling this close to the producer
    // receipt is read as an ordinary sale.
    EXPECT_EQ(gibInvoiceTypeFromCode(QStringLiteral("mustahsil")), GibInvoiceType::satis);

    struct RecipientCase {
        const char* code;
        GibRecipientType type;
        const char* label;
    };
    const RecipientCase recipients[] = {
        {"individual", GibRecipientType::individual, "Şahıs (TCKN)"},
        {"corporate", GibRecipientType::corporate, "Tüzel Kişi / Şirket (VKN)"},
        {"consumer", GibRecipientType::consumer, "Nihai Tüketici (11111111111)"},
    };
    for (const RecipientCase& c : recipients) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(gibRecipientTypeFromCode(QString::fromUtf8(c.code)), c.type);
        EXPECT_EQ(gibRecipientTypeCode(c.type), QString::fromUtf8(c.code));
        EXPECT_EQ(gibRecipientTypeLabel(c.type), QString::fromUtf8(c.label));
    }
    EXPECT_EQ(gibRecipientTypeFromCode(QStringLiteral("company")), GibRecipientType::consumer);
}

TEST(GibInvoiceRecipientView, defaultsAndRoundTrip) {
    // An empty map describes the anonymous final consumer: the identifier of eleven ones, the
    // matching name and type, empty strings for the address parts, and no phone or email.
    const GibInvoiceRecipient fromEmpty = GibInvoiceRecipient::fromMap(Json::object());
    EXPECT_EQ(fromEmpty.identifier, QStringLiteral("11111111111"));
    EXPECT_EQ(fromEmpty.titleOrName, QStringLiteral("Nihai Tüketici"));
    // A null QString equals an empty one in Qt, so this accepts either.
    EXPECT_EQ(fromEmpty.taxOffice, QString());
    EXPECT_EQ(fromEmpty.city, QString());
    EXPECT_FALSE(fromEmpty.phone.has_value());
    EXPECT_FALSE(fromEmpty.email.has_value());
    EXPECT_EQ(fromEmpty.type, GibRecipientType::consumer);
    // The text is compared as a whole, so the order of the keys matters as well as their values.
    // An unset phone or email is written as null and not left out.
    EXPECT_EQ(dumpJson(fromEmpty.toMap()),
              QStringLiteral(R"({"identifier":"11111111111","titleOrName":"Nihai Tüketici","taxOffice":"",)"
                             R"("address":"","district":"","city":"","phone":null,"email":null,"type":"consumer"})"));

    // Fills all nine keys with values other than the defaults, so a key lost in either direction
    // makes the comparison fail.
    GibInvoiceRecipient company;
    company.identifier = QStringLiteral("1234567890");
    company.titleOrName = QStringLiteral("Çağlar Fındık Ltd. Şti.");
    company.taxOffice = QStringLiteral("Giresun");
    company.address = QStringLiteral("Atatürk Cd. 5");
    company.district = QStringLiteral("Merkez");
    company.city = QStringLiteral("Giresun");
    company.phone = QStringLiteral("0454 000 00 00");
    company.email = QStringLiteral("muhasebe@caglar.example");
    company.type = GibRecipientType::corporate;
    EXPECT_EQ(GibInvoiceRecipient::fromMap(company.toMap()), company);
}

TEST(GibInvoiceItemView, derivedAmountsUnroundedAndKeys) {
    struct Case {
        const char* name;
        Json map;
        double net;
        double vat;
        double total;
    };
    // Case two: 2.5 × 10 less 1 is 24, and with the default rate of 20 % the VAT is 4.8 and the
    // total 28.8. Case three shows that a discount above the gross is not cut off at zero: 5 less
    // 8 is -3, the VAT at 10 % is -0.3 and the total -3.3.
    const Case cases[] = {
        {"empty map", Json::object(), 0.0, 0.0, 0.0},
        {"2.5 x 10 less 1 at 20%", Json{{"quantity", 2.5}, {"unitPrice", 10}, {"discountAmount", 1}}, 24.0, 4.8, 28.8},
        {"discount over the gross", Json{{"quantity", 1}, {"unitPrice", 5}, {"discountAmount", 8}, {"vatRate", 10}},
         -3.0, -0.30000000000000004, -3.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GibInvoiceItem item = GibInvoiceItem::fromMap(c.map);
        // The comparison tolerates four units in the last place, so -0.3 and -0.30000000000000004
        // count as equal.
        EXPECT_DOUBLE_EQ(item.lineTotalWithoutVat(), c.net);
        EXPECT_DOUBLE_EQ(item.vatAmount(), c.vat);
        EXPECT_DOUBLE_EQ(item.lineTotalWithVat(), c.total);
    }

    // A missing quantity means one piece and a missing rate means 20 %. The amounts are still
    // zero, because the unit price defaults to zero.
    const GibInvoiceItem defaults = GibInvoiceItem::fromMap(Json::object());
    EXPECT_EQ(defaults.name, QString());
    EXPECT_EQ(defaults.quantity, 1.0);
    EXPECT_EQ(defaults.unit, QStringLiteral("C62"));
    EXPECT_EQ(defaults.vatRate, 20.0);
    // A plain item writes no exemption keys, and the three derived amounts follow the stored
    // fields. Whole numbers stay doubles, hence 1.0 and not 1.
    EXPECT_EQ(
        dumpJson(defaults.toMap()),
        QStringLiteral(R"({"name":"","quantity":1.0,"unit":"C62","unitPrice":0.0,"vatRate":20.0,)"
                       R"("discountAmount":0.0,"lineTotalWithoutVat":0.0,"vatAmount":0.0,"lineTotalWithVat":0.0})"));

    GibInvoiceItem exempt;
    exempt.name = QStringLiteral("Kabuklu Fındık");
    exempt.quantity = 12.5;
    exempt.unit = QStringLiteral("KGM");
    exempt.unitPrice = 140;
    // An explicit zero has to survive the round trip; if it were treated as absent, it would be
    // read back as the default of 20.
    exempt.vatRate = 0;
    exempt.exemptionCode = QStringLiteral("8001:0.1");
    exempt.exemptionReason = QStringLiteral("Stopaj %2.0 / Borsa %0.10");
    const Json map = exempt.toMap();
    EXPECT_TRUE(map.contains("exemptionCode"));
    // Derived keys are written for readers and ignored when read back.
    Json tampered = map;
    // The true total is 12.5 × 140 = 1750 without VAT. The altered 1 must have no effect, since
    // the amount is worked out again from quantity, price and rate.
    tampered["lineTotalWithVat"] = 1;
    EXPECT_EQ(GibInvoiceItem::fromMap(tampered), exempt);
    EXPECT_TRUE(exempt.isVatExempt());

    // A VAT settled to the kuruş by the line's maker survives the stored record.
    GibInvoiceItem settled;
    settled.unitPrice = 0.47;
    settled.vatRate = 18;
    // 18 % of 0.47 is 0.0846. The stated 0.09 takes its place, and the total follows it: 0.47 +
    // 0.09 = 0.56 and not 0.5546.
    settled.statedVatAmount = 0.09;
    const GibInvoiceItem read = GibInvoiceItem::fromMap(settled.toMap());
    EXPECT_EQ(read, settled);
    EXPECT_DOUBLE_EQ(read.vatAmount(), 0.09);
    EXPECT_DOUBLE_EQ(read.lineTotalWithVat(), 0.56);
}

// Describes a producer receipt that waits for its SMS code. The signing time stays unset, so the
// round trip also covers an absent value.
GibInvoiceRecord recordWithViews() {
    GibInvoiceRecord record;
    record.id = QStringLiteral("7f0c3d8e-7d7a-4c63-9f0e-7a1b2c3d4e5f");
    record.gibUuid = QStringLiteral("3fa85f64-5717-4562-b3fc-2c963f66afa6");
    // Producer receipts keep the id of the hazelnut cut in the sale id behind this prefix, the
    // same form the service builds when it creates one.
    record.saleId = QStringLiteral("hazelnut_cut:42");
    GibInvoiceRecipient producer;
    producer.identifier = QStringLiteral("12345678901");
    producer.titleOrName = QStringLiteral("Hüseyin Çelik");
    producer.type = GibRecipientType::individual;
    record.recipient = producer.toMap();
    GibInvoiceItem line;
    line.name = QStringLiteral("Kabuklu Fındık");
    line.quantity = 100;
    line.unit = QStringLiteral("KGM");
    line.unitPrice = 150;
    line.vatRate = 2;
    record.items = {line.toMap()};
    record.invoiceType = QStringLiteral("MUSTAHSIL");
    record.status = GibInvoiceStatus::pendingSms;
    record.createdAt = Timestamp::fromLocal(2026, 3, 14, 10, 5, 9, 123000);
    return record;
}

// Goes from record to map, back to a record and to a map again. Both the records and the maps must
// be equal, so using the typed views in between may not alter what would be stored.
TEST(GibInvoiceRecordViews, typedViewsLeaveTheStoredMapsAsTheyAre) {
    const GibInvoiceRecord record = recordWithViews();
    const Json stored = record.toMap();
    const GibInvoiceRecord read = GibInvoiceRecord::fromMap(stored);
    EXPECT_EQ(read, record);
    EXPECT_FALSE(read.signedAt.has_value());
    EXPECT_EQ(read.type(), GibInvoiceType::mustahsil);
    EXPECT_EQ(read.recipientView().titleOrName, QStringLiteral("Hüseyin Çelik"));
    ASSERT_EQ(read.itemViews().size(), 1u);
    // The view applies the general line formula, which adds the rate even for a producer receipt:
    // 100 × 150 = 15000, plus 2 % makes 15300. The amount to be paid is kept in the record's
    // totals, not here.
    EXPECT_DOUBLE_EQ(read.itemViews().front().lineTotalWithVat(), 15300.0);
    EXPECT_EQ(read.toMap(), stored);

    // The keys are present but null, which JSON keeps apart from absent ones. The recipient
    // becomes the default consumer, the items an empty list and the type an ordinary sale.
    Json nulls = stored;
    nulls["recipient_json"] = nullptr;
    nulls["items_json"] = nullptr;
    nulls["invoice_type"] = nullptr;
    const GibInvoiceRecord bare = GibInvoiceRecord::fromMap(nulls);
    EXPECT_EQ(bare.recipientView(), GibInvoiceRecipient());
    EXPECT_TRUE(bare.itemViews().empty());
    EXPECT_EQ(bare.type(), GibInvoiceType::satis);
}

// The message puts a fixed prefix before the reason, even when the reason is empty, while reason()
// gives the bare text back. Code that shows a message should therefore not add the prefix again.
TEST(GibPortalExceptions, textFormsCarryTheirPrefix) {
    EXPECT_EQ(GibInvoiceException(QStringLiteral("Belge yok")).message(),
              QStringLiteral("GİB Fatura Hatası: Belge yok"));
    EXPECT_EQ(GibInvoiceException(QString()).message(), QStringLiteral("GİB Fatura Hatası: "));
    EXPECT_EQ(GibAuthException(QStringLiteral("Şifre hatalı")).message(),
              QStringLiteral("GİB Giriş Hatası: Şifre hatalı"));
    EXPECT_EQ(GibAuthException(QString()).message(), QStringLiteral("GİB Giriş Hatası: "));
    EXPECT_EQ(GibAuthException(QStringLiteral("x")).reason(), QStringLiteral("x"));
    // The bytes of the C string are compared, which pins what() to the UTF-8 form of the same
    // prefixed message.
    EXPECT_STREQ(GibInvoiceException(QStringLiteral("ı")).what(), "GİB Fatura Hatası: ı");
}

}  // namespace
}  // namespace korvala::testing
