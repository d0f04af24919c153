#pragma once

#include "Shots.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the dialog named `objectName` as soon as it shows, from inside its own event loop, as a
// user would: `answer` clicks or types into it. A dialog that the answer left open is rejected, so
// that a failed check inside `answer` cannot leave a test waiting on a modal dialog.
class AnswerDialogWhenShown : public QObject {
public:
    using Answer = std::function<void(QWidget* dialog)>;

    AnswerDialogWhenShown(const QString& objectName, Answer answer)
        : name(objectName), answerDialog(std::move(answer)) {
        qApp->installEventFilter(this);
    }
    ~AnswerDialogWhenShown() override { qApp->removeEventFilter(this); }

    // How many times the dialog showed and was answered.
    int answered = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || watched->objectName() != name ||
            !watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow())
            return false;
        QPointer<QWidget> dialog = static_cast<QWidget*>(watched);
        QTimer::singleShot(0, dialog, [this, dialog] {
            ++answered;
            answerDialog(dialog);
            if (auto* open = qobject_cast<QDialog*>(dialog.data()); open && open->isVisible())
                open->reject();
        });
        return false;
    }

private:
    QString name;
    Answer answerDialog;
};
