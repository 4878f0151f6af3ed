// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/KsLstBoxAccessible.h"

#include "ui/KsLstBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <limits>
#include <map>

namespace {

// Presents the painted list to assistive technology as a list with one child per row, and reports
// changes in it. Qt calls the factory when an interface is wanted; the new TListAccessible enters
// itself in MadeInterfaces and makes row objects on demand, which read the control afresh at each
// call. In the other direction the control calls the List functions at the end, once its own
// fields are up to date. They send nothing when the list has no interface or nobody listens;
// otherwise the event goes through Deliver, to the installed sink or to Qt.
class TListAccessible;

// The interfaces made so far, by list: a change to a list that no reader has asked about
// costs a lookup, and asking never creates one. Keyed by the plain object: an interface goes
// when its list is already past its own destructor.
std::map<const QObject *, TListAccessible *> &MadeInterfaces()
{
    static std::map<const QObject *, TListAccessible *> Made;
    return Made;
}

// One row. It has no object of its own: the list paints it.
class TListRowAccessible : public QAccessibleInterface
{
public:
    TListRowAccessible(TKsListView *List, int32_t Row) : m_list(List), m_row(Row) {}

    int32_t Row() const { return m_row; }
    const TKsListView *List() const { return m_list; }

    // Tested against the present count at each call, since a reader may hold a row after the list
    // has shrunk.
    bool isValid() const override { return m_list && m_row >= 0 && m_row < m_list->ItemCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_list ? m_list->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text Kind) const override
    {
        if (Kind != QAccessible::Name || !isValid())
            return QString();
        // Greyed on the screen; said in words here.
        return m_list->RowRests(m_row) ? m_list->RowText(m_row) + QStringLiteral(", rests today")
                                       : m_list->RowText(m_row);
    }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    // On the screen, where the list paints it (possibly outside the list when scrolled away).
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect Client = m_list->ClientRect();
        // The same floor as the list's own row arithmetic, so the rectangle matches the row that a
        // click there would pick.
        const int64_t Height = std::max<int32_t>(m_list->ItemHeight, 1);
        const int64_t Top = (int64_t(m_row) - m_list->TopIndex) * Height;
        // Limits the distance to 16777216 pixels either way, so neither the cast nor the mapping
        // to the screen can overflow. Row 2000000 with 15-pixel rows and top 0 would lie at
        // 30000000.
        const int Y = int(std::clamp<int64_t>(Top, -(1 << 24), 1 << 24));
        return QRect(m_list->mapToGlobal(QPoint(Client.left(), Y)), QSize(Client.width(), int(Height)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State State;
        if (!isValid()) {
            State.invalid = true;
            return State;
        }
        State.focusable = true;
        State.selectable = true;
        const bool Current = m_row == m_list->FocusIndex;
        // The current row is selected even without keyboard focus, just as it is painted
        // highlighted; focused needs both.
        State.selected = Current;
        State.focused = Current && m_list->hasFocus();
        const int64_t Shown = int64_t(m_row) - m_list->TopIndex;
        // VisibleRows counts whole rows, so a row cut off at the bottom is reported offscreen. The
        // floor of 1 keeps the top row onscreen in a control lower than one row.
        State.offscreen = Shown < 0 || Shown >= std::max<int32_t>(m_list->VisibleRows(), 1) || !m_list->isVisible();
        State.invisible = !m_list->isVisible();
        return State;
    }

private:
    // Becomes null by itself when the control is destroyed, so a row still held by a reader turns
    // invalid instead of dangling.
    QPointer<TKsListView> m_list;
    int32_t m_row;
};

class TListAccessible : public QAccessibleWidget
{
public:
    explicit TListAccessible(TKsListView *List) : QAccessibleWidget(List, QAccessible::List), m_key(List)
    {
        MadeInterfaces()[m_key] = this;
    }
    ~TListAccessible() override
    {
        MadeInterfaces().erase(m_key);
        // The rows are registered with Qt one by one and would otherwise outlive this object.
        DropRows();
    }

    // The cast holds because ListFactory makes this interface only for a TKsListView.
    const TKsListView *List() const { return static_cast<const TKsListView *>(object()); }
    TKsListView *List() { return static_cast<TKsListView *>(object()); }

    // Only the rows: the frame and the scroll bar say nothing a listener needs.
    int childCount() const override { return List()->ItemCount(); }

    QAccessibleInterface *child(int Index) const override
    {
        if (Index < 0 || Index >= childCount())
            return nullptr;
        // A reader asking twice for an index gets the same object. Qt may have dropped it in
        // between; the id then finds nothing and a new row is made.
        auto Found = m_rows.find(Index);
        if (Found != m_rows.end()) {
            if (QAccessibleInterface *Made = QAccessible::accessibleInterface(Found->second))
                return Made;
        }
        auto *Row = new TListRowAccessible(const_cast<TKsListView *>(List()), Index);
        // Qt's cache owns the row from here on, so only its id is kept.
        m_rows[Index] = QAccessible::registerAccessibleInterface(Row);
        return Row;
    }

    int indexOfChild(const QAccessibleInterface *Child) const override
    {
        const auto *Row = dynamic_cast<const TListRowAccessible *>(Child);
        // Any interface may be passed in: one that is not a row, belongs to another list or has
        // fallen outside the list gives -1.
        return Row && Row->List() == List() && Row->isValid() ? Row->Row() : -1;
    }

    QAccessibleInterface *childAt(int X, int Y) const override
    {
        const QPoint Local = List()->mapFromGlobal(QPoint(X, Y));
        if (!List()->ClientRect().contains(Local))
            return nullptr;
        // Within the client area y is not negative, so the division needs no care with signs. A
        // point below the last row gives null.
        const int64_t Row = int64_t(Local.y()) / std::max<int32_t>(List()->ItemHeight, 1) + List()->TopIndex;
        return Row >= 0 && Row < childCount() ? child(int(Row)) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        if (!List()->hasFocus())
            return nullptr;
        // FocusIndex may lie outside the list, in which case child gives null.
        return child(List()->FocusIndex);
    }

    QAccessible::State state() const override
    {
        QAccessible::State State = QAccessibleWidget::state();
        State.focusable = true;
        return State;
    }

    // The row objects name rows by index: after an insertion or removal they are made anew.
    void DropRows()
    {
        // An id Qt has already dropped finds no interface and is skipped, so no row is deleted
        // twice.
        for (const auto &[Index, Id] : m_rows)
            if (QAccessible::accessibleInterface(Id))
                QAccessible::deleteAccessibleInterface(Id);
        m_rows.clear();
    }

    // The row last announced as focused and selected.
    int32_t Announced = -1;

private:
    // Kept separately because object() may already be null when the destructor has to find its map
    // entry.
    const QObject *m_key;
    mutable std::map<int32_t, QAccessible::Id> m_rows;
};

QAccessibleInterface *ListFactory(const QString &ClassName, QObject *Object)
{
    // Qt tries the object's class name and then those of its base classes, so a class derived from
    // the list matches too.
    if (ClassName == QLatin1String("TKsListView") && Object && Object->isWidgetType())
        return new TListAccessible(static_cast<TKsListView *>(Object));
    return nullptr;
}

TListAccessible *MadeFor(const TKsListView *List)
{
    auto Found = MadeInterfaces().find(List);
    return Found == MadeInterfaces().end() ? nullptr : Found->second;
}

TAccessibleEventSink &Sink()
{
    static TAccessibleEventSink Installed;
    return Installed;
}

bool Listening()
{
    // An installed sink counts as a listener even when no assistive technology is running.
    return Sink() || QAccessible::isActive();
}

void Deliver(QAccessibleEvent *Event)
{
    if (Sink())
        Sink()(Event);
    else
        QAccessible::updateAccessibility(Event);
}

// A Child of -1 means the list itself rather than a row.
void Send(TKsListView *List, QAccessible::Event Kind, int Child = -1)
{
    QAccessibleEvent Event(List, Kind);
    Event.setChild(Child);
    Deliver(&Event);
}

void SendRowState(TKsListView *List, int32_t Row, bool Current)
{
    // The row announced before may be -1, which has no state to report.
    if (Row < 0 || Row >= List->ItemCount())
        return;
    QAccessible::State Changed;
    // These flags say which states changed, not their new values; a reader asks the row for those,
    // so FocusIndex must already be updated.
    Changed.selected = true;
    Changed.focused = true;
    QAccessibleStateChangeEvent Event(List, Changed);
    Event.setChild(Row);
    Deliver(&Event);
    if (Current)
        Send(List, QAccessible::Selection, Row);
}

} // namespace

void InstallListAccessibility()
{
    // The initializer of a static runs once, so the factory is registered once however many lists
    // are made.
    static const bool Installed = [] {
        QAccessible::installFactory(ListFactory);
        return true;
    }();
    (void)Installed;
}

// The parameter hides the function of the same name, hence the leading colons below. An empty sink
// sends the events to Qt again.
void SetListAccessibilitySink(TAccessibleEventSink Sink)
{
    ::Sink() = std::move(Sink);
}

void ListFocusMoved(TKsListView *List)
{
    TListAccessible *Made = MadeFor(List);
    if (!Made || !Listening())
        return;
    const int32_t Row = List->FocusIndex;
    const bool InList = Row >= 0 && Row < List->ItemCount();
    // Moving from row 3 to 4 sends a state change for 3, then one for 4 and its selection. An
    // unchanged row, as when the list gains focus, sends none of these.
    if (Made->Announced != Row) {
        SendRowState(List, Made->Announced, false);
        SendRowState(List, Row, true);
        Made->Announced = Row;
    }
    // An index outside the list reports the focus on the list as a whole.
    if (List->hasFocus())
        Send(List, QAccessible::Focus, InList ? Row : -1);
}

void ListRowsChanged(TKsListView *List, int32_t Row, bool Inserted)
{
    TListAccessible *Made = MadeFor(List);
    if (!Made)
        return;
    // Done even when nobody listens, because the kept row objects would otherwise stand for the
    // wrong items.
    Made->DropRows();
    // The old index may now name another item, so the next focus report is sent in full.
    Made->Announced = -1;
    if (!Listening())
        return;
    QAccessibleTableModelChangeEvent Event(List, Row < 0 ? QAccessibleTableModelChangeEvent::ModelReset
                                                 : Inserted ? QAccessibleTableModelChangeEvent::RowsInserted
                                                            : QAccessibleTableModelChangeEvent::RowsRemoved);
    Event.setFirstRow(Row);
    Event.setLastRow(Row);
    Deliver(&Event);
    if (Row >= 0 && Inserted)
        Send(List, QAccessible::ObjectCreated, Row);
    Send(List, QAccessible::VisibleDataChanged);
}

void ListScrolled(TKsListView *List, bool Ended)
{
    if (!MadeFor(List) || !Listening())
        return;
    Send(List, QAccessible::VisibleDataChanged);
    // Sent only with the request that ends a scroll; the steps before it report just the changed
    // rows.
    if (Ended)
        Send(List, QAccessible::ScrollingEnd);
}
