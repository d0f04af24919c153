#pragma once

#include <QObject>

#include <csignal>
#include <iterator>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the thread that made this object, so that
// Kiv can end the way its Exit command does (connections closed, settings store closed, document
// socket removed) instead of dying with its files left behind. The handler only writes the
// signal's number into a pipe, as a signal handler may; a socket notifier reads it in the event
// loop. One object at a time; destroying it puts the previous handlers back.
class CTerminationSignals : public QObject {
    Q_OBJECT

public:
    static constexpr int kHandled[] = {SIGTERM, SIGINT, SIGHUP};

    explicit CTerminationSignals(QObject* parent = nullptr);
    ~CTerminationSignals() override;
    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

    // False when the pipe could not be made or another object already handles the signals; the
    // signals then keep their previous handling.
    bool isActive() const { return active; }

Q_SIGNALS:
    // Once for each signal that arrived (a burst of the same signal may come as one).
    void received(int signalNumber);

private:
    static void handle(int signalNumber);
    void readPending();

    int readEnd = -1;
    int writeEnd = -1;
    QSocketNotifier* notifier = nullptr;
    struct sigaction previous[std::size(kHandled)] = {};
    bool active = false;
};
