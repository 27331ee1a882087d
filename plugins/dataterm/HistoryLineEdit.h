#ifndef HISTORYLINEEDIT_H
#define HISTORYLINEEDIT_H

#include <QLineEdit>
#include <QStringList>

// A line field that remembers what was sent from it: Up brings back the
// earlier entries one by one, Down the later ones and at last what was being
// typed before.
class HistoryLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int MaxEntries = 100;

    explicit HistoryLineEdit(QWidget* parent = nullptr);

    // Adds a sent text as the newest entry (once when sent twice in a row)
    // and ends browsing.
    void remember(const QString& text);
    QStringList history() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void browse(int step);

    QStringList entries;
    int position; // in entries; entries.size() for the text being typed
    QString draft;
};

#endif
