#pragma once

#include <sqlite3.h>

#include <QtGlobal>
#include <cstdio>
#include <string_view>

namespace korvala::bench {

// An SQLITE_TRACE_STMT callback that counts the statements run into the int at `context`, trigger
// entries ("-- TRIGGER ...") not counted; KORVALA_PRINT_STATEMENTS=1 lists each with its values,
// for finding what an operation repeats or what grows with the file.
inline int countStatement(unsigned, void* context, void* statement, void* text) {
    if (std::string_view(static_cast<const char*>(text)).starts_with("--")) return 0;
    ++*static_cast<int*>(context);
    static const bool isListed = qEnvironmentVariableIsSet("KORVALA_PRINT_STATEMENTS");
    if (isListed) {
        char* const expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        std::printf("  %s\n", expanded ? expanded : sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        sqlite3_free(expanded);
    }
    return 0;
}

}  // namespace korvala::bench
