/*
 * Lays checkable push buttons edge to edge and checks the one whose value matches m_value. A click
 * does not settle the choice: it emits chosen(), and the owner answers with setValue(), which
 * updates the checks and the styles. Each button carries its value as a dynamic property, by which
 * it is found again. No segment is checked until setValue() is first called.
 */
#include "app/ui/segmented_choice.h"

#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace wordlark {

namespace {
constexpr char kValue[] = "segmentValue";
}

SegmentedChoice::SegmentedChoice(const QList<std::pair<QString, QString>> &options, QWidget *parent)
    : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const auto &[label, value] : options) {
        auto *button = new QPushButton(label, this);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty(kValue, value);
        // A checkable button has already toggled itself by the time it reports the click, so the
        // handler has a check to put back. The value is captured as a copy, since the loop
        // variable is gone by then.
        connect(button, &QPushButton::clicked, this, [this, button, value = value] {
            // The owner decides; until then the old choice stays shown.
            button->setChecked(m_value == value);
            emit chosen(value);
        });
        m_buttons.append(button);
        row->addWidget(button, 1);
    }
    restyle();
}

void SegmentedChoice::setValue(const QString &value) {
    m_value = value;
    // setChecked() does not emit clicked, so this can't lead back into chosen(). A value that no
    // segment has leaves them all unchecked.
    for (QPushButton *button : std::as_const(m_buttons))
        button->setChecked(button->property(kValue).toString() == value);
    restyle();
}

// Gives null when no segment has the value, and the leftmost one when several do.
QPushButton *SegmentedChoice::button(const QString &value) const {
    for (QPushButton *button : m_buttons) {
        if (button->property(kValue).toString() == value)
            return button;
    }
    return nullptr;
}

void SegmentedChoice::restyle() {
    const ColorScheme &scheme = currentTheme().scheme;
    for (int i = 0; i < m_buttons.size(); ++i) {
        QPushButton *button = m_buttons.at(i);
        const bool first = i == 0;
        const bool last = i == m_buttons.size() - 1;
        const bool chosen = button->isChecked();
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid %1; border-left-width: %2; border-radius: 0px;"
                           " border-top-left-radius: %3; border-bottom-left-radius: %3;"
                           " border-top-right-radius: %4; border-bottom-right-radius: %4;"
                           " min-height: 36px; padding: 0px 12px; background: %5; color: %6; }"
                           " QPushButton:disabled { color: %7; }")
                .arg(scheme.outline.name(), first ? QStringLiteral("1px") : QStringLiteral("0px"),
                     first ? QStringLiteral("18px") : QStringLiteral("0px"),
                     last ? QStringLiteral("18px") : QStringLiteral("0px"),
                     chosen ? scheme.secondaryContainer.name() : QStringLiteral("transparent"),
                     chosen ? scheme.onSecondaryContainer.name() : scheme.onSurface.name(),
                     scheme.outline.name()));
    }
}

} // namespace wordlark

#include "moc_segmented_choice.cpp"
