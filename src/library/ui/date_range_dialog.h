#pragma once

#include "app/ui/dialog_frame.h"

#include <QDate>

#include <optional>
#include <utility>

class QCalendarWidget;
class QDateEdit;
class QLabel;

namespace wordlark {

// A first and a last day, both included.
using DateRange = std::pair<QDate, QDate>;

// Chooses a range of days on a month calendar (a click on the first day, then
// one on the last) or in the two date fields, by mouse or keyboard.
class DateRangeDialog : public DialogFrame {
    Q_OBJECT
public:
    // Days outside `earliest`..`latest` cannot be chosen (an invalid bound
    // leaves that side open). Without a current range the whole span is chosen.
    DateRangeDialog(QWidget *parent, std::optional<DateRange> current, QDate earliest, QDate latest);

    // The range chosen so far.
    DateRange range() const;
    // A day picked on the calendar: the first pick starts a new range, the
    // second ends it (a day before the start begins the range there instead).
    void pickDay(QDate day);
    // Whether the next picked day ends the range.
    bool isPickingLast() const { return m_pickingLast; }

    QCalendarWidget *calendar() const { return m_calendar; }
    QDateEdit *firstField() const { return m_first; }
    QDateEdit *lastField() const { return m_last; }

private:
    void setRange(QDate first, QDate last);
    void paintRange();

    QDateEdit *m_first;
    QDateEdit *m_last;
    QCalendarWidget *m_calendar;
    QLabel *m_hint;
    bool m_pickingLast = false;
};

// Shows the date-range dialog modally; the chosen range, or nothing when cancelled.
std::optional<DateRange> askDateRange(QWidget *parent, std::optional<DateRange> current, QDate earliest = {},
                                      QDate latest = {});

} // namespace wordlark
