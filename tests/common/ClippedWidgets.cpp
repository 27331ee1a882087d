/*
 * Walks every widget under a root and reports what would look cut off: labels and buttons too
 * small for their text, widgets outside their parent's rectangle, and siblings that overlap.
 * describe formats each finding with class, object name, text and size; tooSmall judges whether
 * text fits, and clipsOnPurpose exempts scroll areas' children from the geometry checks.
 */
#include "ClippedWidgets.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace {

QString describe(const QWidget* w)
{
    QString text;
    if (auto label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (auto button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    return QStringLiteral("%1 \"%2\" (%3) %4x%5")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text)
        .arg(w->width())
        .arg(w->height());
}

// Only labels and abstract buttons with non-empty text are size-checked; every other widget passes
// tooSmall.
bool showsText(const QWidget* w)
{
    if (auto label = qobject_cast<const QLabel*>(w))
        return !label->text().isEmpty();
    if (auto button = qobject_cast<const QAbstractButton*>(w))
        return !button->text().isEmpty();
    return false;
}

// Whether the text needs more room than the widget has.
QString tooSmall(const QWidget* w)
{
    if (!showsText(w))
        return {};
    const QSize need = w->sizeHint();
    auto label = qobject_cast<const QLabel*>(w);
    // A word-wrapped label can narrow itself, so only the height it needs at its current width
    // matters.
    if (label && label->wordWrap()) {
        const int height = label->heightForWidth(w->width());
        return height > w->height() ? QStringLiteral("needs height %1").arg(height) : QString();
    }
    // Width is judged against the size hint, height against the minimum size hint.
    if (need.width() > w->width() && !w->property("elidedOnPurpose").toBool())
        return QStringLiteral("needs width %1").arg(need.width());
    if (w->minimumSizeHint().height() > w->height())
        return QStringLiteral("needs height %1").arg(w->minimumSizeHint().height());
    return {};
}

// Scroll areas show part of their contents on purpose; their own parts
// (viewport, bars) are laid out by the area.
bool clipsOnPurpose(const QWidget* parent)
{
    // The parent and the grandparent are both checked, so widgets inside the viewport are exempt
    // as well as the viewport and bars.
    return qobject_cast<const QAbstractScrollArea*>(parent)
        || (parent->parentWidget() && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()));
}

} // namespace

QStringList clippedWidgets(const QWidget* root)
{
    QStringList found;
    const auto widgets = root->findChildren<QWidget*>();
    for (const QWidget* w : widgets) {
        // Widgets hidden relative to root and separate windows are skipped.
        if (!w->isVisibleTo(root) || w->isWindow())
            continue;
        const QString small = tooSmall(w);
        if (!small.isEmpty())
            found << describe(w) + ": " + small;

        const QWidget* parent = w->parentWidget();
        if (!parent || clipsOnPurpose(parent))
            continue;
        if (!parent->rect().contains(w->geometry()))
            found << describe(w) + ": sticks out of " + describe(parent);
        for (const QObject* o : parent->children()) {
            auto sibling = qobject_cast<const QWidget*>(o);
            // Comparing pointers visits each sibling pair once, from the lower-addressed widget,
            // so each overlap is reported once.
            if (!sibling || sibling <= w || !sibling->isVisibleTo(root) || sibling->isWindow())
                continue;
            if (w->geometry().intersects(sibling->geometry()))
                found << describe(w) + ": overlaps " + describe(sibling);
        }
    }
    return found;
}
