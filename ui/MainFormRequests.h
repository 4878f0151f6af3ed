// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Clock.h"
#include "core/Requests.h"

class TMainForm;

// The main window as the command line's requests see it: its event list and pool, its
// clock, and its save and close.
class TMainFormRequests : public TRequestHost
{
public:
    TMainFormRequests(TMainForm &Form, const TClock &Clock) : m_form(Form), m_clock(Clock) {}

    TEventListControl &Events() override;
    TAlarmPool &Pool() override;
    TDateTime Now() const override;
    TDateTime Today() const override;
    void Save() override;
    void Quit() override;
    void Show(const QString &Token, const QString &StartupId) override;

private:
    TMainForm &m_form;
    const TClock &m_clock;
};
