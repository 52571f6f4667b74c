#include "platform/sqlite_search_fold.h"

#include <sqlite3.h>

#include <string>

namespace korvala {
namespace {

// Second byte of the two-byte UTF-8 forms, by lead byte, folded to ASCII; 0 keeps the pair.
char foldPair(unsigned char lead, unsigned char next) {
    switch (lead) {
        case 0xC3:
            switch (next) {
                case 0x87: case 0xA7: return 'c';  // Ç ç
                case 0x9C: case 0xBC: return 'u';  // Ü ü
                case 0x96: case 0xB6: return 'o';  // Ö ö
                default: return 0;
            }
        case 0xC4:
            switch (next) {
                case 0xB0: case 0xB1: return 'i';  // İ ı
                case 0x9E: case 0x9F: return 'g';  // Ğ ğ
                default: return 0;
            }
        case 0xC5:
            return next == 0x9E || next == 0x9F ? 's' : 0;  // Ş ş
        default: return 0;
    }
}

void searchFold(sqlite3_context* context, int, sqlite3_value** arguments) {
    // Text of any value as REPLACE sees it; NULL is the empty text, as COALESCE(x, '') made it.
    const auto* text = sqlite3_value_text(arguments[0]);
    const int size = text ? sqlite3_value_bytes(arguments[0]) : 0;
    std::string folded;
    folded.reserve(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        const unsigned char byte = text[i];
        if (i + 1 < size) {
            if (const char ascii = foldPair(byte, text[i + 1])) {
                folded.push_back(ascii);
                ++i;
                continue;
            }
        }
        // LOWER without ICU changes ASCII letters only.
        folded.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : static_cast<char>(byte));
    }
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

void registerSearchFold(sqlite3* database) {
    sqlite3_create_function_v2(database, "search_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, &searchFold, nullptr, nullptr, nullptr);
}

}  // namespace korvala
