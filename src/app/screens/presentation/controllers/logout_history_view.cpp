/*
 * Turns stored logout data into text for display. LogoutHistoryView::of gathers the last logout
 * into one line and the history into rows; both take their wording from logoutCodeLabel and their
 * times from logoutTimeText. History records are loose JSON, so each member is read by a helper
 * that treats a missing or mistyped value as absent.
 */
#include "presentation/controllers/logout_history_view.h"

#include <QStringList>

namespace korvala {

namespace {

// The type is checked before get, so a number or null under the key reads as absent, just like a
// missing key or a record that is no object.
std::optional<QString> historyTextMember(const Json& record, const char* key) {
    if (!record.is_object()) return std::nullopt;
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string()) return std::nullopt;
    return fromStd(found->get<std::string>());
}

}  // namespace

QString logoutCodeLabel(const std::optional<QString>& code) {
    const QString key = code.value_or(QString()).trimmed().toUpper();
    static const QString rejectedPrefix = QStringLiteral("SERVER_REJECTED_");
    if (key.isEmpty()) return QStringLiteral("Oturum Sonlandı");
    if (key == QLatin1String("MANUAL_LOGOUT") || key == QLatin1String("LOGOUT")) return QStringLiteral("Manuel Çıkış");
    if (key == QLatin1String("USER_SWITCH")) return QStringLiteral("Kullanıcı Değişikliği");
    if (key == QLatin1String("PASSWORD_CHANGED")) return QStringLiteral("Şifre Değişikliği");
    if (key == QLatin1String("API_SESSION_EXPIRED")) return QStringLiteral("Sunucu Oturumu Doldu");
    if (key == QLatin1String("OFFLINE_LEASE_EXPIRED")) return QStringLiteral("Çevrimdışı Süre Doldu");
    if (key == QLatin1String("USER_DEACTIVATED")) return QStringLiteral("Hesap Devre Dışı");
    // The rest of the code goes in the brackets: " server_rejected_401 " becomes "Sunucu Oturumu
    // Reddetti (401)". An unknown code such as "foo" falls through to "Oturum Sonlandı (FOO)".
    if (key.startsWith(rejectedPrefix)) {
        return QStringLiteral("Sunucu Oturumu Reddetti (") + key.mid(rejectedPrefix.size()) + u')';
    }
    return QStringLiteral("Oturum Sonlandı (") + key + u')';
}

QString logoutTimeText(const std::optional<Timestamp>& time) {
    if (!time) return {};
    // "yyyy-MM-ddTHH:mm:ss.zzz" without its fraction.
    QString text = time->toLocalIso().left(19);
    // Index 10 is the "T" between date and time: "2024-03-05T14:07:09.123" ends as "2024-03-05
    // 14:07:09".
    text[10] = u' ';
    return text;
}

LogoutHistoryView LogoutHistoryView::of(const std::optional<QString>& lastReason, const std::optional<QString>& lastCode,
                                        const std::optional<Timestamp>& lastTime, const std::vector<Json>& history) {
    LogoutHistoryView view;
    view.lastReason = lastReason;
    QStringList parts;
    if (lastTime) parts << QStringLiteral("Zaman: ") + logoutTimeText(lastTime);
    // A blank code is left out here because logoutCodeLabel would still give it the general
    // "Oturum Sonlandı" label.
    if (lastCode && !lastCode->trimmed().isEmpty()) parts << logoutCodeLabel(lastCode);
    view.lastLine = parts.join(QStringLiteral(" • "));
    for (const Json& record : history) {
        // Each record gives one row in the given order, even a malformed one, which keeps the
        // general label and empty texts.
        LogoutHistoryRow row;
        row.label = logoutCodeLabel(historyTextMember(record, "code"));
        if (const std::optional<QString> time = historyTextMember(record, "time")) row.time = logoutTimeText(Timestamp::parse(*time));
        row.reason = historyTextMember(record, "reason").value_or(QString());
        row.details = historyTextMember(record, "details").value_or(QString());
        view.rows.push_back(std::move(row));
    }
    return view;
}

}  // namespace korvala
