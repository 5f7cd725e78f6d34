#pragma once

#include <QIcon>
#include <QWidget>

namespace wordlark {

// The logo at a fixed square size, for page headers and empty views.
class WordlarkLogo : public QWidget {
    Q_OBJECT
public:
    explicit WordlarkLogo(int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The application icon, drawn from the logo at the usual icon sizes.
QIcon applicationIcon();

} // namespace wordlark
