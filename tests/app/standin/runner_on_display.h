#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvala::testing {

// The built korvalaos under xvfb-run with a fresh home under `folder`, pointed at the cloud
// `apiBaseUrl`, reporting its events on standard output, driven from outside with real X
// input (xdotool) and seen through the display's own frame buffer (Xvfb -fbdir).
class RunnerOnDisplay {
public:
    // What this machine lacks to run it ("xvfb-run is not installed ..."); empty when nothing.
    static QString missingTools();

    RunnerOnDisplay(QString folder, QString apiBaseUrl);
    // Ends the program and its display.
    ~RunnerOnDisplay();

    // Starts the program; false when it does not come up on its display.
    bool start();
    // Waits for the report line `line` ("route /login"); false when the program ends first or
    // the time runs out.
    bool waitForLine(const QByteArray& line, int milliseconds);
    // Every line reported so far, then the display's and the program's error output.
    QString transcript();

    // Puts the X input focus on the program's window.
    bool focusWindow();
    // Real key events on the display: a text typed, or keys by X name ("Return", "space").
    bool type(const QString& text);
    bool key(const QString& keys);

    // The window as the display shows it, once the picture has changed since the last one and
    // then stayed still; none when it does not within the time.
    std::optional<QImage> settledScreen(int milliseconds = 8000);

    // SIGTERM to the program, then waits for the display to end; false when something had to
    // be killed.
    bool stop();

private:
    bool xdotool(const QStringList& arguments, QByteArray* output = nullptr);
    std::optional<QImage> frame() const;
    void readLines();

    const QString folder_;
    const QString apiBaseUrl_;
    QProcess process_;
    QList<QByteArray> lines_;
    qsizetype consumed_ = 0;
    qint64 programId_ = 0;
    QString display_;
    QString authority_;
    QString windowId_;
    QRect window_;
    QImage lastScreen_;
};

}  // namespace korvala::testing
