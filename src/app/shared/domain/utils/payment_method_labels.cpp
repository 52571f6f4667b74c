/*
 * Looks a payment key up in a fixed table after trimming and lower-casing it, so " POS " becomes
 * "pos" and reads "Kredi Kartı".
 */
#include "domain/utils/payment_method_labels.h"

#include <array>
#include <utility>

namespace korvala {

QString formatPaymentMethodLabel(const QString& method) {
    // The size must follow the number of rows: one row too many does not compile, and one too few
    // leaves a null pair for the loop to read. Stored keys must be lower-case ASCII, or the
    // comparison could not match them.
    static const std::array<std::pair<const char*, const char*>, 24> labels{{
        {"cash", "Nakit"},          {"nakit", "Nakit"},
        {"card", "Kredi Kartı"},    {"credit_card", "Kredi Kartı"}, {"pos", "Kredi Kartı"},
        {"kart", "Kredi Kartı"},    {"kredi_karti", "Kredi Kartı"},
        {"debt", "Vadeli"},         {"credit", "Vadeli"},           {"vadeli", "Vadeli"},
        {"veresiye", "Vadeli"},     {"open_account", "Vadeli"},
        {"mixed", "Karma"},         {"karma", "Karma"},             {"split", "Karma"},
        {"transfer", "Havale / EFT"}, {"havale", "Havale / EFT"},   {"eft", "Havale / EFT"},
        // The core engine's own words.
        {"creditcard", "Kredi Kartı"}, {"onaccount", "Vadeli"},     {"on_account", "Vadeli"},
        {"banktransfer", "Havale / EFT"}, {"bank_transfer", "Havale / EFT"}, {"refund", "İade"},
    }};
    const QString trimmed = method.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Diğer");
    const QString key = trimmed.toLower();
    for (const auto& [stored, label] : labels) {
        if (key == QLatin1String(stored)) return QString::fromUtf8(label);
    }
    // Returns the text from before lower-casing, so an unknown key keeps its capitals.
    return trimmed;
}

}  // namespace korvala
