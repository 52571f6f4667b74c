#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QString>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace korvala {

class PosSpinner;

// Pieces the entry, sign-in and recovery screens share.
namespace sign_in_parts {

// A quarter of the width past 600 logical pixels, else `narrowMargin`.
int sideMargin(int windowWidth, int narrowMargin);

// The sign-in and recovery forms' frame: a bar with the back button and the centred title over
// a divider, then a scrolling column whose side margins follow the page's width. The page fills
// `column` and calls fitFormMargins from its resizeEvent.
struct FormFrame {
    QPushButton* back = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* column = nullptr;
};
FormFrame formFrame(QWidget* page, const QString& title);
void fitFormMargins(const FormFrame& frame, int pageWidth);

// Drawn icons, so the screens need no icon theme.
QIcon storefrontIcon(const QColor& colour, int size);
QIcon rocketIcon(const QColor& colour, int size);
QIcon eyeIcon(const QColor& colour, bool isCrossed);

// A tinted box with an optional heading above its text.
class MessageBox final : public QFrame {
public:
    MessageBox(const QColor& tint, const QColor& border, const QColor& text, QWidget* parent = nullptr);
    void setHeading(const QString& heading);
    void setText(const QString& text);
    QString text() const;
    QVBoxLayout* body() const { return body_; }

private:
    QLabel* heading_;
    QLabel* text_;
    QVBoxLayout* body_;
};

// A filled action button that shows a small ring in place of its label while busy.
class BusyButton final : public QPushButton {
public:
    BusyButton(const QString& label, const QColor& fill, const QColor& ring, int height, QWidget* parent = nullptr);
    void setBusy(bool isBusy);
    bool isBusy() const { return isBusy_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const QString label_;
    PosSpinner* ring_;
    bool isBusy_ = false;
};

// A line edit with its label above and a check message below.
struct LabeledField {
    QWidget* box = nullptr;
    QLineEdit* edit = nullptr;
    QLabel* error = nullptr;
};
LabeledField labeledField(const QString& label, const QString& hint, QWidget* parent);
void setFieldError(const LabeledField& field, const QString& message);
// An eye button inside the field that toggles its hiding; Tab and Space reach it.
QPushButton* addEyeButton(QLineEdit* edit, const QColor& colour);
void showHidden(QPushButton* eye, QLineEdit* edit, bool isHidden, const QColor& colour);

}  // namespace sign_in_parts

}  // namespace korvala
