#pragma once

#include <QObject>

class QListWidget;

// Keeps a list widget at least as wide as its longest entry, so that the
// window around it grows rather than cut the entries off at the right; an
// entry wider than half the screen makes the list scroll sideways instead.
// It follows the list's entries, font and style, and goes with the list.
class ListWidthKeeper : public QObject
{
    Q_OBJECT

public:
    static void keep(QListWidget* list);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ListWidthKeeper(QListWidget* list);
    void fit();

    QListWidget* m_list;
};
