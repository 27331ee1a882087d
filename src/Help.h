#ifndef HELP_H
#define HELP_H

#include <QWidget>
#include <memory>

namespace Ui {
class Help;
}

// A small browser window for one set of HTML documentation.
class Help : public QWidget
{
    Q_OBJECT

public:
    explicit Help(QWidget* parent = nullptr);
    ~Help() override;

    void setSource(const QString& url);

    // A window of its own, titled `title`, on `startPage` of the documentation
    // installed beside the program.
    static void open(const QString& title, const QString& startPage);

private:
    std::unique_ptr<Ui::Help> ui;
};

#endif
