#pragma once

#include <QString>

#include "day_driver.h"

namespace korvala {
class CreateGibInvoiceDialog;
class CustomerEscrowTabView;
class GibInvoicesPage;
class GibMustahsilDialog;
class GibSettingsDialog;
class HazelnutWizardView;
class SaleInvoiceCard;
}  // namespace korvala

namespace korvala::testing {

// The day's producer and invoice steps on the real screens, in the day's own driver.

// The producer's hazelnuts on the customer's page: the page from the customers tab, its
// hazelnut segment pressed, the tab once it has loaded. Each move below starts from it.
CustomerEscrowTabView* openProducerHazelnuts(DayDriver& app, const QString& name);

// The wizard open now over the window, once its step body is there.
HazelnutWizardView* awaitHazelnutWizard();
// The producer's tab's button named `button` pressed with Space; the wizard it opened.
HazelnutWizardView* openWizardFromTab(DayDriver& app, const QString& producer, const char* button);

// The hazelnut tab's "Fındık Al / Emanet": gross, yield, sacks and tare per sack typed with the
// weighing step's Enter chain, then the last check's final button; true once the wizard closed
// with the intake stored.
bool takeHazelnutsIntoEscrow(DayDriver& app, const QString& producer, const QString& grossKg, const QString& rendiment,
                             const QString& sacks, const QString& tarePerSack);
// The first escrow card's "Fiyat Kes": the kilograms and the base price (50 R) typed, the
// withholding chip labelled `withholding` taken in the deductions, the settlement card titled
// `settlement` on the payment step, the final button.
bool cutHazelnutPrice(DayDriver& app, const QString& producer, const QString& kg, const QString& basePrice,
                      const QString& withholding, const QString& settlement);
// The tab's "Avans Ver": the advance type card titled `type`, the amount typed, the final button.
bool giveHazelnutAdvance(DayDriver& app, const QString& producer, const QString& type, const QString& amount);

// On the producer's page: "Düzenle", the TCKN and the address typed, saved; a producer receipt
// needs both.
bool completeProducerForReceipts(DayDriver& app, const QString& producer, const QString& taxNumber, const QString& address);
// The hazelnut history's line showing `lineText` (or its detail, while open), and the detail's
// "GİB e-MM Kes"; what that opened: the producer receipt's dialog, or the missing-settings alert.
QDialog* pressProducerReceipt(DayDriver& app, const QString& producer, const QString& lineText);
// The receipt's draft, the SMS code asked for, typed and signed; true once signed.
bool signProducerReceipt(DayDriver& app, GibMustahsilDialog* receipt, const QString& code);

// A direct purchase as the shop types it into the wizard.
struct DirectPurchaseTyped {
    QString grossKg;
    QString rendiment;
    QString sacks;
    QString tarePerSack;
    QString basePrice;    // at 50 R
    QString withholding;  // the deductions' chip
    QString settlement;   // the payment step's card
};
// The tab's "⋯" menu and its "Peşin / Doğrudan Alım": the weighing step's Enter chain, the price,
// the withholding chip and the settlement card typed and taken, "GİB e-Müstahsil Penceresini
// Aç" ticked on the last check, the final button; the producer receipt's dialog it opened over
// the wizard.
GibMustahsilDialog* buyHazelnutsDirectly(DayDriver& app, const QString& producer, const DirectPurchaseTyped& purchase);
// The receipt's draft made at the portal and left unsigned for the day's batch; true once the
// dialog closed with the draft kept.
bool leaveProducerReceiptAsDraft(DayDriver& app, GibMustahsilDialog* receipt);

// On the invoices page: the batch button, the SMS code asked for, typed and signed with Enter;
// true once the dialog closed with every draft signed.
bool signDraftsInOneBatch(DayDriver& app, GibInvoicesPage* page, const QString& code);
// On the invoices page: the card at `row` from the keyboard (Enter opens its actions),
// "⊘ İptal Et", the reason kept, confirmed with Enter.
bool cancelInvoiceOnPage(DayDriver& app, GibInvoicesPage* page, int row);

// The counter's success banner, while it shows, and its "Fatura Kes" pressed; the invoice dialog.
CreateGibInvoiceDialog* openInvoiceFromCounterBanner(DayDriver& app);
// The missing-settings prompt's "Ayarları Aç", the portal account typed, the VAT rate's chip
// taken, saved.
bool fillPortalSettingsFromPrompt(DayDriver& app, CreateGibInvoiceDialog* invoice, const QString& user,
                                  const QString& password, int vatRate);
// The portal settings dialog once it is open: the account typed, the VAT rate's chip taken, saved.
bool savePortalSettings(DayDriver& app, const QString& user, const QString& password, int vatRate);
// The dialog's draft-and-sign road: the signing button, the SMS code typed, Enter; true once
// the dialog shows the signed step.
bool signInvoiceWithSms(DayDriver& app, CreateGibInvoiceDialog* invoice, const QString& code);

// The counter's "Satış Geçmişi", the sale's row, and the invoice card on its page.
SaleInvoiceCard* openSaleInvoiceCard(DayDriver& app, const QString& saleId);

}  // namespace korvala::testing
