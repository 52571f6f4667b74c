#include "runner_on_display.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>
#include "support/test_paths.h"

namespace korvala::testing {

namespace {

// Xvfb's -fbdir file is an XWD dump: 25 big-endian 32-bit header fields, the window name,
// the colour map, then the pixel rows.
enum XwdField { headerSize = 0, fileVersion, pixmapFormat, pixmapDepth, width, height, xOffset, byteOrder,
                bitmapUnit, bitmapBitOrder, bitmapPad, bitsPerPixel, bytesPerLine, visualClass, redMask,
                greenMask, blueMask, bitsPerRgb, colormapEntries, colourCount, fieldCount = 25 };
constexpr quint32 kXwdVersion = 7;
constexpr quint32 kZPixmap = 2;
constexpr quint32 kLsbFirst = 0;
constexpr int kXwdColourSize = 12;

std::optional<QImage> imageOfXwd(const QByteArray& bytes) {
    if (bytes.size() < fieldCount * 4) return std::nullopt;
    const auto field = [&bytes](XwdField index) { return qFromBigEndian<quint32>(bytes.constData() + 4 * index); };
    // A 24-bit screen on this (little-endian) machine: rows of 0x00RRGGBB words, as QImage keeps RGB32.
    const bool isRgb32 = field(fileVersion) == kXwdVersion && field(pixmapFormat) == kZPixmap &&
                         field(bitsPerPixel) == 32 && field(byteOrder) == kLsbFirst && field(redMask) == 0xff0000 &&
                         field(greenMask) == 0xff00 && field(blueMask) == 0xff &&
                         QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (!isRgb32) return std::nullopt;
    const qint64 start = qint64(field(headerSize)) + qint64(field(colourCount)) * kXwdColourSize;
    const qint64 rowBytes = field(bytesPerLine);
    const int columns = int(field(width));
    const int rows = int(field(height));
    if (columns <= 0 || rows <= 0 || rowBytes < qint64(columns) * 4 || start + rowBytes * rows > bytes.size()) {
        return std::nullopt;
    }
    const QImage view(reinterpret_cast<const uchar*>(bytes.constData() + start), columns, rows, qsizetype(rowBytes),
                      QImage::Format_RGB32);
    return view.copy();
}

QString buildProgram(const QString& name) { return QDir(korvala::testing::buildDir()).filePath(name); }

}  // namespace

QString RunnerOnDisplay::missingTools() {
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()) {
        return QStringLiteral("xvfb-run is not installed (scripts/packages.txt names it)");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        return QStringLiteral("xdotool is not installed (scripts/packages.txt names it)");
    }
    return {};
}

RunnerOnDisplay::RunnerOnDisplay(QString folder, QString apiBaseUrl)
    : folder_(std::move(folder)), apiBaseUrl_(std::move(apiBaseUrl)) {}

RunnerOnDisplay::~RunnerOnDisplay() { stop(); }

bool RunnerOnDisplay::start() {
    const QDir root(folder_);
    for (const char* name : {"home", "data", "config", "cache", "runtime", "screen"}) {
        if (!root.mkpath(QString::fromLatin1(name))) return false;
    }
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", root.filePath(QStringLiteral("home")));
    environment.insert("XDG_DATA_HOME", root.filePath(QStringLiteral("data")));
    environment.insert("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")));
    environment.insert("XDG_CACHE_HOME", root.filePath(QStringLiteral("cache")));
    environment.insert("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime")));
    environment.remove("QT_QPA_PLATFORM");
    environment.insert("KORVALA_RUNNER_REPORT", "1");
    environment.insert("KORVALA_API_BASE_URL", apiBaseUrl_);
    // On a real display the X keyboard library's keymap read trips ASan's strict string check
    // (a bounded strndup); every other check stays on.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + QStringLiteral(":strict_string_checks=0"));
    if (!environment.contains("LSAN_OPTIONS")) {
        environment.insert("LSAN_OPTIONS",
                           "suppressions=" + QFileInfo(korvala::testing::testsPath(QStringLiteral("lsan.supp"))).absoluteFilePath());
    }
    process_.setProcessEnvironment(environment);
    // A group of its own, so that a stuck display can be ended with everything it started.
    process_.setChildProcessModifier([] { ::setsid(); });
    // The shell names its id, which the time limit then takes over: ending that one lets
    // xvfb-run end its display too (a display that resets as its last client leaves may miss
    // that signal, hence -noreset). The limit ends the program should the test go first.
    const QString server =
        QStringLiteral("-screen 0 1600x900x24 -noreset -fbdir ") + root.filePath(QStringLiteral("screen"));
    process_.start(QStandardPaths::findExecutable(QStringLiteral("xvfb-run")),
                   {QStringLiteral("-a"), QStringLiteral("-s"), server, QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("echo \"pid $$\"; echo \"display $DISPLAY $XAUTHORITY\"; exec timeout 120 \"$0\""),
                    buildProgram(QStringLiteral("korvalaos"))});
    if (!process_.waitForStarted(10000)) return false;
    QElapsedTimer waited;
    waited.start();
    while ((programId_ == 0 || display_.isEmpty()) && waited.elapsed() < 15000 &&
           process_.state() == QProcess::Running) {
        process_.waitForReadyRead(100);
        readLines();
    }
    return programId_ > 0 && !display_.isEmpty();
}

void RunnerOnDisplay::readLines() {
    while (process_.canReadLine()) {
        const QByteArray line = process_.readLine().trimmed();
        lines_.append(line);
        if (line.startsWith("pid ")) programId_ = line.mid(4).toLongLong();
        if (line.startsWith("display ")) {
            const QList<QByteArray> parts = line.split(' ');
            display_ = QString::fromUtf8(parts.value(1));
            authority_ = QString::fromUtf8(parts.value(2));
        }
    }
}

bool RunnerOnDisplay::waitForLine(const QByteArray& line, int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        readLines();
        // Only lines after the one waited for last: a route shown again later is a new line.
        const qsizetype found = lines_.indexOf(line, consumed_);
        if (found >= 0) {
            consumed_ = found + 1;
            return true;
        }
        if (process_.state() != QProcess::Running || waited.elapsed() >= milliseconds) return false;
        process_.waitForReadyRead(100);
    }
}

QString RunnerOnDisplay::transcript() {
    readLines();
    return QString::fromUtf8(lines_.join('\n') + '\n' + process_.readAllStandardError());
}

bool RunnerOnDisplay::xdotool(const QStringList& arguments, QByteArray* output) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display_);
    environment.insert("XAUTHORITY", authority_);
    tool.setProcessEnvironment(environment);
    tool.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(2000);
        return false;
    }
    if (output) *output = tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool RunnerOnDisplay::focusWindow() {
    QByteArray found;
    if (!xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QStringLiteral("^Korvala$")},
                 &found)) {
        return false;
    }
    windowId_ = QString::fromLatin1(found.trimmed().split('\n').value(0));
    QByteArray geometry;
    if (windowId_.isEmpty() ||
        !xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId_}, &geometry)) {
        return false;
    }
    QMap<QByteArray, int> values;
    for (const QByteArray& line : geometry.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0) values[line.left(equals)] = line.mid(equals + 1).toInt();
    }
    window_ = QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
    // The pointer waits off the window, out of the pictures. No window manager runs on the
    // display, so the focus is set on the window itself.
    const QPoint aside = window_.bottomRight() + QPoint(40, 40);
    return xdotool({QStringLiteral("mousemove"), QString::number(aside.x()), QString::number(aside.y())}) &&
           xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId_});
}

bool RunnerOnDisplay::type(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), text});
}

bool RunnerOnDisplay::key(const QString& keys) {
    return xdotool({QStringLiteral("key"), QStringLiteral("--"), keys});
}

std::optional<QImage> RunnerOnDisplay::frame() const {
    QFile file(QDir(folder_).filePath(QStringLiteral("screen/Xvfb_screen0")));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<QImage> screen = imageOfXwd(file.readAll());
    if (!screen) return std::nullopt;
    return window_.isEmpty() ? *screen : screen->copy(window_.intersected(screen->rect()));
}

std::optional<QImage> RunnerOnDisplay::settledScreen(int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    std::optional<QImage> previous;
    int stillFor = 0;
    while (waited.elapsed() < milliseconds) {
        QThread::msleep(100);
        readLines();
        const std::optional<QImage> current = frame();
        if (!current) continue;
        stillFor = previous && *previous == *current ? stillFor + 1 : 0;
        previous = current;
        // Three equal pictures in a row after one that differs from the last screen.
        if (stillFor >= 2 && *current != lastScreen_) {
            lastScreen_ = *current;
            return current;
        }
    }
    return std::nullopt;
}

bool RunnerOnDisplay::stop() {
    if (process_.state() == QProcess::NotRunning) return true;
    if (programId_ > 0) ::kill(static_cast<pid_t>(programId_), SIGTERM);
    bool isClean = process_.waitForFinished(15000);
    if (!isClean) {
        // The time limit leads a group of its own with the program in it.
        if (programId_ > 0) ::kill(-static_cast<pid_t>(programId_), SIGKILL);
        if (!process_.waitForFinished(5000)) {
            ::kill(-static_cast<pid_t>(process_.processId()), SIGKILL);
            process_.waitForFinished(5000);
        }
    }
    // xvfb-run leaves without waiting for its server; the server's lock goes when it has ended.
    const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(display_.mid(1));
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo::exists(lock) && waited.elapsed() < 5000) QThread::msleep(20);
    return isClean && !QFileInfo::exists(lock);
}

}  // namespace korvala::testing
