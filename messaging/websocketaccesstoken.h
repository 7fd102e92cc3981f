#pragma once

#include <QByteArray>
#include <QString>

class QWebSocket;

// The per-run secret that admits a front end to the WebSocket back end.
// The back end makes a fresh one each time it listens and writes it to an
// owner-only file in the user's runtime directory, named by the port; a
// front end of the same user reads it from there and presents it as the
// first message on the open socket, a text message, never in the opening
// request: only once the socket is open can the front end see that its
// other end is its own user's (another user's socket may meet its
// connection in a simultaneous open and take the opening request). The back
// end compares it in constant time before it sends anything, so no other
// local user, and no web page in a local browser, can read the replayed
// credentials or drive the VPN.
//
// The token never reaches a log, a trace or a command line.
class WebSocketAccessToken
{
public:
    // Matches nothing.
    WebSocketAccessToken() = default;

    // 256 random bits, as 64 lowercase hexadecimal characters.
    static WebSocketAccessToken generate();

    bool isEmpty() const { return m_text.isEmpty(); }

    // "<private runtime folder>/halvoren-websocket-<port>.token"; empty when
    // there is no such folder (PrivateRuntimeFolder).
    static QString filePath(unsigned short port);
    // Through a temporary file made owner-only from the start, then a
    // rename. False, with a log line, on any failure.
    bool writeFile(unsigned short port) const;
    static void removeFile(unsigned short port);
    // An empty token, with a log line, when the file is missing, is no
    // regular file, or holds anything but a well-formed token.
    static WebSocketAccessToken readFile(unsigned short port);

    // The front end's side: the token as a text message on the open socket.
    // Nothing is sent for an empty token.
    void presentOn(QWebSocket& socket) const;
    // The back end's side: the message is exactly this token. The
    // comparison takes the same time wherever the texts differ.
    bool isPresentedIn(const QString& message) const;

    static const int TEXT_LENGTH;

private:
    explicit WebSocketAccessToken(const QByteArray& text);
    static bool isWellFormed(const QByteArray& text);

    QByteArray m_text;
};
