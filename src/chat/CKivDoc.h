#pragma once

#include <QObject>
#include <QString>

// The document behind one child window: its title, which the child frame shows. The text itself
// lives in the window's view.
class CKivDoc : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    QString title() const { return documentTitle; }
    void setTitle(const QString& title);

Q_SIGNALS:
    void titleChanged(const QString& title);

private:
    QString documentTitle;
};
