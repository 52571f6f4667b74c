// Verification of a downloaded installer before it may run: SHA-256 and the RSA PKCS#1 v1.5
// SHA-256 signature over a 15 MB and a 150 MB file, read once in pieces. Prints the time per
// size and how much the process's peak resident memory grew, which must not follow the size.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "infrastructure/services/installer_verifier.h"

namespace korvala {
namespace {

// Peak resident memory of this process in kB (VmHWM).
long peakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    // Where /proc does not exist the result is -1, and the growth printed later is then 0.
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // From "VmHWM: 51234 kB" the prefix of six characters is cut, the rest trimmed, and the
        // first word gives 51234.
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// Holds an RSA key of 3072 bits generated for this run and freed with the object. publicPem gives
// the half the verifier needs, signFile the matching signature.
struct SigningKey {
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key{EVP_RSA_gen(3072), EVP_PKEY_free};

    QByteArray publicPem() const {
        std::unique_ptr<BIO, int (*)(BIO*)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), key.get());
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        // The data pointer belongs to the BIO; QByteArray copies the bytes before the BIO is freed
        // on return.
        return QByteArray(data, static_cast<qsizetype>(size));
    }
    // Signs the file streamed in pieces, as a release server would.
    QString signFile(const QString& path) const {
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // Owned by the digest context and released with it, so it must not be freed separately.
        EVP_PKEY_CTX* keyContext = nullptr;
        EVP_DigestSignInit(context.get(), &keyContext, EVP_sha256(), nullptr, key.get());
        EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        while (!file.atEnd()) {
            // Pieces of 1 MiB keep signing from raising the peak memory along with the file size.
            const QByteArray piece = file.read(1 << 20);
            EVP_DigestSignUpdate(context.get(), piece.constData(), static_cast<size_t>(piece.size()));
        }
        size_t length = 0;
        // With a null buffer the call only reports the length needed; the second call writes the
        // signature and sets its real length. For 3072 bits that is 384 bytes, or 512 characters
        // in Base64.
        EVP_DigestSignFinal(context.get(), nullptr, &length);
        QByteArray signature(static_cast<qsizetype>(length), Qt::Uninitialized);
        EVP_DigestSignFinal(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length);
        signature.resize(static_cast<qsizetype>(length));
        return QString::fromLatin1(signature.toBase64());
    }
};

void writeFileOfSize(const QString& path, qint64 bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray piece(1 << 20, Qt::Uninitialized);
    // A fixed pattern, the same in every run: byte 0 is 0 and byte 1 is 158.
    for (qsizetype i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>((i * 2654435761u) >> 24);
    for (qint64 written = 0; written < bytes; written += piece.size()) {
        // The last piece is cut to what remains, so sizes that are not whole MiB come out exact
        // too.
        file.write(piece.constData(), std::min<qint64>(piece.size(), bytes - written));
    }
}

void measure(const SigningKey& key, const QString& folder, qint64 megabytes) {
    const QString path = QDir(folder).filePath(QStringLiteral("installer-%1.exe").arg(megabytes));
    writeFileOfSize(path, megabytes * 1024 * 1024);
    const QString signature = key.signFile(path);
    const QByteArray publicPem = key.publicPem();
    // Called without an expected hash to obtain the SHA-256, which the timed rounds then pass in
    // along with the signature.
    const InstallerVerification first = verifyInstaller(path, publicPem, {}, signature);
    std::vector<double> runs;
    const long peakBefore = peakResidentKb();
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        const InstallerVerification check = verifyInstaller(path, publicPem, first.sha256Hex, signature);
        runs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (!check.isTrusted) std::fprintf(stderr, "verification failed: %s\n", qPrintable(check.reason));
    }
    const long peakAfter = peakResidentKb();
    std::sort(runs.begin(), runs.end());
    // With five sorted runs, index 2 is the median. A 150 MB file checked in 300 ms gives 150 /
    // 0.3 = 500 MB/s.
    std::printf("%4lld MB installer: median %8.1f ms (best %8.1f, %6.0f MB/s), peak RSS %ld kB, growth %ld kB\n",
                static_cast<long long>(megabytes), runs[runs.size() / 2], runs.front(),
                static_cast<double>(megabytes) / (runs[runs.size() / 2] / 1000.0), peakAfter, peakAfter - peakBefore);
    // Removed at once, so the folder holds one installer at a time.
    QFile::remove(path);
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    // Generated before the first memory figure is printed, so its cost is part of the starting
    // peak.
    const korvala::SigningKey key;
    std::printf("start: peak RSS %ld kB\n", korvala::peakResidentKb());
    // The small file goes first: the peak never falls back, so after the large one any growth from
    // the small one would be hidden.
    korvala::measure(key, folder.path(), 15);
    korvala::measure(key, folder.path(), 150);
    return 0;
}
