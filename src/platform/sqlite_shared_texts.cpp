/*
 * Turns stored UTF-8 bytes into QStrings through a small cache searched linearly by raw bytes, so
 * a repeated text costs a comparison instead of a decode; text columns go through it, and other
 * values are converted afresh by sqliteValueText.
 */
#include "platform/sqlite_shared_texts.h"

#include <sqlite3.h>

#include "platform/sqlite.h"
#include "platform/sqlite_value_text.h"

namespace korvala {

std::optional<QByteArrayView> sqliteStoredText(const SqliteStatement& row, int column) {
    if (column < 0 || sqlite3_column_type(row.handle(), column) != SQLITE_TEXT) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row.handle(), column));
    // Asked after sqlite3_column_text, so the count is that of the UTF-8 form.
    return QByteArrayView(text, sqlite3_column_bytes(row.handle(), column));
}

QString SqliteSharedTexts::of(QByteArrayView utf8) {
    // Sorted reads repeat the text just seen: it is looked at first.
    if (latest_ < entries_.size() && entries_[latest_].raw == utf8) return entries_[latest_].text;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].raw == utf8) {
            latest_ = i;
            return entries_[i].text;
        }
    }
    QString text = QString::fromUtf8(utf8);
    if (lowered_) text = text.toLower();
    if (entries_.size() < kEntries) {
        latest_ = entries_.size();
        // The key is an owned copy of the bytes before lowering, as the view dies with the row.
        entries_.push_back({utf8.toByteArray(), text});
    } else {
        // Slots fill from 0 to 7 and next_ starts at 0, so the ninth distinct text replaces slot
        // 0, the tenth slot 1.
        latest_ = next_;
        next_ = (next_ + 1) % kEntries;
        entries_[latest_] = {utf8.toByteArray(), text};
    }
    return text;
}

std::optional<QString> SqliteSharedTexts::at(const SqliteStatement& row, int column) {
    if (const std::optional<QByteArrayView> stored = sqliteStoredText(row, column)) return of(*stored);
    const std::optional<QString> text = sqliteValueText(row.columnValue(column));
    return text && lowered_ ? std::optional<QString>(text->toLower()) : text;
}

}  // namespace korvala
