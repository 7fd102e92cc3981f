#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTextStream>

#include <functional>

class SerializingClientImpl;
class SerializingServerImpl;

// Writes every frame that crosses a serializing transport to a trace file,
// one line per message, "B" for frames from the back end and "F" for frames
// from the front ends. Account passwords are blanked before anything is
// written, and the file is readable by its owner only.
class RecordMessages
{
public:
    // Connect before the client end is connected, so that every frame is
    // recorded before the other end decodes it. A file that cannot be opened
    // gives one warning and no trace; the transport works on.
    RecordMessages(const SerializingServerImpl* server, SerializingClientImpl* client, const QString& file);
    ~RecordMessages();
    RecordMessages(const RecordMessages&) = delete;
    RecordMessages& operator=(const RecordMessages&) = delete;

    void recordMessage(const QString& direction, const QByteArray& frame);

    // A complete frame whose "data" holds a "password" member, at any
    // depth, comes back with every such value empty, written again in the
    // compact form with its end byte; any other frame comes back unchanged.
    static QByteArray withoutPassword(const QByteArray& frame);

private:
    QFile m_file;
    QTextStream m_stream;
    std::function<void(const QByteArray&)> m_backendWriter;
    std::function<void(const QByteArray&)> m_frontendWriter;
};
