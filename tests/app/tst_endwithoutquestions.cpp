#include "app/CKivApp.h"
#include "settings/CSettingsStore.h"
#include "shell/CTerminationSignals.h"
#include "sound/CSoundPlayer.h"
#include "widgets/CMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

class SilentPlayer : public CSoundPlayer {
public:
    void play(const QString&) override {}
};

// Sends SIGTERM to this process as soon as a message box shows, as a user's `kill` would while
// Kiv waits for an answer.
class SignalWhenAsked : public QObject {
public:
    QString askedText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && askedText.isEmpty()) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                askedText = box->text();
                ::kill(::getpid(), SIGTERM);
            }
        }
        return false;
    }
};

} // namespace

// A signal that arrives while Kiv waits for an answer ends it without the answer. Ending this way
// ends every event loop of the process for good, so this is the only test of its executable.
class EndWithoutQuestionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signalEndsStartUpWhileAQuestionWaits() {
        QStandardPaths::setTestModeEnabled(true);
        const QString address = QStringLiteral("127.0.0.116");
        // Port 7001 is taken, so that Kiv started without a file asks to retry or cancel.
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress(address), 7001));
        QTemporaryDir folder;
        CSettingsStore store(folder.filePath(QStringLiteral("settings.db")));
        SilentPlayer player;
        CNetworkSettings network;
        network.bindAddress = QHostAddress(address);
        CKivApp kiv(store, player, network);
        CTerminationSignals termination;
        QVERIFY(termination.isActive());
        connect(&termination, &CTerminationSignals::received, &kiv, &CKivApp::endWithoutQuestions);
        SignalWhenAsked signaller;
        qApp->installEventFilter(&signaller);
        // Should the question wait after all, it is cancelled later, and the test fails.
        bool answeredByTest = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [&answeredByTest] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                answeredByTest = true;
                box->button(QMessageBox::Cancel)->click();
            }
        });
        watchdog.start(20000);

        QVERIFY(!kiv.InitInstance({}));
        QCOMPARE(signaller.askedText, QStringLiteral("Unable to create a listening socket.\n"
                                                     "Kiv cannot continue without one."));
        QVERIFY(!answeredByTest);
        QVERIFY(kiv.isEndingWithoutQuestions());
        // A question asked from now on does not wait either: it comes back unanswered.
        signaller.askedText = QStringLiteral("seen");
        QCOMPARE(CMessageBox::Show({nullptr, QStringLiteral("Save changes to Kiv?"),
                                    QStringLiteral("Kiv"),
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                    QMessageBox::Question}),
                 QMessageBox::NoButton);
        QVERIFY(!answeredByTest);
        kiv.ExitInstance();
        QCOMPARE(kiv.mainFrame(), nullptr);
    }
};

QTEST_MAIN(EndWithoutQuestionsTest)
#include "tst_endwithoutquestions.moc"
