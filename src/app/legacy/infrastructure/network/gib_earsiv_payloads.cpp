/*
 * Builds the JSON arguments sent to the portal and judges its answers, with no network access of
 * its own. The draft builders take the caller's totals and a clock reading, derive names, units,
 * invoice type and percents through small helpers, and return one object. The answer side pulls
 * the text out of data, folds it and looks for word stems. Failure words are tested before success
 * words, and for signing and cancelling a sonuc of 1 counts only when no failure word was found.
 */
#include "infrastructure/network/gib_earsiv_payloads.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

#include "config/turkish_normalization.h"
#include "domain/repositories/base_repository.h"

namespace korvala::gib_earsiv {

namespace {

// Already folded: the fold keeps no Turkish marks and lower-cases.
const char* const kFailureWords[] = {"amadi", "basarisiz", "unsuccessful", "hata", "error"};
// Consulted for cancels only, in addition to the general failure words.
const char* const kCancelFailureWords[] = {"olmadi", "olumsuz"};
// These stems also sit inside refusals: "olusturul" in "olusturulamadi", "success" in
// "unsuccessful". A match therefore means something only after the failure words have been ruled
// out.
const char* const kCreatedWords[] = {"basariyla", "olusturul", "success"};
const char* const kSignedWords[] = {"basariyla", "imzalandi", "tamamlandi", "success"};
// "iptal edildi" is listed as a whole phrase because "iptal" alone would also accept "iptal
// edilemedi".
const char* const kCancelledWords[] = {"basariyla", "olusturul", "imzalandi",   "tamamlandi",
                                       "success",   "silindi",   "iptal edildi"};

// Matches substrings, not whole words, so a stem covers its suffixed forms: "olusturul" finds
// "olusturuldu". The comparison is case-sensitive, so callers must pass text already folded by
// normalizeTurkish.
template <std::size_t size>
bool containsAny(const QString& folded, const char* const (&words)[size]) {
    for (const char* word : words) {
        if (folded.contains(QLatin1String(word))) return true;
    }
    return false;
}

// Runs of whitespace count as one separator, and blank text gives an empty list; callers must not
// assume a first word.
QStringList wordsOf(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.trimmed().split(blanks, Qt::SkipEmptyParts);
}

// Converts to the machine's time zone, which decides the day printed: 21:30 UTC is already 00:30
// of the next day at UTC+3.
QDateTime localTimeOf(Timestamp time) { return QDateTime::fromMSecsSinceEpoch(time.epochMilliseconds()); }

QString dayText(Timestamp time) { return localTimeOf(time).toString(QStringLiteral("dd/MM/yyyy")); }

QString orWhenBlank(const QString& text, const QString& fallback) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// The value is compared as trimmed text rather than by its JSON type. An answer without an object
// under data counts as no.
bool hasSonucOne(const Json& answer) {
    const Json* data = answer.is_object() ? map_read::present(answer, "data") : nullptr;
    if (!data || !data->is_object()) return false;
    const Json* sonuc = map_read::present(*data, "sonuc");
    return sonuc && map_read::textOf(*sonuc).trimmed() == QLatin1String("1");
}

}  // namespace

// QString::number ignores the user's locale, so the separator is a point even where the desktop
// shows a comma.
QString twoDecimals(double value) {
    const QString text = QString::number(value, 'f', 2);
    // A tiny negative remainder of a subtraction is no negative amount.
    return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
}

// Halves round away from zero: 12.5 becomes 13.
long long roundedPercent(double value) { return std::llround(value); }

// Accepts several spellings in either case; a unit not listed here, an empty one included, is sent
// as C62. The text is not trimmed before it is compared.
QString portalUnitCode(const QString& unit) {
    const QString upper = unit.toUpper();
    if (upper == u"KG" || upper == u"KGM" || upper == u"KILOGRAM") return QStringLiteral("KGM");
    if (upper == u"GR" || upper == u"GRM" || upper == u"GRAM") return QStringLiteral("GRM");
    if (upper == u"LT" || upper == u"LTR" || upper == u"LITRE") return QStringLiteral("LTR");
    if (upper == u"PK" || upper == u"PAKET") return QStringLiteral("PK");
    return QStringLiteral("C62");
}

PortalNames portalNamesOf(const GibInvoiceRecipient& recipient) {
    const QStringList words = wordsOf(recipient.titleOrName);
    const QString rest = words.mid(1).join(QLatin1Char(' '));
    const bool isConsumer = recipient.type == GibRecipientType::consumer ||
                            recipient.identifier == GibInvoiceRecipient::kConsumerIdentifier;
    PortalNames names;
    if (recipient.identifier.size() == 10) names.title = recipient.titleOrName;
    if (isConsumer) {
        names.firstName = words.isEmpty() ? QStringLiteral("Nihai") : words.first();
        names.lastName = words.size() < 2 ? QStringLiteral("Tüketici") : rest;
    } else if (recipient.identifier.size() == 11) {
        names.firstName = words.value(0);
        names.lastName = rest;
    }
    return names;
}

PortalNames producerNamesOf(const GibInvoiceRecipient& recipient) {
    const QStringList words = wordsOf(recipient.titleOrName);
    return {words.value(0), words.mid(1).join(QLatin1Char(' ')), {}};
}

// One exempt item is enough to turn a satis invoice into istisna as a whole; a type other than
// satis is kept whatever its items are.
GibInvoiceType sentInvoiceType(GibInvoiceType type, const std::vector<GibInvoiceItem>& items) {
    if (type != GibInvoiceType::satis) return type;
    for (const GibInvoiceItem& item : items) {
        if (item.isVatExempt()) return GibInvoiceType::istisna;
    }
    return type;
}

Json draftLineObject(const GibInvoiceItem& item) {
    const double gross = item.quantity * item.unitPrice;
    const double net = gross - item.discountAmount;
    const bool isDiscounted = item.discountAmount > 0;
    Json line = Json::object();
    line["malHizmet"] = toStd(item.name);
    line["miktar"] = item.quantity;
    line["birim"] = toStd(portalUnitCode(item.unit));
    line["birimFiyat"] = toStd(twoDecimals(item.unitPrice));
    line["fiyat"] = toStd(twoDecimals(gross));
    // The gross check keeps a free line from dividing by zero. The percent is a whole number, so
    // 10 off 30 is sent as 33, while the exact 10.00 goes in iskontoTutari.
    line["iskontoOrani"] = gross > 0 && isDiscounted ? roundedPercent(item.discountAmount / gross * 100.0) : 0LL;
    line["iskontoTutari"] = toStd(twoDecimals(item.discountAmount));
    line["iskontoNedeni"] = isDiscounted ? "İskonto" : "";
    line["malHizmetTutari"] = toStd(twoDecimals(net));
    // The fraction is cut off, not rounded as in the discount percent.
    line["kdvOrani"] = static_cast<long long>(std::trunc(item.vatRate));
    line["kdvTutari"] = toStd(twoDecimals(item.vatAmount()));
    line["vergiOrani"] = 0;
    // The two exemption keys exist only on exempt lines; a missing or blank code or reason is
    // replaced by the default.
    if (item.isVatExempt()) {
        line["vergiMuafiyetKodu"] = toStd(orWhenBlank(item.exemptionCode.value_or(QString()), QStringLiteral("351")));
        line["vergiMuafiyetSebebi"] =
            toStd(orWhenBlank(item.exemptionReason.value_or(QString()), QStringLiteral("İstisna Olmayan Diğer")));
    }
    return line;
}

Json draftInvoiceObject(const DraftInvoiceInput& input, Timestamp now) {
    const GibInvoiceRecipient& recipient = input.recipient;
    const PortalNames names = portalNamesOf(recipient);
    double grossSum = 0.0;
    double discountSum = 0.0;
    Json lines = Json::array();
    // The sums add unrounded amounts and are rounded once when written. Three lines of 0.334 each
    // show 0.33, yet their total is sent as 1.00.
    for (const GibInvoiceItem& item : input.items) {
        grossSum += item.quantity * item.unitPrice;
        discountSum += item.discountAmount;
        lines.push_back(draftLineObject(item));
    }
    const QDateTime local = localTimeOf(now);
    Json draft = Json::object();
    draft["faturaUuid"] = toStd(input.ettn);
    draft["belgeNumarasi"] = "";
    draft["faturaTarihi"] = toStd(local.toString(QStringLiteral("dd/MM/yyyy")));
    draft["saat"] = toStd(local.toString(QStringLiteral("HH:mm:ss")));
    draft["paraBirimi"] = "TRY";
    draft["dovizKuru"] = "0";
    draft["faturaTipi"] = toStd(gibInvoiceTypeCode(sentInvoiceType(input.type, input.items)));
    draft["hangiTip"] = "5000/30000";
    draft["vknTckn"] = toStd(recipient.identifier);
    draft["aliciUnvan"] = toStd(names.title);
    draft["aliciAdi"] = toStd(names.firstName);
    draft["aliciSoyadi"] = toStd(names.lastName);
    for (const char* key : {"binaAdi", "binaNo", "kapiNo"}) draft[key] = "";
    draft["kasabaKoyu"] = toStd(recipient.district);
    draft["vergiDairesi"] = toStd(recipient.taxOffice);
    draft["ulke"] = "Türkiye";
    draft["bulvarCaddeSokak"] = toStd(recipient.address);
    draft["mahalleSemtIlce"] = toStd(recipient.district);
    draft["sehir"] = toStd(recipient.city.isEmpty() ? QStringLiteral("Türkiye") : recipient.city);
    draft["postaKodu"] = "";
    draft["tel"] = toStd(recipient.phone.value_or(QString()));
    draft["fax"] = "";
    draft["eposta"] = toStd(recipient.email.value_or(QString()));
    draft["websitesi"] = "";
    draft["iadeTable"] = Json::array();
    draft["ozelMatrahTutari"] = "0";
    draft["ozelMatrahOrani"] = 0;
    draft["ozelMatrahVergiTutari"] = "0";
    draft["vergiCesidi"] = "0";
    draft["malHizmetTable"] = std::move(lines);
    draft["tip"] = "İskonto";
    draft["matrah"] = toStd(twoDecimals(input.totalWithoutVat));
    // With no items, or items that sum to nothing, the caller's net total takes the place of the
    // gross sum. The VAT and payable totals are likewise the caller's and are not recomputed from
    // the lines.
    draft["malhizmetToplamTutari"] = toStd(twoDecimals(grossSum > 0 ? grossSum : input.totalWithoutVat));
    draft["toplamIskonto"] = toStd(twoDecimals(discountSum));
    draft["hesaplanankdv"] = toStd(twoDecimals(input.totalVat));
    draft["vergilerDahilToplamTutar"] = toStd(twoDecimals(input.totalAmount));
    draft["odenecekTutar"] = toStd(twoDecimals(input.totalAmount));
    // The default note is used only when none was given; a given note is sent trimmed.
    draft["not"] = toStd(input.note ? input.note->trimmed() : kDefaultNote);
    for (const char* key :
         {"siparisNumarasi", "siparisTarihi", "irsaliyeNumarasi", "irsaliyeTarihi", "fisNo", "fisTarihi"}) {
        draft[key] = "";
    }
    draft["fisSaati"] = " ";
    draft["fisTipi"] = " ";
    draft["zRaporNo"] = "";
    draft["okcSeriNo"] = "";
    return draft;
}

Json mustahsilRowObject(const GibMustahsilDraftRequest& request) {
    const long long stopajPercent = roundedPercent(request.stopajRate);
    Json row = Json::object();
    row["malHizmet"] = toStd(orWhenBlank(request.productName, QStringLiteral("Kabuklu Fındık")));
    row["miktar"] = request.quantityKg;
    row["birim"] = "KGM";
    // Goes through text to round, then back to a number, since this key carries a JSON number
    // where the amounts are strings: 85.456 is sent as 85.46.
    row["birimFiyat"] = twoDecimals(request.unitPrice).toDouble();
    row["malHizmetTutari"] = toStd(twoDecimals(request.grossAmount));
    row["gvStopajOrani"] = stopajPercent;
    row["v0003Orani"] = stopajPercent;
    row["v0003Tutari"] = toStd(twoDecimals(request.stopajAmount));
    // Both v8001 keys are left out when the rate is not positive. The rate is not rounded as the
    // stopaj is, because 0.2 would become 0.
    if (request.borsaRate > 0) {
        row["v8001Orani"] = request.borsaRate;
        row["v8001Tutari"] = toStd(twoDecimals(request.borsaAmount));
    }
    return row;
}

Json mustahsilDraftObject(const GibMustahsilDraftRequest& request, const QString& ettn, Timestamp now) {
    const PortalNames names = producerNamesOf(request.recipient);
    const QDateTime local = localTimeOf(now);
    Json draft = Json::object();
    draft["uuid"] = toStd(ettn);
    draft["belgeNumarasi"] = "";
    draft["tarih"] = toStd(local.toString(QStringLiteral("dd/MM/yyyy")));
    draft["saat"] = toStd(local.toString(QStringLiteral("HH:mm:ss")));
    draft["vknTckn"] = toStd(request.recipient.identifier.trimmed());
    draft["aliciAdi"] = toStd(names.firstName);
    draft["aliciSoyadi"] = toStd(names.lastName);
    draft["sehir"] = toStd(orWhenBlank(request.recipient.city, QStringLiteral("Türkiye")));
    draft["websitesi"] = "";
    draft["not"] = toStd(orWhenBlank(request.note, kDefaultNote));
    draft["teslimTarih"] = toStd(dayText(request.deliveryDate));
    draft["mustahsilTable"] = Json::array({mustahsilRowObject(request)});
    draft["malhizmetToplamTutari"] = toStd(twoDecimals(request.grossAmount));
    // The total including taxes repeats the gross amount; deductions show only in odenecekTutar,
    // which is the caller's net amount.
    draft["vergilerDahilToplamTutar"] = toStd(twoDecimals(request.grossAmount));
    draft["odenecekTutar"] = toStd(twoDecimals(request.netAmount));
    return draft;
}

Json draftListArgument(Timestamp around) {
    constexpr std::int64_t kDayMs = 86'400'000;
    Json argument = Json::object();
    // A day on each side keeps a document in range when its date falls across midnight from the
    // given time: the 15th asks for the 14th to the 16th.
    argument["baslangic"] = toStd(dayText(around.plusMilliseconds(-kDayMs)));
    argument["bitis"] = toStd(dayText(around.plusMilliseconds(kDayMs)));
    argument["hangiTip"] = "5000/30000";
    return argument;
}

std::optional<Json> findDraftRow(const Json& answer, const QString& ettn) {
    const Json* rows = answer.is_object() ? map_read::present(answer, "data") : nullptr;
    if (!rows || !rows->is_array()) return std::nullopt;
    const QString wanted = ettn.trimmed().toLower();
    for (const Json& row : *rows) {
        if (!row.is_object()) continue;
        QString id;
        // The first of these keys found on a row decides its id; the later ones are not tried,
        // even when that id does not match. Both sides are compared trimmed and in lower case.
        for (const char* key : {"ettn", "faturaUuid", "uuid"}) {
            if (const Json* value = map_read::present(row, key)) {
                id = map_read::textOf(*value);
                break;
            }
        }
        if (id.trimmed().toLower() == wanted) return row;
    }
    return std::nullopt;
}

// An answer without data gives empty text. That holds neither failure nor success words, so it
// does not read as created.
QString dataText(const Json& answer) {
    if (!answer.is_object()) return {};
    const auto found = answer.find("data");
    return found == answer.end() ? QString() : map_read::textOf(*found);
}

// Prefers the mesaj inside data when it is not blank. The readsAs functions do not use this text;
// they judge dataText.
QString shownDataText(const Json& answer) {
    const Json* data = answer.is_object() ? map_read::present(answer, "data") : nullptr;
    if (data && data->is_object()) {
        if (const Json* message = map_read::present(*data, "mesaj")) {
            const QString text = map_read::textOf(*message).trimmed();
            if (!text.isEmpty()) return text;
        }
    }
    return dataText(answer);
}

// None means that there was no messages value, while an empty list gives an empty text. A list
// holding an object with text "A" and the plain string "B" gives "A; B".
std::optional<QString> messagesText(const Json& answer) {
    const Json* messages = answer.is_object() ? map_read::present(answer, "messages") : nullptr;
    if (!messages) return std::nullopt;
    if (!messages->is_array()) return map_read::textOf(*messages);
    QStringList texts;
    for (const Json& message : *messages) {
        const Json* text = message.is_object() ? map_read::present(message, "text") : nullptr;
        texts.append(map_read::textOf(text ? *text : message));
    }
    return texts.join(QStringLiteral("; "));
}

bool hasFailureWord(const QString& text) {
    return containsAny(TurkishNormalization::normalizeTurkish(text), kFailureWords);
}

bool readsAsCreated(const QString& text) {
    return !hasFailureWord(text) && containsAny(TurkishNormalization::normalizeTurkish(text), kCreatedWords);
}

// A failure word outranks a sonuc of 1, so an answer carrying both does not count as signed.
// Without such a word, either the sonuc or a success stem is enough.
bool readsAsSigned(const Json& answer) {
    const QString text = dataText(answer);
    if (hasFailureWord(text)) return false;
    return hasSonucOne(answer) || containsAny(TurkishNormalization::normalizeTurkish(text), kSignedWords);
}

bool hasCancelFailureWord(const QString& text) {
    return hasFailureWord(text) || containsAny(TurkishNormalization::normalizeTurkish(text), kCancelFailureWords);
}

// Same order as for signing, but with the wider failure list and the cancel stems. Text that
// matches neither list counts as not cancelled unless sonuc is 1.
bool readsAsCancelled(const Json& answer) {
    const QString text = dataText(answer);
    if (hasCancelFailureWord(text)) return false;
    return hasSonucOne(answer) || containsAny(TurkishNormalization::normalizeTurkish(text), kCancelledWords);
}

}  // namespace korvala::gib_earsiv
