// SPDX-License-Identifier: MIT
// What a screen reader learns of the window, read through QAccessible as assistive tools read
// it: every control has a name, boxes are named by their labels, buttons that show only a
// picture say what they do, and nothing of it shows on the window.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include "tests/window/window_fixture.h"
#include "ui/frm_main.h"

namespace {

QAccessibleInterface* accessibleOf(QWidget* widget) {
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    if (interface == nullptr) {
        qFatal("no accessible interface for %s", qPrintable(widget->objectName()));
    }
    return interface;
}

QString spokenName(QWidget* widget) {
    return accessibleOf(widget)->text(QAccessible::Name);
}

// The controls of the window itself: named children, without the dialogs (windows of their
// own) and the inner parts Qt makes and names "qt_...".
QList<QWidget*> windowControls(QWidget& form) {
    QList<QWidget*> controls;
    for (QWidget* child : form.findChildren<QWidget*>()) {
        if (!child->objectName().isEmpty() && child->window() == &form &&
            !child->objectName().startsWith(QLatin1String("qt_"))) {
            controls << child;
        }
    }
    return controls;
}

}  // namespace

class AccessibilityTest : public QObject, public scrivolt::testing::WindowUnderTest {
    Q_OBJECT

    QWidget* control(const QString& name) {
        auto* found = form->findChild<QWidget*>(name);
        if (found == nullptr) {
            qFatal("no control %s", qPrintable(name));
        }
        return found;
    }

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void everyControlHasAName() {
        QStringList unnamed;
        const QList<QWidget*> controls = windowControls(*form);
        // The walk reaches into the pages of both page controls.
        QVERIFY(controls.contains(form->bbtnResultCopy) && controls.contains(form->imgInput));
        for (QWidget* widget : controls) {
            if (spokenName(widget).trimmed().isEmpty()) {
                unnamed << widget->objectName();
            }
        }
        // The tabs of both page controls.
        for (QTabBar* tabs : {form->pcMain->tabBar(), form->pcInput->tabBar()}) {
            QAccessibleInterface* strip = accessibleOf(tabs);
            for (int i = 0; i < strip->childCount(); ++i) {
                if (strip->child(i)->text(QAccessible::Name).trimmed().isEmpty()) {
                    unnamed
                        << QStringLiteral("tab %1 of %2").arg(i).arg(tabs->parent()->objectName());
                }
            }
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1String(", "))));
    }

    void namesSayWhatControlsDo_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");  // empty: not checked
        QTest::addColumn<QString>("label");        // the label that names the box, or empty
        // Buttons that show only a picture, and keep showing no text and no tooltip.
        QTest::addColumn<bool>("pictureOnly");
        QTest::newRow("left") << "sbTextLeft"
                              << "Aligner à gauche"
                              << ""
                              << "" << true;
        QTest::newRow("centre") << "sbTextCenter"
                                << "Centrer"
                                << ""
                                << "" << true;
        QTest::newRow("right") << "sbTextRight"
                               << "Aligner à droite"
                               << ""
                               << "" << true;
        QTest::newRow("copy") << "bbtnResultCopy"
                              << "Copier le résultat"
                              << ""
                              << "" << true;
        // A button with a hint: the hint names it.
        QTest::newRow("font") << "bbtnFont"
                              << "Modifier la police"
                              << ""
                              << "" << false;
        // Boxes named by their labels; the hint, where it says more, describes them.
        QTest::newRow("characters") << "edChars"
                                    << "Caractères utilisables"
                                    << ""
                                    << "Label1" << false;
        QTest::newRow("width") << "seWidth"
                               << "Largeur"
                               << "en caractères"
                               << "lblWidth" << false;
        QTest::newRow("height") << "seHeight"
                                << "Hauteur"
                                << "en caractères"
                                << "lblHeight" << false;
        QTest::newRow("text") << "mText2Convert"
                              << "Texte à convertir"
                              << ""
                              << "lblText2Convert" << false;
        // Pages take their tab's text.
        QTest::newRow("input page") << "tsInput"
                                    << "Données"
                                    << ""
                                    << "" << false;
        QTest::newRow("mask page") << "tsImage"
                                   << "Masque"
                                   << ""
                                   << "" << false;
    }

    void namesSayWhatControlsDo() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, label);
        QFETCH(bool, pictureOnly);
        QAccessibleInterface* spoken = accessibleOf(this->control(control));
        QCOMPARE(spoken->text(QAccessible::Name), name);
        if (!description.isEmpty()) {
            QCOMPARE(spoken->text(QAccessible::Description), description);
        }
        if (!label.isEmpty()) {
            const auto labels = spoken->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.front().first->object(), this->control(label));
        }
        if (pictureOnly) {
            auto* button = qobject_cast<QAbstractButton*>(this->control(control));
            QVERIFY(button != nullptr);
            QVERIFY(button->text().isEmpty());
            QVERIFY(button->toolTip().isEmpty());
        }
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
