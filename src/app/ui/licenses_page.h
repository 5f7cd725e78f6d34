#pragma once

#include "app/ui/navigator.h"

namespace wordlark {

// The licence notices: WORDLARK's own, those of the libraries and fonts built
// into it, and every notice registered while the program runs.
class LicensesPage : public Page {
    Q_OBJECT
public:
    explicit LicensesPage(QWidget *parent = nullptr);

    // The package names listed, in order.
    QStringList packages() const;
};

} // namespace wordlark
