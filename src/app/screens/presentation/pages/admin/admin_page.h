#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/state/provider_container.h"

class QLabel;
class QVariantAnimation;

namespace korvala {

class Router;

// Subtitle of the device tile: the id whole up to 18 characters, else its first 18 and "...";
// "Cihaz kimliği alınamadı" for none. Pure.
QString deviceIdSubtitle(const QString& deviceId);
// The avatar's letter: the name's first, upper case; "A" for an empty name. Pure.
QString adminInitial(const QString& name);

// A 10-pixel dot, green when healthy and red otherwise, whose glow pulses over 2 s forwards
// and back while it is shown; the animation goes with the dot.
class SystemPulseDot final : public QWidget {
public:
    explicit SystemPulseDot(QWidget* parent = nullptr);
    void setHealthy(bool healthy);
    bool isHealthy() const { return isHealthy_; }
    QVariantAnimation* animation() const { return animation_; }
    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* animation_;
    bool isHealthy_ = true;
};

// One row of a card: tinted icon square with an optional badge, title, a one-line subtitle
// cut with "…", chevron. Enter, Space or a click runs it; arrows move to the next tile.
class AdminTile final : public QWidget {
public:
    AdminTile(QString icon, QColor colour, QString title, QString subtitle, std::function<void()> onTap,
              QWidget* parent = nullptr);
    void setLook(const QColor& colour, const QString& subtitle, const QString& badge);
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    QString badge() const { return badge_; }
    QColor colour() const { return colour_; }
    void activate();
    QSize sizeHint() const override { return {360, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const QString icon_;
    QColor colour_;
    const QString title_;
    QString subtitle_;
    QString badge_;
    const std::function<void()> onTap_;
};

// The full id, selectable in a monospace box, and "Kapat".
class DeviceIdentityDialog final : public QDialog {
public:
    DeviceIdentityDialog(const QString& deviceId, QWidget* parent = nullptr);
};

// "Admin Kontrol Merkezi": who is signed in, the sync alert while sync has failed, the tiles to
// the recovery and audit centres and the device identity. Follows the signed-in user and the
// sync state while shown. Anyone but an admin, owner or sysadmin sees the "Admin Paneli"
// refusal only.
class AdminPage final : public QWidget {
public:
    explicit AdminPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~AdminPage() override;

    bool isRefused() const { return refused_; }
    SystemPulseDot* pulseDot() const { return dot_; }
    QWidget* syncAlert() const { return alert_; }
    QLabel* syncAlertText() const { return alertText_; }
    AdminTile* syncTile() const { return syncTile_; }
    AdminTile* auditTile() const { return auditTile_; }
    AdminTile* deviceTile() const { return deviceTile_; }
    DeviceIdentityDialog* deviceDialog() const { return deviceDialog_; }
    void openDeviceDialog();

private:
    void build();
    void followSync();
    void push(const QString& route);

    ProviderContainer& container_;
    std::vector<ListenerSubscription> subscriptions_;
    std::vector<ListenerSubscription> syncSubscriptions_;
    QWidget* content_ = nullptr;
    SystemPulseDot* dot_ = nullptr;
    QWidget* alert_ = nullptr;
    QLabel* alertText_ = nullptr;
    AdminTile* syncTile_ = nullptr;
    AdminTile* auditTile_ = nullptr;
    AdminTile* deviceTile_ = nullptr;
    QPointer<DeviceIdentityDialog> deviceDialog_;
    QString deviceId_;
    bool refused_ = false;
    bool isBuilt_ = false;
};

// "/admin", "/admin/audit" and "/admin/recovery".
void registerAdminPages(Router& router, ProviderContainer& container);

}  // namespace korvala
