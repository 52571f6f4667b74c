// A stranger on the shop's network streams 600 MB without a signature at the picture service
// of a till (on 127.0.0.1, its production limits), one connection after another in four
// shapes: garbage, a head declaring 10^15 bytes, a chunked body and an unsigned head followed
// by more. Prints the till's resident memory before and at its peak (goal: growth <= 10 MB),
// then how long a head that never completes stays open (goal: the 10 s head limit).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "infrastructure/network/api_client.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/product_image_peer_service.h"
#include "platform/shared_preferences.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/picture_lan.h"
#include "support/run_task.h"

namespace korvala {
namespace {

// Checked only between connections, so the total ends above this by up to what the last connection
// got through.
constexpr qint64 kStreamBytes = 600LL * 1024 * 1024;

// The second field of statm counts resident pages, so it is multiplied by the page size: 25600
// pages of 4096 bytes give 100 MB. An unreadable file gives 0.
double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return 0;
    return fields[1].toDouble() * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The kernel's high-water mark of resident memory since it was last reset, in MB.
double peakResidentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The line reads like "VmHWM:   102400 kB". Dropping the six characters of the label,
        // trimming and taking the first word leaves 102400, which is 100 MB.
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

// Sets the high-water mark back to the memory resident now.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // The value 5 is the one the kernel takes as a reset of the peak; other values act on page
    // flags instead.
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// Opens a blocking connection on loopback. The caller owns the descriptor and closes it; -1 means
// the connect failed and nothing is left open.
int connectTo(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends the prefix, then the filler until the service cuts the connection; the bytes sent.
qint64 streamOnce(quint16 port, const QByteArray& prefix, const QByteArray& filler, const std::atomic_bool& stop) {
    const int fd = connectTo(port);
    if (fd < 0) return 0;
    qint64 sent = 0;
    // A service that stops reading without closing would fill the socket buffers and block send
    // for good. After two seconds send fails instead, and the loop below ends.
    timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the whole process, the till included.
    if (!prefix.isEmpty() && ::send(fd, prefix.constData(), prefix.size(), MSG_NOSIGNAL) > 0) sent += prefix.size();
    while (!stop) {
        const ssize_t written = ::send(fd, filler.constData(), filler.size(), MSG_NOSIGNAL);
        if (written <= 0) break;
        // A send may take only part of the filler, so the count follows what the kernel accepted,
        // which can be more than the service read.
        sent += written;
    }
    ::close(fd);
    return sent;
}

// Seconds until the service closes a connection whose head never ends.
double secondsToCloseAHalfHead(quint16 port) {
    const int fd = connectTo(port);
    if (fd < 0) return -1;
    // The blank line that would end the head is left out on purpose, so the service has to go on
    // waiting for it.
    const QByteArray half("GET /product-images/manifest HTTP/1.1\r\nHost: till\r\n");
    QElapsedTimer clock;
    clock.start();
    ::send(fd, half.constData(), half.size(), MSG_NOSIGNAL);
    char byte = 0;
    // Bounds the wait well above the 10 s goal. A result near 60 means that this timeout ended the
    // wait, not the service.
    timeval limit{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // Zero is an orderly close and a negative value a reset or the timeout; both give the elapsed
    // time. A byte in reply gives -1.
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    ::close(fd);
    return got <= 0 ? clock.elapsed() / 1000.0 : -1;
}

// The till and the stranger share one process, so the memory figures cover both. The till is
// served by this thread's event loop, which is why each blocking client gets a thread of its own.
// Locals die in reverse order, so the till goes before its keys and its folder.
int run() {
    testing::FakeCloud cloud;
    cloud.listen();
    QTemporaryDir dir;
    const QString root = dir.path();
    auto preferences = std::make_shared<SharedPreferences>(QDir(root).filePath(QStringLiteral("prefs.json")));
    KeyFileSecretKeySource keys(QDir(root).filePath(QStringLiteral("secure_storage.key")));
    auto secrets = std::make_shared<SecureTokenStorage>(*preferences, keys);
    auto client = std::make_shared<ApiClient>(cloud.baseUrl());
    client->setJwtToken(cloud.issueToken());
    const quint16 port = testing::freePort();
    ProductImagePeerService::Options options =
        testing::lanOptions(QHostAddress::LocalHost, port, port, testing::freePort(), testing::freePort());
    options.client = client;
    options.preferences = preferences;
    options.secrets = secrets;
    options.supportDirectory = root;
    ProductImagePeerService till(std::move(options));
    testing::runTask(till.start(testing::FakeCloud::kCompanyId));
    if (!till.isLanOn() || till.httpPort() == 0) {
        std::printf("the till's picture service did not start\n");
        return 1;
    }

    // One buffer serves every send and exists before the first measurement, so the stranger's own
    // data does not count as growth.
    const QByteArray filler(256 * 1024, 'x');
    // The empty prefix makes the filler itself the garbage. In the chunked shape, 40000 is
    // hexadecimal for 262144, exactly one filler; the bytes after it stand where the chunk's line
    // end belongs.
    const QByteArray shapes[] = {
        QByteArray(),
        "GET /product-images/manifest HTTP/1.1\r\nContent-Length: 1000000000000000\r\n\r\n",
        "GET /product-images/manifest HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n40000\r\n",
        "GET /product-images/manifest HTTP/1.1\r\n\r\n",
    };
    // Lets work left over from the start finish, so that it falls into the baseline and not into
    // the growth.
    for (int settle = 0; settle < 20; ++settle) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double before = residentMegabytes();
    double peak = before;
    // Without this reset the mark would still hold any higher peak from the start-up.
    resetPeak();
    std::atomic_bool isDone = false;
    std::atomic_bool stop = false;
    std::atomic<qint64> streamed = 0;
    std::atomic<int> connections = 0;
    QElapsedTimer clock;
    clock.start();
    std::thread stranger([&] {
        // Shapes take turns: connection 5 uses shape 1. The ten-minute cap, also checked between
        // connections, ends the run if the service refuses everything and no bytes add up.
        for (int index = 0; streamed < kStreamBytes && clock.elapsed() < 600'000; ++index) {
            streamed += streamOnce(port, shapes[index % 4], filler, stop);
            ++connections;
        }
        isDone = true;
    });
    // This loop keeps the service running while the stranger sends; blocking in join here would
    // leave nobody to read or close the connections.
    while (!isDone) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        peak = std::max(peak, residentMegabytes());
    }
    stranger.join();
    const double seconds = clock.elapsed() / 1000.0;
    // Samples taken between event rounds can miss a short spike, which the kernel's mark still
    // shows.
    peak = std::max(peak, peakResidentMegabytes());

    std::printf("unsigned bytes streamed: %lld MB over %d connections in %.1f s\n",
                static_cast<long long>(streamed / (1024 * 1024)), connections.load(), seconds);
    // With 120.0 MB before and 131.5 MB at the peak, the growth is 11.5 MB and the goal is marked
    // as missed. The exit code stays 0 either way.
    std::printf("till resident memory: %.1f MB before, %.1f MB at its peak: growth %.1f MB (goal <= 10 MB)%s\n", before,
                peak, peak - before, peak - before > 10 ? "  GOAL MISSED" : "");

    std::atomic<double> closedAfter = -1;
    std::atomic_bool isClosed = false;
    std::thread halfHead([&] {
        // The result is stored before the flag is raised, so it is complete once the loop below
        // ends.
        closedAfter = secondsToCloseAHalfHead(port);
        isClosed = true;
    });
    while (!isClosed) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    halfHead.join();
    std::printf("a head that never completes closed after %.1f s (goal: within the 10 s head limit)\n", closedAfter.load());
    return 0;
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Must exist before run, which processes events from the start.
    QCoreApplication application(argc, argv);
    return korvala::run();
}
