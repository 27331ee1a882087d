/*
 * Shows a modal message box with the version, build time and version-control details from
 * BuildIdentity, and the maker's details as rich text.
 */
#include "AboutBox.h"
#include "BuildIdentity.h"

#include <QMessageBox>

void AboutBox::exec(QWidget* parent)
{
    QMessageBox box(parent);
    box.setWindowTitle("About");
    box.setText(QString("T4R modem demonstration software") + "\n\nVersion: " + BuildIdentity::version()
                + "\n\nBuild info: " + BuildIdentity::buildTime() + "\n(" + BuildIdentity::vcsInfo() + ")");
    box.setInformativeText("<b>Halvane Marine Acoustics<br>7 Quay Street<br>Port Alder</b>");
    box.exec();
}
