/*
 * Checks how the application looks: the light and dark themes, the toggle switch, the tooltip
 * delay, the painted logo and the Play Now animation. The theme choice and the motion setting are
 * shared by the whole process, so they are put back after use, the theme in cleanup and the motion
 * override at the end of its test. The animation is mostly tested as plain functions of the
 * position in its cycle, from 0 to 1, so no test has to wait for a frame.
 */
#include "testsupport/test_registry.h"

#include "app/logo_painter.h"
#include "app/settings.h"
#include "app/theme_choice.h"
#include "app/ui/motion.h"
#include "app/ui/play_now_button.h"
#include "app/ui/theme.h"
#include "app/ui/wordlark_app.h"
#include "game/ui/toggle_switch.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <cmath>

using namespace wordlark;

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { themeChoice().setMode(ThemeMode::Light); }

    void themeModeNamed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ThemeMode>("mode");
        QTest::newRow("system") << QStringLiteral("system") << ThemeMode::System;
        QTest::newRow("light") << QStringLiteral("light") << ThemeMode::Light;
        QTest::newRow("dark") << QStringLiteral("dark") << ThemeMode::Dark;
        // Names are matched with exact case, and whatever does not match falls back to following
        // the system.
        QTest::newRow("capitalised") << QStringLiteral("Dark") << ThemeMode::System;
        QTest::newRow("unknown") << QStringLiteral("sepia") << ThemeMode::System;
        QTest::newRow("empty") << QString() << ThemeMode::System;
    }
    void themeModeNamed() {
        QFETCH(QString, name);
        QFETCH(ThemeMode, mode);
        // The qualification is needed: inside this class the bare name means the test slot, which
        // takes no argument.
        QCOMPARE(wordlark::themeModeNamed(name), mode);
    }

    void theStoredThemeModeAppliesBeforeTheFirstFrame() {
        Settings stored;
        stored.themeMode = QStringLiteral("dark");
        // Must be saved before WordlarkApp is constructed. The window is never shown, so the
        // checks prove that the constructor alone applies the theme.
        stored.save();
        WordlarkApp app;
        QCOMPARE(themeChoice().mode(), ThemeMode::Dark);
        QVERIFY(currentTheme().isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window), Palette::dark().background);
        // Puts default settings back, because the file outlives the test and the next WordlarkApp
        // would start dark.
        Settings().save();
    }

    void switchingTheChoiceRecoloursTheWholeApplication() {
        WordlarkApp app;
        // Sets light explicitly, so the test does not depend on the mode the constructor found.
        themeChoice().setMode(ThemeMode::Light);
        QCOMPARE(palette().cell, Palette::light().cell);
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("rgba(255,255,255,255)"))); // light cards

        themeChoice().setMode(ThemeMode::Dark);
        QVERIFY(currentTheme().isDark());
        // The unqualified palette() is the application's own set of colours, while
        // QApplication::palette() and app.palette() are Qt's. A switch has to reach all of these
        // and the style sheet, or parts of the window would keep the old theme.
        QCOMPARE(palette().cell, Palette::dark().cell);
        QCOMPARE(QApplication::palette().color(QPalette::Window), Palette::dark().background);
        QCOMPARE(app.palette().color(QPalette::Window), Palette::dark().background);
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("rgba(30,27,46,255)"))); // dark cards
    }

    void switchesToggleOnClickAndSlide() {
        ToggleSwitch toggle;
        toggle.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toggle));
        QSignalSpy toggled(&toggle, &ToggleSwitch::toggled);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QVERIFY(toggle.isChecked());
        // Counted before setChecked(false) is called, so the one signal belongs to the click.
        QCOMPARE(toggled.size(), 1);
        toggle.setChecked(false);
        QVERIFY(!toggle.isChecked());
        QTest::keyClick(&toggle, Qt::Key_Space);
        QVERIFY(toggle.isChecked());
    }

    void tooltipsWaitHalfASecond() {
        WordlarkApp app;
        // Asked while a WordlarkApp exists, as the delay comes from the application's style. The
        // value is in milliseconds.
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
    }

    void theLogoFollowsItsTilePattern() {
        const int w = 500;
        const QImage logo = LogoPainter::image(w);
        // For a width of 500 the margin is 80 and the pitch (500 - 160) / 5 = 68. Tiles are
        // numbered row by row, so tile 8 is column 3 of row 1 and is sampled at its centre, x = 80
        // + 3.5 * 68 = 318 and y = 80 + 1.5 * 68 = 182.
        const qreal margin = 0.16 * w, pitch = (w - 2 * margin) / 5;
        auto tile = [&](int i) {
            return logo.pixelColor(int(margin + (i % 5 + 0.5) * pitch), int(margin + (i / 5 + 0.5) * pitch))
                .rgb();
        };
        // The leading FF is full alpha, which QColor::rgb() always sets; without it no comparison
        // could match.
        const QRgb dark = 0xFF1E1B2E, amber = 0xFFFBBF24, white = 0xFFFFFFFF;
        for (int i = 0; i < 25; ++i) {
            // The dark tiles win over the row colour. Tiles 10 to 14, the middle row, are amber,
            // and the rest are white.
            const QRgb expected =
                (i == 1 || i == 8 || i == 16 || i == 23) ? dark : (i / 5 == 2 ? amber : white);
            QCOMPARE(tile(i), expected);
        }
        // The gap between tiles shows the gradient, and the corners are cut round.
        QVERIFY(logo.pixelColor(int(margin + pitch), int(margin + pitch / 2)).rgb() != white);
        QCOMPARE(logo.pixelColor(1, 1).alpha(), 0);
    }

    void playNowCycle_data() {
        QTest::addColumn<qreal>("t");
        QTest::addColumn<qreal>("hover");
        QTest::addColumn<qreal>("rise");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("turn");
        // This is 0.06 * 1 * 0.875 = 0.0525 radians, the expected turn one eighth of the way
        // through the stretch of the cycle from 0.33 to 0.60.
        const qreal wiggle = 0.06 * std::sin(M_PI / 2) * (1 - 0.125);
        QTest::newRow("rest") << 0.0 << 1.0 << 0.0 << 1.0 << 0.0;
        QTest::newRow("top of the bounce") << 0.165 << 1.0 << 10.0 << 1.04 << 0.0;
        // The hover and bounce scales are added, not multiplied: 1.07 + 0.04 = 1.11, where a
        // product would give about 1.113 and fail.
        QTest::newRow("bounce while hovered") << 0.165 << 1.07 << 10.0 << 1.11 << 0.0;
        QTest::newRow("wiggle") << 0.33 + 0.125 * 0.27 << 1.0 << 0.0 << 1.0 << wiggle;
        QTest::newRow("shine") << 0.8 << 1.07 << 0.0 << 1.07 << 0.0;
    }
    void playNowCycle() {
        QFETCH(qreal, t);
        QFETCH(qreal, hover);
        QFETCH(qreal, rise);
        QFETCH(qreal, scale);
        QFETCH(qreal, turn);
        PlayNowButton button;
        button.resize(button.sizeHint());
        const QTransform transform = button.pillTransform(t, hover);
        const QPointF centre = QRectF(button.rect()).center();
        // Subtracting the mapped origin removes any shift, so what remains is half the width after
        // scaling and turning. Its length gives the scale and its angle the turn.
        const QPointF c = transform.map(QPointF(button.width() / 2.0, 0)) - transform.map(QPointF(0, 0));
        QVERIFY(qAbs(std::hypot(c.x(), c.y()) - scale * button.width() / 2.0) < 1e-6);
        QVERIFY(qAbs(std::atan2(c.y(), c.x()) - turn) < 1e-9);
        Q_UNUSED(centre);
        // The pill's centre rises.
        const QPointF pillCentre(button.width() / 2.0, 40 + (button.height() - 84) / 2.0);
        // Scaling and turning leave the pill's centre in place, so only the rise moves it. The y
        // axis points down, so a rise of 10 makes y smaller by 10.
        QVERIFY(qAbs(transform.map(pillCentre).y() - (pillCentre.y() - rise)) < 1e-6);
    }

    void theShineSweepsInTheLastPartOfTheCycle() {
        // Before 0.6 there is no shine and the optional is empty, so it must be tested before it
        // is dereferenced. From 0.6 to 1.0 both edges move by 6, from -3 and -2 to 3 and 4,
        // keeping their distance of 1.
        QVERIFY(!PlayNowButton::shineAlignment(0.59));
        QCOMPARE(*PlayNowButton::shineAlignment(0.6), std::make_pair(-3.0, -2.0));
        const auto end = *PlayNowButton::shineAlignment(1.0);
        QVERIFY(qAbs(end.first - 3.0) < 1e-9 && qAbs(end.second - 4.0) < 1e-9);
    }

    void playNowStopsWhenThePlatformAsksForLessMotion() {
        // Fixes the setting, so the result does not depend on how the machine running the test is
        // configured.
        Motion::instance().setReducedOverride(false);
        PlayNowButton button;
        QCOMPARE(button.accessibleName(), QStringLiteral("Play now"));
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!button.isAnimating());
        button.show();
        QVERIFY(button.isAnimating());
        // The change must reach a button that is already visible, stopping it at once and letting
        // it run again when motion is allowed.
        Motion::instance().setReducedOverride(true);
        QVERIFY(!button.isAnimating());
        Motion::instance().setReducedOverride(false);
        QVERIFY(button.isAnimating());
        // A hidden button must not keep its animation running.
        button.hide();
        QVERIFY(!button.isAnimating());
        // Removes the override altogether, where false would go on forcing motion in later tests.
        Motion::instance().setReducedOverride(std::nullopt);
    }
};

WORDLARK_TEST(ThemeTest)
#include "tst_theme.moc"
