#pragma once

#include <QDialog>

class QLabel;
class QTextEdit;

// About box: program version and date, structure version of the database, change history.
class TfrInfo : public QDialog
{
    Q_OBJECT

public:
    explicit TfrInfo(QWidget *parent = nullptr);

    QLabel *lbProgrammversion = nullptr;
    QLabel *lbVom = nullptr;
    QLabel *lbDatenbankversion = nullptr;
    QTextEdit *reHistory = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

void ShowInfo();
