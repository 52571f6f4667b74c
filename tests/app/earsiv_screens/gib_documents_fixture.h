/*
 * Supplies a producer, a price cut and logged controller services for tests of producer receipts
 * and of the invoices page. The logged services forward drafts, SMS requests, signing and
 * cancelling to the real controllers, and so to the fake portal, while WhatsApp sending is
 * replaced and just recorded. openReceipt() joins these parts into a notifier for one cut, and
 * pendingReceipt() drives such a notifier as far as a stored draft. Records are found again by cut
 * id, so a test that wants a fresh form needs an id it has not used.
 */
#pragma once

#include <QStringList>

#include "app/earsiv_screens/earsiv_screen_fixture.h"
#include "domain/repositories/hazelnut_entities.h"
#include "presentation/controllers/gib_invoices_page_notifier.h"
#include "presentation/controllers/gib_mustahsil_notifier.h"
#include "providers/gib_invoice_controller_providers.h"
#include "support/run_task.h"

namespace korvala::testing {

inline const QString kMustahsilCreate = QStringLiteral("EARSIV_PORTAL_MUSTAHSIL_OLUSTUR");
inline const QString kInvoiceCreate = QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR");
inline const QString kSmsRequest = QStringLiteral("EARSIV_PORTAL_SMSSIFRE_GONDER");
inline const QString kSign = QStringLiteral("0lhozfib5410mp");

// A producer with a real-person TCKN that passes the check.
inline CustomerEntity hazelnutProducer() {
    CustomerEntity producer;
    producer.id = QStringLiteral("P-7");
    producer.name = QStringLiteral("Şirin Işıkoğlu");
    producer.phone = QStringLiteral("5321112233");
    // The last two digits are check digits. The odd places sum to 1 + 1 = 2 and 2 × 7 = 14, less 0
    // for the even places, gives the tenth digit 4; the first ten digits sum to 6, the eleventh.
    producer.taxNumber = QStringLiteral("10000000146");
    producer.taxOffice = QStringLiteral(" Giresun ");
    // The receipt form takes its city from the part after the slash, "Bulancak", and the screen
    // tests expect just that.
    producer.address = QStringLiteral("Merkez, Giresun / Bulancak");
    return producer;
}

// 250 kg at 52,5 randıman, with withholding and exchange fee.
inline HazelnutPriceCutEntity hazelnutCut(const QString& id = QStringLiteral("CUT-1")) {
    HazelnutPriceCutEntity cut;
    cut.id = id;
    cut.customerId = QStringLiteral("P-7");
    cut.cutKg = 250;
    cut.rendiment = 52.5;
    cut.effectivePrice = 131.25;
    // The amounts are written out, not computed, so they have to be changed together: 250 × 131.25
    // = 32812.50, 2 % of it is 656.25, 0.2 % is 65.625 rounded to 65.63, and 32812.50 − 656.25 −
    // 65.63 = 32090.62. The screen tests expect this net on the form and twice it in the batch
    // total.
    cut.grossAmount = 32812.5;
    cut.stopajRate = 2;
    cut.stopajAmount = 656.25;
    cut.borsaRate = 0.2;
    cut.borsaAmount = 65.63;
    cut.totalAmount = 32090.62;
    cut.createdAt = Timestamp::fromLocal(2026, 9, 14, 10, 30);
    return cut;
}

// The e-archive screens over the fixture's container, each controller call written to `log_`.
class GibDocumentsTest : public EArsivScreenTest {
protected:
    // The login the fake portal knows, given straight to the notifiers, so they do not depend on
    // the stored settings.
    static GibPortalLogin account() { return {FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword}; }

    GibMustahsilServices loggedMustahsilServices() {
        GibMustahsilServices real = gibMustahsilServices(container(), QPointer<QObject>(&screen_));
        GibMustahsilServices logged = real;
        QStringList* log = &log_;
        logged.createAndSubmitMustahsilDraft = [log, real](std::optional<QString> customer, QString cut,
                                                           GibMustahsilDraftRequest request, GibPortalLogin login) {
            log->append(QStringLiteral("create ") + cut);
            return real.createAndSubmitMustahsilDraft(std::move(customer), std::move(cut), std::move(request),
                                                      std::move(login));
        };
        logged.requestSmsCode = [log, real](GibPortalLogin login) {
            log->append(QStringLiteral("sms"));
            return real.requestSmsCode(std::move(login));
        };
        logged.verifySmsAndSign = [log, real](QString ettn, QString recordId, QString code, GibPortalLogin login) {
            log->append(QStringLiteral("sign ") + code);
            return real.verifySmsAndSign(std::move(ettn), std::move(recordId), std::move(code), std::move(login));
        };
        // Reports success without calling the real sender. The coroutine never suspends, so the
        // captured pointer is used just during the call.
        logged.sendWhatsApp = [log](QString key, QString text, QString phone) -> QCoro::Task<bool> {
            log->append(QStringLiteral("whatsapp ") + key + QStringLiteral(" ") + phone);
            sentTexts().append(text);
            co_return true;
        };
        return logged;
    }

    GibInvoicesServices loggedPageServices() {
        GibInvoicesServices real = gibInvoicesServices(container(), QPointer<QObject>(&screen_));
        GibInvoicesServices logged = real;
        QStringList* log = &log_;
        logged.requestSmsCode = [log, real](GibPortalLogin login) {
            log->append(QStringLiteral("sms"));
            return real.requestSmsCode(std::move(login));
        };
        logged.verifySmsAndSignBatch = [log, real](std::vector<std::pair<QString, QString>> pairs, QString code,
                                                   GibPortalLogin login) {
            // Two pairs signed with 482915 give "batch 2 482915"; the count has to be taken before
            // `pairs` is moved on.
            log->append(QStringLiteral("batch %1 %2").arg(pairs.size()).arg(code));
            return real.verifySmsAndSignBatch(std::move(pairs), std::move(code), std::move(login));
        };
        logged.cancelInvoice = [log, real](QString ettn, QString recordId, QString reason,
                                           std::optional<QString> saleId, GibPortalLogin login) {
            log->append(QStringLiteral("cancel ") + reason);
            return real.cancelInvoice(std::move(ettn), std::move(recordId), std::move(reason), std::move(saleId),
                                      std::move(login));
        };
        logged.sendWhatsApp = [log](QString key, QString text, QString phone) -> QCoro::Task<bool> {
            log->append(QStringLiteral("whatsapp ") + key + QStringLiteral(" ") + phone);
            sentTexts().append(text);
            co_return true;
        };
        logged.promptMissingSettings = [log] { log->append(QStringLiteral("prompt")); };
        return logged;
    }

    std::shared_ptr<GibMustahsilNotifier> openReceipt(CustomerEntity producer = hazelnutProducer(),
                                                      HazelnutPriceCutEntity cut = hazelnutCut()) {
        // Looked up by id before `cut` is moved from. With no record the notifier starts at the
        // form; with a pending one it resumes at the SMS step.
        const std::optional<GibInvoiceRecord> existing =
            container().read(gibInvoiceControllerProvider)->getMustahsilForPriceCut(cut.id);
        return std::make_shared<GibMustahsilNotifier>(loggedMustahsilServices(), std::move(producer), std::move(cut),
                                                      existing, account());
    }

    // A pending e-MM draft for `cutId`, stored through the controller.
    GibInvoiceRecord pendingReceipt(const QString& cutId) {
        const auto notifier = openReceipt(hazelnutProducer(), hazelnutCut(cutId));
        runTask(notifier->submitDraft());
        // Drops the "create" entry, so a test's log starts after its preparation. The record is
        // dereferenced next, so the submission must have succeeded.
        takeLog();
        return *notifier->state().record;
    }

    static QStringList& sentTexts() {
        // One list for the whole process: texts from an earlier test stay in it, so a test that
        // counts them has to clear it first.
        static QStringList texts;
        return texts;
    }
};

}  // namespace korvala::testing
