#include "platform/uuid.h"

#include <QUuid>
#include <array>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/random.h>
#include <unistd.h>
#endif

namespace korvala {

namespace {

#ifdef Q_OS_LINUX
// Random bytes drawn from the kernel a few hundred at a time. QUuid asks the CPU's generator
// for every id, which a virtual machine can make cost microseconds, and a write queues several
// ids per row. A forked child draws its own bytes, never its parent's next ones.
struct RandomPool {
    std::array<unsigned char, 512> bytes{};
    std::size_t used = bytes.size();
    pid_t owner = 0;
};

bool takeRandom16(unsigned char* out) {
    thread_local RandomPool pool;
    const pid_t self = getpid();
    if (pool.owner != self || pool.used + 16 > pool.bytes.size()) {
        std::size_t filled = 0;
        while (filled < pool.bytes.size()) {
            const ssize_t got = getrandom(pool.bytes.data() + filled, pool.bytes.size() - filled, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            filled += static_cast<std::size_t>(got);
        }
        pool.used = 0;
        pool.owner = self;
    }
    std::memcpy(out, pool.bytes.data() + pool.used, 16);
    // Given out once: the bytes of an id handed over are not kept.
    std::memset(pool.bytes.data() + pool.used, 0, 16);
    pool.used += 16;
    return true;
}
#endif

}  // namespace

QString uuidV4() {
#ifdef Q_OS_LINUX
    unsigned char bytes[16];
    if (takeRandom16(bytes)) {
        bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
        bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
        // QUuid writes lower-case hex.
        return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16)).toString(QUuid::WithoutBraces);
    }
#endif
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString uuidV5(const QString& namespaceId, const QString& name) {
    const QUuid ns(namespaceId);
    return QUuid::createUuidV5(ns, name.toUtf8()).toString(QUuid::WithoutBraces).toLower();
}

QString uuidUrlNamespace() { return QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"); }

}  // namespace korvala
