#pragma once

#include "lookup/CLookupDialog.h"

// "Enter an E-Mail address": the user and host to finger. A bare user name asks this computer.
class CFingerDialog : public CLookupDialog {
    Q_OBJECT

public:
    explicit CFingerDialog(QWidget* parent = nullptr);
};
