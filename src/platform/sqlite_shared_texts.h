#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace korvala {

class SqliteStatement;

// The column's stored UTF-8 bytes, not copied: valid until the statement moves on. None unless
// the column holds text.
std::optional<QByteArrayView> sqliteStoredText(const SqliteStatement& row, int column);

// The few texts a long read repeats (statuses, methods, days), made once and shared rather than
// allocated again for every row. Keeps the latest few; a new text takes the oldest place.
class SqliteSharedTexts {
public:
    explicit SqliteSharedTexts(bool lowered = false) : lowered_(lowered) {}

    QString of(QByteArrayView utf8);
    // A text column through the kept texts; any other value as SqliteRow::text gives it.
    std::optional<QString> at(const SqliteStatement& row, int column);

private:
    static constexpr std::size_t kEntries = 8;
    struct Entry {
        QByteArray raw;
        QString text;
    };
    const bool lowered_;
    std::vector<Entry> entries_;
    std::size_t latest_ = 0;
    std::size_t next_ = 0;
};

}  // namespace korvala
