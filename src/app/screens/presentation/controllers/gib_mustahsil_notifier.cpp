/*
 * Drives one producer receipt through three steps, draft form, SMS code and signed, by replacing
 * an immutable-style state value that a dialog can watch. Each network step follows the same path:
 * check closed, busy and step, set busy, await the service, then store the returned record and
 * move on, or keep the step and show the error. The record stored by the draft step feeds signing,
 * printing, PDF, clipboard and WhatsApp. Errors of the three steps go into the state, while those
 * of the output actions appear as notices.
 */
#include "presentation/controllers/gib_mustahsil_notifier.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "domain/utils/turkish_tax_id_validator.h"
#include "presentation/controllers/create_gib_invoice_notifier.h"

namespace korvala {

namespace {

// Whitespace counts as missing, so a value_or after this call falls through to the next source: "
// " gives none, " 123 " gives "123".
std::optional<QString> mustahsilNonBlank(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString mustahsilCurrency(double lira) { return NumberFormatting::toTurkishCurrency(lira); }
QString quantity(double kg) { return NumberFormatting::toTurkishQuantity(kg, 3); }
// Rows written before the deduction columns carry no gross.
double grossOf(const HazelnutPriceCutEntity& cut) { return cut.grossAmount > 0 ? cut.grossAmount : cut.totalAmount; }

}  // namespace

// Blank pieces are dropped before the last one is taken, so "Fatsa / Ordu" and "Fatsa / Ordu /"
// both give "Ordu". An address with no separator comes back whole, trimmed.
QString GibMustahsilNotifier::cityOf(const std::optional<QString>& address) {
    const QString text = address.value_or(QString()).trimmed();
    if (text.isEmpty()) return {};
    QStringList parts;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[/,]")))) {
        if (!part.trimmed().isEmpty()) parts.append(part.trimmed());
    }
    return parts.isEmpty() ? QString() : parts.last();
}

// The placeholder for an unnamed consumer is tested before the TCKN check so that it gets its own
// message. Anything else that is not 11 digits with a valid checksum, a 10-digit company number
// included, ends at the last message.
std::optional<QString> GibMustahsilNotifier::taxNumberError(const QString& text) {
    const QString digits = normalizeTaxId(text);
    if (digits.isEmpty()) return QStringLiteral("Üretici TCKN zorunludur.");
    if (digits == GibInvoiceRecipient::kConsumerIdentifier) {
        return QStringLiteral("e-Müstahsil için gerçek üretici TCKN zorunludur.");
    }
    if (digits.size() == 11 && isValidTckn(digits)) return std::nullopt;
    return QStringLiteral(
        "e-Müstahsil Makbuzu sadece gerçek kişi üreticiler (11 haneli geçerli TCKN) için kesilebilir.");
}

// The ETTN is drawn once here and kept const, so each draft press of this object sends the same
// one. Opening the dialog again makes a new object and a new ETTN.
GibMustahsilNotifier::GibMustahsilNotifier(GibMustahsilServices services, CustomerEntity producer,
                                           HazelnutPriceCutEntity cut, std::optional<GibInvoiceRecord> existing,
                                           GibPortalLogin login)
    : StateNotifier(GibMustahsilState{}),
      services_(std::move(services)),
      producer_(std::move(producer)),
      cut_(std::move(cut)),
      login_(std::move(login)),
      ettn_(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower()) {
    GibMustahsilState initial;
    GibMustahsilForm& form = initial.form;
    form.name = producer_.name;
    // The producer's own number wins, then the one stored on the cut, then an empty field that
    // validate() will refuse.
    form.taxNumber = mustahsilNonBlank(producer_.taxNumber).value_or(mustahsilNonBlank(cut_.customerTaxNumber).value_or(QString()));
    form.city = cityOf(producer_.address);
    const QString rendiment = QString::number(cut_.rendiment, 'f', 1);
    form.product = QStringLiteral("Kabuklu Fındık (") + rendiment + QStringLiteral(" Randıman)");
    // The cut's note is used if it has text, else one is built: 1250.5 kg at 50 gives "1250.50 kg,
    // 50.0 Randıman", with a decimal point whatever the locale.
    form.note = mustahsilNonBlank(cut_.notes).value_or(QString::number(cut_.cutKg, 'f', 2) + QStringLiteral(" kg, ") +
                                                       rendiment + QStringLiteral(" Randıman"));
    // An existing record decides the step to resume at. A status other than these two leaves the
    // draft form open, yet the record is still kept. The status has to be read before the record
    // is moved into the state.
    if (existing) {
        if (existing->status == GibInvoiceStatus::signed_) {
            initial.step = GibMustahsilStep::signed_;
        } else if (existing->status == GibInvoiceStatus::pendingSms) {
            initial.step = GibMustahsilStep::sms;
        }
        initial.record = std::move(existing);
    }
    setState(std::move(initial));
}

// Changes a copy and publishes it with one setState, so fields changed together, such as record,
// step and busy, arrive together. The closed check here is what silences answers that arrive after
// close(); state changes after construction should go through it.
void GibMustahsilNotifier::update(const std::function<void(GibMustahsilState&)>& change) {
    if (isClosed_) return;
    GibMustahsilState next = state();
    change(next);
    setState(std::move(next));
}

// Clears busy but leaves the step and the record alone, so the user can press the same button
// again.
void GibMustahsilNotifier::fail(const QString& prefix, const std::exception& error) {
    const QString text = prefix + gibFailureText(error);
    update([&text](GibMustahsilState& s) {
        s.isBusy = false;
        s.error = text;
    });
}

void GibMustahsilNotifier::notice(const QString& text, bool isError) const {
    if (isClosed_ || !services_.notify) return;
    AppNotice shown;
    shown.text = text;
    shown.backgroundColor = isError ? PosFixedColors::dangerRed : PosFixedColors::brandGreen;
    services_.notify(std::move(shown));
}

void GibMustahsilNotifier::setForm(GibMustahsilForm form) {
    update([&form](GibMustahsilState& s) { s.form = std::move(form); });
}

// The stored amounts are shown as they are and the net is not recomputed from the rows above it. A
// deduction of zero gets no row, so a cut without deductions shows only quantity, gross and net.
std::vector<GibMustahsilSummaryRow> GibMustahsilNotifier::summary() const {
    std::vector<GibMustahsilSummaryRow> rows{
        {QStringLiteral("Miktar / Birim Fiyat:"),
         quantity(cut_.cutKg) + QStringLiteral(" kg x ") + mustahsilCurrency(cut_.effectivePrice)},
        {QStringLiteral("Brüt Alım Tutarı:"), mustahsilCurrency(grossOf(cut_))},
    };
    if (cut_.stopajAmount > 0) {
        rows.push_back({QStringLiteral("Stopaj (%") + QString::number(cut_.stopajRate, 'f', 0) + QStringLiteral("):"),
                        QStringLiteral("-") + mustahsilCurrency(cut_.stopajAmount)});
    }
    if (cut_.borsaAmount > 0) {
        rows.push_back(
            {QStringLiteral("Borsa Tescil (%") + NumberFormatting::toTurkishFixed(cut_.borsaRate, 1) + QStringLiteral("):"),
             QStringLiteral("-") + mustahsilCurrency(cut_.borsaAmount)});
    }
    rows.push_back({QStringLiteral("Net Ödenecek:"), mustahsilCurrency(cut_.totalAmount), true});
    return rows;
}

// All three checks run before anything is published, so every faulty field is marked at one press.
// Writing the empty results too is what clears messages left from an earlier press.
bool GibMustahsilNotifier::validate() {
    const GibMustahsilForm& form = state().form;
    const auto required = [](const QString& text, const char* message) {
        return text.trimmed().isEmpty() ? std::optional<QString>(QString::fromUtf8(message)) : std::nullopt;
    };
    const std::optional<QString> nameError = required(form.name, "Üretici adı zorunludur.");
    const std::optional<QString> taxError = taxNumberError(form.taxNumber);
    const std::optional<QString> productError = required(form.product, "Ürün adı zorunludur.");
    update([&](GibMustahsilState& s) {
        s.nameError = nameError;
        s.taxError = taxError;
        s.productError = productError;
    });
    return !nameError && !taxError && !productError;
}

// Reads the form as it is at the call and does not validate it; submitDraft() does that first. The
// fallbacks for city and product matter to other callers as well, and money and weight come from
// the cut, never from the form.
GibMustahsilDraftRequest GibMustahsilNotifier::request() const {
    const GibMustahsilForm& form = state().form;
    GibInvoiceRecipient recipient;
    recipient.identifier = normalizeTaxId(form.taxNumber);
    recipient.titleOrName = form.name.trimmed();
    recipient.taxOffice = producer_.taxOffice.value_or(QString()).trimmed();
    recipient.address = producer_.address.value_or(QString()).trimmed();
    recipient.district.clear();
    recipient.city = form.city.trimmed().isEmpty() ? QStringLiteral("Türkiye") : form.city.trimmed();
    recipient.phone = producer_.phone;
    recipient.email = producer_.email;
    // After validate() the identifier has 11 digits, so a submitted draft is always individual;
    // the 10-digit case arises only when request() is called on an unchecked form.
    recipient.type = recipient.identifier.size() == 10 ? GibRecipientType::corporate : GibRecipientType::individual;

    GibMustahsilDraftRequest request;
    request.recipient = std::move(recipient);
    request.productName = form.product.trimmed().isEmpty() ? QStringLiteral("Kabuklu Fındık") : form.product.trimmed();
    request.quantityKg = cut_.cutKg;
    request.unitPrice = cut_.effectivePrice;
    request.grossAmount = grossOf(cut_);
    request.stopajRate = cut_.stopajRate;
    request.stopajAmount = cut_.stopajAmount;
    request.borsaRate = cut_.borsaRate;
    request.borsaAmount = cut_.borsaAmount;
    request.netAmount = cut_.totalAmount;
    request.deliveryDate = cut_.createdAt;
    request.note = form.note.trimmed();
    request.ettn = ettn_;
    return request;
}

// The local shared_ptr lives in the coroutine frame and keeps this object alive across the wait,
// even if the dialog drops its own reference. The object must therefore already be owned by a
// shared_ptr. The busy flag, set before the wait, turns a second press into a no-op.
QCoro::Task<> GibMustahsilNotifier::submitDraft() {
    const std::shared_ptr<GibMustahsilNotifier> self = shared_from_this();
    if (isClosed_ || state().isBusy || state().step != GibMustahsilStep::draftForm) co_return;
    if (!validate()) co_return;
    update([](GibMustahsilState& s) {
        s.isBusy = true;
        s.error.reset();
    });
    try {
        std::optional<QString> customerId;
        // A producer with an empty id is sent as no customer at all, not as an empty id.
        if (!producer_.id.isEmpty()) customerId = producer_.id;
        QCoro::Task<GibInvoiceRecord> creating =
            services_.createAndSubmitMustahsilDraft(std::move(customerId), cut_.id, request(), login_);
        const GibInvoiceRecord record = co_await std::move(creating);
        update([&record](GibMustahsilState& s) {
            s.record = record;
            s.step = GibMustahsilStep::sms;
            s.isBusy = false;
        });
    } catch (const std::exception& error) {
        fail(QStringLiteral("e-MM taslağı oluşturulamadı: "), error);
    }
}

// Success leaves the step at sms, so a code can be asked for again. If a repeat fails,
// isSmsRequested and the phone from the earlier request stay in place.
QCoro::Task<> GibMustahsilNotifier::requestSms() {
    const std::shared_ptr<GibMustahsilNotifier> self = shared_from_this();
    if (isClosed_ || state().isBusy || state().step != GibMustahsilStep::sms) co_return;
    update([](GibMustahsilState& s) {
        s.isBusy = true;
        s.error.reset();
    });
    try {
        QCoro::Task<QString> requesting = services_.requestSmsCode(login_);
        const QString phone = co_await std::move(requesting);
        update([&phone](GibMustahsilState& s) {
            s.isBusy = false;
            s.isSmsRequested = true;
            s.phoneShown = phone;
        });
    } catch (const std::exception& error) {
        fail(QStringLiteral("SMS isteği başarısız: "), error);
    }
}

// Only the step is checked, not isSmsRequested, so a code can be entered without a request made
// through this object.
QCoro::Task<> GibMustahsilNotifier::signWithSms(QString code) {
    const std::shared_ptr<GibMustahsilNotifier> self = shared_from_this();
    if (isClosed_ || state().isBusy || state().step != GibMustahsilStep::sms) co_return;
    // The ETTN comes from the record, not from ettn_: a draft that existed before the dialog
    // opened carries its own, which differs from the one drawn in the constructor.
    const QString ettn = state().record ? state().record->gibUuid.value_or(QString()).trimmed() : QString();
    if (ettn.isEmpty()) {
        update([](GibMustahsilState& s) { s.error = QStringLiteral("GİB taslak UUID bulunamadı."); });
        co_return;
    }
    const QString trimmed = code.trimmed();
    bool isDigits = true;
    // Compares with ASCII digits, since QChar::isDigit would also accept digits of other scripts.
    // An empty code passes this loop and is stopped by the length test below, which lets 5 or 6
    // digits through.
    for (const QChar c : trimmed) isDigits = isDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (trimmed.size() < 5 || trimmed.size() > 6 || !isDigits) {
        update([](GibMustahsilState& s) { s.error = QStringLiteral("Lütfen 6 haneli GİB SMS kodunu giriniz."); });
        co_return;
    }
    update([](GibMustahsilState& s) {
        s.isBusy = true;
        s.error.reset();
    });
    try {
        // Reading the record without a check is sound here, because a non-empty ETTN above can
        // only have come from one.
        QCoro::Task<GibInvoiceRecord> signing = services_.verifySmsAndSign(ettn, state().record->id, trimmed, login_);
        const GibInvoiceRecord signedRecord = co_await std::move(signing);
        update([&signedRecord](GibMustahsilState& s) {
            s.record = signedRecord;
            s.step = GibMustahsilStep::signed_;
            s.isBusy = false;
        });
    } catch (const std::exception& error) {
        fail(QStringLiteral("SMS imzalama başarısız: "), error);
    }
}

void GibMustahsilNotifier::leaveAsDraft() {
    // The notice must come before close(), since notice() shows nothing once the object is closed.
    notice(QStringLiteral("e-MM taslağı kaydedildi. Ayarlar > GİB Faturaları ekranından gün sonunda toplu "
                          "imzalayabilirsiniz."),
           false);
    close();
}

void GibMustahsilNotifier::copyEttn() {
    if (isClosed_) return;
    const QString ettn = state().record ? state().record->gibUuid.value_or(QString()) : QString();
    if (services_.copyText) services_.copyText(ettn.isEmpty() ? QStringLiteral("-") : ettn);
    notice(QStringLiteral("ETTN panoya kopyalandı."), false);
}

// Leaves the state untouched, busy flag included, and reports through notices only. The record is
// passed by value, so the print job keeps its own copy during the wait.
QCoro::Task<> GibMustahsilNotifier::printThermal() {
    const std::shared_ptr<GibMustahsilNotifier> self = shared_from_this();
    if (isClosed_ || !state().record) co_return;
    try {
        QCoro::Task<> printing = services_.printThermalReceipt(*state().record);
        co_await std::move(printing);
        notice(QStringLiteral("Termal e-MM bilgi fişi yazıcıya gönderildi."), false);
    } catch (const std::exception& error) {
        notice(QStringLiteral("Yazdırma hatası: ") + gibFailureText(error), true);
    }
}

// Runs synchronously, so it needs no hold on the object; an exception from the service becomes a
// notice and does not reach the caller.
void GibMustahsilNotifier::openPdf() {
    if (isClosed_ || !state().record) return;
    try {
        services_.openInvoicePdf(*state().record);
    } catch (const std::exception& error) {
        notice(QStringLiteral("PDF açma hatası: ") + gibFailureText(error), true);
    }
}

void GibMustahsilNotifier::sharePdf() {
    if (isClosed_ || !state().record) return;
    try {
        services_.shareInvoicePdf(*state().record);
    } catch (const std::exception& error) {
        notice(QStringLiteral("PDF paylaşım hatası: ") + gibFailureText(error), true);
    }
}

// With a record, its total and its ETTN are used, or the record id when the ETTN is empty. Without
// one, the cut's total stands in and the reference stays empty.
QString GibMustahsilNotifier::whatsAppText() const {
    const GibInvoiceRecord* record = state().record ? &*state().record : nullptr;
    const double total = record ? record->totalAmount : cut_.totalAmount;
    QString reference = record ? record->gibUuid.value_or(QString()) : QString();
    if (reference.isEmpty() && record) reference = record->id;
    const QStringList lines{
        QStringLiteral("Sayın ") + producer_.name + QLatin1Char(','),
        quantity(cut_.cutKg) + QStringLiteral(" kg fındık alımına ait Net ") + mustahsilCurrency(total) +
            QStringLiteral(" tutarındaki GİB e-Müstahsil Makbuzunuz (e-MM) resmi olarak onaylanmıştır."),
        QStringLiteral("Belge Takip / ETTN: ") + reference,
    };
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<> GibMustahsilNotifier::shareWhatsApp() {
    const std::shared_ptr<GibMustahsilNotifier> self = shared_from_this();
    if (isClosed_ || !hasProducerPhone() || !state().record) co_return;
    try {
        QCoro::Task<bool> sending = services_.sendWhatsApp(kSignedEventKey, whatsAppText(), producer_.phone.trimmed());
        // The returned flag is dropped, so only an exception produces a notice from here.
        co_await std::move(sending);
    } catch (const std::exception& error) {
        notice(QStringLiteral("WhatsApp hatası: ") + gibFailureText(error), true);
    }
}

}  // namespace korvala
