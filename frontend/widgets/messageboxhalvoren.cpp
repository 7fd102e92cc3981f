/*
 * Dresses a message box in two independent steps: decorateMessageBox sets title, window icon and
 * style sheet, and setMessageBoxIcon sets the picture for the kind of message. Both go through
 * loadPictures first, so they can be called in either order and the pictures are read once per
 * factory object.
 */
#include "messageboxhalvoren.h"

const QSize MessageBoxHalvoren::ICON_SIZE(30, 30);

namespace {
// Stretches the picture to exactly ICON_SIZE without keeping its proportions: one of 64 x 32 comes
// back as 30 x 30. A path that cannot be read gives a null pixmap.
QPixmap iconPicture(const QString& path)
{
    return QPixmap(path).scaled(MessageBoxHalvoren::ICON_SIZE, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

MessageBoxHalvoren::MessageBoxHalvoren()
{
    m_title = QStringLiteral("Halvoren");
}

void MessageBoxHalvoren::loadPictures()
{
    // Read when the first box is built: most runs show none, and the window
    // icon alone holds a quarter of a megabyte once decoded.
    if (m_picturesLoaded)
        return;
    m_picturesLoaded = true;
    m_windowIcon = QIcon(QStringLiteral(":/images/halvoren.png"));
    m_informationIcon = iconPicture(QStringLiteral(":/faicons/information-button-white-background.png"));
    m_questionIcon = iconPicture(QStringLiteral(":/faicons/question-mark-on-a-circular-white-background.png"));
    m_warningIcon = iconPicture(QStringLiteral(":/faicons/warning-sign-on-a-triangular-background-orange.png"));
    m_criticalIcon = iconPicture(QStringLiteral(":/faicons/minus-sign-inside-a-black-circle-red-and-white.png"));
}

void MessageBoxHalvoren::decorateMessageBox(QSharedPointer<QMessageBox> box)
{
    loadPictures();
    box->setWindowTitle(m_title);
    box->setWindowIcon(m_windowIcon);
    box->setStyleSheet(m_styleSheet);
}

void MessageBoxHalvoren::setMessageBoxIcon(QSharedPointer<QMessageBox> box, int iconType)
{
    loadPictures();
    switch (iconType) {
    case INFORMATION:
        box->setIconPixmap(m_informationIcon);
        break;
    case QUESTION:
        box->setIconPixmap(m_questionIcon);
        break;
    case WARNING:
        box->setIconPixmap(m_warningIcon);
        break;
    case CRITICAL:
        box->setIconPixmap(m_criticalIcon);
        break;
    // A type outside the four leaves the box's icon as it was.
    default:
        break;
    }
}
