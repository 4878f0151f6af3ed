// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;

// The about box: name, a line of description and the version over the logo.
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(int32_t AboutX, int32_t AboutY, QWidget *Parent = nullptr);

    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *OKButton = nullptr;

    void FormCreate(int32_t AboutX, int32_t AboutY);

protected:
    void showEvent(QShowEvent *Event) override;
};
