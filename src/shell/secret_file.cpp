/*
 * Reads and writes a secret kept alone in a file, using POSIX calls, and raises SecretFileError
 * with an operator message on every failure. readSecret refuses links, files that are not regular,
 * files not owned by the effective user and files open to group or others, then strips one line
 * end. writeSecret writes a private temporary file beside the target, syncs it and renames it over
 * the target. An empty secret deletes the file instead.
 */
#include "shell/secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "shell/settings_store.h"

namespace shell {

namespace {

// Longer than any secret the program keeps; a larger file is not one of its secret files.
constexpr qsizetype kMaxSecretBytes = 4096;

[[noreturn]] void fail(const QString& text) { throw SecretFileError(text.toStdString()); }

QString reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    // Code that closes by hand sets fd to -1 afterwards, so the destructor does not close the same
    // number a second time.
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

QString secretFilePath(const QString& name) { return QDir(settingsFolder()).filePath(name); }

QString readSecret(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    Descriptor file;
    // O_NOFOLLOW: a link put in the file's place could point the program at someone else's file.
    file.fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file.fd < 0) {
        // A missing file means no secret was stored, so it reads as empty rather than as an error.
        if (errno == ENOENT) return {};
        fail(QStringLiteral("Não foi possível ler o arquivo da senha %1: %2.").arg(path, reason()));
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        fail(QStringLiteral("O arquivo da senha %1 não é um arquivo do usuário; apague-o e guarde a senha de "
                            "novo.")
                 .arg(path));
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        fail(QStringLiteral("O arquivo da senha %1 pode ser lido por outros usuários. Proteja-o com "
                            "\"chmod 600 %1\" ou guarde a senha de novo.")
                 .arg(path));
    // One byte past the limit tells a file of exactly 4096 bytes from a longer one: a 5000-byte
    // file stops after 4097 bytes and is refused.
    QByteArray bytes(kMaxSecretBytes + 1, '\0');
    qsizetype length = 0;
    while (length < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + length, static_cast<size_t>(bytes.size() - length));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            fail(QStringLiteral("Não foi possível ler o arquivo da senha %1: %2.").arg(path, reason()));
        if (n == 0) break;
        length += n;
    }
    if (length > kMaxSecretBytes)
        fail(QStringLiteral("O arquivo da senha %1 é grande demais para ser uma senha.").arg(path));
    bytes.truncate(length);
    if (bytes.endsWith('\n')) bytes.chop(1);
    // Chopping \n and then \r removes one Unix or Windows line end: "pw\r\n" and "pw\n" both give
    // "pw".
    if (bytes.endsWith('\r')) bytes.chop(1);
    const QString secret = QString::fromUtf8(bytes);
    // The byte copy is overwritten, so the secret stays only in the returned string.
    bytes.fill('\0');
    return secret;
}

void writeSecret(const QString& path, const QString& secret) {
    const QByteArray name = QFile::encodeName(path);
    if (secret.isEmpty()) {
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            fail(QStringLiteral("Não foi possível apagar o arquivo da senha %1: %2.").arg(path, reason()));
        return;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("Não foi possível criar a pasta %1 para o arquivo da senha.").arg(folder));
    // mkstemp makes the file with mode 0600: the secret is never in a file others may open.
    QByteArray temporary = name + ".XXXXXX";
    Descriptor file;
    file.fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (file.fd < 0) fail(QStringLiteral("Não foi possível guardar a senha em %1: %2.").arg(path, reason()));
    QByteArray bytes = secret.toUtf8();
    qsizetype written = 0;
    // The mode is set to owner read and write explicitly. If this fails, the write loop and fsync
    // are skipped and the error path reports the fchmod error.
    bool ok = ::fchmod(file.fd, S_IRUSR | S_IWUSR) == 0;
    while (ok && written < bytes.size()) {
        const ssize_t n =
            ::write(file.fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += n;
    }
    bytes.fill('\0');
    // The data must reach the disk before the rename makes it the current secret.
    ok = ok && ::fsync(file.fd) == 0;
    // errno is taken before close, which may overwrite it.
    const QString why = ok ? QString() : reason();
    ::close(file.fd);
    file.fd = -1;
    // The temporary lives in the target's folder, so rename replaces the target in one step and a
    // reader sees either the old secret or the new one.
    if (ok && ::rename(temporary.constData(), name.constData()) == 0) return;
    const QString renameWhy = ok ? reason() : why;
    ::unlink(temporary.constData());
    fail(QStringLiteral("Não foi possível guardar a senha em %1: %2.").arg(path, renameWhy));
}

}  // namespace shell
