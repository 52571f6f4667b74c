#pragma once
// Instalments the due list must give in one order on both engines, whichever index the file has:
// by due day, then by status, then in the order they were written. One plan of one instalment
// each, written in this order; ids run against that order and all share one creation time, so
// an index that orders ties by its other columns shows.

#include <utility>
#include <vector>

namespace korvala::testing {

enum class DuePlan { live, cancelled, deleted };

struct DueOrderCase {
    const char* id;
    int dayFromToday;
    const char* status;
    const char* customer;  // the instalment's own; the plan's is "c1"
    bool isDeleted = false;
    DuePlan plan = DuePlan::live;
};

// "c2" is a deleted customer the fixture adds.
inline constexpr DueOrderCase kDueOrderCases[] = {
    {"t-c", 0, "pending", "c1"},
    {"t-a", 0, "pending", "c1"},
    {"t-b", 0, "partial", "c1"},
    {"t-e", -400, "pending", ""},
    {"t-d", 0, "pending", "  "},
    {"t-f", 3, "PAID", "c1"},
    {"t-g", 3, "pending", "c1", true},
    {"t-h", 3, "pending", "c1", false, DuePlan::cancelled},
    {"t-i", 3, "pending", "c1", false, DuePlan::deleted},
    {"t-j", 3, "pending", "c2"},
    {"t-k", 8, "pending", "c1"},
    {"t-l", 7, "Pending", "c1"},
    {"t-m", -400, "pending", " c2 "},
    {"t-0", 0, "partial", "c1"},
    {"t-n", -1, "cancelled", "c1"},
    {"t-s", 7, "pending", " c1 "},
};

// Ids in the order listed, each with the customer it is listed for.
inline const std::vector<std::pair<const char*, const char*>> kDueOrderListed = {
    {"t-e", "c1"}, {"t-b", "c1"}, {"t-0", "c1"}, {"t-c", "c1"}, {"t-a", "c1"}, {"t-d", "c1"}, {"t-l", "c1"}, {"t-s", "c1"},
};

}  // namespace korvala::testing
