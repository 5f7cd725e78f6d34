/*
 * Builds the list of licence notices once, in the constructor: the bundled ones first, then those
 * the registry holds at that moment, each as a bold name above its text. No separate list is kept:
 * packages() reads the names back from the labels.
 */
#include "app/ui/licenses_page.h"

#include "app/license_registry.h"
#include "app/ui/centred_column.h"
#include "app/ui/page_bar.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace wordlark {

namespace {

constexpr int kMaxWidth = 720;

QLabel *selectableLabel(const QString &text, const QFont &font, QWidget *parent) {
    PlainLabel *label = wrappedLabel(text, font, parent);
    // Text can be selected with the mouse for copying; the label stays read-only.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

LicensesPage::LicensesPage(QWidget *parent) : Page(parent) {
    setObjectName(QStringLiteral("licensesPage"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new PageBar(QStringLiteral("Licenses"), this));

    const CentredColumn body = makeCentredColumn(this, kMaxWidth, QMargins(20, 20, 20, 32), 6);
    outer->addWidget(body.scroll, 1);
    QWidget *column = body.column;
    QVBoxLayout *layout = body.layout;

    QList<LicenseNotice> notices = bundledNotices();
    notices.append(LicenseRegistry::notices());
    for (const LicenseNotice &notice : std::as_const(notices)) {
        auto *name = selectableLabel(notice.package, uiFont(16, QFont::Bold), column);
        // packages() finds the labels by this object name, so the two strings must stay the same.
        name->setObjectName(QStringLiteral("package"));
        layout->addWidget(name);
        layout->addWidget(selectableLabel(notice.text, uiFont(14), column));
        layout->addSpacing(14);
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading over
    // the page.
    layout->addStretch(1);
}

QStringList LicensesPage::packages() const {
    QStringList names;
    for (const QLabel *label : findChildren<QLabel *>(QStringLiteral("package")))
        names.append(label->text());
    return names;
}

} // namespace wordlark

#include "moc_licenses_page.cpp"
