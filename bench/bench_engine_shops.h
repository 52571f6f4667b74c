#pragma once

#include <map>
#include <memory>

namespace korvala::bench {

// One shop of each engine, built on first use and kept for the whole run: a bench's fill is
// paid once, whatever it measures. Cleared at the end, while the application still runs.
template <class Shop>
std::map<bool, std::unique_ptr<Shop>>& shopsPerEngine() {
    static std::map<bool, std::unique_ptr<Shop>> all;
    return all;
}

template <class Shop>
Shop& shopOf(bool isCore) {
    auto& slot = shopsPerEngine<Shop>()[isCore];
    if (!slot) slot = std::make_unique<Shop>(isCore);
    return *slot;
}

}  // namespace korvala::bench
