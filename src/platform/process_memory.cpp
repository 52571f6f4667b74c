/*
 * Asks the operating system for the process's resident size afresh on each call and turns a byte
 * count into a rounded figure. The platform is chosen at compile time.
 */
#include "platform/process_memory.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtGlobal>
#include <cmath>

#include "platform/errors.h"

#if defined(Q_OS_LINUX)
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#include <psapi.h>
#endif

namespace korvala {

std::int64_t ProcessMemory::residentBytes() {
#if defined(Q_OS_LINUX)
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        throw AppError(AppErrorCode::io, QStringLiteral("İşlem belleği okunamadı: ") + statm.errorString());
    }
    // "size resident shared ...", in pages.
    const QList<QByteArray> parts = statm.readAll().split(' ');
    // Stays false when there are fewer than two fields, so a short answer throws just like a
    // number that does not parse.
    bool ok = false;
    const qint64 pages = parts.size() >= 2 ? parts.at(1).trimmed().toLongLong(&ok) : 0;
    if (!ok) throw AppError(AppErrorCode::io, QStringLiteral("İşlem belleği okunamadı: /proc/self/statm beklenmedik biçimde."));
    // The count is in pages: 1200 pages of 4096 bytes give 4915200 bytes.
    return static_cast<std::int64_t>(pages) * static_cast<std::int64_t>(sysconf(_SC_PAGESIZE));
#elif defined(Q_OS_WIN)
    PROCESS_MEMORY_COUNTERS counters{};
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
        throw AppError(AppErrorCode::io, QStringLiteral("İşlem belleği okunamadı: GetProcessMemoryInfo hata %1.").arg(GetLastError()));
    }
    return static_cast<std::int64_t>(counters.WorkingSetSize);
#else
    throw UnsupportedError(QStringLiteral("İşlem belleği bu platformda okunamıyor."));
#endif
}

double ProcessMemory::toMegabytes(std::int64_t bytes) {
    // Scaling by 100 around the rounding keeps two decimals: 4915200 bytes are 4.6875 MiB, which
    // becomes 468.75, then 469, then 4.69.
    return std::round(static_cast<double>(bytes) / (1024.0 * 1024.0) * 100.0) / 100.0;
}

}  // namespace korvala
