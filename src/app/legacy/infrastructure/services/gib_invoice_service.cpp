/*
 * Creates invoice and producer-receipt drafts on the e-Arşiv portal, signs them with an SMS code,
 * cancels them, and mirrors the outcome in the local repository. Creation notes the attempt before
 * sending and drops the note after saving the record, so a run cut short can be resumed. Signing
 * and cancelling first ask the portal for the document's state, because it can be ahead of the
 * local record. Coroutine parameters are taken by value so that they stay alive in the frame while
 * a network call is pending.
 */
#include "infrastructure/services/gib_invoice_service.h"

#include <QDebug>
#include <functional>
#include <map>

#include "config/turkish_normalization.h"
#include "domain/repositories/base_repository.h"
#include "infrastructure/network/gib_earsiv_client.h"
#include "infrastructure/network/gib_earsiv_payloads.h"
#include "infrastructure/services/gib_draft_attempts.h"
#include "platform/errors.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

const QString kMustahsilKind = QStringLiteral("MÜSTAHSİL MAKBUZU");

// A cancelled or failed record lets a new draft be made; one in any other status, signed included,
// blocks it.
bool isActive(const GibInvoiceRecord& record) {
    return record.status != GibInvoiceStatus::cancelled && record.status != GibInvoiceStatus::failed;
}

QString failureText(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const AppError*>(&failure)) return error->message();
    return QString::fromUtf8(failure.what());
}

// A refusal means the portal kept nothing; any other failure may have left a draft behind.
bool isPortalRefusal(const std::exception& failure) {
    return dynamic_cast<const GibInvoiceException*>(&failure) || dynamic_cast<const GibAuthException*>(&failure);
}

// An ordinary invoice and a missing record both give no kind.
std::optional<QString> kindOf(const std::optional<GibInvoiceRecord>& record) {
    if (record && record->type() == GibInvoiceType::mustahsil) return kMustahsilKind;
    return std::nullopt;
}

}  // namespace

GibInvoiceService::GibInvoiceService(std::shared_ptr<GibEArsivClient> client,
                                     std::shared_ptr<IGibInvoiceRepository> repository,
                                     std::shared_ptr<GibDraftAttempts> attempts, const Clock& clock)
    : client_(std::move(client)), repository_(std::move(repository)), attempts_(std::move(attempts)), clock_(clock) {}

std::vector<GibInvoiceRecord> GibInvoiceService::getInvoices() const { return repository_->getAllInvoices(500); }

std::optional<GibInvoiceRecord> GibInvoiceService::getInvoiceForSale(const QString& saleId) const {
    return repository_->findBySaleId(saleId);
}

// Fits a receipt into the general item type: the stopaj rate takes the VAT field and the borsa
// rate goes into the exemption fields. With stopajRate 2 and borsaRate 0.2 the code is "8001:0.2"
// and the reason "Stopaj %2.0 / Borsa %0.20".
GibInvoiceItem GibInvoiceService::mustahsilLine(const GibMustahsilDraftRequest& request) {
    GibInvoiceItem line;
    line.name = request.productName;
    line.quantity = request.quantityKg;
    line.unit = QStringLiteral("KGM");
    line.unitPrice = request.unitPrice;
    line.vatRate = request.stopajRate;
    line.discountAmount = 0;
    // A zero borsa rate leaves the code unset, while the reason text below still shows 0.00.
    if (request.borsaRate > 0) line.exemptionCode = QStringLiteral("8001:") + fromStd(Json(request.borsaRate).dump());
    line.exemptionReason = QStringLiteral("Stopaj %") + QString::number(request.stopajRate, 'f', 1) +
                           QStringLiteral(" / Borsa %") + QString::number(request.borsaRate, 'f', 2);
    return line;
}

void GibInvoiceService::refuseWhenActive(const QString& saleId, const QString& message) const {
    // A document without a sale id has nothing to be matched on, so it passes.
    if (saleId.isEmpty()) return;
    const std::optional<GibInvoiceRecord> newest = repository_->findBySaleId(saleId);
    if (newest && isActive(*newest)) throw StateError(message);
}

QCoro::Task<QString> GibInvoiceService::loginWith(GibPortalLogin login) {
    co_return co_await client_->login(login.userCode, login.password);
}

// A best-effort lookup: a failure is logged behind `warning` and the state is returned as
// initialised, just as when the portal has no such row. Callers cannot tell the two apart.
QCoro::Task<GibInvoiceService::PortalState> GibInvoiceService::portalState(Timestamp around, QString token,
                                                                           QString ettn, QString warning) {
    PortalState state;
    try {
        const std::optional<Json> row = co_await client_->fetchDraftSummary(around, token, ettn);
        if (row) {
            const QString approval = TurkishNormalization::normalizeTurkish(map_read::text(*row, "onayDurumu"));
            // Normalised first because the match is on plain letters. Text around the word is
            // accepted, but "onaylanmadi" does not match.
            state.isSigned = approval.contains(QLatin1String("onaylandi"));
            const QString number = map_read::text(*row, "belgeNumarasi").trimmed();
            // A blank number stays unset, which makes the batch signing ask again later.
            if (!number.isEmpty()) state.number = number;
        }
    } catch (const std::exception& failure) {
        qDebug().noquote() << "[GibInvoiceService] " + warning + failureText(failure);
    }
    co_return state;
}

// The printout is optional: when fetching it fails, the signed status is still stored, without
// HTML.
QCoro::Task<std::optional<QString>> GibInvoiceService::htmlOf(QString ettn, QString token) {
    try {
        co_return co_await client_->getInvoiceHtml(ettn, token);
    } catch (const std::exception& failure) {
        qDebug().noquote() << "[GibInvoiceService] HTML çıktısı çekilirken uyarı: " + failureText(failure);
    }
    co_return std::nullopt;
}

QCoro::Task<GibInvoiceRecord> GibInvoiceService::createAndSubmitDraft(GibInvoiceDraft draft, GibPortalLogin login) {
    const QString saleKey = draft.saleId.trimmed();
    // Checked before the login, so a duplicate is refused without any portal traffic.
    refuseWhenActive(saleKey, QStringLiteral("Bu satış için zaten aktif bir GİB belgesi/taslağı mevcut."));
    const std::optional<GibDraftAttempts::Attempt> unfinished =
        saleKey.isEmpty() ? std::nullopt : attempts_->find(QStringLiteral("sale:") + saleKey);
    // An unfinished attempt of the sale wins over a new ETTN: its draft may be on the portal.
    const QString ettn = unfinished ? unfinished->ettn : draft.ettn.value_or(uuidV4().toLower());
    // Sale 42 is kept under "sale:42". Without a sale the ETTN is the key, so such an attempt can
    // be resumed only by passing the same ETTN again.
    const QString key = saleKey.isEmpty() ? ettn : QStringLiteral("sale:") + saleKey;
    // Lives until the coroutine ends, by return or exception, and so covers every wait below.
    const GibDraftAttempts::Hold hold(*attempts_, key);

    const QString token = co_await loginWith(login);
    // Read again under the hold; this also finds an attempt kept under a bare ETTN, which the
    // first lookup skips.
    const std::optional<GibDraftAttempts::Attempt> sent = attempts_->find(key);
    // Remains the ETTN if the draft is already on the portal; otherwise the client's answer
    // replaces it.
    QString created = ettn;
    bool isOnPortal = false;
    if (sent && sent->ettn == ettn) {
        // Searched around the time of the earlier send. A failure here is deliberately not
        // swallowed like in portalState(): not knowing whether the draft exists, a resend could
        // issue a second document.
        const std::optional<Json> row = co_await client_->fetchDraftSummary(sent->sentAt, token, ettn);
        isOnPortal = row.has_value();
    }
    // Worked out even when nothing is sent, since the local record stores the same type.
    const GibInvoiceType type = gib_earsiv::sentInvoiceType(GibInvoiceType::satis, draft.items);
    if (!isOnPortal) {
        // Must come before the request, or a crash during the send would leave no trace of it. A
        // resend also renews the stored time.
        attempts_->remember(key, {ettn, clock_.now()});
        try {
            created =
                co_await client_->createDraftInvoice(type, draft.items, draft.note, ettn, draft.recipient,
                                                     draft.totalVat, draft.totalAmount, draft.totalWithoutVat, token);
        } catch (const std::exception& failure) {
            // After a refusal the next try may start with a new ETTN. After a time-out the note
            // stays, and the next try looks for this ETTN first.
            if (isPortalRefusal(failure)) attempts_->forget(key);
            throw;
        }
    }
    GibInvoiceRecord record;
    record.id = uuidV4();
    record.gibUuid = created;
    record.saleId = draft.saleId;
    record.customerId = draft.customerId;
    record.recipient = draft.recipient.toMap();
    for (const GibInvoiceItem& item : draft.items) record.items.push_back(item.toMap());
    record.totalWithoutVat = draft.totalWithoutVat;
    record.totalVat = draft.totalVat;
    record.totalAmount = draft.totalAmount;
    record.invoiceType = gibInvoiceTypeCode(type);
    record.status = GibInvoiceStatus::pendingSms;
    record.note = draft.note;
    record.createdAt = clock_.now();
    // Saved before the note is dropped: if saving throws, the next call finds the draft on the
    // portal and just stores the record.
    repository_->saveInvoice(record);
    attempts_->forget(key);
    co_return record;
}

// Follows the same order of steps as createAndSubmitDraft(), and the same reasons apply. Here one
// string serves as both the record's sale id and the attempt key: price cut 17 becomes
// "hazelnut_cut:17".
QCoro::Task<GibInvoiceRecord> GibInvoiceService::createAndSubmitMustahsilDraft(std::optional<QString> customerId,
                                                                               QString priceCutId,
                                                                               GibMustahsilDraftRequest request,
                                                                               GibPortalLogin login) {
    const QString cut = priceCutId.trimmed();
    const QString saleId = cut.isEmpty() ? QString() : QStringLiteral("hazelnut_cut:") + cut;
    refuseWhenActive(saleId, QStringLiteral("Bu fındık kesimi/alımı için zaten aktif bir GİB e-MM kaydı mevcut."));
    const std::optional<GibDraftAttempts::Attempt> unfinished =
        saleId.isEmpty() ? std::nullopt : attempts_->find(saleId);
    const QString ettn = unfinished ? unfinished->ettn : request.ettn.value_or(uuidV4().toLower());
    // The client reads the ETTN from the request, so a resumed attempt has to put its old one
    // there before sending.
    request.ettn = ettn;
    const QString key = saleId.isEmpty() ? ettn : saleId;
    const GibDraftAttempts::Hold hold(*attempts_, key);

    const QString token = co_await loginWith(login);
    const std::optional<GibDraftAttempts::Attempt> sent = attempts_->find(key);
    QString created = ettn;
    bool isOnPortal = false;
    if (sent && sent->ettn == ettn) {
        const std::optional<Json> row = co_await client_->fetchDraftSummary(sent->sentAt, token, ettn);
        isOnPortal = row.has_value();
    }
    if (!isOnPortal) {
        attempts_->remember(key, {ettn, clock_.now()});
        try {
            created = co_await client_->createDraftMustahsil(request, token);
        } catch (const std::exception& failure) {
            if (isPortalRefusal(failure)) attempts_->forget(key);
            throw;
        }
    }
    GibInvoiceRecord record;
    record.id = uuidV4();
    record.gibUuid = created;
    // Without a price cut the sale id stays unset, and the attempt is kept under the ETTN.
    if (!saleId.isEmpty()) record.saleId = saleId;
    record.customerId = customerId;
    record.recipient = request.recipient.toMap();
    record.items = {mustahsilLine(request).toMap()};
    record.totalWithoutVat = request.grossAmount;
    // The deductions share the VAT total: stopaj 20 and borsa 2 give 22. Gross and net are copied
    // from the request, not recomputed, so the caller must supply matching amounts.
    record.totalVat = request.stopajAmount + request.borsaAmount;
    record.totalAmount = request.netAmount;
    record.invoiceType = gibInvoiceTypeCode(GibInvoiceType::mustahsil);
    record.status = GibInvoiceStatus::pendingSms;
    record.note = request.note;
    record.createdAt = clock_.now();
    repository_->saveInvoice(record);
    attempts_->forget(key);
    co_return record;
}

QCoro::Task<bool> GibInvoiceService::testConnection(bool testMode, QString password, QString userCode,
                                                    QString baseUrl) {
    // A client of its own keeps the details being tried apart from the shared one. An empty
    // address falls back to the portal address of the chosen mode.
    auto client = std::make_shared<GibEArsivClient>(
        testMode, baseUrl.isEmpty() ? GibEArsivClient::portalBaseUrl(testMode) : std::move(baseUrl));
    try {
        const bool isConnected = co_await client->testConnection(std::move(userCode), std::move(password));
        client->close();
        co_return isConnected;
    } catch (...) {
        // Closed on failure too, and the exception is passed on unchanged.
        client->close();
        throw;
    }
}

QCoro::Task<QString> GibInvoiceService::requestSmsCode(GibPortalLogin login) {
    const QString token = co_await loginWith(login);
    co_return co_await client_->requestSmsCode(token);
}

// Called once the portal shows or has accepted the signature, so its errors say that the document
// is signed and just the local side failed.
GibInvoiceRecord GibInvoiceService::storeSigned(const QString& recordId, const PortalState& state,
                                                std::optional<QString> html, Timestamp signedAt) {
    try {
        repository_->updateStatus(
            recordId, GibInvoiceStatusChange{GibInvoiceStatus::signed_, state.number, std::move(html), signedAt});
    } catch (const std::exception& failure) {
        // The next signing of the record finds the document signed on the portal and only stores it.
        throw StateError(
            AppErrorCode::io,
            QStringLiteral("Belge GİB'de imzalandı, ancak yerel kayıt güncellenemedi: ") + failureText(failure));
    }
    // Read back so that the caller gets the whole stored record rather than the changed fields.
    const std::optional<GibInvoiceRecord> stored = repository_->findById(recordId);
    if (!stored)
        throw StateError(AppErrorCode::notFound,
                         QStringLiteral("Belge GİB'de imzalandı, ancak yerel kaydı bulunamadı."));
    return *stored;
}

QCoro::Task<GibInvoiceRecord> GibInvoiceService::verifySmsAndSign(QString ettn, QString recordId, QString smsCode,
                                                                  GibPortalLogin login) {
    const std::optional<GibInvoiceRecord> record = repository_->findById(recordId);
    // The portal is searched around the record's creation time, or around now when there is no
    // record.
    const Timestamp around = record ? record->createdAt : clock_.now();
    const QString token = co_await loginWith(login);
    PortalState state = co_await portalState(around, token, ettn, QStringLiteral("Belge no sorgu uyarısı: "));
    // If an earlier call signed the document but could not store it, the SMS code is not sent
    // again.
    if (!state.isSigned) {
        co_await client_->verifySmsCodeAndSign(kindOf(record), ettn, smsCode, token);
        // Asked again because the first answer predates the signature and may lack the document
        // number.
        state = co_await portalState(around, token, ettn, QStringLiteral("Belge no sorgu uyarısı: "));
    }
    std::optional<QString> html = co_await htmlOf(ettn, token);
    co_return storeSigned(recordId, state, std::move(html), clock_.now());
}

// Works in passes: load the records, look up each state, sign the unsigned ones with one code in
// one request, then fetch the printouts and store the results one by one.
QCoro::Task<std::vector<GibInvoiceRecord>> GibInvoiceService::verifySmsAndSignBatch(
    std::vector<std::pair<QString, QString>> pairs, QString smsCode, GibPortalLogin login) {
    std::vector<GibInvoiceRecord> signedRecords;
    if (pairs.empty()) co_return signedRecords;
    // Shares its index with `pairs` and `states`, so a missing record is kept as an empty entry
    // instead of being left out.
    std::vector<std::optional<GibInvoiceRecord>> records;
    std::map<QString, QString> kinds;
    bool hasMustahsil = false;
    for (const auto& [ettn, recordId] : pairs) {
        records.push_back(repository_->findById(recordId));
        if (!records.back()) continue;
        const bool isMustahsil = records.back()->type() == GibInvoiceType::mustahsil;
        hasMustahsil = hasMustahsil || isMustahsil;
        kinds[ettn] = isMustahsil ? kMustahsilKind : QStringLiteral("FATURA");
    }
    const QString token = co_await loginWith(login);
    // Each number is looked up around its own record's day: an older draft is not near now.
    std::vector<PortalState> states;
    QStringList toSign;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Timestamp around = records[i] ? records[i]->createdAt : clock_.now();
        states.push_back(
            co_await portalState(around, token, pairs[i].first, QStringLiteral("Toplu belge no uyarısı: ")));
        // Of three documents with one already signed, two go into the signing request; with all
        // signed, no request is made.
        if (!states.back().isSigned) toSign.append(pairs[i].first);
    }
    if (!toSign.isEmpty()) {
        // Without a producer receipt every document goes as an invoice.
        std::map<QString, QString> sentKinds;
        // One receipt is enough: a receipt and an invoice send both kinds, two invoices send an
        // empty map.
        if (hasMustahsil) sentKinds = kinds;
        co_await client_->verifySmsCodeAndSignBatch(std::move(sentKinds), toSign, smsCode, token);
    }
    const Timestamp signedAt = clock_.now();
    QStringList failures;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [ettn, recordId] = pairs[i];
        PortalState state = states[i];
        // A second lookup is made just where the first lacked the signature or the number; a
        // complete earlier answer is reused.
        if (!state.isSigned || !state.number) {
            const Timestamp around = records[i] ? records[i]->createdAt : signedAt;
            state = co_await portalState(around, token, ettn, QStringLiteral("Toplu belge no uyarısı: "));
        }
        std::optional<QString> html = co_await htmlOf(ettn, token);
        // With no local record there is nothing to update, so the document appears neither in the
        // result nor among the failures.
        if (!records[i]) continue;
        try {
            signedRecords.push_back(storeSigned(recordId, state, std::move(html), signedAt));
        } catch (const StateError& failure) {
            // Collected so that one failed store does not stop the others. If the second of three
            // fails, the first and third are still stored, and the call then throws instead of
            // returning the list.
            failures.append(failure.message());
        }
    }
    if (!failures.isEmpty()) throw StateError(AppErrorCode::io, failures.join(QLatin1Char('\n')));
    co_return signedRecords;
}

QCoro::Task<> GibInvoiceService::cancelInvoice(QString ettn, QString recordId, QString reason, GibPortalLogin login) {
    const std::optional<GibInvoiceRecord> record = repository_->findById(recordId);
    const QString token = co_await loginWith(login);
    // Taken from the local record; a missing record counts as unsigned and skips the portal check
    // below.
    const bool isSigned = record && record->status == GibInvoiceStatus::signed_;
    if (record && !isSigned) {
        // A draft the portal shows signed is a real document now: it is stored, never deleted.
        const PortalState state =
            co_await portalState(record->createdAt, token, ettn, QStringLiteral("Belge no sorgu uyarısı: "));
        if (state.isSigned) {
            std::optional<QString> html = co_await htmlOf(ettn, token);
            storeSigned(recordId, state, std::move(html), clock_.now());
            // Stops here so that the user decides again. On the next call the record is signed,
            // the check is skipped and the client is told so.
            throw StateError(QStringLiteral(
                "Bu belge GİB'de imzalanmış; kayıt imzalı olarak güncellendi. İptal talebi için işlemi yeniden başlatın."));
        }
    }
    // The local status changes after this call returns; if it throws, the record keeps its old
    // status and cancelling can be tried again.
    co_await client_->cancelInvoice(kindOf(record), ettn, isSigned, reason, token);
    repository_->updateStatus(recordId, GibInvoiceStatusChange{GibInvoiceStatus::cancelled, {}, {}, {}});
}

}  // namespace korvala
