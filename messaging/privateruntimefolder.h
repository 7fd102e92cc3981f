#pragma once

#include <QString>

// The folder for the application's per-run files that no other local user
// may reach: the single-instance socket and the WebSocket access token. The
// user's runtime folder when the session has one that only the user can
// enter; otherwise, never a fixed name in a shared temporary folder (another
// user could make it first), but a folder of the application's own under its
// per-user data location, made 0700 and checked before each use: a folder,
// not a link, owned by the user, closed to everybody else.
class PrivateRuntimeFolder
{
public:
    // The folder, or an empty text when none can be had (with a log line).
    static QString path();

    // The application's own folder under its data location.
    static QString fallbackPath();

    // Whether `path` is a folder of this user that nobody else may enter,
    // looked at without following a link.
    static bool isPrivate(const QString& path);

    static const QString FOLDER_NAME;
};
