#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace korvala {

struct HardwareKeyEvent {
    enum class Kind { down, repeat, up };
    Kind kind = Kind::down;
    int key = 0;  // Qt::Key
    QString text;
    QString label;
};

// The process-wide keyboard: one event filter on the application that offers every key
// press, repeat and release to every registered handler, whatever widget has focus, and
// drops the event when any handler says it is handled. Main thread only.
class HardwareKeyboard final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(const HardwareKeyEvent&)>;
    using HandlerId = std::uint64_t;

    // Installs the filter on first use; needs the application object.
    static HardwareKeyboard& instance();

    HandlerId addHandler(Handler handler);
    void removeHandler(HandlerId id);
    // Offers one event to every handler; true when any took it.
    bool dispatch(const HardwareKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HardwareKeyboard();

    struct Entry {
        HandlerId id;
        Handler handler;
    };
    std::vector<Entry> handlers_;
    HandlerId nextId_ = 1;
};

}  // namespace korvala
