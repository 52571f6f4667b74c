/*
 * Holds the state of the invoice list page and of the batch signing dialog, and turns user actions
 * into calls on the injected services. Records arrive through setRecords(); search and filters
 * narrow them to visible rows, and those to the signable drafts a batch may use. Cancelling,
 * printing and the PDF actions share one busy flag and report failures as notices. The batch
 * dialog has an order of its own: a code must have been sent before confirm() signs. State changes
 * in both notifiers pass through update(), which ignores them after closing.
 */
#include "presentation/controllers/gib_invoices_page_notifier.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "config/turkish_normalization.h"
#include "presentation/controllers/create_gib_invoice_notifier.h"

namespace korvala {

namespace {

// A missing and a blank ETTN both come out empty, so callers test one condition.
QString ettnOf(const GibInvoiceRecord& record) { return record.gibUuid.value_or(QString()).trimmed(); }

QString timeText(const GibInvoiceRecord& record) {
    // A record with a signing time shows that, otherwise its creation time; the text below is in
    // local time.
    const Timestamp shown = record.signedAt.value_or(record.createdAt);
    return QDateTime::fromMSecsSinceEpoch(shown.epochMilliseconds()).toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

GibPortalLogin invoicesLoginOf(const GibCredentials& credentials) { return {credentials.username, credentials.password}; }

const QString kSeparator = QStringLiteral("  •  ");

}  // namespace

bool hasGibEttn(const GibInvoiceRecord& record) { return !ettnOf(record).isEmpty(); }

// The ETTN is required besides the status because signing sends each draft as a pair of ETTN and
// record id.
bool isSignableGibDraft(const GibInvoiceRecord& record) {
    return record.status == GibInvoiceStatus::pendingSms && hasGibEttn(record);
}

QString GibInvoiceTotals::text() const {
    return QString::number(count) + QStringLiteral(" Adet") + kSeparator + NumberFormatting::toTurkishCurrency(amount);
}

// Carries no currency sign; the sentences built from it append their own ₺.
QString GibInvoicesPageNotifier::plainAmount(double lira) { return NumberFormatting::toTurkishFixed(lira, 2); }

GibInvoicesPageNotifier::GibInvoicesPageNotifier(GibInvoicesServices services)
    : StateNotifier(GibInvoicesPageState{}), services_(std::move(services)) {}

// The change works on a copy that is published in one step, so no half-changed state is seen. It
// runs before update() returns, which is why callers may capture locals by reference. A coroutine
// that resumes after closing changes nothing here.
void GibInvoicesPageNotifier::update(const std::function<void(GibInvoicesPageState&)>& change) {
    if (isClosed_) return;
    GibInvoicesPageState next = state();
    change(next);
    setState(std::move(next));
}

void GibInvoicesPageNotifier::notice(const QString& text, bool isError) const {
    if (isClosed_ || !services_.notify) return;
    AppNotice shown;
    shown.text = text;
    shown.backgroundColor = isError ? PosFixedColors::dangerRed : PosFixedColors::brandGreen;
    services_.notify(std::move(shown));
}

// haystacks_ runs parallel to the records: entry i holds the searchable text of record i. It is
// rebuilt before the list is published, so whoever reacts to the new state searches matching text.
// A null list becomes an empty one, because readers dereference records directly.
void GibInvoicesPageNotifier::setRecords(std::shared_ptr<const std::vector<GibInvoiceRecord>> records) {
    if (isClosed_) return;
    if (!records) records = std::make_shared<const std::vector<GibInvoiceRecord>>();
    haystacks_.clear();
    haystacks_.reserve(records->size());
    for (const GibInvoiceRecord& record : *records) {
        const GibInvoiceRecipient recipient = record.recipientView();
        // A newline keeps a query from matching across two fields.
        haystacks_.push_back(TurkishNormalization::normalizeTurkish(
            recipient.titleOrName + QLatin1Char('\n') + recipient.identifier + QLatin1Char('\n') +
            record.gibUuid.value_or(QString()) + QLatin1Char('\n') + record.invoiceNumber.value_or(QString())));
    }
    update([&records](GibInvoicesPageState& s) {
        s.records = std::move(records);
        // Rises with each accepted list. Selected ids are left as they are; an id whose record has
        // gone adds nothing to a batch, since chosen() walks the records.
        ++s.listRevision;
        s.isLoading = false;
        s.loadError.reset();
    });
}

void GibInvoicesPageNotifier::setLoadError(QString error) {
    // The previous records stay, so a failed refresh does not empty the list.
    update([&error](GibInvoicesPageState& s) {
        s.isLoading = false;
        s.loadError = std::move(error);
    });
}

void GibInvoicesPageNotifier::setLoading() {
    update([](GibInvoicesPageState& s) { s.isLoading = true; });
}

void GibInvoicesPageNotifier::reload() {
    if (isClosed_) return;
    if (services_.reload) services_.reload();
}

void GibInvoicesPageNotifier::setSearchQuery(QString text) {
    update([&text](GibInvoicesPageState& s) { s.query = std::move(text); });
}

void GibInvoicesPageNotifier::setStatusFilter(std::optional<GibInvoiceStatus> status) {
    update([status](GibInvoicesPageState& s) { s.statusFilter = status; });
}

void GibInvoicesPageNotifier::setOnlyMustahsil(bool only) {
    update([only](GibInvoicesPageState& s) { s.onlyMustahsil = only; });
}

bool GibInvoicesPageNotifier::isSelected(const QString& id) const {
    const std::vector<QString>& ids = state().selectedIds;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Repeating a call changes nothing, so an id is held at most once, in the order of selection.
void GibInvoicesPageNotifier::toggleSelectOne(const QString& id, bool selected) {
    update([&id, selected](GibInvoicesPageState& s) {
        std::vector<QString>& ids = s.selectedIds;
        const auto found = std::find(ids.begin(), ids.end(), id);
        if (selected && found == ids.end()) ids.push_back(id);
        if (!selected && found != ids.end()) ids.erase(found);
    });
}

// Touches only the ids of the given records. With a and b selected, passing b and c with true
// gives a, b, c, and with false leaves a. The whole set is published as one change.
void GibInvoicesPageNotifier::toggleSelectAll(const std::vector<GibInvoiceRecord>& records, bool selected) {
    update([&records, selected](GibInvoicesPageState& s) {
        std::vector<QString>& ids = s.selectedIds;
        for (const GibInvoiceRecord& record : records) {
            const auto found = std::find(ids.begin(), ids.end(), record.id);
            if (selected && found == ids.end()) ids.push_back(record.id);
            if (!selected && found != ids.end()) ids.erase(found);
        }
    });
}

bool GibInvoicesPageNotifier::passes(std::size_t row, const QString& folded) const {
    const GibInvoicesPageState& s = state();
    const GibInvoiceRecord& record = (*s.records)[row];
    if (s.onlyMustahsil && record.type() != GibInvoiceType::mustahsil) return false;
    if (s.statusFilter && *s.statusFilter != record.status) return false;
    // A row without a haystack fails a non-empty search instead of reading past the end.
    return folded.isEmpty() || (row < haystacks_.size() && haystacks_[row].contains(folded));
}

std::vector<int> GibInvoicesPageNotifier::visibleRows() const {
    // Folded once for the whole list rather than per row. The returned indexes refer to the
    // current records and lose their meaning at the next setRecords().
    const QString folded = TurkishNormalization::normalizeTurkish(state().query);
    std::vector<int> rows;
    rows.reserve(state().records->size());
    for (std::size_t row = 0; row < state().records->size(); ++row) {
        if (passes(row, folded)) rows.push_back(static_cast<int>(row));
    }
    return rows;
}

std::vector<GibInvoiceRecord> GibInvoicesPageNotifier::visible() const {
    std::vector<GibInvoiceRecord> shown;
    for (const int row : visibleRows()) shown.push_back((*state().records)[static_cast<std::size_t>(row)]);
    return shown;
}

// Works from the visible rows, so search and filters also limit what a batch can sign: with the
// filter on signed documents there is nothing to batch.
std::vector<GibInvoiceRecord> GibInvoicesPageNotifier::batchable() const {
    std::vector<GibInvoiceRecord> drafts;
    for (const int row : visibleRows()) {
        const GibInvoiceRecord& record = (*state().records)[static_cast<std::size_t>(row)];
        if (isSignableGibDraft(record)) drafts.push_back(record);
    }
    return drafts;
}

std::vector<GibInvoiceRecord> GibInvoicesPageNotifier::chosen() const {
    std::vector<GibInvoiceRecord> picked;
    // batchable() returns copies that live until the loop ends, so moving out of them leaves the
    // state's records intact.
    for (GibInvoiceRecord& record : batchable()) {
        if (isSelected(record.id)) picked.push_back(std::move(record));
    }
    return picked;
}

// Without a choice the batch is every visible draft: of five, two ticked gives two, none ticked
// gives five. Ticked drafts hidden by a filter do not count as a choice.
std::vector<GibInvoiceRecord> GibInvoicesPageNotifier::batchTargets() const {
    std::vector<GibInvoiceRecord> picked = chosen();
    return picked.empty() ? batchable() : picked;
}

// Counts over all records, not the visible ones, so the figures do not move with search or
// filters.
GibInvoiceTotals GibInvoicesPageNotifier::pendingTotals() const {
    GibInvoiceTotals totals;
    for (const GibInvoiceRecord& record : *state().records) {
        if (!isSignableGibDraft(record)) continue;
        ++totals.count;
        totals.amount += record.totalAmount;
    }
    return totals;
}

GibInvoiceTotals GibInvoicesPageNotifier::signedTotals() const {
    GibInvoiceTotals totals;
    for (const GibInvoiceRecord& record : *state().records) {
        if (record.status != GibInvoiceStatus::signed_) continue;
        ++totals.count;
        totals.amount += record.totalAmount;
    }
    return totals;
}

// Relies on the same chosen() and batchable() as batchTargets(), so the number shown is the number
// that would be sent for signing.
QString GibInvoicesPageNotifier::batchCountText() const {
    const std::size_t picked = chosen().size();
    if (picked > 0) return QString::number(picked) + QStringLiteral(" taslak seçildi");
    return QString::number(batchable().size()) + QStringLiteral(" taslak tek SMS ile imzalanabilir");
}

QString GibInvoicesPageNotifier::batchButtonText() const {
    const std::size_t picked = chosen().size();
    if (picked > 0) return QStringLiteral("Seçili (%1) İmzala").arg(picked);
    return QStringLiteral("Tümünü Tek SMS İle İmzala");
}

bool GibInvoicesPageNotifier::isAllBatchSelected() const {
    const std::vector<GibInvoiceRecord> drafts = batchable();
    // all_of is true for an empty range, which would report everything selected with nothing to
    // sign.
    if (drafts.empty()) return false;
    return std::all_of(drafts.begin(), drafts.end(),
                       [this](const GibInvoiceRecord& record) { return isSelected(record.id); });
}

GibInvoiceCardTexts GibInvoicesPageNotifier::cardTexts(const GibInvoiceRecord& record) {
    const GibInvoiceRecipient recipient = record.recipientView();
    GibInvoiceCardTexts texts;
    texts.title = recipient.titleOrName;
    QStringList parts{QStringLiteral("TCKN/VKN: ") + recipient.identifier};
    const QString number = record.invoiceNumber.value_or(QString()).trimmed();
    if (!number.isEmpty()) parts.append(QStringLiteral("Fatura No: ") + number);
    parts.append(timeText(record));
    texts.subtitle = parts.join(kSeparator);
    texts.amount = NumberFormatting::toTurkishCurrency(record.totalAmount);
    texts.statusLabel = gibInvoiceStatusLabel(record.status);
    texts.isMustahsil = record.type() == GibInvoiceType::mustahsil;
    texts.isSignable = isSignableGibDraft(record);
    texts.hasEttn = hasGibEttn(record);
    texts.hasPhone = !recipient.phone.value_or(QString()).trimmed().isEmpty();
    // Cancelling needs an ETTN, as beginCancel() and confirmCancel() also require; the record need
    // not be signed.
    texts.mayCancel = record.status != GibInvoiceStatus::cancelled && texts.hasEttn;
    return texts;
}

// True means stop: the credentials are not configured and the settings prompt, if there is one,
// was called. They are read afresh on each call, so newly saved settings count from the next
// action, and the out parameter is written in either case.
bool GibInvoicesPageNotifier::promptWhenMissing(GibCredentials* credentials) {
    *credentials = services_.credentials ? services_.credentials() : GibCredentials{};
    if (credentials->isConfigured()) return false;
    if (services_.promptMissingSettings) services_.promptMissingSettings();
    return true;
}

// The gate before signing. On an open page an empty result means the user has already been
// prompted or told why, so the caller has nothing to report.
std::optional<std::vector<GibInvoiceRecord>> GibInvoicesPageNotifier::beginBatchSign(
    const std::vector<GibInvoiceRecord>& records) {
    if (isClosed_) return std::nullopt;
    GibCredentials credentials;
    if (promptWhenMissing(&credentials)) return std::nullopt;
    std::vector<GibInvoiceRecord> drafts;
    std::copy_if(records.begin(), records.end(), std::back_inserter(drafts), isSignableGibDraft);
    if (drafts.empty()) {
        notice(QStringLiteral("İmzalanacak uygun taslak bulunamadı."), true);
        return std::nullopt;
    }
    return drafts;
}

// No count or a count of zero leaves the selection for another try. Otherwise the whole selection
// is cleared, including ids that were not in the batch.
void GibInvoicesPageNotifier::batchSignFinished(std::optional<int> signedCount) {
    if (isClosed_ || !signedCount || *signedCount <= 0) return;
    update([](GibInvoicesPageState& s) { s.selectedIds.clear(); });
    notice(QStringLiteral("%1 adet GİB e-Arşiv fatura resmi olarak imzalandı.").arg(*signedCount));
}

// Checks and words the question but cancels nothing and changes no state; the request itself is
// left to confirmCancel().
std::optional<GibCancelQuestion> GibInvoicesPageNotifier::beginCancel(const GibInvoiceRecord& record) {
    if (isClosed_ || state().isBusy) return std::nullopt;
    GibCredentials credentials;
    if (promptWhenMissing(&credentials)) return std::nullopt;
    if (!hasGibEttn(record)) {
        notice(QStringLiteral("Fatura ETTN bilgisi bulunamadı."), true);
        return std::nullopt;
    }
    try {
        // The right is refused by throwing, so the refusal is caught here and shown before the
        // user is asked for a reason.
        if (services_.requireCancelRight) services_.requireCancelRight();
    } catch (const std::exception& error) {
        notice(QStringLiteral("İptal hatası: ") + gibFailureText(error), true);
        return std::nullopt;
    }
    GibCancelQuestion question;
    question.record = record;
    question.text = record.recipientView().titleOrName + QStringLiteral(" (") + plainAmount(record.totalAmount) +
                    QStringLiteral(" ₺) belgesi için GİB portalında iptal işlemi uygulanacaktır.");
    // The same text that confirmCancel() sends when the reason is blank; keep the two equal.
    question.defaultReason = QStringLiteral("Hatalı İşlem");
    return question;
}

QCoro::Task<> GibInvoicesPageNotifier::confirmCancel(GibInvoiceRecord record, QString reason) {
    // Holds the notifier alive across the co_await even if the page lets go of it. The object must
    // be owned by a shared_ptr, or shared_from_this() throws. The parameters are taken by value
    // for a like reason: references could dangle after the suspension.
    const std::shared_ptr<GibInvoicesPageNotifier> self = shared_from_this();
    // Repeats the checks of beginCancel(), since the state and the settings can change while the
    // question is open.
    if (isClosed_ || state().isBusy) co_return;
    GibCredentials credentials;
    if (promptWhenMissing(&credentials)) co_return;
    const QString ettn = ettnOf(record);
    if (ettn.isEmpty()) {
        notice(QStringLiteral("Fatura ETTN bilgisi bulunamadı."), true);
        co_return;
    }
    const QString sentReason = reason.trimmed().isEmpty() ? QStringLiteral("Hatalı İşlem") : reason.trimmed();
    // Set before the wait, so a second cancel, a print or a PDF action started meanwhile returns
    // at once. The last line clears it after success and after a caught failure alike.
    update([](GibInvoicesPageState& s) { s.isBusy = true; });
    try {
        QCoro::Task<> cancelling =
            services_.cancelInvoice(ettn, record.id, sentReason, record.saleId, invoicesLoginOf(credentials));
        co_await std::move(cancelling);
        // Only the selection changes here; the record shows its new status when a fresh list
        // arrives through setRecords().
        update([&record](GibInvoicesPageState& s) {
            std::erase(s.selectedIds, record.id);
        });
        notice(QStringLiteral("Fatura GİB portalından iptal edildi."));
    } catch (const std::exception& error) {
        notice(QStringLiteral("İptal hatası: ") + gibFailureText(error), true);
    }
    update([](GibInvoicesPageState& s) { s.isBusy = false; });
}

// Returns the event key and the text together so that the key matches the wording: the signed pair
// for a signed record, the draft pair otherwise.
std::pair<QString, QString> GibInvoicesPageNotifier::whatsAppMessage(const GibInvoiceRecord& record) {
    const QString name = record.recipientView().titleOrName;
    // The record's own id stands in when gibUuid is not set, so the reference line has something
    // to quote.
    const QString reference = record.gibUuid.value_or(record.id);
    const QString amount = plainAmount(record.totalAmount);
    const bool isMustahsil = record.type() == GibInvoiceType::mustahsil;
    QStringList lines{QStringLiteral("Sayın ") + name + QLatin1Char(',')};
    if (record.status == GibInvoiceStatus::signed_) {
        const QString document =
            isMustahsil ? QStringLiteral("e-Müstahsil Makbuzunuz") : QStringLiteral("e-Arşiv Faturanız");
        lines << amount + QStringLiteral(" ₺ tutarındaki ") + document +
                     QStringLiteral(" Gelir İdaresi Başkanlığı (GİB) sisteminde onaylanarak düzenlenmiştir.")
              << QStringLiteral("Belge Takip / ETTN No: ") + reference
              << QStringLiteral("Bizi tercih ettiğiniz için teşekkür ederiz.");
        return {kSignedEventKey, lines.join(QLatin1Char('\n'))};
    }
    const QString document =
        isMustahsil ? QStringLiteral("e-Müstahsil Makbuzu taslağınız") : QStringLiteral("e-Arşiv Fatura taslağınız");
    lines << amount + QStringLiteral(" ₺ tutarındaki işleminize ait ") + document +
                 QStringLiteral(" GİB portalına iletilmiştir.")
          << QStringLiteral("Belge Takip / ETTN No: ") + reference
          << QStringLiteral("Belgeniz gün sonunda resmen mühürlenecektir.");
    return {kDraftEventKey, lines.join(QLatin1Char('\n'))};
}

QCoro::Task<> GibInvoicesPageNotifier::shareWhatsApp(GibInvoiceRecord record) {
    const std::shared_ptr<GibInvoicesPageNotifier> self = shared_from_this();
    if (isClosed_) co_return;
    const QString phone = record.recipientView().phone.value_or(QString());
    if (phone.trimmed().isEmpty()) {
        notice(QStringLiteral("Alıcı telefon numarası kayıtlı değil."), true);
        co_return;
    }
    auto [key, text] = whatsAppMessage(record);
    QCoro::Task<bool> sending = services_.sendWhatsApp(std::move(key), std::move(text), phone);
    co_await std::move(sending);
}

void GibInvoicesPageNotifier::copyEttn(const GibInvoiceRecord& record) {
    if (isClosed_ || !hasGibEttn(record)) return;
    if (services_.copyText) services_.copyText(record.gibUuid.value_or(QString()));
    notice(QStringLiteral("ETTN panoya kopyalandı."));
}

QCoro::Task<> GibInvoicesPageNotifier::printThermal(GibInvoiceRecord record) {
    const std::shared_ptr<GibInvoicesPageNotifier> self = shared_from_this();
    if (isClosed_ || state().isBusy) co_return;
    update([](GibInvoicesPageState& s) { s.isBusy = true; });
    try {
        QCoro::Task<> printing = services_.printThermalReceipt(std::move(record));
        co_await std::move(printing);
        // Finishing the wait means the receipt is queued, not that it has been printed.
        notice(QStringLiteral("Termal GİB bilgi fişi yazıcı kuyruğuna eklendi."));
    } catch (const std::exception& error) {
        notice(QStringLiteral("Yazdırma hatası: ") + gibFailureText(error), true);
    }
    update([](GibInvoicesPageState& s) { s.isBusy = false; });
}

void GibInvoicesPageNotifier::openPdf(const GibInvoiceRecord& record) {
    if (isClosed_ || state().isBusy) return;
    // The call below is synchronous, so the flag covers only its duration and stops page actions
    // triggered while it runs.
    update([](GibInvoicesPageState& s) { s.isBusy = true; });
    try {
        services_.openInvoicePdf(record);
    } catch (const std::exception& error) {
        notice(QStringLiteral("PDF açma hatası: ") + gibFailureText(error), true);
    }
    update([](GibInvoicesPageState& s) { s.isBusy = false; });
}

void GibInvoicesPageNotifier::sharePdf(const GibInvoiceRecord& record) {
    if (isClosed_ || state().isBusy) return;
    update([](GibInvoicesPageState& s) { s.isBusy = true; });
    try {
        services_.shareInvoicePdf(record);
    } catch (const std::exception& error) {
        notice(QStringLiteral("PDF paylaşım hatası: ") + gibFailureText(error), true);
    }
    update([](GibInvoicesPageState& s) { s.isBusy = false; });
}

// Drafts and login are fixed for the life of the dialog, so a refreshed list or changed
// credentials do not alter a running batch. The drafts are expected to have passed
// beginBatchSign(), since confirm() does not test their ETTNs again.
GibBatchSmsNotifier::GibBatchSmsNotifier(GibInvoicesServices services, std::vector<GibInvoiceRecord> drafts,
                                         GibPortalLogin login)
    : StateNotifier(GibBatchSmsState{}),
      services_(std::move(services)),
      drafts_(std::move(drafts)),
      login_(std::move(login)) {}

void GibBatchSmsNotifier::update(const std::function<void(GibBatchSmsState&)>& change) {
    if (isClosed_) return;
    GibBatchSmsState next = state();
    change(next);
    setState(std::move(next));
}

QString GibBatchSmsNotifier::introText() const {
    double total = 0.0;
    for (const GibInvoiceRecord& draft : drafts_) total += draft.totalAmount;
    return QString::number(drafts_.size()) + QStringLiteral(" adet taslak fatura (Toplam ") +
           NumberFormatting::toTurkishCurrency(total) +
           QStringLiteral(") tek bir SMS onay şifresi ile resmi olarak imzalanacaktır.");
}

QString GibBatchSmsNotifier::phoneText() const {
    const QString phone = state().phone.value_or(QString());
    return QStringLiteral("Onay şifresi ") + (phone.isEmpty() ? QStringLiteral("yetkili telefona") : phone) +
           QStringLiteral(" gönderildi.");
}

// Also serves to send the code again: after a first success codeSent stays true, even when the
// repeated request fails, so confirm() remains available.
QCoro::Task<> GibBatchSmsNotifier::sendSms() {
    const std::shared_ptr<GibBatchSmsNotifier> self = shared_from_this();
    if (isClosed_ || state().sendingSms || state().signing) co_return;
    update([](GibBatchSmsState& s) {
        s.sendingSms = true;
        s.error.reset();
    });
    try {
        QCoro::Task<QString> requesting = services_.requestSmsCode(login_);
        const QString phone = co_await std::move(requesting);
        update([&phone](GibBatchSmsState& s) {
            s.codeSent = true;
            s.phone = phone;
            s.sendingSms = false;
        });
    } catch (const std::exception& error) {
        const QString text = QStringLiteral("SMS isteği başarısız: ") + gibFailureText(error);
        update([&text](GibBatchSmsState& s) {
            s.sendingSms = false;
            s.error = text;
        });
    }
}

QCoro::Task<> GibBatchSmsNotifier::confirm(QString code) {
    const std::shared_ptr<GibBatchSmsNotifier> self = shared_from_this();
    if (isClosed_ || !state().codeSent || state().sendingSms || state().signing) co_return;
    const QString trimmed = code.trimmed();
    // Compares against 0 to 9 because QChar::isDigit() would also accept digits of other scripts.
    // An empty text passes this test and is stopped by the length check below.
    const bool isDigits =
        std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // 123456 with spaces around it passes; 12345 and 12a456 stop here without a request, and
    // codeSent stays set, so the user can type again.
    if (trimmed.size() != 6 || !isDigits) {
        update([](GibBatchSmsState& s) { s.error = QStringLiteral("Lütfen 6 haneli SMS onay kodunu giriniz."); });
        co_return;
    }
    update([](GibBatchSmsState& s) {
        s.signing = true;
        s.error.reset();
    });
    std::vector<std::pair<QString, QString>> pairs;
    // ETTN first, record id second: both are QString, so the compiler would not notice a swap.
    for (const GibInvoiceRecord& draft : drafts_) pairs.emplace_back(ettnOf(draft), draft.id);
    try {
        QCoro::Task<std::vector<GibInvoiceRecord>> signing =
            services_.verifySmsAndSignBatch(std::move(pairs), trimmed, login_);
        const std::vector<GibInvoiceRecord> signedRecords = co_await std::move(signing);
        const int count = static_cast<int>(signedRecords.size());
        // signing stays true after success, so neither confirm() nor sendSms() can run again for
        // the same drafts.
        update([count](GibBatchSmsState& s) { s.signedCount = count; });
    } catch (const std::exception& error) {
        const QString text = QStringLiteral("Toplu imzalama başarısız: ") + gibFailureText(error);
        // Opens the way for another try; codeSent is untouched, so a code can be entered again
        // without requesting a new SMS.
        update([&text](GibBatchSmsState& s) {
            s.signing = false;
            s.error = text;
        });
    }
}

}  // namespace korvala
