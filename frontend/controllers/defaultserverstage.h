#pragma once

#include <QString>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QWidget;
class Settings;

// A change of the default server made on the server-sites page, held until
// the settings dialog is saved: cancelling the dialog then leaves the stored
// default as it was, instead of pointing at an entry that was never saved
// or forgetting one that stays. The dedicated-IP and personal remote VPN
// pages share one stage, so the last change wins whichever page made it.
class DefaultServerStage
{
public:
    // "Set as default" of an entry.
    void stageDefault(const QString& serverSiteId);
    // The default entry was removed.
    void stageRemoval();
    // Back to what is stored (the page was loaded anew).
    void drop();
    bool isStaged() const { return m_kind != Kind::None; }

    // The default server's id as the open dialog sees it: the staged one,
    // none after a staged removal, else the stored one.
    QString effectiveDefault(const Settings& settings) const;
    // Writes the staged change, then holds none.
    void apply(Settings& settings);

    // Removes the list's selected entries. Removing the default entry asks
    // first and stages its removal; Cancel keeps it and the entries after it.
    void removeSelected(QListWidget& list, const Settings& settings, QWidget* parent,
                        const std::function<QString(const QListWidgetItem&)>& serverSiteIdOf);

private:
    enum class Kind { None, Set, Remove };
    Kind m_kind = Kind::None;
    QString m_serverSiteId;
};
