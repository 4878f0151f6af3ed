// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

class QAccessibleEvent;

class TKsListView;

// What assistive technology sees of the event list: a list whose children are its rows,
// each named by the row's text, the focused row focused and selected. Row objects are made
// when asked for, so a long list costs nothing until a reader walks it.

// Registers the list's interface with Qt's accessibility; the list's constructor calls it.
void InstallListAccessibility();

// Where the list's announcements go: Qt's accessibility while a reader listens, or a test's
// recorder once one is set (the offscreen platform has no accessibility of its own).
using TAccessibleEventSink = std::function<void(QAccessibleEvent *Event)>;
void SetListAccessibilitySink(TAccessibleEventSink Sink);

// The list tells assistive technology what changed; nothing is sent while none listens.
void ListFocusMoved(TKsListView *List);
void ListRowsChanged(TKsListView *List, int32_t Row, bool Inserted);
void ListScrolled(TKsListView *List, bool Ended);
