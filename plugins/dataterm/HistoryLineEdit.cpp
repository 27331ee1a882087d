/*
 * Keeps up to MaxEntries sent texts and lets Up and Down step through them. When browsing leaves
 * the position after the last entry, the text being typed is saved as draft and is restored on the
 * way back. remember() adds an entry and moves back to that position.
 */
#include "HistoryLineEdit.h"

#include <QKeyEvent>

HistoryLineEdit::HistoryLineEdit(QWidget* parent)
    : QLineEdit(parent)
    , position(0)
{
}

void HistoryLineEdit::remember(const QString& text)
{
    if (!text.isEmpty() && (entries.isEmpty() || entries.last() != text)) {
        entries.append(text);
        if (entries.size() > MaxEntries)
            entries.removeFirst();
    }
    position = entries.size();
    draft.clear();
}

QStringList HistoryLineEdit::history() const
{
    return entries;
}

void HistoryLineEdit::keyPressEvent(QKeyEvent* event)
{
    // Only plain or keypad arrows browse; arrows with other modifiers go to QLineEdit as usual.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Up) {
            browse(-1);
            return;
        }
        if (event->key() == Qt::Key_Down) {
            browse(1);
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void HistoryLineEdit::browse(int step)
{
    // With three entries at position 3, Up shows entry 2; Down from 3 is clamped to 3 and does
    // nothing.
    const int next = qBound(0, position + step, int(entries.size()));
    if (next == position)
        return;
    if (position == entries.size())
        draft = text();
    position = next;
    setText(position == entries.size() ? draft : entries.at(position));
}
