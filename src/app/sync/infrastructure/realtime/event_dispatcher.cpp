/*
 * Sorts events into topics by keywords in their type and hands them to the listeners of those
 * topics. dispatch picks the matching entries at once, then queues one callback on context_ that
 * calls them. The entries sit in a shared Listeners object that the queued callbacks and the
 * subscriptions hold only weakly, so either may outlive the dispatcher. An entry's id ties both a
 * queued delivery and the end of a subscription to that entry.
 */
#include "infrastructure/realtime/event_dispatcher.h"

#include <QTimer>
#include <utility>

namespace korvala {

namespace {

struct TopicKeywords {
    const char* topic;
    std::vector<const char*> keywords;
};

// Row order here sets the order of the topics in a result.
const std::vector<TopicKeywords>& keywordTable() {
    static const std::vector<TopicKeywords> table{
        {"orders", {"order", "sale", "refund"}}, {"inventory", {"inventory", "price"}},
        {"payments", {"payment", "collection"}}, {"customers", {"customer"}},
        {"notifications", {"notification"}},     {"backup", {"backup"}},
        {"auth", {"user", "auth", "^log"}},       {"hardware", {"hardware", "print"}},
        {"settings", {"setting"}},               {"reports", {"report"}},
    };
    return table;
}

// A keyword written "^word" counts only where a word of the type begins with it: "log" stands
// for login and logout, and "catalog" or "dialog" hide it inside.
bool hasKeyword(const QString& lowered, const char* keyword) {
    if (keyword[0] != '^') return lowered.contains(QLatin1String(keyword));
    const QLatin1String word(keyword + 1);
    // A rejected hit does not end the search: in "catalog_login" the hit at 4 follows a letter,
    // but the one at 8 follows "_" and counts.
    for (qsizetype at = lowered.indexOf(word); at >= 0; at = lowered.indexOf(word, at + 1)) {
        if (at == 0 || !lowered.at(at - 1).isLetterOrNumber()) return true;
    }
    return false;
}

}  // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() = default;

QStringList EventDispatcher::topicsOf(const QString& type) {
    const QString lowered = type.toLower();
    // Tested before the table, so "order_reset" gives general alone although it contains "order".
    if (lowered.contains(QLatin1String("reset"))) return {QStringLiteral("general")};
    QStringList topics;
    for (const TopicKeywords& entry : keywordTable()) {
        for (const char* keyword : entry.keywords) {
            if (!hasKeyword(lowered, keyword)) continue;
            topics << QString::fromLatin1(entry.topic);
            // One hit is enough for a topic: "order_refund" matches two keywords of orders but
            // lists it once.
            break;
        }
    }
    if (topics.isEmpty()) topics << QStringLiteral("general");
    return topics;
}

bool EventDispatcher::belongsTo(const QString& type, const QString& topic) { return topicsOf(type).contains(topic); }

void EventDispatcher::dispatch(const RealtimeEvent& event) {
    const QStringList topics = topicsOf(event.type);
    // Chosen now, so a listener added before the queued callback runs does not hear this event.
    // The shared pointer keeps a listener alive through its own call even if it ends its
    // subscription there.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Listener>>> targets;
    for (const Entry& entry : listeners_->entries)
        if (topics.contains(entry.topic)) targets.emplace_back(entry.id, entry.listener);
    if (targets.empty()) return;
    std::weak_ptr<Listeners> weak = listeners_;
    QTimer::singleShot(0, context_.get(), [weak, targets = std::move(targets), event] {
        for (const auto& [id, listener] : targets) {
            const auto listeners = weak.lock();
            if (!listeners) return;
            // A subscription ended meanwhile hears nothing more.
            const bool isSubscribed = std::any_of(listeners->entries.begin(), listeners->entries.end(),
                                                  [id = id](const Entry& entry) { return entry.id == id; });
            if (isSubscribed) (*listener)(event);
        }
    });
}

ListenerSubscription EventDispatcher::onTopic(const QString& topic, Listener listener) {
    const std::uint64_t id = listeners_->nextId++;
    listeners_->entries.push_back({id, topic, std::make_shared<Listener>(std::move(listener))});
    std::weak_ptr<Listeners> weak = listeners_;
    return ListenerSubscription([weak, id] {
        if (const auto listeners = weak.lock()) std::erase_if(listeners->entries, [id](const Entry& entry) { return entry.id == id; });
    });
}

void EventDispatcher::dispose() {
    // nextId is left as it is, so an old subscription that ends later cannot match and remove an
    // entry added after this.
    listeners_->entries.clear();
    context_ = std::make_unique<QObject>();
}

}  // namespace korvala
