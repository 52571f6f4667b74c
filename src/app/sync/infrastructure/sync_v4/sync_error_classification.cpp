/*
 * Sorts sync failures by looking for known phrases in their lower-cased text. The two predicates
 * tell whether a failure means offline or signed out, and their exception overloads first turn the
 * error into text with syncErrorText. humanizeSyncError runs the same search over an ordered table
 * to choose a Turkish sentence. The predicates are independent, so one text can satisfy both and
 * the caller must decide which counts first.
 */
#include "infrastructure/sync_v4/sync_error_classification.h"

#include <QStringList>
#include <initializer_list>

#include "infrastructure/network/api_exception.h"

namespace korvala {

namespace {

// The comparison is case-sensitive, so the text and the phrases must both be in lower case
// already. Phrases are read as UTF-8, which the Turkish one needs.
bool containsAny(const QString& lowered, std::initializer_list<const char*> phrases) {
    for (const char* phrase : phrases) {
        if (lowered.contains(QString::fromUtf8(phrase))) return true;
    }
    return false;
}

// QString::toLower does not follow the system locale, so "No Internet" becomes "no internet" on a
// Turkish system too.
QString lowered(const QString& text) { return text.toLower(); }

struct MessageRow {
    std::initializer_list<const char*> phrases;
    const char* message;
};

}  // namespace

QString syncErrorText(const std::exception& error) { return ApiException::textOf(error); }

bool isSyncNetworkError(const QString& errorText) {
    // A text ending in "(Status: 503)" matches "status: 503" once lower-cased; status 500 is not
    // among the listed codes.
    return containsAny(lowered(errorText),
                       {"socketexception", "syncnetworkexception", "synctimeoutexception", "syncserverexception",
                        "no internet connection", "connection refused", "failed host lookup", "network is unreachable",
                        "status: 408", "status: 502", "status: 503", "status: 504", "http 502", "http 503", "http 504",
                        "timeoutexception", "clientexception", "handshakeexception", "zaman aşımı"});
}

bool isSyncNetworkError(const std::exception& error) { return isSyncNetworkError(syncErrorText(error)); }

bool isSyncSessionExpiredError(const QString& errorText) {
    // 403 counts like 401, so a refused request is treated as a lost session.
    return containsAny(lowered(errorText), {"session expired", "syncunauthorizedexception", "syncforbiddenexception",
                                            "status: 401", "status: 403", "http 401", "http 403"});
}

bool isSyncSessionExpiredError(const std::exception& error) { return isSyncSessionExpiredError(syncErrorText(error)); }

QString humanizeSyncError(const QString& errorText) {
    // The first matching row wins, so the order is part of the rule.
    static const MessageRow rows[] = {
        {{"sync_pull_blocked_by_local_changes"},
         "Bu cihazdaki bekleyen işlemler gönderildikten sonra eşitleme tamamlanacak."},
        {{"sync_bootstrap_repair_blocked_by_local_changes"},
         "Eksik geçmiş kayıtlar tamamlanmadan önce bu cihazdaki bekleyen işlemler gönderilecek."},
        {{"sync_bootstrap_repair_failed"},
         "Geçmiş kayıtların güvenli tamamlama işlemi bitirilemedi. Veriler korunuyor; eşitleme yeniden denenecek."},
        {{"sync_cursor_did_not_advance"},
         "Sunucudan gelen veriler doğrulanamadı. Mevcut kayıtlar korundu; eşitleme yeniden denenecek."},
        {{"socketexception", "failed host lookup", "network is unreachable", "connection refused", "clientexception",
          "connection timed out", "timed out", "os error: no address associated with hostname"},
         "Sunucuya ulaşılamıyor. Satışlarınız ve işlemleriniz cihazda güvende saklanıyor; bağlantı geldiğinde otomatik "
         "eşitlenecek."},
        {{"unauthorized", "401"}, "Oturum süresi doldu. Lütfen tekrar giriş yapın."},
        {{"sync_inbox_unresolved", "sync_outbox_unresolved", "sync_push_incomplete"},
         "Gönderilemeyen veya inceleme bekleyen işlemler var. Eşitleme henüz tamamlanmadı."},
        {{"sync_pull_incomplete"}, "Verilerin bir bölümü alındı. Kalan kayıtlar sonraki eşitlemede tamamlanacak."},
        {{"conflict"}, "Farklı bir cihazdaki son kayıtlarla senkronizasyon çakışması tespit edildi."},
    };
    const QString text = lowered(errorText);
    // For "sync_outbox_unresolved: conflict" the unresolved row answers, because it stands above
    // the general "conflict" row. A broad phrase moved up would hide the specific rows below it.
    for (const MessageRow& row : rows) {
        if (containsAny(text, row.phrases)) return QString::fromUtf8(row.message);
    }
    // Reached only when no row matched: blank text gets a fixed sentence, other text is returned
    // unchanged in its own letter case.
    if (errorText.trimmed().isEmpty()) return QStringLiteral("Bilinmeyen bir senkronizasyon uyarısı.");
    return errorText;
}

}  // namespace korvala
