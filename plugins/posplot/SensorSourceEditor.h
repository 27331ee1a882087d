#ifndef SENSORSOURCEEDITOR_H
#define SENSORSOURCEEDITOR_H

#include "SensorSource.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

// Chooses and edits where the ship's sensors are read from. What cannot be
// used (a port that is no port, no device) is said in words below the fields.
class SensorSourceEditor : public QWidget
{
    Q_OBJECT

public:
    explicit SensorSourceEditor(QWidget* parent = nullptr);

    void setSource(const SensorSource& source);
    // The source as edited; only usable when problem() is empty.
    SensorSource source() const;
    QString problem() const;

signals:
    void changed();

private slots:
    void kindChangedSlot();
    void editedSlot();

private:
    SensorSource::Kind kind() const;
    // The fields of the chosen kind, and what is wrong with them.
    void showKind();

    QComboBox* kindBox;
    QLabel* hostLabel;
    QLineEdit* hostEdit;
    QLabel* portLabel;
    QLineEdit* portEdit;
    QLabel* deviceLabel;
    QComboBox* deviceBox;
    QLabel* baudLabel;
    QComboBox* baudBox;
    QLabel* problemLabel;
};

#endif
