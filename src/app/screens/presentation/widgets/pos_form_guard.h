#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;

namespace korvala {

// Holds a form's way out while it has unsaved changes. Esc, a back request and the window's
// own close button ask "Kaydedilmemiş değişiklikler var" with "Kal" and "Çık"; "Çık" (and any
// way out while clean) closes the dialog the form is in without a result (reject), or on a
// page emits `leaveConfirmed` for the router to go back. The route ending the dialog itself
// (done, reject) is not held. The question is window-modal and does not block the caller.
class PosFormGuard final : public QWidget {
    Q_OBJECT

public:
    static inline const QString questionTitle = QStringLiteral("Kaydedilmemiş değişiklikler var");
    static inline const QString questionText =
        QStringLiteral("Çıkarsanız girdiğiniz bilgiler kaydedilmeden silinecek.");

    // Takes `content` as its only child.
    explicit PosFormGuard(QWidget* content, QWidget* parent = nullptr);

    void setDirty(bool isDirty) { isDirty_ = isDirty; }
    bool isDirty() const { return isDirty_; }
    // A back request of the page (its back button); asks first while dirty.
    void requestBack();
    // The question while it is shown.
    QDialog* question() const { return question_; }

signals:
    void leaveConfirmed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ask();
    void leave();

    bool isDirty_ = false;
    bool isLeaving_ = false;
    QPointer<QWidget> filteredWindow_;
    QPointer<QDialog> question_;
};

}  // namespace korvala
