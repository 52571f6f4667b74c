/*
 * Turns events and errors into masked JSON records, appends them to a line-based log file and
 * passes the serious ones on. The public logging calls all end in logRecord, which builds the
 * record, writes it and then calls the forwarders by level. Masking comes before both, so file,
 * upload and crash report see the same hidden values. A cache of the file's lines lets the log be
 * shortened without reading it again; append, loadExistingLines and trim must keep that cache
 * equal to the file. Failures end in a debug line, because logging must never break its caller.
 */
#include "infrastructure/services/telemetry_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <cxxabi.h>
#include <typeinfo>
#include <unordered_map>

#include "platform/errors.h"
#include "platform/known_folders.h"
#include "platform/process_memory.h"
#include "platform/private_files.h"

namespace korvala {

namespace {

constexpr int stackLinesKept = 12;

std::unique_ptr<TelemetryService>& installedInstance() {
    static std::unique_ptr<TelemetryService> service;
    return service;
}

// typeid on a reference to a polymorphic object gives the type actually thrown, not
// std::exception. The demangler allocates its result with malloc, hence std::free as the deleter;
// if it fails, the raw name is used.
QString demangledTypeName(const std::exception& error) {
    const char* raw = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : raw);
}

// "adminPinCode" → "admin pin code", "sms_api_key" → "sms api key".
QStringList keyWords(const QString& key) {
    QString spaced;
    for (int i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        // A break is made only where a capital follows a lower-case letter, so a run of capitals
        // stays together: "userPIN" gives "user pin", while "PINCode" gives "pincode", which the
        // fragment list in isSecretKey catches.
        if (c.isUpper() && i > 0 && key.at(i - 1).isLower()) spaced += QLatin1Char(' ');
        spaced += c.isLetterOrNumber() ? c.toLower() : QChar(u' ');
    }
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

QString telemetryLevelName(TelemetryLevel level) {
    switch (level) {
        case TelemetryLevel::debug: return QStringLiteral("debug");
        case TelemetryLevel::info: return QStringLiteral("info");
        case TelemetryLevel::warning: return QStringLiteral("warning");
        case TelemetryLevel::error: return QStringLiteral("error");
        case TelemetryLevel::critical: return QStringLiteral("critical");
    }
    return QStringLiteral("info");
}

TelemetryService::TelemetryService(QString logFilePath, const Clock& clock)
    : logFilePath_(std::move(logFilePath)), clock_(clock) {}

TelemetryService& TelemetryService::instance() {
    auto& service = installedInstance();
    if (!service) service = std::make_unique<TelemetryService>(defaultLogFilePath());
    return *service;
}

QString TelemetryService::defaultLogFilePath() {
    return QDir(KnownFolders::documents()).filePath(QStringLiteral("telemetry/telemetry_logs.jsonl"));
}

// Destroys the previous service, so a reference obtained earlier from instance() must not be used
// after this call.
void TelemetryService::setInstance(std::unique_ptr<TelemetryService> service) {
    installedInstance() = std::move(service);
}

bool TelemetryService::isSecretKey(const QString& key) {
    // Letters and digits only, by hand: a pattern compiled per key cost more than the record.
    QString flat;
    for (const QChar c : key.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) flat.append(c);
    }
    static const char* const fragments[] = {"token",  "password",   "passwd",   "secret",  "apikey",
                                            "pincode", "pinhash",   "credential", "authorization",
                                            "cookie", "privatekey", "jwt",      "sessionkey"};
    // Fragments match anywhere in the flattened name: "API-Key" becomes "apikey" and is secret,
    // and "token_count" is masked too because it contains "token".
    for (const char* fragment : fragments) {
        if (flat.contains(QLatin1String(fragment))) return true;
    }
    // Short words only as whole words, so "shipping" or "spin" stay readable.
    const QStringList words = keyWords(key);
    for (const QString& word : words) {
        if (word == QLatin1String("pin") || word == QLatin1String("pwd") || word == QLatin1String("otp")) return true;
    }
    return false;
}

namespace {

// Records name the same few fields again and again: each name is judged once per thread.
bool isSecretField(const std::string& key) {
    thread_local std::unordered_map<std::string, bool> judged;
    if (const auto found = judged.find(key); found != judged.end()) return found->second;
    const bool secret = TelemetryService::isSecretKey(QString::fromStdString(key));
    // The cap bounds the memory used by unusual or generated names; names beyond it are simply
    // judged again each time. Caching is valid because the verdict depends on the name alone.
    if (judged.size() < 512) judged.emplace(key, secret);
    return secret;
}

}  // namespace

// Works by key names only: array items have no key, so just the objects inside them can be masked,
// and a bare value comes back unchanged. Masking a masked record again gives the same result, so
// callers may repeat it.
Json TelemetryService::maskSecrets(const Json& value) {
    if (value.is_object()) {
        Json masked = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            // A secret key hides its whole value, even an object or array, without descending into
            // it. Null stays null, so a reader can still tell that nothing was set.
            if (isSecretField(it.key()) && !it.value().is_null()) {
                masked[it.key()] = "***";
            } else {
                masked[it.key()] = maskSecrets(it.value());
            }
        }
        return masked;
    }
    if (value.is_array()) {
        Json masked = Json::array();
        for (const auto& item : value) masked.push_back(maskSecrets(item));
        return masked;
    }
    return value;
}

std::optional<double> TelemetryService::residentMemoryMb() {
    try {
        return ProcessMemory::toMegabytes(ProcessMemory::residentBytes());
    } catch (const AppError&) {
        return std::nullopt;  // the record goes out without the figure
    }
}

std::optional<double> TelemetryService::recentResidentMemoryMb() {
    // The timer is invalid until the first read, which forces one. A failed read is kept for the
    // same interval as a good one, so an unreadable figure is not retried for every record.
    if (!rssReadAt_.isValid() || rssReadAt_.elapsed() >= kRssRefreshMs) {
        rss_ = residentMemoryMb();
        rssReadAt_.start();
    }
    return rss_;
}

void TelemetryService::logStructured(const QString& event, TelemetryLevel level, const Json& fields,
                                     const std::optional<QString>& correlationId) noexcept {
    logRecord(event, level, fields, correlationId, nullptr);
}

void TelemetryService::logRecord(const QString& event, TelemetryLevel level, const Json& fields,
                                 const std::optional<QString>& correlationId, const std::exception* error) noexcept {
    try {
        Json allFields = Json::object();
        const auto rss = recentResidentMemoryMb();
        allFields["rss_mb"] = rss ? Json(*rss) : Json(nullptr);
        if (fields.is_object()) {
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                // A caller's own "rss_mb" is ignored so that the measured figure stands.
                if (it.key() != "rss_mb") allFields[it.key()] = it.value();
            }
        } else if (!fields.is_null()) {
            // A payload that is no object still gets a key: 5 becomes {"value": 5} beside the
            // memory figure, while null adds nothing.
            allFields["value"] = fields;
        }
        Json record = Json::object();
        record["event"] = toStd(event);
        record["timestamp"] = toStd(clock_.now().toUtcIso());
        record["level"] = toStd(telemetryLevelName(level));
        record["correlation_id"] = correlationId ? Json(toStd(*correlationId)) : Json(nullptr);
        record["fields"] = maskSecrets(allFields);
        append(dumpJsonBytes(record));
        // append reports file trouble by returning, not by throwing, so the forwarders still run
        // when the line could not be written. The comparisons rely on the enumerators being
        // declared in rising severity: a warning reaches only the first forwarder, an error or
        // critical record both.
        if (forwarder_ && level >= TelemetryLevel::warning) forwarder_(record);
        if (crashForwarder_ && level >= TelemetryLevel::error) crashForwarder_(error, record);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[TelemetryService] record dropped:" << error.what();
    } catch (...) {
        qDebug().noquote() << "[TelemetryService] record dropped";
    }
}

void TelemetryService::logEvent(const QString& event, const Json& payload) noexcept {
    logStructured(event, TelemetryLevel::info, payload);
}

void TelemetryService::logRecoveredError(const std::exception& error, const QString& context) noexcept {
    // Warning level sends the record to the upload forwarder but keeps it below the crash
    // forwarder's threshold.
    logError(error, QString(), context, TelemetryLevel::warning);
}

void TelemetryService::logError(const std::exception& error, const QString& stack, const QString& context,
                                TelemetryLevel level, const std::optional<QString>& correlationId) noexcept {
    try {
        // The error's address is passed down through synchronous calls only; a crash forwarder
        // must not keep the pointer after it returns.
        logErrorRecord(demangledTypeName(error), QString::fromUtf8(error.what()), stack, context, level, correlationId,
                       &error);
    } catch (...) {
        qDebug().noquote() << "[TelemetryService] error record dropped";
    }
}

void TelemetryService::logError(const QString& errorType, const QString& message, const QString& stack,
                                const QString& context, TelemetryLevel level,
                                const std::optional<QString>& correlationId) noexcept {
    logErrorRecord(errorType, message, stack, context, level, correlationId, nullptr);
}

void TelemetryService::logErrorRecord(const QString& errorType, const QString& message, const QString& stack,
                                      const QString& context, TelemetryLevel level,
                                      const std::optional<QString>& correlationId,
                                      const std::exception* error) noexcept {
    try {
        // Empty lines are dropped before counting, so a 30-line stack keeps its first 12 lines
        // with text, and an empty stack gives an empty string.
        const QStringList stackLines = stack.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        Json fields = Json::object();
        fields["error_type"] = toStd(errorType);
        fields["error"] = toStd(message);
        fields["stack"] = toStd(stackLines.mid(0, stackLinesKept).join(QLatin1Char('\n')));
        logRecord(QStringLiteral("error:") + context, level, fields, correlationId, error);
    } catch (...) {
        qDebug().noquote() << "[TelemetryService] error record dropped";
    }
}

bool TelemetryService::loadExistingLines() {
    lines_.clear();
    QFile file(logFilePath_);
    if (file.exists()) {
        // Returns before linesLoaded_ is set, so the next record tries to read again. A file that
        // does not exist counts as loaded and empty.
        if (!file.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty()) lines_.push_back(line);
        }
    }
    linesLoaded_ = true;
    // The cut at start: whatever an earlier process left beyond the limit goes now.
    if (lines_.size() > static_cast<size_t>(maxLines)) trim();
    return true;
}

void TelemetryService::trim() {
    // Reset before the rewrite is tried, so a failing one is repeated only after another
    // trimInterval records rather than on each append.
    appendedSinceTrim_ = 0;
    if (lines_.size() <= static_cast<size_t>(maxLines)) return;
    std::deque<QByteArray> kept(lines_.end() - maxLines, lines_.end());
    // Rewritten whole and atomically, so a crash never leaves a cut line behind.
    QSaveFile file(logFilePath_);
    // Access is narrowed to the owner before any line is written to the replacement file.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qDebug().noquote() << "[TelemetryService] cannot rewrite" << logFilePath_;
        return;
    }
    for (const QByteArray& keptLine : kept) file.write(keptLine + '\n');
    // QSaveFile remembers a failed write and refuses to commit, so the writes above need no check
    // of their own.
    if (!file.commit()) {
        qDebug().noquote() << "[TelemetryService] cannot rewrite" << logFilePath_;
        return;
    }
    // The cache is replaced only after the commit; on each earlier return it still matches the
    // untouched file.
    lines_ = std::move(kept);
}

void TelemetryService::append(const QByteArray& line) {
    // A file removed meanwhile (a data reset) must not come back from the cache; a file still
    // there has its folder.
    const bool fileKnown = linesLoaded_ && QFileInfo::exists(logFilePath_);
    // linesLoaded_ stays true here: the empty cache already describes the missing file, and the
    // append below creates it anew.
    if (linesLoaded_ && !fileKnown) lines_.clear();
    if (!fileKnown && !PrivateFiles::makeFolder(QFileInfo(logFilePath_).absolutePath())) {
        qDebug().noquote() << "[TelemetryService] cannot create folder for" << logFilePath_;
        return;
    }
    if (!linesLoaded_ && !loadExistingLines()) {
        qDebug().noquote() << "[TelemetryService] cannot read" << logFilePath_;
        return;
    }
    // The write must report the whole line plus its newline, so a 200-byte line counts as written
    // only at 201 bytes.
    QFile file(logFilePath_);
    // Unbuffered: one line goes out in one write, without a buffer allocated for it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(line + '\n') != line.size() + 1) {
        qDebug().noquote() << "[TelemetryService] cannot append to" << logFilePath_;
        linesLoaded_ = false;  // re-read next time: a partial write may have happened
        return;
    }
    file.close();
    lines_.push_back(line);
    // The counter goes on rising while the file is short. A log that starts at 300 lines is
    // therefore cut as soon as it reaches 1001, and from then on each time it reaches 1100. The
    // line is cached before this check so that a cut includes it.
    if (++appendedSinceTrim_ >= trimInterval && lines_.size() > static_cast<size_t>(maxLines)) trim();
}

}  // namespace korvala
