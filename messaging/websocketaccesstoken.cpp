/*
 * Creates, stores, reads and checks the token that a WebSocket client presents to the server. One
 * side generates a token and writes it to a file named after the port in the private runtime
 * folder; the other reads that file and sends the text as a message, which isPresentedIn()
 * compares with the expected token. Failures along the way are logged and yield false or a default
 * token, not an exception. isWellFormed() is the common gate for writing, reading and comparing.
 */
#include "websocketaccesstoken.h"

#include "messaging/privateruntimefolder.h"
#include "model/sodiuminit.h"

#include <QDebug>
#include <QFile>
#include <QWebSocket>

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Two hex digits for each of the TOKEN_BYTES; the two constants have to change together, or
// generated tokens fail isWellFormed().
const int WebSocketAccessToken::TEXT_LENGTH = 64;

namespace {
const int TOKEN_BYTES = 32;

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype written = 0;
    // write() may take only part of the data, so the loop resumes behind the bytes already
    // accepted. An interrupted call is repeated; any other error, or no progress, ends in failure.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += n;
    }
    return true;
}
} // namespace

WebSocketAccessToken::WebSocketAccessToken(const QByteArray& text)
    : m_text(text)
{
}

WebSocketAccessToken WebSocketAccessToken::generate()
{
    // libsodium has to be initialised before its random generator is used.
    if (!ensureSodiumInitialised()) {
        return WebSocketAccessToken();
    }
    unsigned char random[TOKEN_BYTES];
    randombytes_buf(random, sizeof random);
    // The extra byte is for the terminating NUL that sodium_bin2hex writes; it is left out of the
    // token text.
    char hex[TOKEN_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    // Wipes the stack copy; unlike a plain memset, this call is not optimised away.
    sodium_memzero(random, sizeof random);
    const QByteArray text(hex, TOKEN_BYTES * 2);
    sodium_memzero(hex, sizeof hex);
    return WebSocketAccessToken(text);
}

bool WebSocketAccessToken::isWellFormed(const QByteArray& text)
{
    if (text.size() != TEXT_LENGTH) {
        return false;
    }
    for (const char c : text) {
        // Lower case only, which is what sodium_bin2hex produces; "AB" is refused.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

QString WebSocketAccessToken::filePath(unsigned short port)
{
    const QString directory = PrivateRuntimeFolder::path();
    if (directory.isEmpty()) {
        return QString();
    }
    return directory + QStringLiteral("/halvoren-websocket-%1.token").arg(port);
}

bool WebSocketAccessToken::writeFile(unsigned short port) const
{
    const QString path = filePath(port);
    if (!isWellFormed(m_text)) {
        qWarning() << "Error: no WebSocket access token to write";
        return false;
    }
    if (path.isEmpty()) {
        qWarning() << "Error: the WebSocket access token cannot be written: no runtime directory";
        return false;
    }
    // mkstemp makes the temporary file owner-only before a byte is in it.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    // mkstemp replaces the X characters in the buffer with the name it chose, which the rename and
    // unlink below rely on.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        qWarning().noquote() << "Error: the WebSocket access token file cannot be created in"
                             << QFile::decodeName(temporary);
        return false;
    }
    // Content is flushed to disk before the rename, so the final name does not come to stand for
    // data still unwritten.
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, m_text) && ::fsync(fd) == 0;
    // A separate statement, so the descriptor is closed even when writing failed.
    const bool closed = ::close(fd) == 0;
    // The temporary file lies in the same directory, which lets rename() replace an older token in
    // one step: a reader finds the old file or the new one, not half of either.
    if (!written || !closed || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temporary.constData());
        qWarning().noquote() << "Error: the WebSocket access token file cannot be written:" << path;
        return false;
    }
    return true;
}

void WebSocketAccessToken::removeFile(unsigned short port)
{
    const QString path = filePath(port);
    if (!path.isEmpty()) {
        QFile::remove(path);
    }
}

WebSocketAccessToken WebSocketAccessToken::readFile(unsigned short port)
{
    const QString path = filePath(port);
    if (path.isEmpty()) {
        qWarning() << "Warning: no runtime directory, so no WebSocket access token";
        return WebSocketAccessToken();
    }
    // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
    // from hanging on a FIFO, which the regular-file check then turns away.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        qWarning().noquote() << "Warning: no WebSocket access token in" << path;
        return WebSocketAccessToken();
    }
    struct stat status {};
    QByteArray text(TEXT_LENGTH + 1, '\0');
    // Stays -1 if the file is not a regular one, so that case shares the error path of a failed
    // read.
    ssize_t length = -1;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        // One byte more than a token, to see a longer file.
        do {
            length = ::read(fd, text.data(), size_t(text.size()));
        } while (length < 0 && errno == EINTR);
    }
    ::close(fd);
    if (length < 0) {
        qWarning().noquote() << "Warning: the WebSocket access token cannot be read from" << path;
        return WebSocketAccessToken();
    }
    // Cuts the buffer to the bytes read. A token followed by a newline gives 65 bytes and is
    // refused as malformed.
    text.truncate(length);
    if (!isWellFormed(text)) {
        qWarning().noquote() << "Warning: the WebSocket access token file is malformed:" << path;
        return WebSocketAccessToken();
    }
    return WebSocketAccessToken(text);
}

void WebSocketAccessToken::presentOn(QWebSocket& socket) const
{
    if (!m_text.isEmpty()) {
        socket.sendTextMessage(QString::fromLatin1(m_text));
    }
}

bool WebSocketAccessToken::isPresentedIn(const QString& message) const
{
    // An object without a proper token accepts no message at all, not even one with identical
    // text.
    if (!isWellFormed(m_text)) {
        return false;
    }
    const QByteArray presented = message.toUtf8();
    // The length of a token is no secret; its content is.
    if (presented.size() != m_text.size()) {
        return false;
    }
    // Takes the same time wherever the first difference lies, and needs equal lengths, which the
    // check above ensures.
    return sodium_memcmp(presented.constData(), m_text.constData(), size_t(m_text.size())) == 0;
}
