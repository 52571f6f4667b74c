/*
 * Exercises the portal client's producer-receipt drafts and its draft lookup against the fixture's
 * portal, checking both the request that was sent and the result that came back. Each test signs
 * in first and passes the token to the calls that follow. They share one baseline purchase and
 * change only the fields a case is about. Where a reply matters, it is scripted for the command
 * before the client call. Otherwise the portal answers from the drafts it holds.
 */
#include "earsiv_test_support.h"

namespace korvala::testing {
namespace {

GibMustahsilDraftRequest hazelnutPurchase() {
    GibMustahsilDraftRequest request;
    request.recipient.identifier = QStringLiteral(" 12345678901 ");
    // The doubled space checks the name split: the first word becomes aliciAdi, and the remaining
    // words, joined by single spaces, become aliciSoyadi.
    request.recipient.titleOrName = QStringLiteral("Hüseyin  Ali Çelik");
    request.recipient.city = QStringLiteral("Giresun");
    request.recipient.type = GibRecipientType::individual;
    request.productName = QStringLiteral("Kabuklu Fındık (Levant)");
    request.quantityKg = 10;
    request.unitPrice = 12.5;
    request.grossAmount = 125;
    request.stopajRate = 2;
    request.stopajAmount = 2.5;
    request.netAmount = 122.5;
    // Two days before the expected document date of 14 March, so mixing up teslimTarih and tarih
    // would show.
    request.deliveryDate = Timestamp::fromLocal(2026, 3, 12, 16, 0);
    request.note = QStringLiteral(" Peşin ödendi ");
    request.ettn = QStringLiteral("9b2f4c1e-8d7a-4e6b-a5c3-2f1e0d9c8b7a");
    return request;
}

TEST_F(EArsivPortalTest, theProducerReceiptDraftAndItsRow) {
    const QString token = signIn();
    EXPECT_EQ(runTask(client_->createDraftMustahsil(hazelnutPurchase(), token)),
              QStringLiteral("9b2f4c1e-8d7a-4e6b-a5c3-2f1e0d9c8b7a"));
    const EArsivPortalCall call = portal_.callsTo(QStringLiteral("EARSIV_PORTAL_MUSTAHSIL_OLUSTUR")).last();
    EXPECT_EQ(call.pageName, QStringLiteral("RG_MUSTAHSIL"));
    // Comparing the whole text pins key order and number format as well as values: miktar is 10.0,
    // the rates are whole numbers, and the money totals are strings with two decimals. The date
    // and time are not in the request, so this match depends on a fixed clock. One fragment uses
    // the delimiter j because the product name puts a parenthesis right before a quote, which
    // would end a plain raw string early.
    EXPECT_EQ(
        dumpJson(call.jp),
        QStringLiteral(R"({"uuid":"9b2f4c1e-8d7a-4e6b-a5c3-2f1e0d9c8b7a","belgeNumarasi":"","tarih":"14/03/2026",)"
                       R"("saat":"09:05:07","vknTckn":"12345678901","aliciAdi":"Hüseyin","aliciSoyadi":"Ali Çelik",)"
                       R"("sehir":"Giresun","websitesi":"","not":"Peşin ödendi","teslimTarih":"12/03/2026",)"
                       R"j("mustahsilTable":[{"malHizmet":"Kabuklu Fındık (Levant)","miktar":10.0,"birim":"KGM",)j"
                       R"("birimFiyat":12.5,"malHizmetTutari":"125.00","gvStopajOrani":2,"v0003Orani":2,)"
                       R"("v0003Tutari":"2.50"}],"malhizmetToplamTutari":"125.00","vergilerDahilToplamTutar":"125.00",)"
                       R"("odenecekTutar":"122.50"})"));
    EXPECT_EQ(portal_.document(QStringLiteral("9b2f4c1e-8d7a-4e6b-a5c3-2f1e0d9c8b7a"))->belgeTuru,
              QStringLiteral("MÜSTAHSİL MAKBUZU"));
}

TEST_F(EArsivPortalTest, producerReceiptRatesNamesAndDefaults) {
    struct Case {
        const char* name;
        double stopaj;
        double borsa;
        const char* productName;
        const char* producer;
        const char* city;
        const char* note;
        const char* expected;  // the row's rate keys, then the names, city and note
    };
    // A rate of 2.5 must give 3, where rounding half to even would give 2. Blank product, city and
    // note each take a default text, but a blank producer leaves both name fields empty.
    const Case cases[] = {
        {"no exchange fee", 2, 0, "Fındık", "Hasan", "Ordu", "x", R"(2|2|-|-|Fındık|Hasan||Ordu|x)"},
        {"an exchange fee", 2, 0.1, "Fındık", "Hasan Can Öz", "Ordu", "x",
         R"(2|2|0.1|0.20|Fındık|Hasan|Can Öz|Ordu|x)"},
        {"half a percent rounds away from zero", 2.5, 0, "Fındık", "Hasan", "Ordu", "x",
         R"(3|3|-|-|Fındık|Hasan||Ordu|x)"},
        {"blanks take the defaults", 2, 0, "  ", "  ", " ", "  ",
         R"(2|2|-|-|Kabuklu Fındık|||Türkiye|Korvala OS ile düzenlenmiştir.)"},
    };
    const QString token = signIn();
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GibMustahsilDraftRequest request = hazelnutPurchase();
        request.stopajRate = c.stopaj;
        request.borsaRate = c.borsa;
        // Set in every case, even with a zero rate, so the missing v8001 keys show that the rate,
        // not the amount, decides whether the fee is written.
        request.borsaAmount = 0.2;
        request.productName = QString::fromUtf8(c.productName);
        request.recipient.titleOrName = QString::fromUtf8(c.producer);
        request.recipient.city = QString::fromUtf8(c.city);
        request.note = QString::fromUtf8(c.note);
        request.ettn = QStringLiteral("mm-%1").arg(++number);
        runTask(client_->createDraftMustahsil(request, token));
        const Json jp = portal_.callsTo(QStringLiteral("EARSIV_PORTAL_MUSTAHSIL_OLUSTUR")).last().jp;
        // Refers into the local jp, which must stay alive while the row is read.
        const Json& row = jp["mustahsilTable"][0];
        // A dash stands for an absent key, which keeps it distinct from a key holding an empty
        // value.
        const QStringList seen{
            QString::fromStdString(row["gvStopajOrani"].dump()),
            QString::fromStdString(row["v0003Orani"].dump()),
            row.contains("v8001Orani") ? QString::fromStdString(row["v8001Orani"].dump()) : QStringLiteral("-"),
            row.contains("v8001Tutari") ? jsonString(row, "v8001Tutari") : QStringLiteral("-"),
            jsonString(row, "malHizmet"),
            jsonString(jp, "aliciAdi"),
            jsonString(jp, "aliciSoyadi"),
            jsonString(jp, "sehir"),
            jsonString(jp, "not"),
        };
        EXPECT_EQ(seen.join(QLatin1Char('|')), QString::fromUtf8(c.expected));
    }
    // Without an ETTN of its own the receipt gets a fresh lower-case one.
    GibMustahsilDraftRequest withoutEttn = hazelnutPurchase();
    withoutEttn.ettn.reset();
    const QString made = runTask(client_->createDraftMustahsil(withoutEttn, token));
    // 32 hex digits plus four hyphens, so a form wrapped in braces, at 38 characters, would fail.
    EXPECT_EQ(made.size(), 36);
    EXPECT_EQ(made, made.toLower());
}

TEST_F(EArsivPortalTest, producerReceiptAnswerRules) {
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        // The returned identifier when the call succeeds, or the AppError message when it throws.
        QString outcome;
    };
    // Expected back when the portal reports success without naming a uuid.
    const QString sent = hazelnutPurchase().ettn.value();
    // A uuid from the portal, in data or in metadata, replaces the one sent and is trimmed. Text
    // without a success word becomes an error that quotes the portal's answer, while a bad status
    // reports the HTTP code instead.
    const Case cases[] = {
        {"success without uuid", R"({"data":"Makbuz başarıyla oluşturuldu"})", 200, sent},
        {"uuid in data", R"({"data":{"uuid":" mm-portal ","durum":"success"}})", 200, QStringLiteral("mm-portal")},
        {"uuid in metadata", R"({"data":"OLUŞTURULDU","metadata":{"uuid":"mm-meta"}})", 200, QStringLiteral("mm-meta")},
        {"could not create", R"({"data":"Makbuz oluşturulamadı"})", 200,
         QStringLiteral("GİB Fatura Hatası: GİB e-Müstahsil Taslak Yanıtı: Makbuz oluşturulamadı")},
        {"no success word", R"({"data":"bekleniyor"})", 200,
         QStringLiteral("GİB Fatura Hatası: GİB e-Müstahsil Taslak Yanıtı: bekleniyor")},
        {"status 500", "", 500, QStringLiteral("GİB Fatura Hatası: e-Müstahsil oluşturulamadı (HTTP 500)")},
        {"not JSON", "<html>", 200, QStringLiteral("invalid_json")},
    };
    const QString token = signIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EArsivPortalScript script;
        script.status = c.status;
        script.body = c.body;
        portal_.script(QStringLiteral("EARSIV_PORTAL_MUSTAHSIL_OLUSTUR"), script);
        try {
            EXPECT_EQ(runTask(client_->createDraftMustahsil(hazelnutPurchase(), token)), c.outcome);
        } catch (const AppError& failure) {
            EXPECT_EQ(failure.message(), c.outcome);
        }
    }
}

TEST_F(EArsivPortalTest, theDraftListIsSearchedAroundTheGivenDay) {
    const QString token = signIn();
    // The window runs one day either side, so 1 March 2025 gives 28 February to 2 March, across a
    // month end. At 00:30, taking the date in UTC would slip back a day in zones ahead of it. Only
    // the request matters here, so the result is dropped.
    runTask(client_->fetchDraftSummary(Timestamp::fromLocal(2025, 3, 1, 0, 30), token, QStringLiteral("x")));
    EXPECT_EQ(dumpJson(portal_.callsTo(QStringLiteral("EARSIV_PORTAL_TASLAKLARI_GETIR")).last().jp),
              QStringLiteral(R"({"baslangic":"28/02/2025","bitis":"02/03/2025","hangiTip":"5000/30000"})"));
    EXPECT_EQ(portal_.callsTo(QStringLiteral("EARSIV_PORTAL_TASLAKLARI_GETIR")).last().pageName,
              QStringLiteral("RG_BASITTASLAKLAR"));

    struct Case {
        const char* name;
        QByteArray body;
        int status;
        std::optional<QString> number;
    };
    // All cases look for abc-1. The first shows that a non-object entry and a null ettn are passed
    // over, and that matching ignores case and surrounding blanks. A failed status or a data value
    // that is not an array yields no row rather than an error.
    const Case cases[] = {
        {"matched on faturaUuid in other case",
         R"({"data":[7,{"ettn":"other","belgeNumarasi":"A"},{"ettn":null,"faturaUuid":" ABC-1 ","belgeNumarasi":"B"}]})",
         200, QStringLiteral("B")},
        {"matched on uuid", R"({"data":[{"uuid":"abc-1","belgeNumarasi":"C"}]})", 200, QStringLiteral("C")},
        {"not listed", R"({"data":[{"ettn":"abc-2"}]})", 200, std::nullopt},
        {"status 500", R"({"data":[{"ettn":"abc-1"}]})", 500, std::nullopt},
        {"data an object", R"({"data":{"ettn":"abc-1"}})", 200, std::nullopt},
        {"error is not examined", R"({"error":"1","data":[{"ettn":"abc-1","belgeNumarasi":"D"}]})", 200,
         QStringLiteral("D")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EArsivPortalScript script;
        script.status = c.status;
        script.body = c.body;
        portal_.script(QStringLiteral("EARSIV_PORTAL_TASLAKLARI_GETIR"), script);
        const std::optional<Json> row =
            runTask(client_->fetchDraftSummary(std::nullopt, token, QStringLiteral("abc-1")));
        // Keeps "no row" apart from a row without a number.
        EXPECT_EQ(row ? std::optional<QString>(jsonString(*row, "belgeNumarasi")) : std::nullopt, c.number);
    }
    // Unlike a 500 status, a body that cannot be parsed is raised as a failure.
    EArsivPortalScript garbage;
    garbage.body = "garbage";
    portal_.script(QStringLiteral("EARSIV_PORTAL_TASLAKLARI_GETIR"), garbage);
    EXPECT_EQ(portalFailureOf(client_->fetchDraftSummary(std::nullopt, token, QStringLiteral("abc-1"))),
              QStringLiteral("invalid_json"));
}

TEST_F(EArsivPortalTest, aDraftIsListedOnlyWithinItsWindow) {
    const QString token = signIn();
    runTask(client_->createDraftMustahsil(hazelnutPurchase(), token));
    const QString ettn = hazelnutPurchase().ettn.value();
    struct Case {
        int day;
        bool isListed;
    };
    // The draft is dated 14 March, so searches around the 13th to the 15th reach it. Day 12 is the
    // delivery date, and its absence shows that the document date decides.
    for (const Case c : {Case{12, false}, Case{13, true}, Case{14, true}, Case{15, true}, Case{16, false}}) {
        SCOPED_TRACE(c.day);
        const Timestamp around = Timestamp::fromLocal(2026, 3, c.day, 12);
        EXPECT_EQ(runTask(client_->fetchDraftSummary(around, token, ettn)).has_value(), c.isListed);
    }
}

}  // namespace
}  // namespace korvala::testing
