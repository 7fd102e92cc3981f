/*
 * Exercises the loading screen's model and its message lines directly, without loading any QML. A
 * test builds its own objects on the stack, calls the methods the window would call, and reads the
 * result back through getters, Qt properties and signal spies, so no state passes between tests.
 * The outcome setters work on the line added last, which is why lines are added one at a time and
 * given a tip and an outcome before the next one.
 */
#include "support/testsupport.h"

#include "frontend/qml/qmlguiloadingmessage.h"
#include "frontend/qml/qmlguiloadingmodel.h"

#include <QPointer>
#include <QSignalSpy>

namespace {
// An index past the end gives a null pointer, since value() falls back to a default entry and
// qobject_cast passes null through. The callers dereference the result at once, so the line must
// exist.
QmlGuiLoadingMessage* line(const QmlGuiLoadingModel& model, int index)
{
    return qobject_cast<QmlGuiLoadingMessage*>(model.getMessageList().value(index));
}
} // namespace

class TestQmlGuiLoadingModel : public QObject
{
    Q_OBJECT

private slots:
    void startsBlank()
    {
        QmlGuiLoadingModel model;
        QCOMPARE(model.getProgressMessage(), QStringLiteral("Starting"));
        QCOMPARE(model.getFlag(), QStringLiteral(":/images/flag__a.png"));
        QCOMPARE(model.getFlagSvg(), QStringLiteral(":/images/flag__a.svg"));
        QCOMPARE(model.getShowLoadingDrawer(), true);
        QVERIFY(model.getMessageList().isEmpty());
        QCOMPARE(model.getSkip(), false);
        QCOMPARE(model.getTimeoutWarning(), false);
        QCOMPARE(model.hasFavorite(), false);
    }

    // The rows expect ".png" to become ".svg" and a path with another ending, or with ".PNG", to
    // come back unchanged.
    void svgFlagFollowsThePngFlag_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("svg");
        QTest::newRow("country") << ":/images/flag_de.png" << ":/images/flag_de.svg";
        QTest::newRow("no png") << ":/images/flag_de.gif" << ":/images/flag_de.gif";
        QTest::newRow("case matters") << ":/images/flag_de.PNG" << ":/images/flag_de.PNG";
    }
    void svgFlagFollowsThePngFlag()
    {
        QFETCH(QString, flag);
        QFETCH(QString, svg);
        QmlGuiLoadingModel model;
        QSignalSpy changed(&model, &QmlGuiLoadingModel::flagChanged);
        // Writing and reading "flagSvg" are not symmetric: the write takes the PNG path, the read
        // gives the derived SVG path. setProperty() returns false for an undeclared property, so
        // this also guards the name.
        QVERIFY(model.setProperty("flagSvg", flag));
        QCOMPARE(model.getFlag(), flag);
        QCOMPARE(model.property("flagSvg").toString(), svg);
        QCOMPARE(changed.size(), 1);
    }

    void linesTakeTheirOutcome()
    {
        QmlGuiLoadingModel model;
        QSignalSpy listChanged(&model, &QmlGuiLoadingModel::messageListChanged);
        model.addNewMessage(QStringLiteral("first"));
        model.setLastLoadingMessageOnGoing(QStringLiteral("first tip"));
        model.setLastLoadingMessageSuccess();
        model.addNewMessage(QStringLiteral("second"));
        model.setLastLoadingMessageOnGoing(QStringLiteral("second tip"));
        model.setLastLoadingMessageSkipped();
        model.addNewMessage(QStringLiteral("third"));
        model.setLastLoadingMessageOnGoing(QStringLiteral("third tip"));
        model.setLastLoadingMessageFailed();
        // Every change of a line reaches the screen through the list.
        QCOMPARE(listChanged.size(), 9);

        QCOMPARE(model.getMessageList().size(), 3);
        const QmlGuiLoadingMessage* done = line(model, 0);
        QCOMPARE(done->label(), QStringLiteral("first"));
        QCOMPARE(done->icon(), QStringLiteral("&#xf058;"));
        QCOMPARE(done->iconColor(), QmlGuiLoadingMessage::GREEN);
        // The first line did get a tip while it was running; success switches its display off,
        // while skipped and failed lines below keep theirs on.
        QCOMPARE(done->isShowToolTip(), false);
        const QmlGuiLoadingMessage* skipped = line(model, 1);
        QCOMPARE(skipped->icon(), QStringLiteral("&#xf06a;"));
        QCOMPARE(skipped->iconColor(), QmlGuiLoadingMessage::YELLOW);
        QCOMPARE(skipped->getToolTip(), QStringLiteral("second tip"));
        QCOMPARE(skipped->isShowToolTip(), true);
        const QmlGuiLoadingMessage* failed = line(model, 2);
        QCOMPARE(failed->iconColor(), QmlGuiLoadingMessage::RED);
        QCOMPARE(failed->isShowToolTip(), true);
    }

    void toolTipSignals()
    {
        QmlGuiLoadingMessage message(QStringLiteral("step"), QStringLiteral("&#xf110;"));
        QCOMPARE(message.iconColor(), QStringLiteral("#6e7275"));
        QCOMPARE(message.isShowToolTip(), false);
        QStringList order;
        connect(&message, &QmlGuiLoadingMessage::toolTipChanged, [&] { order << "toolTip"; });
        connect(&message, &QmlGuiLoadingMessage::showToolTipChanged, [&] { order << "show"; });
        message.setToolTip(QStringLiteral("tip"));
        // Setting a text also turns the tool tip on, and the text is announced first.
        QCOMPARE(order, QStringList({"toolTip", "show"}));
        QVERIFY(message.isShowToolTip());
        message.setShowToolTip(false);
        // Still the two earlier entries: switching the tip off by hand changes the flag without
        // emitting either signal.
        QCOMPARE(order.size(), 2);
        QVERIFY(!message.isShowToolTip());
    }

    void clearingDeletesTheLines()
    {
        QmlGuiLoadingModel model;
        model.addNewMessage(QStringLiteral("first"));
        model.setProgressMessage(QStringLiteral("Preparing"));
        QPointer<QObject> first = model.getMessageList().first();
        QSignalSpy listChanged(&model, &QmlGuiLoadingModel::messageListChanged);
        QSignalSpy progressChanged(&model, &QmlGuiLoadingModel::progressMessageChanged);
        model.clearLoadingMessage();
        // No event loop runs between the clearing and this check, so the line has to be deleted
        // directly; deleteLater() would leave the pointer set.
        QVERIFY(first.isNull());
        QVERIFY(model.getMessageList().isEmpty());
        QCOMPARE(model.getProgressMessage(), QString());
        QCOMPARE(listChanged.size(), 1);
        QCOMPARE(progressChanged.size(), 1);

        // Also when there was nothing to clear.
        model.clearLoadingMessage();
        QCOMPARE(listChanged.size(), 2);

        // The last line is a placeholder until the next line comes.
        model.setLastLoadingMessageSuccess();
        model.setLastLoadingMessageOnGoing(QStringLiteral("tip"));
        QVERIFY(model.getMessageList().isEmpty());
        model.addNewMessage(QStringLiteral("next"));
        // The outcome and the tip given to the placeholder must not leak into the line that
        // follows it.
        QCOMPARE(line(model, 0)->icon(), QStringLiteral("&#xf110;"));
        QCOMPARE(line(model, 0)->getToolTip(), QString());
    }

    void setterNotifyEvenWhenUnchanged()
    {
        QmlGuiLoadingModel model;
        QSignalSpy skip(&model, &QmlGuiLoadingModel::skipChanged);
        QSignalSpy warning(&model, &QmlGuiLoadingModel::timeoutWarningChanged);
        // Both flags start false, so these four calls change no value, and yet each of them must
        // notify.
        model.disableSkipping();
        model.setSkip(false);
        model.hideTimeOutWarning();
        model.setTimeoutWarning(false);
        QCOMPARE(skip.size(), 2);
        QCOMPARE(warning.size(), 2);
    }

    void clicksLeaveAsSignals()
    {
        QmlGuiLoadingModel model;
        QSignalSpy abort(&model, &QmlGuiLoadingModel::abortConnection);
        QSignalSpy skip(&model, &QmlGuiLoadingModel::skipCurrentOperation);
        // Called by name, as QML reaches them; invokeMethod() returns false if the method cannot
        // be found.
        QVERIFY(QMetaObject::invokeMethod(&model, "onDisconnectClicked"));
        QVERIFY(QMetaObject::invokeMethod(&model, "onSkipClicked"));
        QCOMPARE(abort.size(), 1);
        QCOMPARE(skip.size(), 1);
    }
};

HALVOREN_TEST_MAIN(TestQmlGuiLoadingModel)
#include "tst_qmlguiloadingmodel.moc"
