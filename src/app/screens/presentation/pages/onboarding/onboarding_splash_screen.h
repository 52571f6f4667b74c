#pragma once

#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPushButton;
class QVariantAnimation;

namespace korvala {

class Router;

// The wizard's welcome: the mark, the headline and "Devam Et". Its content fades in and
// slides up once when first shown.
class OnboardingSplashScreen final : public QWidget {
public:
    // `markPath` empty: the bundled mark next to the program.
    explicit OnboardingSplashScreen(Router& router, QWidget* parent = nullptr, QString markPath = {});

    static QString defaultMarkPath();
    bool isMarkImage() const { return isMarkImage_; }
    int sideMargin() const;
    // 0 before the entrance, 1 once it ended.
    double entranceProgress() const { return entrance_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeContent();

    QWidget* content_ = nullptr;
    QPushButton* start_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
    QVariantAnimation* entranceAnimation_ = nullptr;
    double entrance_ = 0;
    bool isMarkImage_ = false;
};

}  // namespace korvala
