/*
 * Composes the WhatsApp receipts for escrow intake, price cut, advance and return, and delivers a
 * finished text to a phone number. The format methods build their text line by line with the local
 * Text class and return it without sending anything. sendWhatsApp takes such a text, tries a
 * direct send, falls back to the queue and tells the user the outcome through a notice. Weights,
 * prices and rendiments pass through the same two number helpers, so the receipts share one
 * notation. The state kept between calls is the last event id, held in an atomic because ids must
 * keep rising across callers.
 */
#include "presentation/controllers/hazelnut_receipt_service.h"

#include <QDebug>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <exception>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "domain/exceptions/cloud_error.h"
#include "platform/errors.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

namespace {

const QString kDetail = QStringLiteral("\u25AB\uFE0F ");
const QString kInfo = QStringLiteral("\u2139\uFE0F ");

// An empty name falls back to the default so that the closing line of a receipt is not left
// without a business. A name made of blanks is kept as it is.
QString business(const QString& name) { return name.isEmpty() ? HazelnutReceiptService::kDefaultBusiness : name; }

// Without an explicit zone Qt converts the instant to local time, so the receipt shows the clock
// time of the device that writes it.
QString dayTime(const Timestamp& time) {
    return QDateTime::fromMSecsSinceEpoch(time.epochMilliseconds()).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString receiptWarehouseOf(const CustomerHazelnutEscrowEntity& escrow) {
    return escrow.warehouseName && !escrow.warehouseName->isEmpty() ? *escrow.warehouseName : QStringLiteral("Ana Depo");
}

// Text made of blanks counts as missing. The test does not trim the value itself, so callers that
// want it trimmed do that when they print it.
bool receiptHasText(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// Lines joined with a line feed after each, the last one included.
class Text {
public:
    // Called without text it adds an empty line, which is how the receipts separate their blocks.
    // Returning the builder lets a heading and the gap below it be chained.
    Text& line(const QString& text = {}) {
        text_ += text;
        text_ += u'\n';
        return *this;
    }
    Text& detail(const QString& text) { return line(kDetail + text); }
    Text& info(const QString& text) { return line(kInfo + text); }
    // Moves the text out of the builder, so it has to be the last call made on it.
    QString take() { return std::move(text_); }

private:
    QString text_;
};

void notify(const QPointer<QObject>& screen, const QString& text, std::optional<QColor> color,
            std::chrono::milliseconds duration) {
    // The pointer turns null when the screen is destroyed, which can happen while a send is
    // awaited. The notice is then dropped.
    if (!screen) return;
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = color;
    notice.duration = duration;
    AppNotificationHost::show(std::move(notice));
}

// A refusal of the cloud reads as its reason, else as "whatsapp_event_rejected".
QString receiptErrorText(const std::exception& error) {
    // Only a cloud error with a status code is read as a refusal. One without a status falls
    // through to the general cases below.
    if (const auto* cloud = dynamic_cast<const CloudError*>(&error); cloud && cloud->statusCode()) {
        const std::optional<Json> body = cloud->body() ? tryParseJson(cloud->body()->toUtf8()) : std::nullopt;
        // The keys are tried in this order and the first one holding a string wins. A body with a
        // number under "error" and a string under "message" therefore gives the message.
        for (const char* key : {"reason", "error", "message"}) {
            if (body && body->is_object() && body->contains(key) && (*body)[key].is_string()) {
                return fromStd((*body)[key].get<std::string>());
            }
        }
        return QStringLiteral("whatsapp_event_rejected");
    }
    // An application error supplies its own message; what() is the last resort for other
    // exceptions.
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->message();
    return QString::fromUtf8(error.what());
}

// The amounts matter for an offset alone; the other settlement types have fixed wordings.
QString settlementWording(const QString& type, std::optional<double> cash, std::optional<double> debt) {
    if (type == QLatin1String("OFFSET_DEBT")) {
        // Both amounts are needed to describe a split, so if either is missing the offset is named
        // without figures.
        if (!debt || !cash) return QStringLiteral("Müşteri Borcuna Mahsup Edildi");
        // Amounts up to 0.01 count as nothing. A debt part of 0.005 with 300 in cash reads as a
        // pure cash payment, while 200 and 100 name both parts.
        if (*debt <= 0.01 && *cash > 0.01) {
            return QStringLiteral("Kasadan Nakit Ödendi (₺") + HazelnutReceiptService::quantityText(*cash) + u')';
        }
        if (*debt > 0.01 && *cash > 0.01) {
            return QStringLiteral("Borca Mahsup (₺") + HazelnutReceiptService::quantityText(*debt) +
                   QStringLiteral(") + Nakit (₺") + HazelnutReceiptService::quantityText(*cash) + u')';
        }
        return QStringLiteral("Müşteri Borcuna Mahsup Edildi");
    }
    if (type == QLatin1String("CASH_PAID")) return QStringLiteral("Kasadan Elden Nakit Ödendi");
    // Every other code, an unknown one included, reads as a credit to the account.
    return QStringLiteral("Cariye Alacak Kaydedildi");
}

// A positive balance is what the customer is owed, a negative one what the customer owes. The sign
// is carried by the wording, so -150 prints as 150 on the debt line, and anything within 0.01 of
// zero prints as a zero balance.
QString balanceLine(double balance) {
    if (balance > 0.01) return QStringLiteral("💰 *Güncel Cari Alacak:* ₺") + HazelnutReceiptService::quantityText(balance);
    if (balance < -0.01) return QStringLiteral("💰 *Güncel Kalan Borç:* ₺") + HazelnutReceiptService::quantityText(-balance);
    return QStringLiteral("💰 *Cari Bakiye:* 0,00 ₺");
}

// Each advance type closes with its own price rule: a fixed price, a discount per kilogram or the
// free market price. The return after the switch gives an empty text for a value that matches no
// case.
QString advanceClosing(HazelnutAdvanceType type) {
    switch (type) {
        case HazelnutAdvanceType::fixedKg:
            return QStringLiteral("_İşbu avans, hasat döneminde teslim edilecek fındıktan belirlenen sabit randımanlı "
                                  "fiyat üzerinden mahsup edilecektir._");
        case HazelnutAdvanceType::discounted:
            return QStringLiteral("_İşbu avans, hasat döneminde güncel piyasa randımanlı fiyatından anlaşılan kg başı "
                                  "iskonto düşülerek mahsup edilecektir._");
        case HazelnutAdvanceType::freeTl:
            return QStringLiteral("_İşbu avans, hasat döneminde teslim edilecek fındık bedelinden serbest piyasa "
                                  "randımanlı fiyatı üzerinden mahsup edilecektir._");
    }
    return {};
}

}  // namespace

// Serves lira amounts as well as kilograms, so a change of precision here alters the prices on the
// receipts too.
QString HazelnutReceiptService::quantityText(double value) { return NumberFormatting::toTurkishQuantity(value, 3); }

QString HazelnutReceiptService::rendimentText(double rendiment) {
    // One decimal by the trade's rounding, with a decimal point.
    QString text = NumberFormatting::toTurkishFixed(rendiment, 1);
    // The dots must go before the comma becomes one. "1.052,5" turns into "1052,5" and then
    // "1052.5"; in the reverse order the new decimal point would be removed as well.
    text.remove(u'.');
    return text.replace(u',', u'.');
}

// Without a usable receipt number the ticket is built from the first eight characters of the id,
// so "a1b2c3d4-e5f6" becomes "EM-A1B2C3D4". A shorter id is used whole.
QString HazelnutReceiptService::ticketOf(const CustomerHazelnutEscrowEntity& escrow) {
    if (receiptHasText(escrow.receiptNo)) return *escrow.receiptNo;
    return QStringLiteral("EM-") + escrow.id.left(8).toUpper();
}

QString HazelnutReceiptService::formatEscrowWhatsAppMessage(const QString& businessName,
                                                            const CustomerEntity& customer,
                                                            const CustomerHazelnutEscrowEntity& escrow,
                                                            double totalEscrowKg) {
    Text text;
    text.line(QStringLiteral("🌰 *EMANET FINDIK TESLİM MAKBUZU*")).line();
    text.line(QStringLiteral("Sayın *") + customer.name + QStringLiteral("*,"));
    text.line(u'*' + ticketOf(escrow) + QStringLiteral("* fiş numarası ile emanet fındığınız teslim alınmıştır.")).line();
    text.detail(QStringLiteral("*Depo / Silo:* ") + receiptWarehouseOf(escrow));
    text.detail(QStringLiteral("*Çuval Adeti:* ") + QString::number(escrow.sackCount) + QStringLiteral(" Çuval"));
    text.detail(QStringLiteral("*Dara:* ") + quantityText(escrow.tareKg) + QStringLiteral(" kg"));
    text.detail(QStringLiteral("*Brüt Kilo:* ") + quantityText(escrow.grossKg) + QStringLiteral(" kg"));
    text.detail(QStringLiteral("*Net Kilo:* *") + quantityText(escrow.netKg) + QStringLiteral(" kg*"));
    text.detail(QStringLiteral("*Randıman:* *") + rendimentText(escrow.rendiment) + QStringLiteral(" R*"));
    // Whatever is missing from the net weight is presented as set off against an advance: 1000 kg
    // net with 800 kg remaining prints -200 kg and 800 kg left. A difference of up to 0.01 is
    // taken as rounding and both lines are left out.
    if (escrow.netKg - escrow.remainingKg > 0.01) {
        // The upper bound is itself kept at 0 or more because std::clamp requires its bounds in
        // order. It also stops a negative remainder from showing an offset larger than the net
        // weight.
        const double offset = std::clamp(escrow.netKg - escrow.remainingKg, 0.0, std::max(escrow.netKg, 0.0));
        text.detail(QStringLiteral("*Avansa Mahsup Edilen:* -") + quantityText(offset) + QStringLiteral(" kg"));
        text.detail(QStringLiteral("*Bu Fişten Emanete Kalan:* *") + quantityText(escrow.remainingKg) +
                    QStringLiteral(" kg*"));
    }
    if (totalEscrowKg > 0.01) {
        text.detail(QStringLiteral("*Toplam Emanet Stoğunuz:* *") + quantityText(totalEscrowKg) + QStringLiteral(" kg*"));
    }
    if (receiptHasText(escrow.notes)) text.detail(QStringLiteral("*Not:* ") + escrow.notes->trimmed());
    text.line();
    text.line(QStringLiteral("📅 *Tarih:* ") + dayTime(escrow.createdAt));
    text.line(QStringLiteral("🏢 *İşletme:* *") + business(businessName) + u'*');
    text.line();
    text.info(QStringLiteral("_Fındığınız kantarımızda tartılarak emanet depomuza güvenle kabul edilmiştir._"));
    return text.take();
}

// Prints the stored figures of the cut without recalculating them. The remaining escrow and the
// customer's balance are also shown as given, so the caller has to pass the values that hold after
// the cut.
QString HazelnutReceiptService::formatPriceCutWhatsAppMessage(const QString& businessName,
                                                              const CustomerEntity& customer,
                                                              const CustomerHazelnutEscrowEntity& escrow,
                                                              const HazelnutPriceCutEntity& cut,
                                                              double remainingEscrowKg,
                                                              std::optional<double> cashPaidAmount,
                                                              std::optional<double> debtOffsetAmount) {
    Text text;
    text.line(QStringLiteral("📄 *FINDIK FİYAT KESİM & MAHSUP BORDROSU*")).line();
    text.line(QStringLiteral("Sayın *") + customer.name + QStringLiteral("*,"));
    text.line(QStringLiteral("Emanet fındığınız için fiyat kesim işlemi tamamlanmıştır.")).line();
    // Only a missing or empty number drops the line: blanks are shown as they are.
    if (escrow.receiptNo && !escrow.receiptNo->isEmpty()) {
        text.detail(QStringLiteral("*Emanet Fiş No:* ") + *escrow.receiptNo);
    }
    text.detail(QStringLiteral("*Kesilen Miktar:* *") + quantityText(cut.cutKg) + QStringLiteral(" kg*"));
    text.detail(QStringLiteral("*Randıman:* *") + rendimentText(cut.rendiment) + QStringLiteral(" R*"));
    text.detail(QStringLiteral("*50 Baz Fiyat:* ₺") + quantityText(cut.basePrice50) + QStringLiteral(" / kg"));
    text.detail(QStringLiteral("*Efektif Net Fiyat:* *₺") + quantityText(cut.effectivePrice) + QStringLiteral(" / kg*"));
    text.detail(QStringLiteral("*Toplam Tutar:* *₺") + quantityText(cut.totalAmount) + u'*');
    text.detail(QStringLiteral("*İşlem Türü:* *") + settlementWording(cut.settlementType, cashPaidAmount, debtOffsetAmount) +
                u'*');
    text.detail(QStringLiteral("*Kalan Emanet Fındık:* *") + quantityText(remainingEscrowKg) + QStringLiteral(" kg*"));
    text.line(balanceLine(customer.balance));
    if (receiptHasText(cut.notes)) text.detail(QStringLiteral("*Not:* ") + cut.notes->trimmed());
    text.line();
    text.line(QStringLiteral("📅 *Tarih:* ") + dayTime(cut.createdAt));
    text.line(QStringLiteral("🏢 *İşletme:* *") + business(businessName) + u'*');
    text.line();
    text.info(QStringLiteral("_İşlem mutabakatı sistemimize kaydedilmiştir._"));
    return text.take();
}

// The time comes in as an argument, so the same inputs give the same text. It serves both the date
// line and the default season.
QString HazelnutReceiptService::formatAdvanceWhatsAppMessage(
    HazelnutAdvanceType advanceType, const QString& businessName, std::optional<double> commitmentKg,
    const CustomerEntity& customer, std::optional<double> discountPerKg, std::optional<double> fixedPricePerKg,
    double amount, const std::optional<QString>& notes, const QString& paymentMethod,
    const std::optional<QString>& season, const QDateTime& now) {
    // Only a missing season is replaced, by the year of the given time; an empty one is printed as
    // it is.
    const QString harvest = season ? *season : QString::number(now.date().year()) + QStringLiteral(" Hasat Dönemi");
    Text text;
    text.line(QStringLiteral("🤝 *FINDIK KARŞILIĞI AVANS MAKBUZU & TAAHHÜT*")).line();
    text.line(QStringLiteral("Sayın *") + customer.name + QStringLiteral("*,"));
    text.line(u'*' + harvest + QStringLiteral("* fındığı teslim taahhüdünüz karşılığında avans ödemeniz yapılmıştır."));
    text.line();
    text.detail(QStringLiteral("*Verilen Avans Tutarı:* *₺") + quantityText(amount) + u'*');
    text.detail(QStringLiteral("*Avans Türü:* *") + hazelnut_codes::label(advanceType) + u'*');
    // Any payment method other than "cash" is worded as a bank transfer.
    text.detail(QStringLiteral("*Ödeme Şekli:* ") +
                (paymentMethod == QLatin1String("cash") ? QStringLiteral("Kasadan Nakit") : QStringLiteral("Banka / Havale")));
    // The type and the amount must both fit. A discount passed along with a fixed-price advance is
    // not printed, and a free-market advance gets neither line.
    if (advanceType == HazelnutAdvanceType::fixedKg && fixedPricePerKg && *fixedPricePerKg > 0) {
        text.detail(QStringLiteral("*Sabit Alım Fiyatı:* *₺") + quantityText(*fixedPricePerKg) +
                    QStringLiteral(" / kg* (50 Randıman)"));
    } else if (advanceType == HazelnutAdvanceType::discounted && discountPerKg && *discountPerKg > 0) {
        text.detail(QStringLiteral("*Kg Başına İskonto:* *₺") + quantityText(*discountPerKg) + QStringLiteral(" / kg*"));
    }
    // A commitment that is missing, 0 or negative leaves the line out, so the receipt does not
    // state a promise of 0 kg.
    if (commitmentKg && *commitmentKg > 0) {
        text.detail(QStringLiteral("*Taahhüt Edilen Fındık:* *") + quantityText(*commitmentKg) +
                    QStringLiteral(" kg Hasat Fındığı*"));
    }
    if (receiptHasText(notes)) text.detail(QStringLiteral("*Açıklama / Not:* ") + notes->trimmed());
    text.line();
    text.info(advanceClosing(advanceType));
    text.line();
    text.line(QStringLiteral("📅 *Tarih:* ") + now.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    text.line(QStringLiteral("🏢 *İşletme:* *") + business(businessName) + u'*');
    return text.take();
}

// Returned and total kilograms come from the caller, while the rest on this ticket is read from
// the escrow.
QString HazelnutReceiptService::formatReturnWhatsAppMessage(const QString& businessName,
                                                            const CustomerEntity& customer,
                                                            const CustomerHazelnutEscrowEntity& escrow,
                                                            const std::optional<QString>& notes, double returnedKg,
                                                            double totalRemainingKg) {
    Text text;
    text.line(QStringLiteral("📤 *EMANET FINDIK İADE / TESLİM TUTANAĞI*")).line();
    text.line(QStringLiteral("Sayın *") + customer.name + QStringLiteral("*,"));
    text.line(u'*' + ticketOf(escrow) +
              QStringLiteral("* fiş numaralı emanet fındığınızdan iade/çıkış işlemi yapılmıştır."));
    text.line();
    text.detail(QStringLiteral("*Depo / Silo:* ") + receiptWarehouseOf(escrow));
    text.detail(QStringLiteral("*İade Teslim Edilen:* *") + quantityText(returnedKg) + QStringLiteral(" kg*"));
    text.detail(QStringLiteral("*Randıman:* *") + rendimentText(escrow.rendiment) + QStringLiteral(" R*"));
    // The returned weight is not subtracted here, so the escrow passed in must already reflect the
    // return.
    text.detail(QStringLiteral("*Bu Fişten Kalan Emanet:* *") + quantityText(escrow.remainingKg) + QStringLiteral(" kg*"));
    text.detail(QStringLiteral("*Toplam Kalan Emanet Stoğunuz:* *") + quantityText(totalRemainingKg) +
                QStringLiteral(" kg*"));
    if (receiptHasText(notes)) text.detail(QStringLiteral("*Not:* ") + notes->trimmed());
    text.line();
    // Takes the time of the escrow's last update, where the intake receipt takes its creation
    // time.
    text.line(QStringLiteral("📅 *Tarih:* ") + dayTime(escrow.updatedAt));
    text.line(QStringLiteral("🏢 *İşletme:* *") + business(businessName) + u'*');
    return text.take();
}

QString HazelnutReceiptService::nextClientEventId(const Clock& clock) {
    // Two texts in one millisecond would share a key, and the queue keeps one event per key.
    static std::atomic<std::int64_t> last{0};
    // The counter starts at 0 in each process, so after a restart the ids rest on the clock alone
    // until the first one is issued.
    const std::int64_t now = clock.now().epochMilliseconds();
    std::int64_t previous = last.load();
    std::int64_t next = 0;
    do {
        // Takes the clock, or one past the last id when the clock has stood still or gone back.
        // After 1000, a clock of 1000 or 990 gives 1001, and a clock of 1500 gives 1500.
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    // The loop above ends once the new value is stored. A failed exchange reloads the previous id,
    // so a thread that lost the race computes a higher one instead of reusing the same.
    return QStringLiteral("wa_hazelnut_") + QString::number(next);
}

// Gives callers outside this class the same wording that sendWhatsApp puts into its own failure
// notice.
QString HazelnutReceiptService::whatsAppFailureText(const std::exception& error) { return receiptErrorText(error); }

// Returns true when the message was sent or queued, and false without a phone number, without a
// queue or after an exception. The parameters are taken by value because the coroutine goes on
// using them after it suspends, when references to a caller's temporaries could be dangling.
QCoro::Task<bool> HazelnutReceiptService::sendWhatsApp(QPointer<QObject> screen, QString eventKey, QString text,
                                                       std::shared_ptr<WhatsAppEventQueue> outbox, QString phone) {
    // Trimming comes first so that a number made of blanks is treated as missing.
    const QString recipient = phone.trimmed();
    if (recipient.isEmpty()) {
        notify(screen, QStringLiteral("Müşterinin kayıtlı telefon numarası bulunmuyor."), std::nullopt,
               std::chrono::seconds(4));
        co_return false;
    }
    if (!outbox) co_return false;
    QString failure;
    try {
        // The event is built once, so the direct attempt and the queued one carry the same
        // client_event_id. Building it again for the queue would give the same message a second
        // id.
        const Json event{{"client_event_id", toStd(nextClientEventId())},
                         {"event_key", toStd(eventKey)},
                         {"recipient", toStd(recipient)},
                         {"fallback_body", toStd(text)},
                         {"created_at", toStd(SystemClock::instance().now().toLocalIso())}};
        QCoro::Task<bool> sending = outbox->sendSingleDirectly(event);
        // A result of false is not an error here: control goes on to the queue. An exception skips
        // the queue and ends in the failure notice.
        if (co_await std::move(sending)) {
            notify(screen, QStringLiteral("WhatsApp bildirimi Evolution API üzerinden iletildi."),
                   PosFixedColors::brandGreen, std::chrono::seconds(2));
            co_return true;
        }
        QCoro::Task<> queueing = outbox->enqueue(event);
        co_await std::move(queueing);
        // The flush is started after the enqueue has completed, so the new event is already in
        // place when it begins.
        outbox->startFlush();
        notify(screen, QStringLiteral("WhatsApp bildirimi Evolution API kuyruğuna alındı."), PosFixedColors::infoBlue,
               std::chrono::seconds(2));
        co_return true;
    } catch (const std::exception& error) {
        // The handlers just record the reason; both then share the log line and the notice below.
        failure = receiptErrorText(error);
    } catch (...) {
        // Catches what does not derive from std::exception, so that no exception from the send or
        // the queue reaches the awaiting caller.
        failure = QStringLiteral("bilinmeyen hata");
    }
    // The reason is logged before the notice because notify shows nothing once the screen is gone.
    qDebug().noquote() << "[HazelnutReceiptService] Evolution send error:" << failure;
    notify(screen, QStringLiteral("WhatsApp iletim hatası: ") + failure, PosFixedColors::dangerRed,
           std::chrono::seconds(4));
    co_return false;
}

}  // namespace korvala
