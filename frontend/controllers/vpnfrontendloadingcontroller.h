#pragma once

#include "model/serversitedetails.h"

#include <QSharedPointer>
#include <QString>
#include <QTimer>

class ConnectionParameters;
class QmlGuiLoadingModel;
class VpnStartupProgress;

// Turns the back end's progress of a connection attempt into the loading
// screen: the server site when an attempt starts, one line per step with
// its outcome, a short word for the current step, the Continue button while
// the step may be skipped, and a warning when a step takes longer than 5 s.
// The model owns it.
//
// A step's texts come from the installed translation catalogue (context
// "QObject"), by the step's key with a suffix. A key the catalogue lacks
// comes back as itself: a label then shows the key, while a missing tool
// tip or warning counts as empty.
class VpnFrontendLoadingController
{
public:
    explicit VpnFrontendLoadingController(QmlGuiLoadingModel* model);
    ~VpnFrontendLoadingController();
    VpnFrontendLoadingController(const VpnFrontendLoadingController&) = delete;
    VpnFrontendLoadingController& operator=(const VpnFrontendLoadingController&) = delete;

    void setTimerSingleShot();
    void updateProgress(const VpnStartupProgress& progress);
    // Prepares the screen for a new attempt.
    void configure(QSharedPointer<ConnectionParameters> parameters);
    // Restarts the delayed warning with a new text; a text that trims to
    // nothing starts no warning.
    void startWarningTimer(const QString& text);
    void setFavorite(bool favorite);

    const QTimer& warningTimer() const { return m_warningTimer; }
    ServerSiteDetails getServerSite() const { return m_serverSite; }

    static constexpr int WARNING_DELAY_MS = 5000;

    // The catalogue's text of a step's key and suffix. Labels fall back to
    // the key itself, the other texts to nothing.
    static QString stepText(const QString& key, const QString& suffix);

private:
    QmlGuiLoadingModel* m_model;
    QTimer m_warningTimer;
    ServerSiteDetails m_serverSite;
};
