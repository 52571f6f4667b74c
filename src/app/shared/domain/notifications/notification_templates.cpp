/*
 * Holds the built-in Turkish customer messages, one WhatsApp text and one SMS text for each
 * notification event. The two switch functions return pointers to literals, and the default
 * functions copy those into QString with the {placeholders} still in place. The lookup functions
 * first resolve a textual id to an event key and return nothing when it is unknown. Placeholder
 * names are a contract with whatever fills them in, so renaming one here alone would leave it
 * unfilled in the message.
 */
#include "domain/notifications/notification_templates.h"

namespace korvala {

namespace {

// Texts as the shop receives them; asterisks and underscores are WhatsApp's bold and italic.
const char16_t* whatsAppText(NotificationEventKey key) {
    // All twelve events have a case and there is no default label, so a compiler that warns about
    // unhandled enumerators can point out a new event that lacks a text. Every text greets
    // {customer}, signs with {business} and ends with the same italic note asking the customer to
    // save the number. That note is repeated in each literal, so a change to it has to be made
    // twelve times.
    switch (key) {
    case NotificationEventKey::saleCreated:
        // Adjacent literals join into one string with nothing added between them. Line breaks come
        // only from \n, and a sentence split over two pieces needs its space inside one of them.
        // {discount_line} and {note_line} touch the text before them: an empty value leaves no
        // blank line, and a value meant to stand on its own line has to begin with a line break.
        return u"\U0001F9FE *Al\u0131\u015Fveri\u015F Fi\u015Fi*\n"
               u"\n"
               u"Say\u0131n *{customer}*,\n"
               u"Al\u0131\u015Fveri\u015Finiz ba\u015Far\u0131yla tamamlanm\u0131\u015Ft\u0131r.\n"
               u"\n"
               u"\u25AB\uFE0F *Fi\u015F No:* #{id}\n"
               u"\u25AB\uFE0F *Tarih:* {date}\n"
               u"\n"
               u"\U0001F6CD\uFE0F *Sat\u0131n Al\u0131nan \u00DCr\u00FCnler:*\n"
               u"{items}{discount_line}\n"
               u"\n"
               u"\u25AB\uFE0F *\u00D6denen:* *{paid}*\n"
               u"\u25AB\uFE0F *Toplam Tutar:* *{amount}*{note_line}\n"
               u"\n"
               u"Bizi tercih etti\u011Finiz i\u00E7in te\u015Fekk\u00FCr eder, iyi g\u00FCnlerde "
               u"kullanman\u0131z\u0131 dileriz.\n"
               u"*{business}*\n"
               u"\n"
               u"\u2139\uFE0F _Bildirimlerin taraf\u0131n\u0131za sorunsuz ula\u015Fabilmesi i\u00E7in l\u00FCtfen "
               u"numaram\u0131z\u0131 rehberinize kaydediniz._";
    case NotificationEventKey::debtCreated:
        // Three amounts with different roles: {amount} is the operation's total, {debt} the part
        // added to the account and {balance} the new total owed. An operation of 500 that adds 300
        // to an earlier 400 would show 500, 300 and 700.
        return u"\U0001F4CB *Cari Hesap Bilgilendirmesi*\n"
               u"\n"
               u"Say\u0131n *{customer}*,\n"
               u"#{id} numaral\u0131 vadeli i\u015Fleminiz cari hesab\u0131n\u0131za i\u015Flenmi\u015Ftir.\n"
               u"\n"
               u"\u25AB\uFE0F *\u0130\u015Flem Tutar\u0131:* {amount}\n"
               u"\u25AB\uFE0F *Eklenen Bor\u00E7:* *{debt}*\n"
               u"\u25AB\uFE0F *G\u00FCncel Toplam Bakiyeniz:* *{balance}*{note_line}\n"
               u"\n"
               u"Detayl\u0131 hesap ekstresi ve mutabakat i\u00E7in bizimle ileti\u015Fime ge\u00E7ebilirsiniz.\n"
               u"*{business}*\n"
               u"\n"
               u"\u2139\uFE0F _Bildirimlerin taraf\u0131n\u0131za sorunsuz ula\u015Fabilmesi i\u00E7in l\u00FCtfen "
               u"numaram\u0131z\u0131 rehberinize kaydediniz._";
    case NotificationEventKey::collectionRecorded:
        // {debt} is labelled here as the balance remaining after the payment, not as newly added
        // debt as in debtCreated. This text has no {note_line}, so a note has no place to appear.
        return u"\u2705 *Tahsilat Makbuzu*\n"
               u"\n"
               u"Say\u0131n *{customer}*,\n"
               u"Yapm\u0131\u015F oldu\u011Funuz \u00F6deme ba\u015Far\u0131yla tahsil edilmi\u015F ve "
               u"hesab\u0131n\u0131za i\u015Flenmi\u015Ftir.\n"
               u"\n"
               u"\u25AB\uFE0F *Makbuz No:* #{id}\n"
               u"\u25AB\uFE0F *Tahsil Edilen:* *{amount}*\n"
               u"\u25AB\uFE0F *Kalan Bakiyeniz:* *{debt}*\n"
               u"\U0001F4C5 *Tarih:* {date}\n"
               u"\n"
               u"\u00D6demeniz i\u00E7in te\u015Fekk\u00FCr ederiz.\n"
               u"*{business}*\n"
               u"\n"
               u"\u2139\uFE0F _Bildirimlerin taraf\u0131n\u0131za sorunsuz ula\u015Fabilmesi i\u00E7in l\u00FCtfen "
               u"numaram\u0131z\u0131 rehberinize kaydediniz._";
    case NotificationEventKey::orderCreated:
        // For orders, {debt} is what remains to be paid on this order: a total of 500 with 200
        // paid would show 300. {payment_status} is shown as given, so it has to arrive as wording
        // fit for the customer.
        return u"\U0001F6CE\uFE0F *Sipari\u015Finiz Al\u0131nd\u0131*\n"
               u"\n"
               u"Say\u0131n *{customer}*,\n"
               u"#{id} numaral\u0131 sipari\u015Finiz ba\u015Far\u0131yla al\u0131nm\u0131\u015F ve s\u0131raya "
               u"eklenmi\u015Ftir.\n"
               u"\n"
               u"\U0001F4E6 *Sipari\u015F \u0130\u00E7eri\u011Fi:*\n"
               u"{items}{discount_line}\n"
               u"\n"
               u"\u25AB\uFE0F *Toplam Tutar:* *{amount}*\n"
               u"\u25AB\uFE0F *\u00D6denen:* *{paid}*\n"
               u"\u25AB\uFE0F *Kalan Tutar:* *{debt}*\n"
               u"\u25AB\uFE0F *\u00D6deme Durumu:* *{payment_status}*{note_line}\n"
               u"\U0001F4C5 *Tarih:* {date}\n"
               u"\n"
               u"Sipari\u015Finiz haz\u0131rlanmaya ba\u015Flad\u0131\u011F\u0131nda tekrar "
               u"bilgilendirileceksiniz.\n"
               u"Bizi tercih etti\u011Finiz i\u00E7in te\u015Fekk\u00FCr ederiz!\n"
               u"*{business}*\n"
               u"\n"
               u"\u2139\uFE0F _Bildirimlerin taraf\u0131n\u0131za sorunsuz ula\u015Fabilmesi i\u00E7in l\u00FCtfen "
               u"numaram\u0131z\u0131 rehberinize kaydediniz._";
    case NotificationEventKey::orderPreparing:
        return u"\U0001F468\u200D\U0001F373 *Sipari\u015Finiz Haz\u0131rlan\u0131yor*\n"
               u"\n"
               u"Say\u0131n *{customer}*,\n"
               u"#{id} numaral\u0131 sipari\u015Finiz \u015Fu anda \u00F6zenle "
               u"haz\u0131rlanmaktad\u0131r.{note_line}\n"
               u"\n"
               u"En k\u0131sa s\u00FCrede tamamlan\u0131p haz\u0131r hale getirilecektir.\n"
               u"*{business}*\n"
               u"\n"
               u"\u2139\uFE0F _Bildirimlerin taraf\u0131n\u0131za sorunsuz ula\u015Fabilmesi i\u00E7in l\u00FCtfen "
               u"numaram\u0131z\u0131 rehberinize kaydediniz._";
    case NotificationEventKey::orderReady:
        // {id} appears twice, in the sentence and in the details, so filling must replace every
        // occurrence and not just the first. The item list and the date are left out here.
        return u"\U0001F389 *Sipari\u015Finiz Haz\u0131r!*\n"
               u"\n"
               u"Say\u0131n *{customer}*,\n"
               u"#{id} numaral\u0131 sipari\u015Finiz haz\u0131r durumdad\u0131r.\n"
               u"\n"
               u"\u25AB\uFE0F *Sipari\u015F No:* #{id}\n"
               u"\u25AB\uFE0F *Toplam Tutar:* *{amount}*\n"
               u"\u25AB\uFE0F *\u00D6denen:* *{paid}*\n"
               u"\u25AB\uFE0F *Kalan Tutar:* *{debt}*\n"
               u"\u25AB\uFE0F *\u00D6deme Durumu:* *{payment_status}*{note_line}\n"
               u"\n"
               u"\u0130\u015Fletmemizden teslim alabilirsiniz. Afiyet olsun, iyi g\u00FCnlerde kullan\u0131n!\n"
               u"*{business}*\n"
               u"\n"
               u"\u2139\uFE0F _Bildirimlerin taraf\u0131n\u0131za sorunsuz ula\u015Fabilmesi i\u00E7in l\u00FCtfen "
               u"numaram\u0131z\u0131 rehberinize kaydediniz._";
    case NotificationEventKey::orderShipped:
        // Uses the same placeholders as orderReady, so one set of values serves both. Only the
        // wording differs, with delivery to the address in place of pickup.
        return u"\U0001F6F5 *Sipari\u015Finiz Yola \u00C7\u0131kt\u0131*\n"
               u"\n"
               u"Say\u0131n *{customer}*,\n"
               u"#{id} numaral\u0131 sipari\u015Finiz kuryeye teslim edilmi\u015F olup yola "
               u"\u00E7\u0131km\u0131\u015Ft\u0131r.\n"
               u"\n"
               u"\u25AB\uFE0F *Sipari\u015F No:* #{id}\n"
               u"\u25AB\uFE0F *Toplam Tutar:* *{amount}*\n"
               u"\u25AB\uFE0F *\u00D6denen:* *{paid}*\n"
               u"\u25AB\uFE0F *Kalan Tutar:* *{debt}*\n"
               u"\u25AB\uFE0F *\u00D6deme Durumu:* *{payment_status}*{note_line}\n"
               u"\n"
               u"En k\u0131sa s\u00FCrede adresinize ula\u015Ft\u0131r\u0131lacakt\u0131r.\n"
               u"*{business}*\n"
               u"\n"
               u"\u2139\uFE0F _Bildirimlerin taraf\u0131n\u0131za sorunsuz ula\u015Fabilmesi i\u00E7in l\u00FCtfen "
               u"numaram\u0131z\u0131 rehberinize kaydediniz._";
    case NotificationEventKey::orderDelivered:
        // Shows the items and date again, as orderCreated does, and takes the same set of
        // placeholders. The payment lines remain because an order can be delivered with an amount
        // still open.
        return u"\u2728 *Sipari\u015F Teslim Edildi*\n"
               u"\n"
               u"Say\u0131n *{customer}*,\n"
               u"#{id} numaral\u0131 sipari\u015Finiz teslim edilmi\u015Ftir.\n"
               u"\n"
               u"\U0001F4E6 *Sipari\u015F \u0130\u00E7eri\u011Fi:*\n"
               u"{items}{discount_line}\n"
               u"\n"
               u"\u25AB\uFE0F *Toplam Tutar:* *{amount}*\n"
               u"\u25AB\uFE0F *\u00D6denen:* *{paid}*\n"
               u"\u25AB\uFE0F *Kalan Tutar:* *{debt}*\n"
               u"\u25AB\uFE0F *\u00D6deme Durumu:* *{payment_status}*{note_line}\n"
               u"\U0001F4C5 *Tarih:* {date}\n"
               u"\n"
               u"Bizi tercih etti\u011Finiz i\u00E7in te\u015Fekk\u00FCr ederiz. Tekrar g\u00F6r\u00FC\u015Fmek "
               u"dile\u011Fiyle!\n"
               u"*{business}*\n"
               u"\n"
               u"\u2139\uFE0F _Bildirimlerin taraf\u0131n\u0131za sorunsuz ula\u015Fabilmesi i\u00E7in l\u00FCtfen "
               u"numaram\u0131z\u0131 rehberinize kaydediniz._";
    case NotificationEventKey::orderCancelled:
        // Only {id} and an optional {note_line} describe the cancellation. No amounts are
        // mentioned, so anything about money already paid would have to come through the note.
        return u"\u274C *Sipari\u015F \u0130ptal Bildirimi*\n"
               u"\n"
               u"Say\u0131n *{customer}*,\n"
               u"#{id} numaral\u0131 sipari\u015Finiz iptal edilmi\u015Ftir.{note_line}\n"
               u"\n"
               u"Herhangi bir sorunuz veya ayr\u0131nt\u0131l\u0131 bilgi i\u00E7in bizimle ileti\u015Fime "
               u"ge\u00E7ebilirsiniz.\n"
               u"*{business}*\n"
               u"\n"
               u"\u2139\uFE0F _Bildirimlerin taraf\u0131n\u0131za sorunsuz ula\u015Fabilmesi i\u00E7in l\u00FCtfen "
               u"numaram\u0131z\u0131 rehberinize kaydediniz._";
    case NotificationEventKey::balanceReminder:
        // Concerns the account as a whole and not a single sale or order, so there is no {id}. The
        // amount owed comes from {balance}, not {debt}, and there is no place for a note.
        return u"\U0001F514 *Bakiye Hat\u0131rlatmas\u0131*\n"
               u"\n"
               u"Say\u0131n *{customer}*,\n"
               u"\u0130\u015Fletmemizdeki cari hesab\u0131n\u0131z\u0131n g\u00FCncel durum \u00F6zeti "
               u"a\u015Fa\u011F\u0131dad\u0131r:\n"
               u"\n"
               u"\u25AB\uFE0F *G\u00FCncel Vadeli Bakiye:* *{balance}*\n"
               u"\U0001F4C5 *Tarih:* {date}\n"
               u"\n"
               u"\u00D6deme ve mutabakat i\u015Flemleriniz i\u00E7in i\u015Fletmemizle ileti\u015Fime "
               u"ge\u00E7ebilirsiniz.\n"
               u"Sa\u011Fl\u0131kl\u0131 ve bereketli g\u00FCnler dileriz.\n"
               u"*{business}*\n"
               u"\n"
               u"\u2139\uFE0F _Bildirimlerin taraf\u0131n\u0131za sorunsuz ula\u015Fabilmesi i\u00E7in l\u00FCtfen "
               u"numaram\u0131z\u0131 rehberinize kaydediniz._";
    case NotificationEventKey::hazelnutEscrowCreated:
        // Hazelnut receipts are numbered by {receipt_no}, not {id}. The kg unit is written in the
        // text, so weights must be filled in as bare figures: "120" reads "120 kg", while "120 kg"
        // would read "120 kg kg". {rendiment} has no unit beside it here and is shown exactly as
        // filled.
        return u"\U0001F330 *Emanet F\u0131nd\u0131k Giri\u015F Makbuzu*\n"
               u"\n"
               u"Say\u0131n *{customer}*,\n"
               u"Emanet f\u0131nd\u0131\u011F\u0131n\u0131z teslim al\u0131nm\u0131\u015F ve depomuza "
               u"kaydedilmi\u015Ftir.\n"
               u"\n"
               u"\u25AB\uFE0F *Makbuz No:* #{receipt_no}\n"
               u"\u25AB\uFE0F *\u00C7uval Say\u0131s\u0131:* {sacks} Adet\n"
               u"\u25AB\uFE0F *Br\u00FCt A\u011F\u0131rl\u0131k:* {gross_kg} kg\n"
               u"\u25AB\uFE0F *Dara:* {tare_kg} kg\n"
               u"\u25AB\uFE0F *Net A\u011F\u0131rl\u0131k:* *{net_kg} kg*\n"
               u"\u25AB\uFE0F *Rand\u0131man:* *{rendiment}*\n"
               u"\u25AB\uFE0F *Depo:* {warehouse}\n"
               u"\u25AB\uFE0F *Toplam Emanet Bakiyeniz:* *{total_escrow_kg} kg*{note_line}\n"
               u"\U0001F4C5 *Tarih:* {date}\n"
               u"\n"
               u"Emanetiniz g\u00FCvencemiz alt\u0131ndad\u0131r.\n"
               u"*{business}*\n"
               u"\n"
               u"\u2139\uFE0F _Bildirimlerin taraf\u0131n\u0131za sorunsuz ula\u015Fabilmesi i\u00E7in l\u00FCtfen "
               u"numaram\u0131z\u0131 rehberinize kaydediniz._";
    case NotificationEventKey::hazelnutPriceCut:
        return u"\U0001F9FE *Emanet F\u0131nd\u0131k Fiyat Kesim Fi\u015Fi*\n"
               u"\n"
               u"Say\u0131n *{customer}*,\n"
               u"Emanet f\u0131nd\u0131\u011F\u0131n\u0131z i\u00E7in fiyat kesim i\u015Flemi ba\u015Far\u0131yla "
               u"tamamlanm\u0131\u015Ft\u0131r.\n"
               u"\n"
               u"\u25AB\uFE0F *Kesilen Miktar:* *{cut_kg} kg*\n"
               u"\u25AB\uFE0F *Rand\u0131man:* {rendiment}\n"
               u"\u25AB\uFE0F *50 Rand\u0131man Baz Fiyat\u0131:* {base_price}\n"
               u"\u25AB\uFE0F *Net Birim Fiyat:* *{effective_price}*\n"
               u"\u25AB\uFE0F *Toplam Tutar:* *{total_amount}*\n"
               u"\u25AB\uFE0F *\u0130\u015Flem / \u00D6deme \u015Eekli:* *{settlement_type}*\n"
               u"\u25AB\uFE0F *Kalan Emanet Bakiyeniz:* *{remaining_escrow_kg} kg*{note_line}\n"
               u"\U0001F4C5 *Tarih:* {date}\n"
               u"\n"
               u"Hay\u0131rl\u0131 ve bereketli kazan\u00E7lar dileriz.\n"
               u"*{business}*\n"
               u"\n"
               u"\u2139\uFE0F _Bildirimlerin taraf\u0131n\u0131za sorunsuz ula\u015Fabilmesi i\u00E7in l\u00FCtfen "
               u"numaram\u0131z\u0131 rehberinize kaydediniz._";
    }
    // Reached only by a value outside the enum. The empty literal keeps the result non-null and
    // terminated, which the conversion to QString relies on to find the end.
    return u"";
}

const char16_t* smsText(NotificationEventKey key) {
    switch (key) {
    case NotificationEventKey::saleCreated:
        return u"Merhaba {customer}, {amount} tutar\u0131ndaki al\u0131\u015Fveri\u015Finiz kaydedilmi\u015Ftir. "
               u"{business}";
    case NotificationEventKey::debtCreated:
        // The only SMS with a note. {sms_note_line} touches the full stop before it and has a
        // space after it, so an empty value leaves exactly one space before {business}, and a
        // filled one must begin with its own space.
        return u"Merhaba {customer}, hesab\u0131n\u0131za {debt} tutar\u0131nda vadeli i\u015Flem "
               u"kaydedilmi\u015Ftir. G\u00FCncel bakiyeniz: {balance}.{sms_note_line} {business}";
    case NotificationEventKey::collectionRecorded:
        return u"Merhaba {customer}, {amount} tutar\u0131ndaki \u00F6demeniz al\u0131nm\u0131\u015Ft\u0131r. Kalan "
               u"bakiye: {debt}. {business}";
    case NotificationEventKey::orderCreated:
        return u"Merhaba {customer}, {id} numaral\u0131 sipari\u015Finiz al\u0131nm\u0131\u015Ft\u0131r. Tutar: "
               u"{amount}. {business}";
    case NotificationEventKey::orderPreparing:
        return u"Merhaba {customer}, {id} numaral\u0131 sipari\u015Finiz haz\u0131rlan\u0131yor. {business}";
    case NotificationEventKey::orderReady:
        // This text and the orderShipped one are spelled with plain ASCII letters, so their fixed
        // part fits the GSM alphabet. A customer or business name with other letters can still
        // switch the whole message to UCS-2.
        return u"Merhaba {customer}, {id} numarali siparisiniz hazir, teslim alabilirsiniz. {business}";
    case NotificationEventKey::orderShipped:
        return u"Merhaba {customer}, {id} numarali siparisiniz yola cikmistir. {business}";
    case NotificationEventKey::orderDelivered:
        return u"Merhaba {customer}, {id} numaral\u0131 sipari\u015Finiz teslim edilmi\u015Ftir. {business}";
    case NotificationEventKey::orderCancelled:
        return u"Merhaba {customer}, {id} numaral\u0131 sipari\u015Finiz iptal edildi. {business}";
    case NotificationEventKey::balanceReminder:
        return u"Merhaba {customer}, hesab\u0131n\u0131zdaki g\u00FCncel vadeli bakiye {balance}. \u00D6deme "
               u"bilgisi i\u00E7in i\u015Fletmemizle ileti\u015Fime ge\u00E7ebilirsiniz. {business}";
    case NotificationEventKey::hazelnutEscrowCreated:
        // Here the word for the yield follows {rendiment} in brackets, while the WhatsApp text
        // puts it in the label before the value. The same value must read well in both places.
        return u"Merhaba {customer}, {receipt_no} fi\u015Fle {net_kg} kg ({rendiment} rand\u0131man) emanet "
               u"f\u0131nd\u0131\u011F\u0131n\u0131z teslim al\u0131nd\u0131. Toplam emanet: {total_escrow_kg} kg. "
               u"{business}";
    case NotificationEventKey::hazelnutPriceCut:
        return u"Merhaba {customer}, {cut_kg} kg f\u0131nd\u0131k {effective_price} fiyattan kesildi. Tutar: "
               u"{total_amount}. \u0130\u015Flem: {settlement_type}. Kalan: {remaining_escrow_kg} kg. {business}";
    }
    return u"";
}

}  // namespace

// With no length given, fromUtf16 reads up to the terminating zero and copies the text, so the
// caller owns a string it can fill in freely.
QString defaultWhatsAppTemplate(NotificationEventKey key) { return QString::fromUtf16(whatsAppText(key)); }

QString defaultSmsTemplate(NotificationEventKey key) { return QString::fromUtf16(smsText(key)); }

std::optional<QString> builtInWhatsAppTemplate(const QString& idOrAlias) {
    // Both "sale" and "sale_created" lead to the saleCreated text. Testing the key before use
    // matters, because dereferencing an empty optional is undefined.
    const std::optional<NotificationEventKey> key = notificationEventKeyFromWireOrAlias(idOrAlias);
    if (!key) return std::nullopt;
    return defaultWhatsAppTemplate(*key);
}

std::optional<QString> builtInSmsTemplate(const QString& id) {
    // Wire values only: "sale_created" gives a text and "sale" gives none, so a caller holding an
    // alias must resolve it to a key first.
    const std::optional<NotificationEventKey> key = notificationEventKeyFromWire(id);
    if (!key) return std::nullopt;
    return defaultSmsTemplate(*key);
}

}  // namespace korvala
