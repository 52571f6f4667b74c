#pragma once

#include <QFrame>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvala {

class PosSpinner;
class SmsSettingsController;

struct SmsChannelCardActions {
    std::function<void()> link;
    std::function<void()> refresh;
    std::function<void()> disconnect;
    std::function<void(bool)> toggleMaster;
};

// The two cards at the top of "WhatsApp Bildirimleri": whether the shop's number is linked
// (with "QR Kod ile Bağlan", "Durumu Yenile" and "Bağlantıyı Kes"), and the master switch over
// every event's WhatsApp message. They keep no state: render() draws the controller's.
// Space on the master card toggles it.
class SmsChannelCards final : public QWidget {
    Q_OBJECT

public:
    SmsChannelCards(const SmsSettingsController& controller, SmsChannelCardActions actions, QWidget* parent = nullptr);

    void render();

    QFrame* connectionCard() const { return connection_; }
    QLabel* connectionSubtitle() const { return connectionSubtitle_; }
    QLabel* instructions() const { return instructions_; }
    QPushButton* linkButton() const { return link_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* disconnectButton() const { return disconnect_; }
    QFrame* masterCard() const { return master_; }
    QLabel* masterSubtitle() const { return masterSubtitle_; }
    QCheckBox* masterSwitch() const { return masterSwitch_; }

private:
    const SmsSettingsController& controller_;
    SmsChannelCardActions actions_;
    QFrame* connection_ = nullptr;
    PosSpinner* spinner_ = nullptr;
    QLabel* chatIcon_ = nullptr;
    QLabel* stateIcon_ = nullptr;
    QLabel* connectionSubtitle_ = nullptr;
    QLabel* instructions_ = nullptr;
    QFrame* divider_ = nullptr;
    QWidget* linkedButtons_ = nullptr;
    QPushButton* link_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* disconnect_ = nullptr;
    QFrame* master_ = nullptr;
    QLabel* masterSubtitle_ = nullptr;
    QCheckBox* masterSwitch_ = nullptr;
};

}  // namespace korvala
