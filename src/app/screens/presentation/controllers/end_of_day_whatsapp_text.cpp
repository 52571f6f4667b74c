/*
 * Turns a day's cash report into the text of a WhatsApp message and prepares the event that sends
 * it. headerOf settles the shop's name and currency, and build writes the sections from top to
 * bottom, leaving out those with no data. EndOfDayWhatsAppSend then holds the finished text with a
 * fixed event id, decides whether a recipient needs an admin, and wraps it all as JSON. The money
 * text is put together by hand, so it does not follow the machine's locale.
 */
#include "presentation/controllers/end_of_day_whatsapp_text.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include "presentation/controllers/end_of_day_banner.h"
#include "presentation/controllers/movement_filter.h"
#include "presentation/controllers/z_report_builder.h"

namespace korvala {

namespace {

const QString square = QStringLiteral("\u25AB\uFE0F ");
const QString dot = QStringLiteral(" \u00B7 ");

// The on-account sum is found by its label, without regard to case. The first matching line wins,
// and no match gives zero, so the message still shows the row.
MoneyCents onAccountAmount(const EndOfDayReport& report) {
    for (const PaymentTypeLine& line : report.paymentTypeLines) {
        if (line.label.toLower().contains(QLatin1String("vadeli"))) return line.amount;
    }
    return MoneyCents::zero;
}

// A stored line break would split one movement over two lines of the message.
QString oneLine(const QString& text) {
    // A run of breaks becomes one space, so "A\r\nB" turns into "A B" and not into two spaces. The
    // pattern is static, so it is compiled once.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
    return QString(text).replace(breaks, QStringLiteral(" "));
}

// Keeps the digits in order and drops the rest: "+12 (34) 5" becomes "12345".
QString digitsOf(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit()) digits.append(c);
    }
    return digits;
}

}  // namespace

EndOfDayWhatsAppText::Header EndOfDayWhatsAppText::headerOf(const std::optional<Settings>& settings) {
    Header header;
    if (!settings) return header;
    // A name or currency of blanks only keeps the default from Header; any other value is taken as
    // stored, outer blanks included. The phone is copied even when empty, since it has no default.
    if (!settings->businessName.trimmed().isEmpty()) header.businessName = settings->businessName;
    if (!settings->currency.trimmed().isEmpty()) header.currency = settings->currency;
    header.businessPhone = settings->businessPhone;
    return header;
}

QString EndOfDayWhatsAppText::moneyText(MoneyCents amount, const QString& currency) {
    const std::int64_t cents = amount.value();
    // The sign is taken off before dividing, because -50 / 100 is 0 and would lose it. So -50
    // cents gives size 50 and prints as ₺-0.50, the sign after the symbol.
    const std::int64_t size = cents < 0 ? -cents : cents;
    // The remainder is padded to two places: 7 cents gives 0 and 07, so ₺0.07. The currency is
    // joined outside the arg() calls, so a percent sign in it is not taken for a placeholder.
    return currency + (cents < 0 ? QStringLiteral("-") : QString()) +
           QStringLiteral("%1.%2").arg(size / 100).arg(size % 100, 2, 10, QLatin1Char('0'));
}

QString EndOfDayWhatsAppText::build(const EndOfDayReport& report, const Header& header, QDate day,
                                    const QDateTime& now) {
    const CashFlowSummary& flow = report.cashFlow;
    const QString& symbol = header.currency;
    const auto money = [&symbol](MoneyCents amount) { return moneyText(amount, symbol); };
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QString text;
    // Each call adds its own line feed, so line({}) writes an empty line between sections.
    const auto line = [&text](const QString& content) { text += content + u'\n'; };

    line(QStringLiteral("📊 *GÜN SONU KASA RAPORU*"));
    // The date is the reported day and the time is the moment of sending, so the two can belong to
    // different days.
    line(QStringLiteral("📅 Tarih: ") + turkish.toString(day, QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") +
         now.toString(QStringLiteral("HH:mm")));
    line(QStringLiteral("🏢 İşletme: ") + header.businessName);
    line({});
    line(QStringLiteral("💰 *CİRO VE SATIŞ DAĞILIMI*"));
    line(square + QStringLiteral("Net Hasılat: ") + money(EndOfDayBanner::netRevenue(report)));
    line(square + QStringLiteral("Kredi Kartı / POS: ") + money(flow.totalPosCard()));
    line(square + QStringLiteral("Vadeli: ") + money(onAccountAmount(report)));
    line({});
    line(QStringLiteral("💵 *KASA FİZİKSEL NAKİT DURUMU*"));
    line(square + QStringLiteral("Sabah Kasa Devri: ") + money(flow.openingCash));
    line(square + QStringLiteral("Günlük Nakit Girişi: ") + money(ZReportBuilder::cashInflow(flow)));
    line(square + QStringLiteral("Kasadan Çıkan (Gider/İade): ") + money(flow.cashRefunds + flow.expensesTotal));
    // The bold mark opened at the end of the literal is closed after the amount; both are needed
    // for the sum to show in bold.
    line(square + QStringLiteral("*Kasada Olması Gereken:* *") + money(flow.expectedCash()) + u'*');
    // Only a saved count: what is typed but not saved is nobody's count yet.
    if (flow.actualCash) {
        line(square + QStringLiteral("*Fiziki Sayılan Nakit:* *") + money(*flow.actualCash) + u'*');
        const MoneyCents difference = *flow.actualCash - flow.expectedCash();
        // The sign is written here and moneyText gets the amount without it, so it stands before
        // the symbol. With 980.00 counted and 1000.00 expected the difference is -20.00 and prints
        // as -₺20.00 with the shortage label. An exact match takes the other branch and prints
        // +₺0.00.
        line(square + QStringLiteral("Fark Durumu: ") +
             (difference.isNegative() ? QStringLiteral("-") + money(-difference) + QStringLiteral(" (Kasa Açığı)")
                                      : QStringLiteral("+") + money(difference) + QStringLiteral(" (Kasa Fazlası)")));
    }
    const OrderBreakdown& orders = report.orderBreakdown;
    // One non-zero count brings in both rows, so the other may read 0; with both at zero the
    // heading goes too.
    if (orders.deliveredCount > 0 || orders.pendingCount > 0) {
        line({});
        line(QStringLiteral("📦 *SİPARİŞLER*"));
        line(square + QStringLiteral("Teslim Edilen Sipariş: %1 Adet").arg(orders.deliveredCount));
        line(square + QStringLiteral("Bekleyen Sipariş: %1 Adet").arg(orders.pendingCount));
    }
    if (!report.movements.empty()) {
        line({});
        line(QStringLiteral("*Günlük hareket dökümü*"));
        for (const DailyMovementLine& movement : report.movements) {
            // Movements are listed by size only: an amount of -5000 cents prints as ₺50.00, and
            // the title has to tell the direction.
            const MoneyCents size(movement.amount.isNegative() ? -movement.amount.value() : movement.amount.value());
            // Title and party name are stored text, so both pass through oneLine to keep one
            // movement on one line.
            line(MovementFilter::timeText(movement.createdAt) + dot + oneLine(movement.title) + dot +
                 oneLine(movement.partyName) + dot + money(size));
        }
    }
    line({});
    line(QStringLiteral("\u2139\uFE0F _Korvala OS Otomatik Bilgilendirme_"));
    return text;
}

EndOfDayWhatsAppSend::EndOfDayWhatsAppSend(QString clientEventId, QString text, QString storedPhone)
    : clientEventId_(std::move(clientEventId)), text_(std::move(text)), storedPhone_(std::move(storedPhone)) {}

bool EndOfDayWhatsAppSend::needsAdmin(const QString& recipient) const {
    const QString stored = digitsOf(storedPhone_);
    // The empty test is needed: without it a shop with no stored number and a recipient without
    // digits would compare equal and skip the admin. The digits must match in full, so the same
    // number with and without its country code counts as two different ones.
    return stored.isEmpty() || stored != digitsOf(recipient);
}

Json EndOfDayWhatsAppSend::event(const QString& recipient) const {
    // The recipient goes out trimmed but otherwise as typed, spaces and signs included; the
    // digits-only form serves just for the comparison in needsAdmin. toStdString gives UTF-8,
    // which JSON text needs.
    return Json{{"client_event_id", clientEventId_.toStdString()},
                {"event_key", eventKey.toStdString()},
                {"recipient", recipientOf(recipient).toStdString()},
                {"fallback_body", text_.toStdString()}};
}

QString EndOfDayWhatsAppSend::fileName(QDate day) {
    return QStringLiteral("gun_sonu_raporu_") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

}  // namespace korvala
