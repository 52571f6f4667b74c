/*
 * Drives GibEArsivClient against a fake portal over HTTP and checks both directions: the exact
 * headers, form fields and JSON it sends, and how it judges what comes back. A test signs in for a
 * token, optionally scripts the portal's answer to a command, runs one client call and then reads
 * the recorded calls or the failure text. A scripted answer serves one call, after which the
 * portal acts by its own rules again. Tables of answers cover login, drafts, signing and
 * cancelling; later tests cover a full document life, time-outs and what may appear in logs.
 */
#include <QRegularExpression>

#include "earsiv_test_support.h"

namespace korvala::testing {
namespace {

// Fields are chosen to be awkward: the name has a doubled blank that must collapse, and the
// address holds a slash and an ampersand. The identifier has eleven digits, so the name is split
// into first name and surname.
GibInvoiceRecipient sampleBuyer() {
    GibInvoiceRecipient buyer;
    buyer.identifier = QStringLiteral("12345678901");
    buyer.titleOrName = QStringLiteral("Ayşe Nur  Yılmaz");
    buyer.taxOffice = QStringLiteral("Altınordu");
    buyer.address = QStringLiteral("Cumhuriyet Mah. 1/2 & 3");
    buyer.district = QStringLiteral("Merkez");
    buyer.city = QStringLiteral("Ordu");
    buyer.phone = QStringLiteral("0532 000 00 00");
    buyer.email = QStringLiteral("ayse@ornek.example");
    buyer.type = GibRecipientType::individual;
    return buyer;
}

// The discount is an amount in lira, not a percentage; the client works out the percentage it
// sends. The VAT rate is in percent.
GibInvoiceItem sampleLine(QString name, double quantity, QString unit, double price, double vat, double discount = 0) {
    GibInvoiceItem item;
    item.name = std::move(name);
    item.quantity = quantity;
    item.unit = std::move(unit);
    item.unitPrice = price;
    item.vatRate = vat;
    item.discountAmount = discount;
    return item;
}

// The totals are fixed to fit sampleLines: VAT 60 + 5.58 = 65.58, base 300 + 55.75 = 355.75,
// together 421.33. Tests that pass other lines send these same totals, so they should check line
// fields and not the sums.
QCoro::Task<QString> createSampleDraft(GibEArsivClient& client, QString ettn, QString token,
                                       std::vector<GibInvoiceItem> items, GibInvoiceRecipient buyer = sampleBuyer(),
                                       std::optional<QString> note = std::nullopt) {
    return client.createDraftInvoice(GibInvoiceType::satis, std::move(items), std::move(note), std::move(ettn),
                                     std::move(buyer), 65.58, 421.33, 355.75, std::move(token));
}

// The second line has a discount: 1.5 × 40.5 = 60.75, less 5 is 55.75, and 10 % VAT of that is
// 5.575, sent as 5.58. Its name carries &, =, + and a line break, which must survive both JSON and
// form encoding.
std::vector<GibInvoiceItem> sampleLines() {
    return {
        sampleLine(QStringLiteral("Çay 1 kg"), 2, QStringLiteral("kg"), 150, 20),
        sampleLine(QStringLiteral("Şeker & Un = Paket + 1\nikinci satır"), 1.5, QStringLiteral("PAKET"), 40.5, 10, 5)};
}

// Qt adds headers of its own to a request, so only these seven are compared. The names are in
// lower case because the lookup is exact.
const QList<QByteArray> kPortalHeaderNames{"accept", "accept-language", "cache-control", "content-type",
                                           "pragma", "referer",         "user-agent"};

// Keeps the order and any repeats from the call, so comparing the result with a list also catches
// a header sent twice or out of place.
QList<QPair<QByteArray, QByteArray>> portalHeadersOf(const EArsivPortalCall& call) {
    QList<QPair<QByteArray, QByteArray>> ours;
    for (const auto& header : call.headers) {
        if (kPortalHeaderNames.contains(header.first)) ours.append(header);
    }
    return ours;
}

TEST_F(EArsivPortalTest, requestsCarryTheSevenHeadersAndTheFieldsInOrder) {
    const QString token = signIn();
    runTask(createSampleDraft(*client_, QStringLiteral("e1"), token, sampleLines()));
    // The draft step above runs on the portal's own rules, while the HTML answer is scripted, as
    // its content does not matter here.
    portal_.script(QStringLiteral("EARSIV_PORTAL_FATURA_GOSTER"), EArsivPortalScript::answering("<html></html>"));
    runTask(client_->getInvoiceHtml(QStringLiteral("e1"), token));
    // The checks below index into these calls: login, draft and HTML, in that order. A fatal
    // assertion stops the test before a missing call is read.
    ASSERT_EQ(portal_.calls().size(), 3);

    const QList<QPair<QByteArray, QByteArray>> expectedHeaders{
        {"accept", "*/*"},
        {"accept-language", "tr,en-US;q=0.9,en;q=0.8"},
        {"cache-control", "no-cache"},
        {"content-type", "application/x-www-form-urlencoded; charset=UTF-8"},
        {"pragma", "no-cache"},
        {"referer", (portal_.baseUrl() + QStringLiteral("/")).toUtf8()},
        {"user-agent",
         "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/125.0.0.0 Safari/537.36"},
    };
    for (const EArsivPortalCall& call : portal_.calls()) {
        SCOPED_TRACE(call.command.toStdString());
        EXPECT_EQ(portalHeadersOf(call), expectedHeaders);
    }
    const EArsivPortalCall login = portal_.calls()[0];
    // The lists are compared in order, so a field moved within the form fails as much as a missing
    // one.
    EXPECT_EQ(login.fieldNames(), QStringList({"assoscmd", "rtype", "userid", "sifre", "sifre2", "parola"}));
    EXPECT_EQ(login.field(QStringLiteral("assoscmd")), QStringLiteral("login"));
    EXPECT_EQ(login.field(QStringLiteral("rtype")), QStringLiteral("json"));
    EXPECT_EQ(login.field(QStringLiteral("parola")), QStringLiteral("1"));

    const QRegularExpression callId(QStringLiteral("^[0-9a-f]{32}$"));
    QStringList callIds;
    // The login is skipped: it has its own form, without a call id or a token.
    for (const EArsivPortalCall& call : portal_.calls().mid(1)) {
        EXPECT_EQ(call.fieldNames(), QStringList({"cmd", "callid", "pageName", "token", "jp"}));
        EXPECT_TRUE(callId.match(call.field(QStringLiteral("callid"))).hasMatch())
            << call.field(QStringLiteral("callid")).toStdString();
        EXPECT_EQ(call.token, token);
        callIds.append(call.field(QStringLiteral("callid")));
    }
    // Every command needs a fresh call id, not one kept for the session.
    EXPECT_NE(callIds[0], callIds[1]);
    EXPECT_EQ(portal_.calls()[1].command, QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR"));
    EXPECT_EQ(portal_.calls()[1].pageName, QStringLiteral("RG_BASITFATURA"));
    // jp is the compact JSON text of the argument.
    EXPECT_EQ(portal_.calls()[2].field(QStringLiteral("jp")),
              QStringLiteral(R"({"ettn":"e1","onayDurumu":"Onaylandı"})"));
}

// The account lists differ by mode: the fixture's production account is known to the portal under
// the production command alone. The same user and password are therefore accepted from one client
// and refused from the other, which shows that the mode reaches the wire.
TEST_F(EArsivPortalTest, eachModeLogsInWithItsOwnCommand) {
    const std::unique_ptr<GibEArsivClient> production = makeClient(false);
    EXPECT_FALSE(runTask(production->login(kProductionUser, kProductionPassword)).isEmpty());
    EXPECT_EQ(portal_.calls().last().field(QStringLiteral("assoscmd")), QStringLiteral("anologin"));
    // The password's "&", "=" and "+" arrive as typed.
    EXPECT_EQ(portal_.calls().last().field(QStringLiteral("sifre")), kProductionPassword);
    EXPECT_EQ(portal_.calls().last().field(QStringLiteral("sifre2")), kProductionPassword);
    EXPECT_EQ(portalFailureOf(client_->login(kProductionUser, kProductionPassword)),
              QStringLiteral("GİB Giriş Hatası: Kullanıcı adı veya şifre hatalı."));
    EXPECT_EQ(portal_.calls().last().field(QStringLiteral("assoscmd")), QStringLiteral("login"));
}

TEST_F(EArsivPortalTest, theDraftOfFiftyKeysAndItsLines) {
    const QString token = signIn();
    EXPECT_EQ(runTask(createSampleDraft(*client_, QStringLiteral("0f8e6a52-3a5e-4f0a-9d7c-1b2a3c4d5e6f"), token,
                                        sampleLines())),
              QStringLiteral("0f8e6a52-3a5e-4f0a-9d7c-1b2a3c4d5e6f"));
    const Json jp = portal_.callsTo(QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR")).first().jp;
    // Counts the keys at the top level; the keys inside the lines are not part of the 50.
    EXPECT_EQ(jp.size(), 50u);
    // The date and time come from the fixture's pinned clock. The second line's discount rate is 5
    // / 60.75 = 8.2 %, sent as the whole number 8. malhizmetToplamTutari is the sum before
    // discounts, 300 + 60.75 = 360.75, and matrah the sum after them, 355.75. With no note given,
    // the default sentence is sent. Money goes out as text with two decimals, quantities as
    // numbers.
    const QString golden = QStringLiteral(
        R"({"faturaUuid":"0f8e6a52-3a5e-4f0a-9d7c-1b2a3c4d5e6f","belgeNumarasi":"","faturaTarihi":"14/03/2026",)"
        R"("saat":"09:05:07","paraBirimi":"TRY","dovizKuru":"0","faturaTipi":"SATIS","hangiTip":"5000/30000",)"
        R"("vknTckn":"12345678901","aliciUnvan":"","aliciAdi":"Ayşe","aliciSoyadi":"Nur Yılmaz","binaAdi":"",)"
        R"("binaNo":"","kapiNo":"","kasabaKoyu":"Merkez","vergiDairesi":"Altınordu","ulke":"Türkiye",)"
        R"("bulvarCaddeSokak":"Cumhuriyet Mah. 1/2 & 3","mahalleSemtIlce":"Merkez","sehir":"Ordu","postaKodu":"",)"
        R"("tel":"0532 000 00 00","fax":"","eposta":"ayse@ornek.example","websitesi":"","iadeTable":[],)"
        R"("ozelMatrahTutari":"0","ozelMatrahOrani":0,"ozelMatrahVergiTutari":"0","vergiCesidi":"0",)"
        R"("malHizmetTable":[)"
        R"({"malHizmet":"Çay 1 kg","miktar":2.0,"birim":"KGM","birimFiyat":"150.00","fiyat":"300.00",)"
        R"("iskontoOrani":0,"iskontoTutari":"0.00","iskontoNedeni":"","malHizmetTutari":"300.00","kdvOrani":20,)"
        R"("kdvTutari":"60.00","vergiOrani":0},)"
        R"({"malHizmet":"Şeker & Un = Paket + 1\nikinci satır","miktar":1.5,"birim":"PK","birimFiyat":"40.50",)"
        R"("fiyat":"60.75","iskontoOrani":8,"iskontoTutari":"5.00","iskontoNedeni":"İskonto",)"
        R"("malHizmetTutari":"55.75","kdvOrani":10,"kdvTutari":"5.58","vergiOrani":0}],)"
        R"("tip":"İskonto","matrah":"355.75","malhizmetToplamTutari":"360.75","toplamIskonto":"5.00",)"
        R"("hesaplanankdv":"65.58","vergilerDahilToplamTutar":"421.33","odenecekTutar":"421.33",)"
        R"("not":"Korvala OS ile düzenlenmiştir.","siparisNumarasi":"","siparisTarihi":"","irsaliyeNumarasi":"",)"
        R"("irsaliyeTarihi":"","fisNo":"","fisTarihi":"","fisSaati":" ","fisTipi":" ","zRaporNo":"","okcSeriNo":""})");
    // Comparing the dumped text and not the JSON values makes the order of the keys and the form
    // of the numbers count too.
    EXPECT_EQ(dumpJson(jp), golden);
}

// The identifier decides more than the recipient type does. Ten digits mean a company, whose name
// goes whole into the title even when typed as a person. Eleven digits mean a person: the first
// word is the first name and the rest the surname. Any other length leaves all three name fields
// empty.
TEST_F(EArsivPortalTest, theNameRule) {
    struct Case {
        const char* name;
        const char* identifier;
        GibRecipientType type;
        const char* titleOrName;
        const char* first;
        const char* last;
        const char* title;
    };
    // The all-ones identifier stands for an unnamed consumer, whatever the type says: a missing
    // surname becomes "Tüketici" and a missing first name "Nihai". An ordinary person with one
    // name keeps an empty surname instead.
    const Case cases[] = {
        {"consumer of one word", "11111111111", GibRecipientType::consumer, "Mehmet", "Mehmet", "Tüketici", ""},
        {"consumer without a name", "11111111111", GibRecipientType::consumer, "   ", "Nihai", "Tüketici", ""},
        {"consumer placeholder typed as a person", "11111111111", GibRecipientType::individual, "Ali", "Ali",
         "Tüketici", ""},
        {"person of three words", "22222222222", GibRecipientType::individual, " Ayşe  Nur Kaya ", "Ayşe", "Nur Kaya",
         ""},
        {"person of one word", "22222222222", GibRecipientType::individual, "Cem", "Cem", "", ""},
        {"company", "1234567890", GibRecipientType::corporate, "Kaya Gıda Ltd. Şti.", "", "", "Kaya Gıda Ltd. Şti."},
        {"company number typed as a person", "1234567890", GibRecipientType::individual, "Kaya Gıda", "", "",
         "Kaya Gıda"},
        {"odd identifier", "123", GibRecipientType::individual, "Ayşe Kaya", "", "", ""},
    };
    const QString token = signIn();
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GibInvoiceRecipient buyer;
        buyer.identifier = QString::fromUtf8(c.identifier);
        buyer.titleOrName = QString::fromUtf8(c.titleOrName);
        buyer.type = c.type;
        runTask(createSampleDraft(*client_, QStringLiteral("name-%1").arg(++number), token, sampleLines(), buyer));
        const Json jp = portal_.callsTo(QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR")).last().jp;
        EXPECT_EQ(jsonString(jp, "aliciAdi"), QString::fromUtf8(c.first));
        EXPECT_EQ(jsonString(jp, "aliciSoyadi"), QString::fromUtf8(c.last));
        EXPECT_EQ(jsonString(jp, "aliciUnvan"), QString::fromUtf8(c.title));
        // The buyer here has no city, and the country name is sent in its place.
        EXPECT_EQ(jsonString(jp, "sehir"), QStringLiteral("Türkiye"));
    }
}

TEST_F(EArsivPortalTest, lineAmountsUnitsAndTheExemptionRule) {
    const QString token = signIn();
    runTask(createSampleDraft(*client_, QStringLiteral("lines-1"), token,
                              {sampleLine(QStringLiteral("Fındık"), 3, QStringLiteral("kilogram"), 12.345, 18.9, 1.0),
                               sampleLine(QStringLiteral("Un"), 1, QStringLiteral("gram"), 1, 20),
                               sampleLine(QStringLiteral("Süt"), 1, QStringLiteral("Lt"), 1, 20),
                               sampleLine(QStringLiteral("Kalem"), 1, QStringLiteral("adet"), 1, 20),
                               sampleLine(QStringLiteral("Defter"), 1, QStringLiteral("paket"), 1, 20)}));
    const Json sent = portal_.callsTo(QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR")).last().jp;
    const Json& first = sent["malHizmetTable"][0];
    // The line amount comes from the unrounded price: 3 × 12.345 = 37.035, sent as 37.04. The
    // rounded price of 12.35 would have given 37.05.
    EXPECT_EQ(first["fiyat"], "37.04");
    // 1 lira off 37.04 is 2.7 %, rounded to 3.
    EXPECT_EQ(first["iskontoOrani"], 3);
    EXPECT_EQ(first["malHizmetTutari"], "36.04");
    // The rate is cut to a whole number when sent, but the VAT is worked out with the full rate:
    // 36.04 × 18.9 % = 6.81, where 18 % would give 6.49.
    EXPECT_EQ(first["kdvOrani"], 18);
    EXPECT_EQ(first["kdvTutari"], "6.81");
    EXPECT_EQ(first["birimFiyat"], "12.35");
    EXPECT_FALSE(first.contains("vergiMuafiyetKodu"));
    // Unit names are mapped to codes without regard to case, including short forms such as "Lt".
    QStringList units;
    for (const Json& line : sent["malHizmetTable"]) units.append(jsonString(line, "birim"));
    EXPECT_EQ(units, QStringList({"KGM", "GRM", "LTR", "C62", "PK"}));
    EXPECT_EQ(sent["faturaTipi"], "SATIS");

    // An exempt line with no code of its own, which makes the client fill in its default code and
    // reason.
    GibInvoiceItem exempt = sampleLine(QStringLiteral("Ekmek"), 1, QStringLiteral("C62"), 10, 0);
    // A rate this close to zero counts as zero, so the line is exempt and its rate is sent as 0.
    // Its own code and reason are kept, with the blanks around them removed.
    GibInvoiceItem coded = sampleLine(QStringLiteral("Kitap"), 1, QStringLiteral("C62"), 10, 0.00005);
    coded.exemptionCode = QStringLiteral(" 350 ");
    coded.exemptionReason = QStringLiteral(" Diğerleri ");
    runTask(createSampleDraft(*client_, QStringLiteral("lines-2"), token, {exempt, coded}, sampleBuyer(),
                              QStringLiteral("  Teşekkürler  ")));
    const Json exemptSent = portal_.callsTo(QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR")).last().jp;
    // A sale whose lines are exempt changes its invoice type; the draft above, with VAT on every
    // line, stayed SATIS.
    EXPECT_EQ(exemptSent["faturaTipi"], "ISTISNA");
    EXPECT_EQ(exemptSent["not"], "Teşekkürler");
    EXPECT_EQ(exemptSent["malHizmetTable"][0]["vergiMuafiyetKodu"], "351");
    EXPECT_EQ(exemptSent["malHizmetTable"][0]["vergiMuafiyetSebebi"], "İstisna Olmayan Diğer");
    EXPECT_EQ(exemptSent["malHizmetTable"][1]["vergiMuafiyetKodu"], "350");
    EXPECT_EQ(exemptSent["malHizmetTable"][1]["vergiMuafiyetSebebi"], "Diğerleri");
    EXPECT_EQ(exemptSent["malHizmetTable"][1]["kdvOrani"], 0);
    // Another type with an exempt line is sent as it is.
    runTask(client_->createDraftInvoice(GibInvoiceType::iade, {exempt}, std::nullopt, QStringLiteral("lines-3"),
                                        sampleBuyer(), 0, 10, 10, token));
    EXPECT_EQ(portal_.callsTo(QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR")).last().jp["faturaTipi"], "IADE");
}

// A second login may answer from the cached token while it is young enough and the credentials
// match. The rows bracket the age limit, with reuse at 1379 s and a new login at 1381 s, and show
// that blanks around the user name or password do not count as a change.
TEST_F(EArsivPortalTest, theTokenIsReusedWhileFreshForTheSameCredentials) {
    struct Case {
        const char* name;
        std::int64_t secondsLater;
        QString password;
        int logins;
    };
    const Case cases[] = {
        {"at once", 0, FakeEArsivPortal::kTestPassword, 1},
        {"1379 s later", 1379, FakeEArsivPortal::kTestPassword, 1},
        {"1381 s later", 1381, FakeEArsivPortal::kTestPassword, 2},
        {"blanks around the password", 10, QStringLiteral("  ") + FakeEArsivPortal::kTestPassword + QStringLiteral(" "),
         1},
        {"another password", 10, QStringLiteral("baska"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with an empty token cache and an empty call list, so the number of
        // logins counted below belongs to that row alone.
        const std::unique_ptr<GibEArsivClient> client = makeClient(true);
        portal_.clearCalls();
        const QString first = runTask(client->login(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword));
        // The client reads the shared clock again at the second login. The clock is not set back
        // between rows, which does no harm because only the time since a row's first login
        // matters.
        clock_.advanceMilliseconds(c.secondsLater * 1000);
        try {
            const QString second =
                runTask(client->login(QStringLiteral(" ") + FakeEArsivPortal::kTestUser, c.password));
            if (c.logins == 1) {
                EXPECT_EQ(second, first);
            }
        } catch (const GibAuthException&) {
            // The portal does not know the other password, so the new login fails. That is the
            // expected end of this one row and proves the old token was not handed out for wrong
            // credentials.
            EXPECT_EQ(c.password, QStringLiteral("baska"));
        }
        // Counts what reached the portal, including the refused login of the last row.
        EXPECT_EQ(portal_.callsTo(QStringLiteral("login")).size(), c.logins);
        // The connection test answers from the same cache.
        EXPECT_TRUE(runTask(client->testConnection(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword)));
    }
}

// A login succeeds only with a token of acceptable length in a readable answer. Refusals the
// portal states itself follow the login prefix directly, while trouble with the transport or the
// shape of the answer gets a second prefix about reaching the portal.
TEST_F(EArsivPortalTest, loginAnswerRules) {
    struct Case {
        const char* name;
        EArsivPortalScript script;
        std::optional<QString> failure;
    };
    EArsivPortalScript unavailable;
    unavailable.status = 503;
    EArsivPortalScript notJson;
    notJson.body = "<html>bakım</html>";
    EArsivPortalScript emptyToken;
    emptyToken.body = R"({"token":""})";
    EArsivPortalScript refused;
    refused.body = R"({"error":"1","messages":[{"type":"2","text":"Hesabınız kilitlendi"}]})";
    EArsivPortalScript nested;
    nested.body = R"({"data":{"token":"nested-token"}})";
    EArsivPortalScript wrongShape;
    wrongShape.body = R"({"data":"giriş"})";
    // The pair of tokens sits on the boundary: exactly kTokenCharacters is accepted, one more is
    // refused. A refused token is not cut short, as a shortened one would fail on later calls.
    EArsivPortalScript longToken;
    longToken.body = R"({"token":")" + QByteArray(GibEArsivClient::kTokenCharacters + 1, 't') + R"("})";
    EArsivPortalScript longestToken;
    longestToken.body = R"({"token":")" + QByteArray(GibEArsivClient::kTokenCharacters, 't') + R"("})";
    // The token itself is fine here; the padding alone takes the answer over its byte limit, so
    // the size is judged before the content.
    EArsivPortalScript hugeAnswer;
    hugeAnswer.body = R"({"token":"t","pad":")" + QByteArray(GibEArsivClient::kAnswerBytes, ' ') + R"("})";
    const Case cases[] = {
        {"status 503", unavailable, QStringLiteral("GİB Giriş Hatası: Sunucu yanıt vermedi (HTTP 503)")},
        {"not JSON", notJson,
         QStringLiteral("GİB Giriş Hatası: GİB portalına bağlanılamadı: GİB portalının yanıtı okunamadı.")},
        {"empty token", emptyToken,
         QStringLiteral("GİB Giriş Hatası: Giriş yapılamadı. Kullanıcı kodu veya şifre hatalı.")},
        {"portal error", refused, QStringLiteral("GİB Giriş Hatası: Hesabınız kilitlendi")},
        {"token under data", nested, std::nullopt},
        {"data of the wrong shape", wrongShape,
         QStringLiteral("GİB Giriş Hatası: GİB portalına bağlanılamadı: GİB giriş yanıtı beklenmeyen biçimde.")},
        {"a token of 4 KB", longestToken, std::nullopt},
        {"a longer token", longToken,
         QStringLiteral("GİB Giriş Hatası: GİB portalının verdiği oturum anahtarı geçersiz (çok uzun); giriş yapılmadı.")},
        {"an answer over 1 MB", hugeAnswer,
         QStringLiteral("GİB Giriş Hatası: GİB portalına bağlanılamadı: GİB portalı: Sunucu yanıtı çok büyük (en çok 1 MB); "
                        "yanıt alınmadı.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        portal_.script(QStringLiteral("login"), c.script);
        // A new client for each row, since a token cached by an earlier success would answer
        // without asking the portal.
        const std::unique_ptr<GibEArsivClient> client = makeClient(true);
        // nullopt in the table means the login succeeded.
        EXPECT_EQ(portalFailureOf(client->login(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword)),
                  c.failure);
    }
    const std::unique_ptr<GibEArsivClient> client = makeClient(true);
    // The table only showed that this answer is accepted; this checks that the token returned is
    // the one found under data.
    portal_.script(QStringLiteral("login"), nested);
    EXPECT_EQ(runTask(client->login(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword)),
              QStringLiteral("nested-token"));

    // Nothing is expected to listen on this port, so the connection is refused. Only the start of
    // the message is compared, because the rest is the network layer's own text.
    GibEArsivClient nowhere(true, QStringLiteral("http://127.0.0.1:1"), std::chrono::seconds(5), clock_);
    const std::optional<QString> unreachable = portalFailureOf(nowhere.login(QStringLiteral("u"), QStringLiteral("p")));
    ASSERT_TRUE(unreachable);
    EXPECT_TRUE(unreachable->startsWith(
        QStringLiteral("GİB Giriş Hatası: GİB portalına bağlanılamadı: GİB portalına ulaşılamadı: ")))
        << unreachable->toStdString();
    // An empty address is what a refused override leaves behind in EnvironmentConfig. The client
    // must then say that e-Arşiv work is off.
    GibEArsivClient noAddress(true, QString(), std::chrono::seconds(5), clock_);
    EXPECT_EQ(portalFailureOf(noAddress.login(QStringLiteral("u"), QStringLiteral("p"))),
              QStringLiteral("GİB Giriş Hatası: GİB portalına bağlanılamadı: GİB portal adresi tanımlı değil; e-Arşiv "
                             "işlemleri kapalı."));
}

// An invoice's HTML may be larger than the other answers, within its own cap.
TEST_F(EArsivPortalTest, anInvoicesHtmlHasItsOwnCap) {
    const QString token = runTask(client_->login(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword));
    // Two million letters of one byte each: over the 1 MB limit that the login answer is held to,
    // yet under the 4 MB limit for an invoice's HTML.
    const QString within = QStringLiteral("<html>") + QString(2 * 1024 * 1024, u'a') + QStringLiteral("</html>");
    portal_.script(QStringLiteral("EARSIV_PORTAL_FATURA_GOSTER"), EArsivPortalScript::answering(toStd(within)));
    EXPECT_EQ(runTask(client_->getInvoiceHtml(QStringLiteral("e1"), token)), within);

    // The text alone has as many bytes as the whole answer may have.
    const QString over(GibEArsivClient::kInvoiceHtmlBytes, u'a');
    portal_.script(QStringLiteral("EARSIV_PORTAL_FATURA_GOSTER"), EArsivPortalScript::answering(toStd(over)));
    EXPECT_EQ(portalFailureOf(client_->getInvoiceHtml(QStringLiteral("e1"), token)),
              QStringLiteral("GİB portalı: Sunucu yanıtı çok büyük (en çok 4 MB); yanıt alınmadı."));
}

// The draft answer is free text, so it is searched for words. A failure word outweighs a success
// word, since "oluşturulamadı" begins with the stem of "oluşturuldu" and "unsuccessful" contains
// "success". Text with neither is a failure too. Case is ignored by the Turkish rules, and plain
// ASCII spelling is accepted.
TEST_F(EArsivPortalTest, draftAnswerRules) {
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        QString outcome;
    };
    // The ETTN the client sends. It is the result when the portal names none or a blank one; a
    // portal ETTN under data or metadata replaces it, trimmed.
    const QString sent = QStringLiteral("sent-ettn");
    const Case cases[] = {
        {"capitals without success", R"({"data":"OLUŞTURULAMADI"})", 200,
         QStringLiteral("GİB Fatura Hatası: GİB Fatura Taslak Yanıtı: OLUŞTURULAMADI")},
        {"a failure holding a success stem", R"({"data":"Fatura oluşturulamadı, tekrar deneyin"})", 200,
         QStringLiteral("GİB Fatura Hatası: GİB Fatura Taslak Yanıtı: Fatura oluşturulamadı, tekrar deneyin")},
        {"failure beside success", R"({"data":"Başarıyla oluşturuldu; e-posta gönderimi başarısız"})", 200,
         QStringLiteral(
             "GİB Fatura Hatası: GİB Fatura Taslak Yanıtı: Başarıyla oluşturuldu; e-posta gönderimi başarısız")},
        {"unsuccessful", R"({"data":"unsuccessful"})", 200,
         QStringLiteral("GİB Fatura Hatası: GİB Fatura Taslak Yanıtı: unsuccessful")},
        {"mixed case success", R"({"data":"Başarıyla oluşturuldu"})", 200, sent},
        {"capital success", R"({"data":"BAŞARIYLA"})", 200, sent},
        {"ascii success", R"({"data":"Fatura olusturuldu"})", 200, sent},
        {"no success word", R"({"data":"kaydedildi"})", 200,
         QStringLiteral("GİB Fatura Hatası: GİB Fatura Taslak Yanıtı: kaydedildi")},
        {"no data", R"({})", 200, QStringLiteral("GİB Fatura Hatası: GİB Fatura Taslak Yanıtı: ")},
        {"portal's ETTN", R"({"data":{"faturaUuid":"  portal-ettn ","mesaj":"success"}})", 200,
         QStringLiteral("portal-ettn")},
        {"blank portal ETTN", R"({"data":{"faturaUuid":" ","mesaj":"success"}})", 200, sent},
        {"ETTN in metadata", R"({"data":"success","metadata":{"faturaUuid":"meta-ettn"}})", 200,
         QStringLiteral("meta-ettn")},
        {"portal error", R"({"error":"1","messages":[{"type":"2","text":"Alıcı VKN geçersiz"}]})", 200,
         QStringLiteral("GİB Fatura Hatası: Alıcı VKN geçersiz")},
        {"bare error", R"({"error":"Oturum yok"})", 200, QStringLiteral("GİB Fatura Hatası: Oturum yok")},
        {"status 500", "", 500, QStringLiteral("GİB Fatura Hatası: Fatura oluşturulamadı (HTTP 500)")},
        {"not JSON", "Service Unavailable", 200, QStringLiteral("invalid_json")},
        {"a JSON list", "[1,2]", 200, QStringLiteral("invalid_json")},
    };
    const QString token = signIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EArsivPortalScript script;
        script.status = c.status;
        script.body = c.body;
        portal_.script(QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR"), script);
        // One column serves both ends: the ETTN returned on success or the message thrown on
        // failure. The two kinds of text differ, so a row that ends the wrong way still fails.
        try {
            EXPECT_EQ(runTask(createSampleDraft(*client_, sent, token, sampleLines())), c.outcome);
        } catch (const AppError& failure) {
            EXPECT_EQ(failure.message(), c.outcome);
        }
    }
}

// A sonuc of 1, as number or text, or a clear success sentence confirms the signature. Otherwise
// the failure shows the best text at hand: the portal's messages first, then its own sentence
// under data, then the raw answer. An empty object is a failure, not a silent success.
TEST_F(EArsivPortalTest, signingAnswerRules) {
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        std::optional<QString> failure;
    };
    const Case cases[] = {
        {"sonuc 1 as a number", R"({"data":{"sonuc":1}})", 200, std::nullopt},
        {"sonuc 1 as text", R"({"data":{"sonuc":"1"}})", 200, std::nullopt},
        {"success text", R"({"data":"İmzalama işlemi BAŞARIYLA tamamlandı"})", 200, std::nullopt},
        {"sonuc 0", R"({"data":{"sonuc":"0"}})", 200,
         QStringLiteral(R"(GİB Fatura Hatası: GİB SMS onay yanıtı doğrulanamadı: {"sonuc":"0"})")},
        {"could not sign", R"({"data":"Belge imzalanamadı"})", 200,
         QStringLiteral("GİB Fatura Hatası: GİB SMS onay yanıtı doğrulanamadı: Belge imzalanamadı")},
        {"failure beside success", R"({"data":"İmzalandı: başarısız"})", 200,
         QStringLiteral("GİB Fatura Hatası: GİB SMS onay yanıtı doğrulanamadı: İmzalandı: başarısız")},
        {"portal messages", R"({"data":{"sonuc":"0"},"messages":[{"text":"Onay kodunun süresi doldu"}]})", 200,
         QStringLiteral("GİB Fatura Hatası: Onay kodunun süresi doldu")},
        {"nothing", R"({})", 200, QStringLiteral("GİB Fatura Hatası: GİB SMS onay yanıtı başarısız oldu.")},
        {"the portal's sentence", R"({"data":{"sonuc":"0","mesaj":"SMS onay kodu geçersiz."}})", 200,
         QStringLiteral("GİB Fatura Hatası: SMS onay kodu geçersiz.")},
        {"status 502", "", 502, QStringLiteral("GİB Fatura Hatası: SMS doğrulanamadı (HTTP 502)")},
    };
    const QString token = signIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EArsivPortalScript script;
        script.status = c.status;
        script.body = c.body;
        portal_.script(QStringLiteral("0lhozfib5410mp"), script);
        // No code was requested beforehand, so the client has no operation id. That does not
        // matter here, because the scripted answer stands in for the portal's own check of the
        // code.
        EXPECT_EQ(portalFailureOf(
                      client_->verifySmsCodeAndSign(std::nullopt, QStringLiteral("e"), QStringLiteral("1"), token)),
                  c.failure);
    }
    // An empty batch has nothing to sign: it succeeds without a request, so the number of calls
    // must not change.
    const qsizetype sent = portal_.calls().size();
    EXPECT_TRUE(runTask(client_->verifySmsCodeAndSignBatch({}, {}, QStringLiteral("1"), token)));
    EXPECT_EQ(portal_.calls().size(), sent);
}

// A cancellation counts as done only when the answer says so. An answer that says neither yes nor
// no is reported as unclear ("belirsiz") and a negative one as the portal's reply, so the user is
// not told that a document is gone while it may still stand.
TEST_F(EArsivPortalTest, cancellationSucceedsOnlyOnAClearYes) {
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<QString> failure;
    };
    const Case cases[] = {
        {"empty answer", R"({})", QStringLiteral("GİB Fatura Hatası: GİB iptal yanıtı belirsiz: ")},
        {"answer without a verdict", R"({"data":"Talebiniz alındı"})",
         QStringLiteral("GİB Fatura Hatası: GİB iptal yanıtı belirsiz: Talebiniz alındı")},
        {"deleted", R"({"data":"1 adet belge silindi."})", std::nullopt},
        {"cancelled", R"({"data":"Belge İPTAL EDİLDİ"})", std::nullopt},
        {"request created", R"({"data":"İptal talebiniz başarıyla oluşturuldu."})", std::nullopt},
        {"sonuc 1", R"({"data":{"sonuc":"1"}})", std::nullopt},
        {"negative", R"({"data":"İptal talebi olumsuz sonuçlandı"})",
         QStringLiteral("GİB Fatura Hatası: GİB iptal yanıtı: İptal talebi olumsuz sonuçlandı")},
        {"could not", R"({"data":"Silme işlemi yapılamadı"})",
         QStringLiteral("GİB Fatura Hatası: GİB iptal yanıtı: Silme işlemi yapılamadı")},
        {"messages in capitals", R"({"data":"silindi","messages":"HATA: belge bulunamadı"})",
         QStringLiteral("GİB Fatura Hatası: HATA: belge bulunamadı")},
    };
    const QString token = signIn();
    // Drafts are deleted and signed documents get a cancellation request, by different commands,
    // but both answers are judged by the same rules.
    for (const bool isSigned : {false, true}) {
        // The script must be set on the command the client will choose for this state; on the
        // other one it would stay unused and the portal's own answer would be judged.
        const QString command = isSigned ? QStringLiteral("EARSIV_PORTAL_IPTAL_TALEBI_OLUSTUR")
                                         : QStringLiteral("EARSIV_PORTAL_FATURA_SIL");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (isSigned ? " (signed)" : " (draft)"));
            EArsivPortalScript script;
            script.body = c.body;
            portal_.script(command, script);
            EXPECT_EQ(portalFailureOf(client_->cancelInvoice(std::nullopt, QStringLiteral("e"), isSigned,
                                                             QStringLiteral(" Hatalı tutar "), token)),
                      c.failure);
        }
    }
    // The last row's requests are still recorded, so the sent JSON can be read after the loop. The
    // reason arrives without its outer blanks, and a draft deletion names the type "FATURA" when
    // the caller gave none.
    EXPECT_EQ(
        dumpJson(portal_.callsTo(QStringLiteral("EARSIV_PORTAL_FATURA_SIL")).last().jp),
        QStringLiteral(
            R"({"silinecekler":[{"faturaUuid":"e","ettn":"e","belgeTuru":"FATURA"}],"aciklama":"Hatalı tutar"})"));
    // Without a type from the caller, the request for a signed document leaves belgeTuru out; the
    // call below passes one and the key appears.
    EXPECT_EQ(dumpJson(portal_.callsTo(QStringLiteral("EARSIV_PORTAL_IPTAL_TALEBI_OLUSTUR")).last().jp),
              QStringLiteral(R"({"ettn":"e","aciklama":"Hatalı tutar"})"));
    portal_.script(QStringLiteral("EARSIV_PORTAL_IPTAL_TALEBI_OLUSTUR"), EArsivPortalScript::answering("silindi"));
    runTask(client_->cancelInvoice(QStringLiteral("MÜSTAHSİL MAKBUZU"), QStringLiteral("e"), true, QStringLiteral("x"),
                                   token));
    EXPECT_EQ(dumpJson(portal_.callsTo(QStringLiteral("EARSIV_PORTAL_IPTAL_TALEBI_OLUSTUR")).last().jp),
              QStringLiteral(R"({"ettn":"e","aciklama":"x","belgeTuru":"MÜSTAHSİL MAKBUZU"})"));
}

// Runs the whole chain on the portal's own rules, without scripts: draft, SMS code, signature,
// HTML, summary and cancellation. Each step depends on the state the earlier ones left in the
// portal and in the client.
TEST_F(EArsivPortalTest, aDocumentFromDraftToSignedAndCancelled) {
    const QString token = signIn();
    const QString ettn = runTask(createSampleDraft(*client_, QStringLiteral("round-1"), token, sampleLines()));
    EXPECT_EQ(runTask(client_->requestSmsCode(token)), QStringLiteral("5XX XXX 12 34"));
    // The operation id from the SMS answer is kept in the client and sent along when signing. It
    // is read again below, so the test must stop here if it is absent.
    ASSERT_TRUE(client_->smsOid());
    EXPECT_EQ(dumpJson(portal_.callsTo(QStringLiteral("EARSIV_PORTAL_SMSSIFRE_GONDER")).last().jp),
              QStringLiteral(R"({"CEPTEL":"5XX XXX 12 34","KCEPTEL":false,"TIP":""})"));

    // A wrong code signs nothing; the operation id stays for the next try.
    EXPECT_TRUE(portalFailureOf(client_->verifySmsCodeAndSign(std::nullopt, ettn, QStringLiteral("000000"), token)));
    // Looks at the portal's stored document, as the failure text alone would not show that nothing
    // was signed.
    EXPECT_FALSE(portal_.document(ettn)->isSigned);
    // Another client never asked for a code, so it has no operation id to send.
    const std::unique_ptr<GibEArsivClient> other = makeClient(true);
    EXPECT_TRUE(portalFailureOf(other->verifySmsCodeAndSign(std::nullopt, ettn, portal_.smsCode(), token)));

    // The code is given with blanks around it, and the request checked below carries it without
    // them.
    EXPECT_TRUE(runTask(client_->verifySmsCodeAndSign(
        QStringLiteral("FATURA"), ettn, QStringLiteral(" ") + portal_.smsCode() + QStringLiteral(" "), token)));
    const Json signing = portal_.callsTo(QStringLiteral("0lhozfib5410mp")).last().jp;
    EXPECT_EQ(dumpJson(signing),
              QStringLiteral(R"({"SIFRE":"%1","OID":"%2","OPR":1,"DATA":[{"belgeTuru":"FATURA","ettn":"round-1"}]})")
                  .arg(portal_.smsCode(), *client_->smsOid()));
    // A copy, so the number stays at hand for the checks below while later calls change the
    // portal.
    const EArsivPortalDocument signedDocument = *portal_.document(ettn);
    ASSERT_TRUE(signedDocument.isSigned);
    EXPECT_TRUE(runTask(client_->getInvoiceHtml(ettn, token)).contains(signedDocument.number));

    // The summary is found by ETTN with blanks removed and case ignored: the draft was stored as
    // "round-1".
    const std::optional<Json> row =
        runTask(client_->fetchDraftSummary(std::nullopt, token, QStringLiteral(" ROUND-1 ")));
    ASSERT_TRUE(row);
    EXPECT_EQ(jsonString(*row, "belgeNumarasi"), signedDocument.number);
    EXPECT_EQ(jsonString(*row, "onayDurumu"), QStringLiteral("Onaylandı"));

    EXPECT_TRUE(runTask(client_->cancelInvoice(QStringLiteral("FATURA"), ettn, true, QStringLiteral("İade"), token)));
    // A signed document stays in the portal and is only marked as having a cancellation request. A
    // deleted draft, checked at the end, is gone.
    EXPECT_TRUE(portal_.document(ettn)->isCancelRequested);

    const QString draft = runTask(createSampleDraft(*client_, QStringLiteral("round-2"), token, sampleLines()));
    EXPECT_TRUE(runTask(client_->cancelInvoice(std::nullopt, draft, false, QStringLiteral("Vazgeçildi"), token)));
    EXPECT_FALSE(portal_.document(draft));
}

// The phone number is looked up before the SMS is requested, but only as an extra: if the lookup
// fails by status or by an unreadable body, the request still goes out with an empty CEPTEL. The
// number returned then comes from the answer to the SMS request itself.
TEST_F(EArsivPortalTest, theCodeRequestOutlivesAFailedPhoneLookup) {
    EArsivPortalScript failing;
    failing.status = 500;
    EArsivPortalScript notJson;
    notJson.body = "bakımda";
    const QString token = signIn();
    portal_.setPhone(QStringLiteral("5XX XXX 99 00"));
    for (const EArsivPortalScript& lookup : {failing, notJson}) {
        portal_.script(QStringLiteral("EARSIV_PORTAL_TELEFONNO_SORGULA"), lookup);
        EXPECT_EQ(runTask(client_->requestSmsCode(token)), QStringLiteral("5XX XXX 99 00"));
        EXPECT_EQ(portal_.callsTo(QStringLiteral("EARSIV_PORTAL_SMSSIFRE_GONDER")).last().jp["CEPTEL"], "");
    }
    // A list is the wrong shape and fails with the raw data in the message.
    portal_.script(QStringLiteral("EARSIV_PORTAL_SMSSIFRE_GONDER"), EArsivPortalScript::answering(Json::array({1})));
    EXPECT_EQ(portalFailureOf(client_->requestSmsCode(token)),
              QStringLiteral("GİB Fatura Hatası: GİB SMS yanıtı beklenmeyen biçimde: [1]"));
    // An object without an operation id is accepted, but the id from the earlier rounds must not
    // survive it, or the next signing would send one that belongs to another code.
    portal_.script(QStringLiteral("EARSIV_PORTAL_SMSSIFRE_GONDER"), EArsivPortalScript::answering(Json::object()));
    runTask(client_->requestSmsCode(token));
    EXPECT_FALSE(client_->smsOid());
}

// Two ways of losing an answer, told apart by error code: the limit runs out (timeout) or the
// connection breaks (network). In both the portal has already stored the draft, so a failure here
// does not mean that nothing happened.
TEST_F(EArsivPortalTest, aHungRequestEndsAtTheTimeLimit) {
    // 200 ms is enough for the local login but far below the scripted delay of 3 s, so only the
    // draft runs out of time.
    const std::unique_ptr<GibEArsivClient> hasty = makeClient(true, std::chrono::milliseconds(200));
    const QString token = runTask(hasty->login(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword));
    EArsivPortalScript slow;
    slow.delay = std::chrono::seconds(3);
    portal_.script(QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR"), slow);
    try {
        runTask(createSampleDraft(*hasty, QStringLiteral("slow-1"), token, sampleLines()));
        // Reached only if the call returns normally; without it the test would pass when no
        // exception is thrown.
        ADD_FAILURE() << "no time-out";
    } catch (const AppError& failure) {
        EXPECT_EQ(failure.errorCode(), AppErrorCode::timeout);
        EXPECT_EQ(failure.message(), QStringLiteral("GİB portalı 0.2 sn içinde yanıt vermedi."));
    }
    // The portal stored it all the same: the caller learns that only by asking.
    EXPECT_TRUE(portal_.document(QStringLiteral("slow-1")));

    portal_.script(QStringLiteral("login"), slow);
    // A new client is needed because the first one holds a fresh token and would answer without
    // sending the slow login.
    const std::unique_ptr<GibEArsivClient> fresh = makeClient(true, std::chrono::milliseconds(200));
    EXPECT_EQ(
        portalFailureOf(fresh->login(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword)),
        QStringLiteral("GİB Giriş Hatası: GİB portalına bağlanılamadı: GİB portalı 0.2 sn içinde yanıt vermedi."));

    EArsivPortalScript dropped;
    // The portal keeps the draft and then closes the connection without replying.
    dropped.dropAnswerAfterStoring = true;
    portal_.script(QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR"), dropped);
    try {
        // This client has the fixture's limit of 10 s, so the broken connection is noticed well
        // before any time-out.
        runTask(createSampleDraft(*client_, QStringLiteral("dropped-1"), signIn(), sampleLines()));
        ADD_FAILURE() << "no failure";
    } catch (const AppError& failure) {
        EXPECT_EQ(failure.errorCode(), AppErrorCode::network) << failure.message().toStdString();
    }
    // One call for the slow draft and one for the dropped one: the client did not retry either,
    // which could have created the invoice twice.
    EXPECT_EQ(portal_.callsTo(QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR")).size(), 2);
    EXPECT_TRUE(portal_.document(QStringLiteral("dropped-1")));
}

// Provokes as many kinds of failure as it can and then searches every error text and log line for
// the password and the token.
TEST_F(EArsivPortalTest, noPasswordOrTokenInLogLinesOrErrors) {
    // The special characters matter: if the password leaked in encoded form or cut at the
    // ampersand, a search for the whole text would miss it. The word in its middle has no special
    // characters and is searched for separately.
    const QString password = QStringLiteral("Gizli&Parola=9+x");
    portal_.addAccount(QStringLiteral("55555501"), password, true);
    // Records from here until the end of the test, so the calls below must come after it.
    PortalLogLines log;
    QStringList errors;
    // Takes any task type, since login yields a text and signing a bool, and keeps only the
    // failures.
    auto note = [&errors](auto task) {
        if (const std::optional<QString> failure = portalFailureOf(std::move(task))) errors.append(*failure);
    };
    const std::unique_ptr<GibEArsivClient> client = makeClient(true, std::chrono::milliseconds(300));
    // The wrong password contains the real one, so echoing the rejected input would be caught as
    // well.
    note(client->login(QStringLiteral("55555501"), password + QStringLiteral("yanlış")));
    EArsivPortalScript status;
    status.status = 503;
    portal_.script(QStringLiteral("login"), status);
    note(client->login(QStringLiteral("55555501"), password));
    EArsivPortalScript garbage;
    garbage.body = "garbage";
    portal_.script(QStringLiteral("login"), garbage);
    note(client->login(QStringLiteral("55555501"), password));
    // Both scripts are used up, so this login gets a real token from the portal for the calls
    // below and for the final search.
    const QString token = runTask(client->login(QStringLiteral("55555501"), password));
    // Three kinds of bad answer: not JSON, a failure word and a portal error. Each goes through
    // draft, signing and deletion, since each of them builds its own message.
    for (const QByteArray& body : {QByteArray("garbage"), QByteArray(R"({"data":"hata"})"),
                                   QByteArray(R"({"error":"1","messages":[{"text":"yetki yok"}]})")}) {
        EArsivPortalScript script;
        script.body = body;
        portal_.script(QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR"), script);
        portal_.script(QStringLiteral("0lhozfib5410mp"), script);
        portal_.script(QStringLiteral("EARSIV_PORTAL_FATURA_SIL"), script);
        note(createSampleDraft(*client, QStringLiteral("secret-1"), token, sampleLines()));
        note(client->verifySmsCodeAndSign(std::nullopt, QStringLiteral("secret-1"), QStringLiteral("1"), token));
        note(client->cancelInvoice(std::nullopt, QStringLiteral("secret-1"), false, QStringLiteral("x"), token));
    }
    EArsivPortalScript slow;
    slow.delay = std::chrono::seconds(2);
    // Both steps must be slow: a failed phone lookup alone is survived, so the time-out has to hit
    // the SMS request too for an error to come out.
    portal_.script(QStringLiteral("EARSIV_PORTAL_TELEFONNO_SORGULA"), slow);
    portal_.script(QStringLiteral("EARSIV_PORTAL_SMSSIFRE_GONDER"), slow);
    note(client->requestSmsCode(token));
    // Three logins, nine rounds of bad answers and the time-out can give 13 errors. The lower
    // bound keeps the search below from passing merely because there was little to search.
    ASSERT_GE(errors.size(), 10);
    for (const QString& text : errors + log.all()) {
        EXPECT_FALSE(text.contains(password)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Parola"))) << text.toStdString();
        // The token gives access to the session just as the password does, so it is held to the
        // same rule.
        EXPECT_FALSE(text.contains(token)) << text.toStdString();
    }
}

}  // namespace
}  // namespace korvala::testing
