#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace korvala {

class ProviderContainer;
class Router;

// The first screen of a visitor without a session: greeting, why the previous session
// ended (unless by the user's own choice) and the three ways on. Reads the logout record
// when built; writes nothing.
class LoginPage final : public QWidget {
public:
    // `logoPath` empty: the bundled brand image next to the program.
    LoginPage(ProviderContainer& container, Router& router, QWidget* parent = nullptr, QString logoPath = {});

    static QString defaultLogoPath();
    bool isReasonBoxShown() const;
    bool isLogoImage() const { return isLogoImage_; }
    int sideMargin() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* content_ = nullptr;
    QWidget* reasonBox_ = nullptr;
    bool isLogoImage_ = false;
    QWidget* firstFocus_ = nullptr;
    bool isFocusPlaced_ = false;
};

}  // namespace korvala
