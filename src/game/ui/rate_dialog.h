#pragma once

#include "app/ui/dialog_frame.h"

#include <optional>

class QLabel;

namespace wordlark {

class StarRating;

// Asks for a star rating after a solve or when a puzzle is marked done.
class RateDialog : public DialogFrame {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString message;
        int start = 0;
        QString confirmLabel;
        bool showCancel = false;
        // Whether Escape may close it with nothing.
        bool dismissible = true;
    };

    static constexpr int kFadeMs = 150;

    RateDialog(QWidget *parent, const Options &options);

    // Opens the dialog modally: the chosen value (0..5), or nothing.
    static std::optional<int> ask(QWidget *parent, const Options &options);

    // The words for a rating 0..5.
    static QString label(int value);

    int value() const { return m_value; }
    StarRating *stars() const { return m_stars; }
    // The label being shown (after the cross-fade).
    QString shownLabel() const;

private:
    void setValue(int value);

    int m_value;
    StarRating *m_stars;
    QLabel *m_labels[2];
    int m_front = 0; // the label fading in
};

} // namespace wordlark
