#ifndef ABOUTBOX_H
#define ABOUTBOX_H

class QWidget;

// The Help menu's About box: the program's version and build, and its maker.
class AboutBox
{
public:
    static void exec(QWidget* parent);
};

#endif
