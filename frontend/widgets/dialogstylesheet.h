#pragma once

#include <QString>

// The style-sheet rule of the small dialogs: the classic theme uses the
// dialog's own sheet, every other theme the shared modern one. Sheets are
// read whole from the resources as Latin-1; a missing one reads as empty,
// which leaves Qt's default look.
class DialogStyleSheet
{
public:
    static QString read(const QString& path);
    // classicPath for the classic theme, ":/resources/ModernDialogs.qss" otherwise.
    static QString forTheme(const QString& classicPath);

    static const QString MODERN_DIALOGS;
};
