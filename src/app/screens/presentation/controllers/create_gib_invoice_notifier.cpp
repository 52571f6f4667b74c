/*
 * Drives the invoicing of one sale through a few steps: the buyer form, then either a stored draft
 * or a portal SMS code followed by the signature. Outside work goes through the callbacks in
 * services_, and results return through update, which changes a copy of the state and publishes
 * it, or drops the change once the notifier is closed. Both submit methods share one road, and
 * verifySmsAndSign needs the record that road left in the state. isBusy keeps a second submission
 * or signing from starting while one is awaited.
 */
#include "presentation/controllers/create_gib_invoice_notifier.h"

#include <QUuid>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/product_entity.h"
#include "domain/utils/turkish_tax_id_validator.h"
#include "presentation/controllers/controller_errors.h"

namespace korvala {

namespace {

std::optional<QString> nonBlank(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The lira of the WhatsApp message, read by the customer as every other amount: "1.234,50".
QString invoiceLiraText(MoneyCents amount) { return NumberFormatting::toTurkishFixed(amount.toLira(), 2); }

GibPortalLogin loginOf(const GibCredentials& credentials) { return {credentials.username, credentials.password}; }

AppNotice noticeOf(QString text, const QColor& colour) {
    AppNotice notice;
    notice.text = std::move(text);
    notice.backgroundColor = colour;
    return notice;
}

}  // namespace

QString gibFailureText(const std::exception& error) {
    return userMessageOf(error).remove(QStringLiteral("Exception:")).trimmed();
}

// A given ettn is kept exactly as passed; only a generated one is put in lower case without
// braces. The body must read services_ and sale_, since the parameters they came from have been
// moved away by then.
CreateGibInvoiceNotifier::CreateGibInvoiceNotifier(CreateGibInvoiceServices services, SaleEntity sale,
                                                   std::optional<CustomerEntity> customer, std::optional<QString> ettn)
    : StateNotifier(CreateGibInvoiceState{}),
      services_(std::move(services)),
      sale_(std::move(sale)),
      customer_(std::move(customer)),
      ettn_(ettn.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower())) {
    CreateGibInvoiceState initial;
    initial.lines = gibInvoiceLinesOf(sale_, services_.credentials().defaultVatRate, services_.productOf);
    if (initial.lines.lines.empty()) initial.error = fullyRefundedText;
    if (customer_) {
        CreateGibInvoiceForm& form = initial.form;
        form.name = customer_->name;
        form.phone = customer_->phone;
        form.email = customer_->email;
        form.identifier = normalizeTaxId(customer_->taxNumber);
        if (const std::optional<QString> office = nonBlank(customer_->taxOffice.value_or(QString()))) form.taxOffice = *office;
        if (const std::optional<QString> address = nonBlank(customer_->address.value_or(QString()))) form.address = *address;
        // Ten characters mean a company's tax number; anything else, an empty number included,
        // starts as an individual. This is only the opening value: setForm and submit derive the
        // kind again through gibRecipientTypeOf.
        initial.recipientType =
            form.identifier.size() == 10 ? GibRecipientType::corporate : GibRecipientType::individual;
        setState(std::move(initial));
    } else {
        // The state must be set before the defaults are applied, because useConsumerDefaults edits
        // a copy of the current state. Set afterwards, this initial state would overwrite the
        // consumer's name and identifier; left out, the lines would be lost.
        setState(std::move(initial));
        useConsumerDefaults();
    }
}

// The change runs on a copy, so setState receives a finished state in one call. After close the
// change is not even called, so it must not carry work that has to happen regardless.
void CreateGibInvoiceNotifier::update(const std::function<void(CreateGibInvoiceState&)>& change) {
    if (isClosed_) return;
    CreateGibInvoiceState next = state();
    change(next);
    setState(std::move(next));
}

void CreateGibInvoiceNotifier::setForm(CreateGibInvoiceForm form) {
    update([&form](CreateGibInvoiceState& s) {
        // The kind has to be read before the move on the next line takes the identifier out of
        // form.
        s.recipientType = gibRecipientTypeOf(form.identifier);
        s.form = std::move(form);
    });
}

void CreateGibInvoiceNotifier::useConsumerDefaults() {
    update([](CreateGibInvoiceState& s) {
        s.recipientType = GibRecipientType::consumer;
        s.form.identifier = GibInvoiceRecipient::kConsumerIdentifier;
        s.form.name = QStringLiteral("Nihai Tüketici");
        s.form.city.clear();
        s.form.taxOffice.clear();
        s.form.address.clear();
        s.form.district.clear();
    });
}

// Both messages are written on each run, empty ones too, so a corrected field loses its old
// message. The result comes from the locals, not the state, because update does nothing once
// closed.
bool CreateGibInvoiceNotifier::validate() {
    const std::optional<QString> identifierError = validateTurkishTaxId(state().form.identifier, true, true);
    const std::optional<QString> nameError =
        state().form.name.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("Ad Soyad / Unvan zorunludur"))
                                              : std::nullopt;
    update([&](CreateGibInvoiceState& s) {
        s.identifierError = identifierError;
        s.nameError = nameError;
    });
    return !identifierError && !nameError;
}

GibInvoiceRecipient CreateGibInvoiceNotifier::recipient() const {
    const CreateGibInvoiceForm& form = state().form;
    GibInvoiceRecipient recipient;
    recipient.identifier = form.identifier.trimmed();
    recipient.titleOrName = form.name.trimmed();
    recipient.taxOffice = form.taxOffice.trimmed();
    recipient.address = form.address.trimmed();
    recipient.district = form.district.trimmed();
    recipient.city = nonBlank(form.city).value_or(QStringLiteral("Türkiye"));
    recipient.phone = nonBlank(form.phone);
    recipient.email = nonBlank(form.email);
    recipient.type = gibRecipientTypeOf(form.identifier);
    return recipient;
}

GibInvoiceDraft CreateGibInvoiceNotifier::draft() const {
    const GibInvoiceLines& lines = state().lines;
    GibInvoiceDraft draft;
    if (customer_ && !customer_->id.isEmpty()) draft.customerId = customer_->id;
    draft.items = lines.items();
    draft.recipient = recipient();
    draft.totalAmount = lines.totalAmount.toLira();
    draft.totalVat = lines.totalVat.toLira();
    draft.totalWithoutVat = lines.totalWithoutVat.toLira();
    draft.saleId = sale_.id;
    draft.ettn = ettn_;
    return draft;
}

void CreateGibInvoiceNotifier::refreshDefaultRate() {
    // Once a record exists or the form step is left, the lines must stay those that were sent, or
    // the screen would differ from the document after a change of the default rate. The busy test
    // is also why submit calls this before it sets isBusy.
    if (isClosed_ || state().isBusy || state().record || state().step != CreateGibInvoiceStep::form) return;
    GibInvoiceLines lines = gibInvoiceLinesOf(sale_, services_.credentials().defaultVatRate, services_.productOf);
    if (lines == state().lines) return;
    update([&lines](CreateGibInvoiceState& s) { s.lines = std::move(lines); });
}

QCoro::Task<> CreateGibInvoiceNotifier::submitDraftOnly() { return submit(Road::draftOnly); }
QCoro::Task<> CreateGibInvoiceNotifier::submitDraftAndSign() { return submit(Road::sign); }

QCoro::Task<> CreateGibInvoiceNotifier::submit(Road road) {
    // The coroutine holds this reference, so the notifier survives the awaits even if the dialog
    // drops its own pointer. The object must already be owned by a shared_ptr, or shared_from_this
    // throws.
    const std::shared_ptr<CreateGibInvoiceNotifier> self = shared_from_this();
    if (isClosed_ || state().isBusy) co_return;
    const GibCredentials credentials = services_.credentials();
    if (!credentials.isConfigured()) {
        if (services_.promptMissingSettings) services_.promptMissingSettings();
        co_return;
    }
    refreshDefaultRate();
    if (state().lines.lines.empty()) {
        update([](CreateGibInvoiceState& s) { s.error = fullyRefundedText; });
        co_return;
    }
    if (!validate()) co_return;
    // Busy is set before the first await, so a second press returns at the top. From here each way
    // out has to clear it: draft saved, code requested, or the catch.
    update([](CreateGibInvoiceState& s) {
        s.recipientType = gibRecipientTypeOf(s.form.identifier);
        s.isBusy = true;
        s.error.reset();
    });
    const GibPortalLogin login = loginOf(credentials);
    try {
        std::optional<GibInvoiceRecord> record;
        // An invoice already waiting for its SMS code is picked up again, first from the state,
        // then by sale id, so a retry asks for a new code without creating another draft. Example:
        // the draft comes back as pendingSms but the code request fails; the record stays in the
        // state, and the next press goes straight to requestSmsCode. The draft-only road skips
        // this search and goes to createAndSubmitDraft.
        if (road == Road::sign) {
            if (state().record && state().record->status == GibInvoiceStatus::pendingSms) {
                record = state().record;
            } else if (!sale_.id.isEmpty()) {
                const std::optional<GibInvoiceRecord> found = services_.invoiceForSale(sale_.id);
                if (found && found->status == GibInvoiceStatus::pendingSms) record = found;
            }
        }
        if (!record) {
            QCoro::Task<GibInvoiceRecord> creating = services_.createAndSubmitDraft(draft(), login);
            // A closed dialog lets the road run on: the draft is stored and the code still asked.
            record = co_await std::move(creating);
        }
        update([&record](CreateGibInvoiceState& s) { s.record = record; });
        if (road == Road::draftOnly) {
            update([](CreateGibInvoiceState& s) {
                s.step = CreateGibInvoiceStep::draftSaved;
                s.isBusy = false;
            });
            co_return;
        }
        QCoro::Task<QString> requesting = services_.requestSmsCode(login);
        const QString phone = co_await std::move(requesting);
        update([&phone](CreateGibInvoiceState& s) {
            s.phoneShown = phone;
            s.step = CreateGibInvoiceStep::smsCode;
            s.isBusy = false;
        });
    } catch (const std::exception& error) {
        const QString text = gibFailureText(error);
        update([&text](CreateGibInvoiceState& s) {
            s.isBusy = false;
            s.error = text;
        });
    }
}

QCoro::Task<> CreateGibInvoiceNotifier::verifySmsAndSign(QString code) {
    const std::shared_ptr<CreateGibInvoiceNotifier> self = shared_from_this();
    if (isClosed_ || state().isBusy || !state().record) co_return;
    const QString trimmed = code.trimmed();
    bool isDigits = !trimmed.isEmpty();
    // Compared with ASCII bounds because QChar::isDigit would also accept digits of other scripts.
    // Together with the length test, "12345" and "123456" pass while "1234" and "12a45" fail.
    for (const QChar c : trimmed) isDigits = isDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (trimmed.size() < 5 || trimmed.size() > 6 || !isDigits) {
        update([](CreateGibInvoiceState& s) { s.error = QStringLiteral("Lütfen geçerli bir SMS onay kodu giriniz."); });
        co_return;
    }
    update([](CreateGibInvoiceState& s) {
        s.isBusy = true;
        s.error.reset();
    });
    // Copied out of the state, so the fields passed on do not depend on what later updates do to
    // it.
    const GibInvoiceRecord record = *state().record;
    try {
        QCoro::Task<GibInvoiceRecord> signing = services_.verifySmsAndSign(
            record.gibUuid.value_or(QString()), record.id, trimmed, loginOf(services_.credentials()));
        const GibInvoiceRecord signedRecord = co_await std::move(signing);
        update([&signedRecord](CreateGibInvoiceState& s) {
            s.record = signedRecord;
            s.step = CreateGibInvoiceStep::signed_;
            s.isBusy = false;
        });
    } catch (const std::exception& error) {
        // The step and the record stay as they were, so another code can be tried for the same
        // invoice.
        const QString text = QStringLiteral("İmzalama Başarısız: ") + gibFailureText(error);
        update([&text](CreateGibInvoiceState& s) {
            s.isBusy = false;
            s.error = text;
        });
    }
}

void CreateGibInvoiceNotifier::openPdf() {
    if (isClosed_ || !state().record) return;
    try {
        services_.openInvoicePdf(*state().record);
    } catch (const std::exception& error) {
        const QString text = QStringLiteral("PDF oluşturma hatası: ") + userMessageOf(error);
        update([&text](CreateGibInvoiceState& s) { s.error = text; });
    }
}

QCoro::Task<> CreateGibInvoiceNotifier::printThermal() {
    const std::shared_ptr<CreateGibInvoiceNotifier> self = shared_from_this();
    if (isClosed_ || !state().record) co_return;
    try {
        QCoro::Task<> printing = services_.printThermalReceipt(*state().record);
        co_await std::move(printing);
        // update checks for a closed dialog itself, but notify is a direct call, so the flag is
        // tested again here: the dialog may have been closed while the print was awaited.
        if (!isClosed_) {
            services_.notify(noticeOf(QStringLiteral("Termal GİB bilgi fişi yazıcı kuyruğuna eklendi."),
                                      PosFixedColors::brandGreen));
        }
    } catch (const std::exception& error) {
        const QString text = QStringLiteral("Yazdırma hatası: ") + userMessageOf(error);
        update([&text](CreateGibInvoiceState& s) { s.error = text; });
    }
}

// The number shown is the record's gibUuid, not ettn_, and it is blank without a record. The
// wording follows the step alone: draftSaved speaks of a draft, any other step of an approved
// invoice, so a new step needs its own branch here.
QString CreateGibInvoiceNotifier::whatsAppText() const {
    const QString name = state().form.name;
    const QString amount = invoiceLiraText(state().lines.totalAmount);
    const QString ettn = state().record ? state().record->gibUuid.value_or(QString()) : QString();
    QStringList lines{QStringLiteral("Sayın ") + name + QLatin1Char(',')};
    if (state().step == CreateGibInvoiceStep::draftSaved) {
        lines << amount + QStringLiteral(" ₺ tutarındaki alışverişinize ait e-Arşiv Fatura taslağınız Gelir İdaresi "
                                         "Başkanlığı (GİB) portalına iletilmiştir.")
              << QStringLiteral("Fatura Takip / ETTN No: ") + ettn
              << QStringLiteral("Faturanız gün sonunda resmen mühürlenecek olup sistem kayıtlarımızda güvence "
                                "altındadır.")
              << QString() << QStringLiteral("Bizi tercih ettiğiniz için teşekkür ederiz.");
    } else {
        lines << amount + QStringLiteral(" ₺ tutarındaki e-Arşiv Faturanız Gelir İdaresi Başkanlığı (GİB) sisteminde "
                                         "onaylanarak düzenlenmiştir.")
              << QStringLiteral("Fatura Takip / ETTN No: ") + ettn
              << QStringLiteral("Bizi tercih ettiğiniz için teşekkür ederiz.") << QString()
              << QStringLiteral("\u2139\uFE0F _Bildirimlerin tarafınıza sorunsuz ulaşabilmesi için lütfen numaramızı "
                                "rehberinize kaydediniz._");
    }
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<> CreateGibInvoiceNotifier::shareWhatsApp() {
    const std::shared_ptr<CreateGibInvoiceNotifier> self = shared_from_this();
    if (isClosed_) co_return;
    // The event key and the text branch on the same step and are both taken before the await, so
    // they cannot describe different stages.
    const QString key = state().step == CreateGibInvoiceStep::draftSaved ? kDraftEventKey : kSignedEventKey;
    QCoro::Task<bool> sending = services_.sendWhatsApp(key, whatsAppText(), state().form.phone);
    co_await std::move(sending);
}

}  // namespace korvala
