#ifndef USBLTRACKING_H
#define USBLTRACKING_H

#include "AbstractService.h"
#include "ServiceInterface.h"
#include "UsblTrackingInterface.h"

#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QTimer>
#include <memory>

namespace Ui {
class USBLTracking;
}

class GeoreferencePanel;
class LiveOutput;

// Where the remote modems are, by the local modem's USBL fixes: polls the main
// service's modem once a second and plots every new fix, shows it, logs it on
// request and streams it as a text line to a client on TCP port 9800.
class USBLTracking : public AbstractService, public ServiceInterface, public UsblTrackingInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ServiceInterface_iid FILE "posplot.json")
    Q_INTERFACES(ServiceInterface UsblTrackingInterface)

public:
    explicit USBLTracking(QWidget* parent = nullptr);
    ~USBLTracking() override;

    AbstractService* createInstance() override;
    void reset() override;

    // Fixes refused because a coordinate was not finite or far beyond reach.
    int droppedFixes() const;

private slots:
    void statusSlot();
    void motionCompensationToggled(bool on);
    void updatedSlot();
    void showNorthUp(bool on);

public slots:
    void setAxises(const QString& pair);
    void setHistorySlot(const QString& text);
    void toggleHistorySlot(bool on);
    void usblAvailableSlot(int first, int second, double x, double y, double z) override;
    void scaleChanged();
    void logToBrowseButtonClicked();
    void logToCheckBoxToggled(bool on);
    void addCustomPointButtonClicked();

private:
    // The form's widgets to the plot and to this service.
    void connectForm();
    void placeGeoreferencing();
    void showIndicator(bool on);
    void showFixAge();
    void showReadout(double x, double y, double z);
    QString defaultLogPath() const;
    void setLogPath(const QString& path);
    bool startLog();
    void stopLog();

    std::unique_ptr<Ui::USBLTracking> ui;
    int lastFixKey;
    QTimer statusTimer;
    QTimer updatedTimer;
    QIcon indicatorIcon;
    // Made at the first reset; a child, deleted with this window.
    LiveOutput* listener;
    QFile logFile;
    // The log path this window proposed; replaced by a better one (naming the
    // link) while the user has not chosen another.
    QString proposedLog;
    QStringList coordinateNames;
    QElapsedTimer sinceFix;
    int dropped;
    GeoreferencePanel* geo;
};

#endif
