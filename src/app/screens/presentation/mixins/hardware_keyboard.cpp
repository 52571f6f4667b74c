#include "presentation/mixins/hardware_keyboard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace korvala {

HardwareKeyboard& HardwareKeyboard::instance() {
    // Parented to the application, so it ends with it.
    static HardwareKeyboard* keyboard = [] {
        auto* created = new HardwareKeyboard();
        created->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(created);
        return created;
    }();
    return *keyboard;
}

HardwareKeyboard::HardwareKeyboard() = default;

HardwareKeyboard::HandlerId HardwareKeyboard::addHandler(Handler handler) {
    const HandlerId id = nextId_++;
    handlers_.push_back({id, std::move(handler)});
    return id;
}

void HardwareKeyboard::removeHandler(HandlerId id) {
    std::erase_if(handlers_, [id](const Entry& entry) { return entry.id == id; });
}

bool HardwareKeyboard::dispatch(const HardwareKeyEvent& event) {
    // A copy: a handler may register or remove handlers (a screen opening on a scan).
    const std::vector<Entry> handlers = handlers_;
    bool isHandled = false;
    for (const Entry& entry : handlers) {
        const bool isRegistered = std::any_of(handlers_.begin(), handlers_.end(), [&](const Entry& e) { return e.id == entry.id; });
        if (isRegistered && entry.handler(event)) isHandled = true;
    }
    return isHandled;
}

bool HardwareKeyboard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    // A key event reaches its window once and then the focus widget and its parents; only
    // the window's delivery is offered, so each key is seen once.
    if (!watched->isWindowType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    HardwareKeyEvent offered;
    offered.kind = event->type() == QEvent::KeyRelease ? HardwareKeyEvent::Kind::up
                   : key->isAutoRepeat()               ? HardwareKeyEvent::Kind::repeat
                                                       : HardwareKeyEvent::Kind::down;
    offered.key = key->key();
    offered.text = key->text();
    offered.label = QKeySequence(key->key()).toString(QKeySequence::PortableText);
    return dispatch(offered);
}

}  // namespace korvala
