#pragma once

#include <QDialog>
#include <QString>

class CSettingsStore;
class QLineEdit;

// "Local User Name": shows the stored local user name and stores what the user leaves in the
// field when the dialog ends with OK (an empty field stores an empty name, which peers see as
// the caller's default). Cancel stores nothing. The name is used from the next call or transfer.
class CLocalUserNameDialog : public QDialog {
    Q_OBJECT

public:
    explicit CLocalUserNameDialog(CSettingsStore& settings, QWidget* parent = nullptr);

    // The name in the field, as Kiv's single-byte text converts it.
    QString name() const;

    void accept() override;

private:
    CSettingsStore& settings;
    QLineEdit* nameEdit = nullptr;
};
