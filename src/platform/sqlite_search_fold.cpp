#include "platform/sqlite_search_fold.h"

#include <sqlite3.h>

#include <string>
#include <string_view>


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

std::size_t foldInto(const unsigned char* text, int size, char* folded) {
    std::size_t length = 0;
    for (int i = 0; i < size; ++i) {
        const unsigned char byte = text[i];
        if (i + 1 < size) {
            if (const char ascii = foldPair(byte, text[i + 1])) {
                folded[length++] = ascii;
                ++i;
                continue;
            }
        }
        // LOWER without ICU changes ASCII letters only.
        folded[length++] = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : static_cast<char>(byte);
    }
    return length;
}

void searchFold(sqlite3_context* context, int, sqlite3_value** arguments) {
    // Text of any value as REPLACE sees it; NULL is the empty text, as COALESCE(x, '') made it.
    const auto* text = sqlite3_value_text(arguments[0]);
    const int size = text ? sqlite3_value_bytes(arguments[0]) : 0;
    // Never longer than the input. One buffer per thread, reused: SQLite copies the result.
    thread_local std::string buffer;
    buffer.resize(static_cast<std::size_t>(size));
    const std::size_t length = foldInto(text, size, buffer.data());
    sqlite3_result_text(context, buffer.data(), static_cast<int>(length), SQLITE_TRANSIENT);
}

// The Turkish letters of both cases as they sort: after their Latin base ("c~" after "c"),
// dotless ı as "h~" and dotted İ as "i". Null keeps the pair.
const char* sortPair(unsigned char lead, unsigned char next) {
    switch (lead) {
        case 0xC3:
            switch (next) {
                case 0x87: case 0xA7: return "c~";  // Ç ç
                case 0x96: case 0xB6: return "o~";  // Ö ö
                case 0x9C: case 0xBC: return "u~";  // Ü ü
                default: return nullptr;
            }
        case 0xC4:
            switch (next) {
                case 0x9E: case 0x9F: return "g~";  // Ğ ğ
                case 0xB0: return "i";              // İ
                case 0xB1: return "h~";             // ı
                default: return nullptr;
            }
        case 0xC5:
            return next == 0x9E || next == 0x9F ? "s~" : nullptr;  // Ş ş
        default: return nullptr;
    }
}

std::size_t sortKeyInto(const unsigned char* text, int size, char* key) {
    std::size_t length = 0;
    const auto append = [&](const char* sorted) {
        while (*sorted) key[length++] = *sorted++;
    };
    for (int i = 0; i < size; ++i) {
        const unsigned char byte = text[i];
        if (i + 1 < size) {
            if (const char* sorted = sortPair(byte, text[i + 1])) {
                append(sorted);
                ++i;
                continue;
            }
        }
        if (byte == 'I') {
            append("h~");  // the capital of ı
        } else {
            key[length++] = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : static_cast<char>(byte);
        }
    }
    return length;
}

void turkishSortKey(sqlite3_context* context, int, sqlite3_value** arguments) {
    const auto* text = sqlite3_value_text(arguments[0]);
    const int size = text ? sqlite3_value_bytes(arguments[0]) : 0;
    // Each byte gives at most two.
    thread_local std::string buffer;
    buffer.resize(2 * static_cast<std::size_t>(size));
    const std::size_t length = sortKeyInto(text, size, buffer.data());
    sqlite3_result_text(context, buffer.data(), static_cast<int>(length), SQLITE_TRANSIENT);
}

// The ASCII digits of the text, in order; NULL as the empty text.
void digitsOnly(sqlite3_context* context, int, sqlite3_value** arguments) {
    const auto* text = sqlite3_value_text(arguments[0]);
    const int size = text ? sqlite3_value_bytes(arguments[0]) : 0;
    thread_local std::string buffer;
    buffer.resize(static_cast<std::size_t>(size));
    int length = 0;
    for (int i = 0; i < size; ++i) {
        if (text[i] >= '0' && text[i] <= '9') buffer[static_cast<std::size_t>(length++)] = static_cast<char>(text[i]);
    }
    sqlite3_result_text(context, buffer.data(), length, SQLITE_TRANSIENT);
}

}  // namespace

std::string searchFoldText(std::string_view utf8) {
    std::string folded(utf8.size(), '\0');
    folded.resize(foldInto(reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()),
                           folded.data()));
    return folded;
}

std::string turkishSortKeyText(std::string_view utf8) {
    std::string key(2 * utf8.size(), '\0');
    key.resize(sortKeyInto(reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()),
                           key.data()));
    return key;
}

void registerSearchFold(sqlite3* database) {
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(database, "search_fold", 1, flags, nullptr, &searchFold, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(database, "turkish_sort_key", 1, flags, nullptr, &turkishSortKey, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(database, "digits_only", 1, flags, nullptr, &digitsOnly, nullptr, nullptr, nullptr);
}

}  // namespace korvala
