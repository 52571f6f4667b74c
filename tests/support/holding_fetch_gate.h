#pragma once

#include <QString>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/errors.h"
#include "presentation/controllers/list_controller_support.h"

namespace korvala::testing {

// Records every page fetch of the list controllers and holds the ones a test asked for
// until it releases them, so overlapping loads finish in the order the test chooses.
class HoldingFetchGate : public ListFetchGate {
public:
    struct Fetch {
        QString list;
        int offset;
        QString query;
    };

    // Holds the next fetches of `query` (at `offset` when given).
    void hold(const QString& query, std::optional<int> offset = std::nullopt) {
        held_[{query, offset.value_or(-1)}] = std::make_shared<CompletionLatch>();
    }
    void release(const QString& query, std::optional<int> offset = std::nullopt) {
        const auto found = held_.find({query, offset.value_or(-1)});
        if (found == held_.end()) return;
        const std::shared_ptr<CompletionLatch> latch = found->second;
        held_.erase(found);
        latch->complete();
    }

    // The next fetch of `query` fails as an unreadable database would.
    void failNext(const QString& query) { failing_.push_back(query); }

    const std::vector<Fetch>& fetches() const { return fetches_; }
    std::vector<int> offsets() const {
        std::vector<int> result;
        for (const Fetch& fetch : fetches_) result.push_back(fetch.offset);
        return result;
    }
    void clear() { fetches_.clear(); }

    QCoro::Task<> beforeFetch(QString list, int offset, QString query) override {
        fetches_.push_back({list, offset, query});
        if (const auto failing = std::find(failing_.begin(), failing_.end(), query); failing != failing_.end()) {
            failing_.erase(failing);
            throw StateError(QStringLiteral("disk okunamadı"));
        }
        std::shared_ptr<CompletionLatch> latch;
        for (const int key : {offset, -1}) {
            const auto found = held_.find({query, key});
            if (found != held_.end()) latch = found->second;
        }
        if (latch) co_await *latch;
    }

private:
    std::map<std::pair<QString, int>, std::shared_ptr<CompletionLatch>> held_;
    std::vector<Fetch> fetches_;
    std::vector<QString> failing_;
};

}  // namespace korvala::testing
