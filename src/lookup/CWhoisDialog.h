#pragma once

#include "lookup/CLookupDialog.h"

// "Enter a Whois Lookup Address": the name to look up and, after an at sign, the whois server;
// without one the default server is asked.
class CWhoisDialog : public CLookupDialog {
    Q_OBJECT

public:
    explicit CWhoisDialog(const QString& defaultServer, QWidget* parent = nullptr);
};
