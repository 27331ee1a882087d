#ifndef STATUSICONLABEL_H
#define STATUSICONLABEL_H

#include <QLabel>

// A label that tells when it is clicked.
class StatusIconLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StatusIconLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

#endif
