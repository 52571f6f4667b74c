#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace korvala {

struct BrandedSplashContent {
    QString title;
    QString detail;
    // 0–1; none hides the bar.
    std::optional<double> progress;
    // With an error the screen is the start-failure screen.
    std::optional<QString> errorText;
    QString errorReference;
    QString technicalDetails;
    bool hasRetry = false;
};

// The branded full-window screen of the start: progress while starting, the start failure
// with its reference and "Tekrar Dene" otherwise. Enter runs the retry.
class BrandedSplashScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxErrorLines = 5;

    explicit BrandedSplashScreen(QWidget* parent = nullptr);

    void setContent(const BrandedSplashContent& content);

signals:
    void retryRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* brand_;
    QLabel* title_;
    QLabel* detail_;
    QProgressBar* progressBar_;
    QLabel* progressText_;
    QLabel* error_;
    QLabel* reference_;
    QLabel* technical_;
    QPushButton* retry_;
};

}  // namespace korvala
